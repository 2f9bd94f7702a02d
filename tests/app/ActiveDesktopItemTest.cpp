// The saver's Active Desktop item, over a desktop of a few items.
#include "app/ActiveDesktopItem.h"
#include "platform/win/com_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// An Active Desktop with a fixed list of names that records the changes asked of it. The test
// keeps a raw pointer to read the records, and does not use it after item.Release().
class FakeDesktop : public tw::host::ComObject<IActiveDesktop> {
public:
    explicit FakeDesktop(std::vector<std::u16string> names) : names_(std::move(names)) {}

    HRESULT ApplyChanges(DWORD flags) override
    {
        applied = flags;
        return S_OK;
    }
    HRESULT ModifyDesktopItem(const COMPONENT* component, DWORD flags) override
    {
        // Name and state are copied, because the component belongs to the caller.
        modified.push_back({component->wszFriendlyName, component->fChecked});
        modifiedFlags = flags;
        return modifyResult;
    }
    HRESULT GetDesktopItemCount(int* count, DWORD) override
    {
        *count = int(names_.size());
        return S_OK;
    }
    HRESULT GetDesktopItem(int index, COMPONENT* component, DWORD) override
    {
        // The caller must fill in dwSize first, and the test passes an uninitialised COMPONENT, so
        // FindItem has to do it.
        if (component->dwSize != sizeof(COMPONENT))
            return E_INVALIDARG;
        // copy() writes no terminator, so the name ends correctly only in a structure that the
        // caller has zeroed.
        names_[size_t(index)].copy(component->wszFriendlyName, 259);
        // Every item starts out checked, so an unchecked state in the records can only come from
        // the code under test.
        component->fChecked = TRUE;
        return S_OK;
    }

    struct Change {
        std::u16string name;
        BOOL checked;
    };
    std::vector<Change> modified;
    DWORD modifiedFlags = 0;
    DWORD applied = 0;
    HRESULT modifyResult = S_OK;

private:
    std::vector<std::u16string> names_;
};
}  // namespace

TEST(ActiveDesktopItem, FindsTheFirstItemOfTheNameIgnoringCaseAndUnchecksIt)
{
    ActiveDesktopItem item;
    auto* desktop = new FakeDesktop({u"Clock", u"marelune tidewren DEMO", u"Marelune Tidewren Demo"});
    item.desktop = desktop;
    COMPONENT found;
    // Items 1 and 2 both match when case is ignored, and the lower index wins. The shorter name in
    // the next check is only a prefix and must not match.
    EXPECT_EQ(item.FindItem("Marelune Tidewren Demo", &found), 1);
    EXPECT_EQ(item.FindItem("Marelune Tidewren", &found), -1);
    EXPECT_EQ(item.FindItem("Weather", &found), -1);

    ASSERT_EQ(item.FindItem("MARELUNE TIDEWREN DEMO", &found), 1);
    EXPECT_TRUE(item.SetItemChecked(&found, FALSE));
    ASSERT_EQ(desktop->modified.size(), 1u);
    // The recorded name has the desktop's own spelling, not the one searched for.
    EXPECT_EQ(desktop->modified[0].name, u"marelune tidewren DEMO");
    EXPECT_EQ(desktop->modified[0].checked, FALSE);
    EXPECT_EQ(desktop->modifiedFlags, DWORD(COMP_ELEM_CHECKED));
    // A change that did nothing (S_FALSE) is no success.
    desktop->modifyResult = S_FALSE;
    EXPECT_FALSE(item.SetItemChecked(&found, FALSE));
    item.Release();
    EXPECT_EQ(item.desktop, nullptr);

    // Without an Active Desktop on this system, unchecking does nothing.
    EXPECT_FALSE(item.Uncheck("Marelune Tidewren Demo"));
    EXPECT_EQ(item.desktop, nullptr);
}
