/*
 * Checks the list of devices, one entry per adapter in use, that lets a program draw on several
 * monitors. Each test enumerates a fake with two adapters, and the global list then builds its
 * entries from that result, with entry zero standing for the current adapter. The list has to be
 * destroyed before the adapters are released, since its entries point at them.
 */
#include "render/DXDeviceList.h"
#include "tests/render/FakeDirect3D.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

class DXDeviceListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A copy of the first adapter, giving the second monitor the same devices and modes.
        d3d_.adapters.push_back(d3d_.adapters[0]);
        ASSERT_EQ(g_Enumeration.Enumerate(&d3d_, nullptr), S_OK);
    }
    void TearDown() override
    {
        g_DeviceList.Destroy();
        // The list is global, so the cap that one test lowers to 1 is raised again here.
        g_DeviceList.cap = 99;
        g_Enumeration.ReleaseAdapters();
    }
    FakeDirect3D d3d_;
};

TEST_F(DXDeviceListTest, TheCapKeepsTheListToTheMainEntry)
{
    g_DeviceList.cap = 1;
    EXPECT_FALSE(g_DeviceList.CreateWindows(nullptr, nullptr));
    EXPECT_EQ(g_DeviceList.count, 1);
    EXPECT_EQ(g_DeviceList.items[0]->adapter, g_CurrentAdapter);
    EXPECT_NE(g_DeviceList.items[0]->monitor, nullptr);
}

TEST_F(DXDeviceListTest, AnotherMonitorGetsAWindowAndDestroyKeepsEntryZero)
{
    ASSERT_TRUE(g_DeviceList.CreateWindows(nullptr, nullptr));
    ASSERT_EQ(g_DeviceList.count, 2);
    EXPECT_EQ(g_DeviceList.items[1]->adapter, g_Enumeration.adapters.items[1]);
    EXPECT_NE(g_DeviceList.items[1]->window, nullptr);
    D3DPRESENT_PARAMETERS main{};
    main.Windowed = FALSE;
    main.EnableAutoDepthStencil = TRUE;
    main.SwapEffect = D3DSWAPEFFECT_FLIP;
    g_DeviceList.CopyPresentParameters(main);
    const D3DPRESENT_PARAMETERS& extra = g_DeviceList.items[1]->presentParameters;
    EXPECT_EQ(extra.Windowed, FALSE);
    // The source structure has a count of 0; the extra entry sets its own.
    EXPECT_EQ(extra.BackBufferCount, 1u);
    // The size comes from the entry's own adapter, not from the main parameters.
    EXPECT_EQ(extra.BackBufferWidth, g_Enumeration.adapters.items[1]->selection.fullscreenMode.Width);
    EXPECT_EQ(extra.MultiSampleType, D3DMULTISAMPLE_NONE);
    g_DeviceList.OnRestore();
    EXPECT_EQ(g_DeviceList.multiDevice, 1);
    // The fake makes no devices: the extra entry is dropped.
    g_DeviceList.CreateDevices();
    EXPECT_EQ(g_DeviceList.count, 1);
    g_DeviceList.Destroy();
    ASSERT_EQ(g_DeviceList.count, 1);
    EXPECT_EQ(g_DeviceList.classInstance, nullptr);
    // The class can be registered again after the deletion.
    EXPECT_TRUE(g_DeviceList.CreateWindows(nullptr, nullptr));
}

}  // namespace
}  // namespace tw::test
