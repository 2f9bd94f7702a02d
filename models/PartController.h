// Part controllers move the vertices of a named point set of a model (fins, mouths, eyes, swaying
// decor) in an instance's vertex buffer. A controller belongs to the model's shared controller set;
// each user makes its own players, which keep the state of the motion and write the vertices.
#pragma once

#include "core/DynArray.h"
#include "models/PartControllerParams.h"
#include "platform/d3dx9/d3dx9.h"

#include <cstdint>
#include <memory>

class MeshFrame;
class PartPlayer;
class PointSet;

// A locked vertex buffer being rewritten: its bytes, their number and the vertex stride. Writers
// skip any vertex (or normal) that would lie past the end.
struct VertexSpan {
    BYTE* data;
    UINT size;
    UINT stride;
};

// The part type by the point set's name (case-sensitive, tested in this order): "mo" 2 (mouth); "py" 8,
// "do" 5, "ta" 6, "ab" 7, "pel" 3, "per" 4 (the beating fins), "ce" 9, "ey" 1 (eyes); else 0.
uint8_t PartTypeFromName(const char* name);

// The plain controller (kind 0): it binds its point set and moves nothing.
class PartController {
public:
    int32_t kind = kPartPlain;
    uint8_t partType = 0;
    PointSet* pointSet = nullptr;  // not owned
    DynArray<D3DXVECTOR3> restPositions;  // frame 0 of the point set
    DynArray<D3DXVECTOR3> work;  // shared by the players, each writing it at once into its own buffer

    // The controller of a kind, null for an unknown one.
    static std::unique_ptr<PartController> Create(int controllerKind);

    PartController() = default;
    PartController(const PartController&) = delete;
    PartController& operator=(const PartController&) = delete;
    virtual ~PartController() = default;

    // A new player, or null for controllers that do not move.
    virtual std::unique_ptr<PartPlayer> CreatePlayer();
    virtual void AttachToModel(MeshFrame* root) { (void)root; }
    // Takes the set and its frame 0 as the rest positions; false for a set without frame 0.
    virtual bool BindPointSet(PointSet* set);
    // Binds the same set again after it changed.
    virtual bool Rebind();
    virtual void SetDefaultParams() {}
    // The defaults, then the record's first bytes over them (a shorter record keeps the defaults in
    // the rest, a longer one is cut). False for a record whose values the motion cannot use (an axis
    // beyond z, a value that is not finite): such a controller is not made.
    virtual bool ReadParams(const uint8_t* bytes, size_t size);
    // Derived values of the parameters and the rest positions.
    virtual void Setup() {}

    // Writers into a player's locked vertices.
    void WriteFrame(const VertexSpan& vertices, UINT frame) const;
    void WriteWork(const VertexSpan& vertices) const;
    void WriteFirstFrame(const VertexSpan& vertices) const { WriteFrame(vertices, 0); }

protected:
    // The kind's record, for ReadParams; none for the plain controller.
    virtual void* Params() { return nullptr; }
    virtual size_t ParamsSize() const { return 0; }
    virtual bool ParamsValid() const { return true; }
};

class PartPlayer {
public:
    PartController* controller = nullptr;  // not owned
    float phase = 0.0f;  // or time
    float amplitude = 1.0f;
    float speedFactor = 1.0f;

    explicit PartPlayer(PartController* owner) : controller(owner) {}
    PartPlayer(const PartPlayer&) = delete;
    PartPlayer& operator=(const PartPlayer&) = delete;
    virtual ~PartPlayer() = default;

    virtual void Start() {}
    // Moves the part on by dt and writes it into the vertices.
    virtual void Apply(float dt, const VertexSpan& vertices) = 0;
};

// Whether every float of a record is finite.
bool AllFinite(const float* values, size_t count);
// Whether an axis number names x, y or z.
inline bool IsAxis(uint32_t axis) { return axis <= 2; }
// A value drawn uniformly between lo and hi with the program's rand.
float RandomBetween(float lo, float hi);
