// The layer's measurement: the counters, the clock, and timers around the GL entry points the layer
// calls. epoxy calls GL through pointers that it resolves on first use; a timer takes a pointer's place
// and calls what was there, and when epoxy's resolver has put the resolved function in its place, the
// timer takes the place back.
#include "platform/d3d9/layer_profile.h"

#include <epoxy/gl.h>

#include <ctime>
#include <type_traits>

namespace tw::d3d9 {

// The one shared instance. Its switch and depth are plain variables without a lock, so measured
// calls must not overlap between threads.
LayerProfile g_layerProfile;

// The monotonic clock is not stepped when the wall clock is set, so a later reading is never below
// an earlier one.
uint64_t ProfileNowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // The seconds are widened before the product, which would pass 32 bits from 5 s on; 2 s and
    // 500 ns give 2000000500.
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

namespace {

// Chooses the counter that a GL call raises; Other calls raise none and add just their time.
enum class GlKind { State, Uniform, Data, Draw, Other };

void Account(GlKind kind, uint64_t ns)
{
    LayerCounters& c = g_layerProfile.counters;
    c.glNs += ns;
    switch (kind) {
    case GlKind::State: ++c.glStateChanges; break;
    case GlKind::Uniform: ++c.glUniformUploads; break;
    case GlKind::Data: ++c.glDataUploads; break;
    case GlKind::Draw: ++c.drawCalls; break;
    case GlKind::Other: break;
    }
}

// The primary template stays undefined. F is worked out from the slot, the address of a function
// pointer, so that the specialisation below can split it into result and arguments.
template <auto* Slot, GlKind Kind, typename F = std::remove_pointer_t<decltype(Slot)>>
struct GlTimer;

// One class per slot and kind: each has its own saved pointer and its own Call, a plain static
// function that fits the slot's type.
template <auto* Slot, GlKind Kind, typename R, typename... A>
struct GlTimer<Slot, Kind, R (*)(A...)> {
    static inline R (*original)(A...) = nullptr;

