#include "content/common/PointSets.h"

#include <map>
#include <tuple>

std::unique_ptr<PointSet> PointSetAt(const char* name, const std::vector<D3DXVECTOR3>& positions,
                                     const std::vector<uint32_t>& vertices)
{
    auto set = std::make_unique<PointSet>();
    set->SetName(name);
    // Points in the order their first vertex comes, each listing its vertices together.
    std::map<std::tuple<float, float, float>, size_t> pointOf;
    std::vector<std::vector<uint16_t>> points;
    std::vector<D3DXVECTOR3> rest;
    for (uint32_t v : vertices) {
        const D3DXVECTOR3& p = positions[v];
        auto [at, added] = pointOf.emplace(std::make_tuple(p.x, p.y, p.z), points.size());
        // A point counts its vertices in a byte: a crowded position continues as a point of its own.
        if (!added && points[at->second].size() == 255) {
            at->second = points.size();
            added = true;
        }
        if (added) {
            points.emplace_back();
            rest.push_back(p);
        }
        points[at->second].push_back(uint16_t(v));
    }
    auto* frame = new DynArray<D3DXVECTOR3>;
    for (size_t i = 0; i < points.size(); ++i) {
        for (uint16_t v : points[i])
            set->vertexIndices.Add(v);
        set->verticesPerPoint.Add(uint8_t(points[i].size()));
        frame->Add(rest[i]);
    }
    set->frames.Add(frame);
    return set;
}

void AddPointSetFrame(PointSet& set, const std::function<D3DXVECTOR3(const D3DXVECTOR3&)>& move)
{
    const D3DXVECTOR3* rest = set.Frame(0);
    auto* frame = new DynArray<D3DXVECTOR3>;
    for (UINT i = 0; rest && i < set.PointCount(); ++i)
        frame->Add(move(rest[i]));
    set.frames.Add(frame);
}
