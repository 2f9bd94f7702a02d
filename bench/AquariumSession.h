// The application itself on the headless device, started as a user starts the saver, in private home,
// configuration and runtime folders, with the benchmarks' settings: the default tank, 64 creatures of
// both tidewren kinds and six fish species, bubbles and particles at their default amounts, caustics as
// the tank sets them, the light cycle running; no tank cycle, no fish change, no vertical sync. The
// window is then sized as a user sizes it, so that the back buffer has the frame's size. The session
// runs the application's own frame (Render3DEnvironment) and times its three parts.
#pragma once

#include "app/AquariumApp.h"

#include <cstdint>
#include <memory>
#include <string>

// Seconds spent in each part of the frames since the last reset, on the steady clock.
struct FrameParts {
    double simulation = 0.0;  // FrameMove
    double render = 0.0;      // Render
    double present = 0.0;     // Present and the wait for the frame's pixels
};

// The application with its frame parts timed; Present waits until the frame is drawn, as a present
// to a real window must before it can show the pixels. With layerTimers set, the layer's timers run
// while the frame is drawn (Render and Present), so that the simulation's calls are not counted.
class TimedAquarium : public AquariumApp {
public:
    float FrameMove() override;
    HRESULT Render() override;
    HRESULT Present() override;

    FrameParts parts;
    bool layerTimers = false;
    int presented = 0;  // frames presented since the start
};

class AquariumSession {
public:
    static constexpr int kCreatures = 64;

    AquariumSession();
    ~AquariumSession();
    AquariumSession(const AquariumSession&) = delete;
    AquariumSession& operator=(const AquariumSession&) = delete;

    // Starts the application over the program folder; false with the reason in error.
    bool Start(std::string& error);
    // The client area and so the back buffer become width x height.
    bool Resize(int width, int height, std::string& error);
    // Pending messages, then one frame of the application.
    void Frame();
    // Closes the window as a user would; the device and its objects go with it.
    void Stop();

    TimedAquarium& App() { return *m_app; }
    int CreatureCount() const;
    // The back buffer's size.
    void FrameSize(int& width, int& height) const;
    // The last frame as a PNG file.
    bool WriteFrame(const std::string& path) const;

private:
    std::string m_folder;  // the private folders live below it
    std::unique_ptr<TimedAquarium> m_app;
};

// The process's resident memory in bytes.
uint64_t ResidentBytes();
// The system's load average over the last minute.
double LoadAverage();
