// Point sets made from the vertices of a model under construction, for the part controllers that move
// them: one point per distinct position, so that the copies of a vertex along a texture seam or a
// sharp edge move together.
#pragma once

#include "models/PointSet.h"

#include <functional>
#include <memory>
#include <vector>

// The set named name over the given vertices (indices into positions, below 65536); frame 0 holds the
// positions as they are.
std::unique_ptr<PointSet> PointSetAt(const char* name, const std::vector<D3DXVECTOR3>& positions,
                                     const std::vector<uint32_t>& vertices);
// A further frame: every point of frame 0 moved by the function.
void AddPointSetFrame(PointSet& set, const std::function<D3DXVECTOR3(const D3DXVECTOR3&)>& move);
