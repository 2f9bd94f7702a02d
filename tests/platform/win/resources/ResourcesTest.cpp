// Resources embedded by tw_resources (see tests.cmake) found through the module-resource calls.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/errors.h"
#include "platform/win/module.h"
#include "platform/win/resources.h"

namespace {

// Runs the whole chain of find, load, lock and size. A failed find returns "<missing>" rather than
// an empty string, since an empty resource also yields "".
std::string Contents(HMODULE module, LPCSTR name, LPCSTR type)
{
    HRSRC r = FindResourceA(module, name, type);
    if (!r)
        return "<missing>";
    HGLOBAL h = LoadResource(module, r);
    const char* data = static_cast<const char*>(LockResource(h));
    // The length comes from the resource, not from a terminator: resource 110 starts with a zero
    // byte and would otherwise read as empty.
    return std::string(data, SizeofResource(module, r));
}

// Name and type may be small integers packed into a pointer, which cannot be printed as text, so
// each case carries a label for the failure trace.
struct Lookup {
    const char* label;
    LPCSTR name;
    LPCSTR type;
    std::string expected;
};

TEST(Resources, FindsByNameOrIdIgnoringCase)
{
    // "#10" is the textual form of the integer type 10, which is RT_RCDATA.
    const Lookup cases[] = {
        {"string name", "Greeting.txt", RT_RCDATA, "Hello, resources\n"},
        {"name in other case", "GREETING.TXT", RT_RCDATA, "Hello, resources\n"},
        {"type as #10", "greeting.txt", "#10", "Hello, resources\n"},
        {"id", MAKEINTRESOURCEA(110), RT_RCDATA, std::string("\x00\x01\x02\xff\xfe", 5)},
        {"string type", "layout", "twtext", "Hello, resources\n"},
        {"empty file", "Empty.bin", RT_RCDATA, ""},
    };
    for (const Lookup& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Contents(nullptr, c.name, c.type), c.expected);
    }
    // A null module and the handle of the running program must lead to the same resources.
    EXPECT_EQ(Contents(GetModuleHandleA(nullptr), "Greeting.txt", RT_RCDATA), "Hello, resources\n");
}

TEST(Resources, MissingResourcesAreNull)
{
    EXPECT_EQ(FindResourceA(nullptr, "Nothing.vmf", RT_RCDATA), nullptr);
    // The error is read directly after the failed find, before another call can replace it. A
    // missing name under a known type and a missing type give different codes.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceA(nullptr, "Greeting.txt", MAKEINTRESOURCEA(3)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(FindResourceA(nullptr, "Greeting.txt", "TWTEXT"), nullptr) << "right type, other name";
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(111), RT_RCDATA), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, nullptr, RT_RCDATA), nullptr);
    // A failed find can be passed down the chain: each later call answers null or 0.
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

TEST(Resources, OtherModulesHoldNone)
{
    HMODULE library = LoadLibraryA("SHFolder.dll");
    ASSERT_NE(library, nullptr);
    // The program itself has this name and type, so a null here shows that the search stays within
    // the given module.
    EXPECT_EQ(FindResourceA(library, "Greeting.txt", RT_RCDATA), nullptr);
    FreeLibrary(library);
}

}  // namespace
