// The framework's error box through the message-box hook.
#include "render/D3DErrorBox.h"

#include "platform/d3d9/types.h"
#include "platform/win/message_box.h"
#include "platform/win/test_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Every test runs with the fatal-box state reset and a hook that stores the call in place of a
// real box. Answering IDOK lets a test see that ShowD3DErrorBox hands the box's reply back.
class ErrorBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFatalErrorBox();
        tw::test::SetMessageBoxHook([this](const tw::test::MessageBoxCall& call) {
            m_calls.push_back(call);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it has to go before the fixture is destroyed.
        tw::test::SetMessageBoxHook(nullptr);
        ResetFatalErrorBox();
    }
    std::vector<tw::test::MessageBoxCall> m_calls;
};

TEST_F(ErrorBoxes, EachCodeShowsItsTextAndKind)
{
    // Only the fatal row appends this sentence; plain and reference-device texts are compared
    // without it.
    const std::string exits = "\n\nThis application will now exit.";
    struct Case {
        HRESULT code;
        int kind;
        std::string text;
        UINT type;
    };
    const Case cases[] = {
        {AppError::ResetFailed, kErrorBoxPlain, "Could not reset the Direct3D device.", MB_OK},
        {D3DERR_OUTOFVIDEOMEMORY, kErrorBoxPlain, "Not enough video memory.", MB_OK},
        {E_OUTOFMEMORY, kErrorBoxPlain, "Not enough memory.", MB_OK},
        {AppError::NoHardwareDevice, kErrorBoxReferenceDevice,
         "No hardware accelerated Direct3D devices were found.\n\nSwitching to the reference rasterizer,\na software "
         "device that implements the entire\nDirect3D feature set, but runs very slowly.",
         MB_OKCANCEL | MB_ICONWARNING},
        {AppError::NonZeroRefCount, kErrorBoxFatal,
         "A D3D object has a non-zero reference count\n(meaning things were not properly cleaned up)." + exits,
         MB_OK | MB_ICONWARNING},
    };
    for (const Case& c : cases) {
        ResetFatalErrorBox();
        m_calls.clear();
        EXPECT_EQ(ShowD3DErrorBox("Tidewren", c.code, c.kind), IDOK);
        // Stops the test before m_calls[0] is read from an empty vector.
        ASSERT_EQ(m_calls.size(), 1u) << std::hex << c.code;
        EXPECT_EQ(m_calls[0].text, c.text);
        EXPECT_EQ(m_calls[0].type, c.type);
        EXPECT_EQ(m_calls[0].caption, "Tidewren");
    }
}

TEST_F(ErrorBoxes, CodesWithoutATextAreGenericAndFatal)
{
    // The kind passed is plain, yet the exit sentence is expected: a code without a text of its
    // own is raised to fatal.
    const HRESULT generic[] = {HRESULT(0x82000002u), HRESULT(0x8200000Du), HRESULT(0x8200000Eu), E_FAIL};
    for (HRESULT code : generic) {
        // Each of these boxes is fatal, so without the reset the second code would show nothing.
        ResetFatalErrorBox();
        m_calls.clear();
        ShowD3DErrorBox("Tidewren", code, kErrorBoxPlain);
        ASSERT_EQ(m_calls.size(), 1u);
        EXPECT_EQ(m_calls[0].text, "Generic application error.\n\nThis application will now exit.");
    }
}

TEST_F(ErrorBoxes, OnlyTheFirstFatalBoxShowsAndADeclinedReferenceDeviceShowsNone)
{
    // IDOK is 1 as well, so the return value cannot tell a suppressed box from an accepted one;
    // the recorded calls do. The next box still appears, so a declined device does not use up the
    // one fatal box.
    EXPECT_EQ(ShowD3DErrorBox("Tidewren", AppError::ReferenceDeviceDeclined, kErrorBoxFatal), 1);
    EXPECT_TRUE(m_calls.empty());
    ShowD3DErrorBox("Tidewren", AppError::NoDirect3D, kErrorBoxFatal);
    EXPECT_EQ(ShowD3DErrorBox("Tidewren", AppError::ResetFailed, kErrorBoxFatal), 1);
    // After a fatal box even a plain one is held back.
    EXPECT_EQ(ShowD3DErrorBox("Tidewren", AppError::ResetFailed, kErrorBoxPlain), 1);
    ASSERT_EQ(m_calls.size(), 1u);
    // rfind from position 0 is a prefix test, so the rest of the text is left open.
    EXPECT_EQ(m_calls[0].text.rfind("Could not initialize Direct3D.", 0), 0u);
}
}  // namespace
