/*
 * Creates KeyboardInput objects alone and in pairs and checks that the DirectInput object they
 * share through g_DirectInput lives exactly as long as one of them holds it.
 */
#include "render/KeyboardInput.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyboardInputTest, TwoCreatesLeaveOneDeviceAndOneReference)
{
    KeyboardInput keyboard;
    keyboard.Create(nullptr, false, true, true);
    ASSERT_NE(keyboard.device, nullptr);
    ASSERT_NE(g_DirectInput, nullptr);
    keyboard.Create(nullptr, false, true, true);
    ASSERT_NE(keyboard.device, nullptr);
    // One reference of the keyboard plus the one taken here.
    EXPECT_EQ(g_DirectInput->AddRef(), 2u);
    // Gives back the reference taken to read the count; otherwise the keyboard's Release could not
    // bring it to 0.
    g_DirectInput->Release();
    keyboard.Release();
    EXPECT_EQ(g_DirectInput, nullptr);
    EXPECT_EQ(keyboard.device, nullptr);
}

TEST(KeyboardInputTest, KeyboardsShareTheInputObject)
{
    {
        // The inner scope ends the life of second, so its destructor drops the last reference
        // before the final check.
        KeyboardInput first, second;
        first.Create(nullptr, false, true, false);
        IDirectInput8A* shared = g_DirectInput;
        second.Create(nullptr, true, false, true);  // no system-key level at exclusive, background
        EXPECT_EQ(g_DirectInput, shared);
        EXPECT_NE(second.device, nullptr);
        first.Release();
        EXPECT_EQ(g_DirectInput, shared) << "the second keyboard still holds it";
    }
    EXPECT_EQ(g_DirectInput, nullptr);
}

}  // namespace