    static R Call(A... args)
    {
        // The destructor runs after the return value is made, so one body serves void and non-void
        // entry points alike.
        struct Timed {
            uint64_t start = ProfileNowNs();
            ~Timed()
            {
                // The clock is read before the accounting and Reclaim, so their cost stays out of
                // the measured time.
                Account(Kind, ProfileNowNs() - start);
                // On its first call, epoxy's resolver overwrites the slot; without this step later
                // calls would go past the timer.
                Reclaim();
            }
        } timed;
        return original(args...);
    }
    static void Reclaim()
    {
        // Without this test a second Reclaim would save Call as the original, and Call would then
        // call itself without end.
        if (*Slot != &Call) {
            original = *Slot;
            *Slot = &Call;
        }
    }
    // Taking a timer away writes back the saved pointer, by then the resolved function if the
    // entry point was called, and leaves a slot that holds something else alone.
    static void Install(bool on)
    {
        if (on)
            Reclaim();
        else if (*Slot == &Call)
            *Slot = original;
    }
};

using Installer = void (*)(bool);
// Reduces timers of differing signatures to one function type, so that a single array can hold
// them.
template <auto* Slot, GlKind Kind>
constexpr Installer Timer = &GlTimer<Slot, Kind>::Install;

constexpr GlKind S = GlKind::State, U = GlKind::Uniform, D = GlKind::Data, W = GlKind::Draw, O = GlKind::Other;

// Every GL entry point the layer calls.
const Installer kTimers[] = {
    Timer<&epoxy_glActiveTexture, S>, Timer<&epoxy_glBindBuffer, S>, Timer<&epoxy_glBindFramebuffer, S>,
    Timer<&epoxy_glBindRenderbuffer, S>, Timer<&epoxy_glBindSampler, S>, Timer<&epoxy_glBindTexture, S>,
    Timer<&epoxy_glBindVertexArray, S>, Timer<&epoxy_glBlendEquationSeparate, S>,
    Timer<&epoxy_glBlendFuncSeparate, S>, Timer<&epoxy_glClearColor, S>, Timer<&epoxy_glClearDepth, S>,
    Timer<&epoxy_glClearStencil, S>, Timer<&epoxy_glColorMask, S>, Timer<&epoxy_glCullFace, S>,
    Timer<&epoxy_glDepthFunc, S>, Timer<&epoxy_glDepthMask, S>, Timer<&epoxy_glDepthRange, S>,
    Timer<&epoxy_glDisable, S>, Timer<&epoxy_glDisableVertexAttribArray, S>, Timer<&epoxy_glEnable, S>,
    Timer<&epoxy_glEnableVertexAttribArray, S>, Timer<&epoxy_glPixelStorei, S>, Timer<&epoxy_glPolygonMode, S>,
    Timer<&epoxy_glPolygonOffset, S>, Timer<&epoxy_glProvokingVertex, S>, Timer<&epoxy_glSamplerParameterf, S>,
    Timer<&epoxy_glSamplerParameterfv, S>, Timer<&epoxy_glSamplerParameteri, S>, Timer<&epoxy_glScissor, S>,
    Timer<&epoxy_glStencilFunc, S>, Timer<&epoxy_glStencilMask, S>, Timer<&epoxy_glStencilOp, S>,
    Timer<&epoxy_glTexParameteri, S>, Timer<&epoxy_glTexParameteriv, S>, Timer<&epoxy_glUseProgram, S>,
    Timer<&epoxy_glVertexAttribPointer, S>, Timer<&epoxy_glViewport, S>,

    Timer<&epoxy_glUniform1f, U>, Timer<&epoxy_glUniform1fv, U>, Timer<&epoxy_glUniform1i, U>,
    Timer<&epoxy_glUniform1iv, U>, Timer<&epoxy_glUniform2fv, U>, Timer<&epoxy_glUniform2iv, U>,
    Timer<&epoxy_glUniform3fv, U>, Timer<&epoxy_glUniform3iv, U>, Timer<&epoxy_glUniform4f, U>,
    Timer<&epoxy_glUniform4fv, U>, Timer<&epoxy_glUniform4iv, U>, Timer<&epoxy_glUniformMatrix2fv, U>,
    Timer<&epoxy_glUniformMatrix2x3fv, U>, Timer<&epoxy_glUniformMatrix2x4fv, U>,
    Timer<&epoxy_glUniformMatrix3fv, U>, Timer<&epoxy_glUniformMatrix3x2fv, U>,
    Timer<&epoxy_glUniformMatrix3x4fv, U>, Timer<&epoxy_glUniformMatrix4fv, U>,
    Timer<&epoxy_glUniformMatrix4x2fv, U>, Timer<&epoxy_glUniformMatrix4x3fv, U>,

    Timer<&epoxy_glBufferData, D>, Timer<&epoxy_glBufferSubData, D>, Timer<&epoxy_glCompressedTexImage2D, D>,
    Timer<&epoxy_glCompressedTexSubImage2D, D>, Timer<&epoxy_glGenerateMipmap, D>, Timer<&epoxy_glReadPixels, D>,
    Timer<&epoxy_glTexImage2D, D>, Timer<&epoxy_glTexSubImage2D, D>,

    Timer<&epoxy_glDrawArrays, W>, Timer<&epoxy_glDrawElementsBaseVertex, W>,

    Timer<&epoxy_glAttachShader, O>, Timer<&epoxy_glBindAttribLocation, O>, Timer<&epoxy_glBindFragDataLocation, O>,
    Timer<&epoxy_glBlitFramebuffer, O>, Timer<&epoxy_glCheckFramebufferStatus, O>, Timer<&epoxy_glClear, O>,
    Timer<&epoxy_glCompileShader, O>, Timer<&epoxy_glCreateProgram, O>, Timer<&epoxy_glCreateShader, O>,
    Timer<&epoxy_glDeleteBuffers, O>, Timer<&epoxy_glDeleteFramebuffers, O>, Timer<&epoxy_glDeleteProgram, O>,
    Timer<&epoxy_glDeleteRenderbuffers, O>, Timer<&epoxy_glDeleteSamplers, O>, Timer<&epoxy_glDeleteShader, O>,
    Timer<&epoxy_glDeleteTextures, O>, Timer<&epoxy_glDeleteVertexArrays, O>, Timer<&epoxy_glFinish, O>,
    Timer<&epoxy_glFlush, O>, Timer<&epoxy_glFramebufferRenderbuffer, O>, Timer<&epoxy_glGenBuffers, O>,
    Timer<&epoxy_glGenFramebuffers, O>, Timer<&epoxy_glGenRenderbuffers, O>, Timer<&epoxy_glGenSamplers, O>,
    Timer<&epoxy_glGenTextures, O>, Timer<&epoxy_glGenVertexArrays, O>, Timer<&epoxy_glGetError, O>,
    Timer<&epoxy_glGetIntegerv, O>, Timer<&epoxy_glGetProgramiv, O>, Timer<&epoxy_glGetShaderiv, O>,
    Timer<&epoxy_glGetUniformLocation, O>, Timer<&epoxy_glLinkProgram, O>,
    Timer<&epoxy_glRenderbufferStorage, O>, Timer<&epoxy_glRenderbufferStorageMultisample, O>,
    Timer<&epoxy_glShaderSource, O>,
};

// Wraps every GL entry point the layer calls with a timer, or takes the timers away.
void InstallGlTimers(bool on)
{
    for (Installer install : kTimers)
        install(on);
}

}  // namespace

HostGlCall::~HostGlCall()
{
    // timed_ was settled at the start: a switch made during the call cannot bring in a start time
    // of 0.
    if (timed_)
        Account(GlKind::Other, ProfileNowNs() - start_);
}

void SetLayerTiming(bool on)
{
    if (on == g_layerProfile.on)
        return;
    InstallGlTimers(on);
    g_layerProfile.on = on;
    // A depth left above zero would make every later call look nested, and none would be timed.
    g_layerProfile.depth = 0;
}

// Clears the counts alone; switch, depth and timers stay, so a run can be measured in parts.
void ResetLayerCounters() { g_layerProfile.counters = {}; }

LayerCounters ReadLayerCounters() { return g_layerProfile.counters; }

}  // namespace tw::d3d9
