// Message boxes answered through the test hook, and the cursor shared with the device's cursor.
#include "platform/win/cursor.h"
#include "platform/win/host_cursor.h"
#include "platform/win/message_box.h"
#include "platform/win/test_hooks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
TEST(MessageBoxes, TheHookAnswersWithTheBoxAsAsked)
{
    // The hook's lambda holds this vector by reference and copies each call into it, so the texts
    // can still be compared after the boxes have returned.
    std::vector<tw::test::MessageBoxCall> calls;
    tw::test::SetMessageBoxHook([&](const tw::test::MessageBoxCall& call) {
        calls.push_back(call);
        // The low four bits of the type name the button set, so the mask drops the icon flag. The
        // first box then compares as MB_OK and gets IDOK, the second matches MB_OKCANCEL and gets
        // IDCANCEL.
        return (call.type & 0xF) == MB_OKCANCEL ? IDCANCEL : IDOK;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Not enough memory.", "Tidewren", MB_OK | MB_ICONWARNING), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Switch?", nullptr, MB_OKCANCEL), IDCANCEL);
    // Removed ahead of the assertion that can leave the test early: the hook must not outlive the
    // local vector it refers to.
    tw::test::SetMessageBoxHook(nullptr);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "Not enough memory.");
    EXPECT_EQ(calls[0].caption, "Tidewren");
    EXPECT_EQ(calls[0].type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(calls[1].caption, "Error") << "a box without a caption says Error, as Windows does";
}

TEST(Cursors, SystemCursorsTheShowCountAndTheDeviceCursor)
{
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(5))), nullptr);
    HCURSOR before = SetCursor(nullptr);
    // SetCursor returns the cursor it replaces, and the line before has just set none.
    EXPECT_EQ(SetCursor(arrow), nullptr);
    EXPECT_EQ(GetCursor(), arrow);
    // ShowCursor returns the count after the change: from 0 it goes -1, -2, -1, 0. The calls
    // balance, so later tests start from the same count.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    tw::host::ShowDeviceCursor(true);
    tw::host::ShowDeviceCursor(false);
    RECT clip{10, 10, 50, 50};
    EXPECT_TRUE(ClipCursor(&clip));
    RECT read{};
    EXPECT_TRUE(GetClipCursor(&read));
    EXPECT_EQ(read.right, 50);
    // A null rectangle lifts the confinement, so the clip does not last beyond this test.
    EXPECT_TRUE(ClipCursor(nullptr));
    SetCursor(before);
}
}  // namespace
