// A headless device made current for the effect code, with a program folder holding the built
// shared and model effects, and the shared effect released after each test.
#pragma once

#include "core/PathString.h"
#include "tests/platform/d3d9/DeviceFixture.h"
#include "tests/support/TempFolder.h"

namespace tw::test {

class EffectFixture : public DeviceFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the device current and takes its capabilities.
    static void UseDevice(IDirect3DDevice9* device);
    // A second device whose caps report the shader level (null on failure).
    IDirect3DDevice9* DeviceAtLevel(int level);
    bool LoadShared();

    TempFolder folder_;
    PathString savedBase_;
};

}  // namespace tw::test
