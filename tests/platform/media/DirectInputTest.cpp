/*
 * Drives the DirectInput 8 interface for the system keyboard and checks the code that each step
 * returns. A device comes from the input object and needs a data format before it can be acquired.
 * A null window is accepted for the cooperative level, so the tests need no window of their own.
 */
#include "platform/media/dinput.h"

#include <gtest/gtest.h>

namespace {

TEST(DirectInputTest, KeyboardLifeCycle)
{
    IDirectInput8A* input = nullptr;
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<void**>(&input), nullptr), DI_OK);
    IDirectInputDevice8A* keyboard = nullptr;
    ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
    EXPECT_EQ(keyboard->Acquire(), DIERR_INVALIDPARAM) << "no data format yet";
    ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY), DI_OK);
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_EQ(keyboard->Unacquire(), DI_OK);
    // S_FALSE is a success code: giving up a device that isn't held is no error, but the caller
    // can tell the difference.
    EXPECT_EQ(keyboard->Unacquire(), S_FALSE);
    EXPECT_EQ(keyboard->Release(), 0u);
    // Both counts end at zero, so neither object has been left with a hidden reference.
    EXPECT_EQ(input->Release(), 0u);
}

TEST(DirectInputTest, CooperativeLevels)
{
    IDirectInput8A* input = nullptr;
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<void**>(&input), nullptr), DI_OK);
    IDirectInputDevice8A* keyboard = nullptr;
    ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
    // The flags must name one of exclusive and nonexclusive and one of foreground and background.
    // DISCL_NOWINKEY is accepted with the nonexclusive foreground pair and refused with the other
    // two pairs tried here.
    struct Case {
        DWORD flags;
        bool ok;
    } cases[] = {{DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, true},
                 {DISCL_EXCLUSIVE | DISCL_BACKGROUND, true},
                 {DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY, true},
                 {DISCL_EXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY, false},
                 {DISCL_NONEXCLUSIVE | DISCL_BACKGROUND | DISCL_NOWINKEY, false},
                 {DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, false},
                 {DISCL_NONEXCLUSIVE, false}};
    for (const Case& c : cases)
        EXPECT_EQ(SUCCEEDED(keyboard->SetCooperativeLevel(nullptr, c.flags)), c.ok) << c.flags;
    keyboard->Release();
    input->Release();
}

TEST(DirectInputTest, OnlyTheKeyboardOfVersionEight)
{
    void* out = nullptr;
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8A, &out, nullptr), DIERR_NOTINITIALIZED);
    // A valid GUID that isn't the requested interface; the reverse mistake, an interface id given
    // as a device, is tried below.
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, GUID_SysKeyboard, &out, nullptr), DIERR_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    IDirectInput8A* input = nullptr;
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<void**>(&input), nullptr), DI_OK);
    IDirectInputDevice8A* device = nullptr;
    EXPECT_EQ(input->CreateDevice(IID_IDirectInput8A, &device, nullptr), DIERR_DEVICENOTREG);
    input->Release();
}

}  // namespace
