// The headless device as device 0 of the device list with the texture cache's tables, for the water
// effects; the random generator seeded the same for every test.
#pragma once

#include "aquarium/ParticleQuad.h"
#include "render/DXDeviceList.h"
#include "tests/render/EffectFixture.h"

#include <vector>

namespace tw::test {

class WaterFixture : public EffectFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The vertices of a buffer of the current device, read back.
    static std::vector<ParticleVertex> Vertices(const DXPerDeviceArray& buffers, int quads);

    DXDeviceEntry entry_{};
};

}  // namespace tw::test
