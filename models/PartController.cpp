/*
 * Holds what the kinds of part controller share: creation by kind, binding to a point set, loading
 * of parameters and writing of vertices. Create makes the object with its defaults, BindPointSet
 * copies the rest frame, and ReadParams lays stored bytes over the defaults before Setup derives
 * values from them. Players then write through WriteFrame or WriteWork.
 */
#include "models/PartController.h"

#include "models/BoxWaveController.h"
#include "models/EyeController.h"
#include "models/HingeController.h"
#include "models/MorphController.h"
#include "models/PointSet.h"
#include "platform/win/crt.h"

#include <cmath>
#include <cstring>

uint8_t PartTypeFromName(const char* name)
{
    static const struct {
        const char* text;
        uint8_t type;
    } kTypes[] = {{"mo", 2}, {"py", 8}, {"do", 5}, {"ta", 6}, {"ab", 7}, {"pel", 3}, {"per", 4}, {"ce", 9}, {"ey", 1}};
    if (!name)
        return 0;
    // The table's order decides, not the position in the name: "abdomen" gives 5 because "do" is
    // tested before "ab".
    for (const auto& t : kTypes)
        if (std::strstr(name, t.text))
            return t.type;
    return 0;
}

bool AllFinite(const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// A rand of 0 gives lo and 32767 gives hi; equal bounds give that value.
float RandomBetween(float lo, float hi) { return lo + (hi - lo) * float(rand()) / 32767.f; }

std::unique_ptr<PartController> PartController::Create(int controllerKind)
{
    std::unique_ptr<PartController> made;
    switch (controllerKind) {
    case kPartPlain: made = std::make_unique<PartController>(); break;
    case kPartBoxWave: made = std::make_unique<BoxWaveController>(); break;
    case kPartHinge: made = std::make_unique<HingeController>(); break;
    case kPartMorph: made = std::make_unique<MorphController>(); break;
    case kPartEye: made = std::make_unique<EyeController>(); break;
    default: return nullptr;
    }
    made->kind = controllerKind;
    // Called here because a virtual call in the base constructor would not reach the derived
    // kind's version.
    made->SetDefaultParams();
    return made;
}

std::unique_ptr<PartPlayer> PartController::CreatePlayer() { return nullptr; }

bool PartController::BindPointSet(PointSet* set)
{
    const D3DXVECTOR3* rest = set ? set->Frame(0) : nullptr;
    // A refused set leaves the earlier binding and positions untouched.
    if (!rest)
        return false;
    pointSet = set;
    restPositions.RemoveAll();
    restPositions.InsertAt(0, rest, set->PointCount());
    // Gives work one entry per point, which WriteWork checks for.
    work = restPositions;
    return restPositions.count == int32_t(set->PointCount());
}

bool PartController::Rebind() { return BindPointSet(pointSet); }

bool PartController::ReadParams(const uint8_t* bytes, size_t size)
{
    // Defaults are set again first, so no values of an earlier record survive a shorter one. For a
    // 28-byte record, 20 bytes given leave the last 8 at their defaults.
    SetDefaultParams();
    if (void* record = Params()) {
        const size_t kept = size < ParamsSize() ? size : ParamsSize();
        if (bytes && kept)
            std::memcpy(record, bytes, kept);
    }
    if (!ParamsValid())
        return false;
    Setup();
    return true;
}

void PartController::WriteFrame(const VertexSpan& vertices, UINT frame) const
{
    if (pointSet)
        pointSet->WriteFrame(vertices.data, vertices.size, frame);
}

void PartController::WriteWork(const VertexSpan& vertices) const
{
    // A work array of another length is not written, since its positions would not match the set's
    // points.
    if (pointSet && work.count == int32_t(pointSet->PointCount()))
        pointSet->WritePositions(vertices.data, vertices.size, work.items);
}
