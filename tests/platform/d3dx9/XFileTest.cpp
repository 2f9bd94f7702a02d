/*
 * Parses small .x files, text and binary, through the D3DX file interface and compares the bytes
 * that locked data objects yield with bytes written out by hand. The fixture gives each test a new
 * ID3DXFile with kTemplates registered, since an object can be read once its template is known.
 * Open hands a byte string to CreateEnumObject, OpenText puts a header before it, and ChildOf,
 * NameOf and Locked then lead from the enumeration to an object's name and data. One Sample object
 * exists as text and as binary, with SampleBytes as the expected result for both.
 */
#include "platform/d3dx9/d3dx9.h"

#include "tests/platform/d3dx9/XBinaryWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Array sizes may name an earlier member: with n = 2, sized holds two WORDs and grid holds 2 * 2
// chars. The brackets decide which children an object may have: "[ ... ]" admits any template, a
// list admits the named ones, and no brackets admit none. Many and Huge share the count
// 4000000000, but an Empty element takes no bytes while a DWORD takes four, so Many can be
// satisfied by an empty body and Huge can't.
const char kTemplates[] = R"(xof 0303txt 0032
// Every primitive, fixed and sized arrays, nested templates.
template Vec { <11111111-2222-3333-4444-555555555555> float x; float y; float z; }
template Sample {
  <AABBCCDD-0000-1111-2222-333344445555>
  WORD w; DWORD d; FLOAT f; DOUBLE g; CHAR c; UCHAR u; SWORD sw; SDWORD sd;
  array DWORD fixed[3];
  DWORD n;
  array WORD sized[n];
  Vec v;
  array Vec vs[2];
  array char grid[2][n];
}
# children: any, a list, none
template Holder { <0000000A-0000-0000-0000-000000000001> DWORD id; [ ... ] }
template OnlyVec { <0000000A-0000-0000-0000-000000000002> [ Vec <11111111-2222-3333-4444-555555555555>, Sample ] }
template Leaf { <0000000A-0000-0000-0000-000000000003> DWORD id; }
template Named { <0000000A-0000-0000-0000-000000000004> STRING s; }
template Counted { <0000000A-0000-0000-0000-000000000005> DWORD n; array DWORD v[n]; }
template Tag { <0000000A-0000-0000-0000-000000000006> [...] }
template Empty { <0000000A-0000-0000-0000-000000000007> }
template Many { <0000000A-0000-0000-0000-000000000008> array Empty e[4000000000]; }
template Huge { <0000000A-0000-0000-0000-000000000009> array DWORD v[4000000000]; }
)";

// The first three groups of a GUID's text are numbers and the rest are bytes in written order, so
// "4444-555555555555" becomes 0x44, 0x44 and six times 0x55.
const GUID kVecGuid = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
const GUID kSampleGuid = {0xAABBCCDD, 0x0000, 0x1111, {0x22, 0x22, 0x33, 0x33, 0x44, 0x44, 0x55, 0x55}};
const GUID kLeafGuid = {0x0000000A, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};

// The header is left out so that tests can put different ones in front. In "3.0;;" the first
// semicolon ends the float z and the second ends the Vec itself. The lone 2 is n, which makes "7,
// 8" the whole of sized and "1, 2, 3, 4" the whole of grid.
const char kSampleText[] = R"(
Sample one {
  1; 2; 3.5; 4.25; -1; 200; -2; -3;
  10, 11, 12;
  2;
  7, 8;
  1.0; 2.0; 3.0;;
  4; 5; 6;, 7; 8; 9;;
  1, 2, 3, 4;
})";

// The bytes one Sample object above must lock to, member by member.
std::string SampleBytes()
{
    // Members follow one another without padding: the eight scalars take 2 + 4 + 4 + 8 + 1 + 1 + 2
    // + 4 = 26 bytes, and the whole object takes 86.
    std::string bytes;
    // The argument's type sets how many bytes are added, so the casts below are part of the
    // expected layout: a plain put(1) would add an int of four bytes where a WORD takes two.
    auto put = [&](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(uint16_t(1));
    put(uint32_t(2));
    put(3.5f);
    put(4.25);
    put(int8_t(-1));
    put(uint8_t(200));
    put(int16_t(-2));
    put(int32_t(-3));
    for (uint32_t v : {10u, 11u, 12u})
        put(v);
    put(uint32_t(2));
    put(uint16_t(7));
    put(uint16_t(8));
    // The first three floats are v and the other six are the two elements of vs, as nested
    // templates are laid out in place.
    for (float v : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f})
        put(v);
    for (int8_t v : {1, 2, 3, 4})
        put(v);
    return bytes;
}

// Builds the object of kSampleText from binary tokens. A list may run over several members,
// whatever their widths: the long integer list starts at c and ends with sized. Changing a value
// here means changing it in kSampleText and SampleBytes too.
std::string SampleBinary(bool doubles)
{
    XBinaryWriter out(doubles);
    out.Name("Sample").Name("one").Token(XBinaryWriter::kOBrace);
    out.Integers({1, 2}).Floats({3.5, 4.25});
    // Negative members are given as 32-bit two's complement: 0xFFFFFFFF is -1 for the one-byte c,
    // 0xFFFFFFFE is -2 for sw and 0xFFFFFFFD is -3 for sd. The reader has to cut them down to the
    // member's width.
    out.Integers({0xFFFFFFFFu, 200, 0xFFFFFFFEu, 0xFFFFFFFDu, 10, 11, 12, 2, 7, 8});
    out.Floats({1, 2, 3, 4, 5, 6, 7, 8, 9}).Integers({1, 2, 3, 4});
    out.Token(XBinaryWriter::kCBrace);
    return out.Bytes();
}

// Deleter that gives back one COM reference instead of deleting, so each smart pointer below
// stands for exactly one count. The reference count test depends on that.
struct Released {
    void operator()(IUnknown* object) const
    {
        if (object)
            object->Release();
    }
};
using FilePtr = std::unique_ptr<ID3DXFile, Released>;
using EnumPtr = std::unique_ptr<ID3DXFileEnumObject, Released>;
using DataPtr = std::unique_ptr<ID3DXFileData, Released>;

// Returns a copy taken before Unlock, so the result stays usable after the data object is gone.
// The pointer must be non-null even for an object of no bytes, such as "Tag { }", which gives an
// empty string.
std::string Locked(ID3DXFileData* data)
{
    SIZE_T size = 0;
    LPCVOID bytes = nullptr;
    EXPECT_EQ(data->Lock(&size, &bytes), S_OK);
    EXPECT_NE(bytes, nullptr);
    std::string copy(static_cast<const char*>(bytes), size);
    EXPECT_EQ(data->Unlock(), S_OK);
    return copy;
}

// Asks for the size first with a null buffer, then for the text. The size includes the terminating
// zero, which the last resize drops: "one" reports 4, and an unnamed object has to report 1, as a
// 0 would wrap round in size - 1.
std::string NameOf(ID3DXFileData* data)
{
    SIZE_T size = 0;
    EXPECT_EQ(data->GetName(nullptr, &size), S_OK);
    std::string name(size, '?');
    EXPECT_EQ(data->GetName(name.data(), &size), S_OK);
    name.resize(size - 1);
    return name;
}

// The returned pointer takes over the reference that GetChild hands out. A failure is recorded
// without ending the test, and data starts as null so that it isn't a stray pointer then.
DataPtr ChildOf(ID3DXFileEnumObject* file, SIZE_T index)
{
    ID3DXFileData* data = nullptr;
    EXPECT_EQ(file->GetChild(index, &data), S_OK);
    return DataPtr(data);
}

// The parent may be a temporary that is released at the end of the caller's statement, as in
// ChildOf(ChildOf(...).get(), 0). The child has to stay valid without it.
DataPtr ChildOf(ID3DXFileData* parent, SIZE_T index)
{
    ID3DXFileData* data = nullptr;
    EXPECT_EQ(parent->GetChild(index, &data), S_OK);
    return DataPtr(data);
}

// A new registry for each test keeps templates that one test adds, such as Lower and Pick, from
// being known to the next.
class XFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ID3DXFile* file = nullptr;
        ASSERT_EQ(D3DXFileCreate(&file), S_OK);
        m_file.reset(file);
        // The length leaves out the literal's terminating zero, which is no part of the template
        // text. A failed ASSERT here keeps the test body from running.
        ASSERT_EQ(m_file->RegisterTemplates(kTemplates, sizeof kTemplates - 1), S_OK);
    }

    // Enumerates from a heap block of exactly the file's size, so that a read past it is caught.
    HRESULT Open(const std::string& bytes, EnumPtr& result)
    {
        // Empty input still gets a real address, paired with size zero. The block is freed on
        // return, while callers go on to lock data, so the enumeration can't rely on pointers into
        // it.
        std::unique_ptr<char[]> exact(new char[bytes.size() ? bytes.size() : 1]);
        std::memcpy(exact.get(), bytes.data(), bytes.size());
        D3DXF_FILELOADMEMORY memory{exact.get(), bytes.size()};
        // The address 1 is a marker. CreateEnumObject must replace it even when it fails, or the
        // tests that expect a null result would see it.
        ID3DXFileEnumObject* enumObject = reinterpret_cast<ID3DXFileEnumObject*>(1);
        HRESULT hr = m_file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, &enumObject);
        // Also releases the enumeration that result held before, which lets a test call Open again
        // and again with one variable.
        result.reset(enumObject);
        return hr;
    }

    // No blank is needed between header and body, because the header has a fixed length of 16
    // characters. After a failure the result is null, so callers assert it before they go on.
    EnumPtr OpenText(const std::string& body, const char* header = "xof 0303txt 0032")
    {
        EnumPtr result;
        EXPECT_EQ(Open(header + body, result), S_OK) << body;
        return result;
    }

    FilePtr m_file;
};

TEST_F(XFileTest, TextObjectLocksToItsMembersInOrder)
{
    EnumPtr file = OpenText(kSampleText);
    ASSERT_TRUE(file);
    SIZE_T count = 0;
    ASSERT_EQ(file->GetChildren(&count), S_OK);
    ASSERT_EQ(count, 1u);
    DataPtr sample = ChildOf(file.get(), 0);
    GUID type{};
    ASSERT_EQ(sample->GetType(&type), S_OK);
    EXPECT_EQ(type, kSampleGuid);
    EXPECT_EQ(NameOf(sample.get()), "one");
    EXPECT_FALSE(sample->IsReference());
    EXPECT_EQ(Locked(sample.get()), SampleBytes());
}

// The float width in the file must not show in the data: f takes four bytes and g eight in both
// rounds, because the template decides the width.
TEST_F(XFileTest, BinaryWith32And64BitFloatsLocksToTheSameBytesAsText)
{
    for (bool doubles : {false, true}) {
        EnumPtr file;
        ASSERT_EQ(Open(SampleBinary(doubles), file), S_OK) << doubles;
        DataPtr sample = ChildOf(file.get(), 0);
        EXPECT_EQ(NameOf(sample.get()), "one");
        EXPECT_EQ(Locked(sample.get()), SampleBytes()) << doubles;
    }
}

// After the string token come a 32-bit length, the characters and a terminator of two or four
// bytes. In the four-byte form the closing brace begins two bytes later, so a reader that took two
// bytes regardless would meet the upper half of the terminator as a token.
TEST_F(XFileTest, BinaryStringsEndWithATokenOrADword)
{
    auto named = [](bool dwordTerminator) {
        XBinaryWriter out;
        out.Name("Named").Token(XBinaryWriter::kOBrace).Token(XBinaryWriter::kString);
        const uint32_t length = 6;
        out.Raw(&length, 4).Raw("a fish", 6);
        const uint32_t semicolon = XBinaryWriter::kSemicolon;
        out.Raw(&semicolon, dwordTerminator ? 4 : 2);
        out.Token(XBinaryWriter::kCBrace);
        return out.Bytes();
    };
    for (bool dwordTerminator : {false, true}) {
        EnumPtr file;
        ASSERT_EQ(Open(named(dwordTerminator), file), S_OK) << dwordTerminator;
        std::string bytes = Locked(ChildOf(file.get(), 0).get());
        // A STRING member locks to a pointer to its text, not to the characters. The data object
        // has been released by now, so the text must live as long as the enumeration does.
        ASSERT_EQ(bytes.size(), sizeof(char*));
        const char* text = nullptr;
        // Copied out with memcpy because the string's buffer isn't promised to be aligned for a
        // pointer.
        std::memcpy(&text, bytes.data(), sizeof text);
        EXPECT_STREQ(text, "a fish");
    }
}

TEST_F(XFileTest, HeadersOfBothVersionsAndFloatSizesRead)
{
    // The last header names 64-bit floats, which must make no difference to numbers written as
    // text.
    for (const char* header : {"xof 0303txt 0032", "xof 0302txt 0032", "xof 0303txt 0064"}) {
        EnumPtr file = OpenText(kSampleText, header);
        ASSERT_TRUE(file) << header;
        EXPECT_EQ(Locked(ChildOf(file.get(), 0).get()), SampleBytes()) << header;
    }
}

TEST_F(XFileTest, CommentsAndFreeLayoutAreSkipped)
{
    // Comments stand between type and brace and between a value and its semicolon, and the last
    // one is ended by the end of the file instead of a newline.
    EnumPtr file = OpenText("# a comment\n// another\nLeaf\t# type first\n{ 5 // value\n; }\n"
                            "Leaf { 6; } // no newline at the end");
    ASSERT_TRUE(file);
    SIZE_T count = 0;
    file->GetChildren(&count);
    ASSERT_EQ(count, 2u);
    uint32_t five = 5, six = 6;
    EXPECT_EQ(Locked(ChildOf(file.get(), 0).get()), std::string(reinterpret_cast<char*>(&five), 4));
    EXPECT_EQ(Locked(ChildOf(file.get(), 1).get()), std::string(reinterpret_cast<char*>(&six), 4));
}

TEST_F(XFileTest, ChildrenNestInOrderAndReferencesReachNamedObjects)
{
    EnumPtr file = OpenText(R"(
Leaf target { <0000000B-0000-0000-0000-0000000000FF> 42; }
Holder outer {
  1;
  { target }
  Leaf { 7; }
  Holder inner { 2; Vec v { 1; 2; 3; } }
})");
    ASSERT_TRUE(file);
    // Index 0 is target, itself a top-level object, so outer comes second.
    DataPtr outer = ChildOf(file.get(), 1);
    SIZE_T count = 0;
    ASSERT_EQ(outer->GetChildren(&count), S_OK);
    ASSERT_EQ(count, 3u);

    // A reference counts as a child in its written place and answers with the name, id and data of
    // its target. IsReference is what tells it from the object itself.
    DataPtr reference = ChildOf(outer.get(), 0);
    EXPECT_TRUE(reference->IsReference());
    EXPECT_EQ(NameOf(reference.get()), "target");
    GUID id{};
    reference->GetId(&id);
    EXPECT_EQ(id.Data1, 0x0000000Bu);
    uint32_t fortyTwo = 42;
    EXPECT_EQ(Locked(reference.get()), std::string(reinterpret_cast<char*>(&fortyTwo), 4));

    DataPtr unnamed = ChildOf(outer.get(), 1);
    EXPECT_FALSE(unnamed->IsReference());
    EXPECT_EQ(NameOf(unnamed.get()), "");
    GUID type{};
    unnamed->GetType(&type);
    EXPECT_EQ(type, kLeafGuid);

    DataPtr inner = ChildOf(outer.get(), 2);
    EXPECT_EQ(NameOf(inner.get()), "inner");
    DataPtr vec = ChildOf(inner.get(), 0);
    vec->GetType(&type);
    EXPECT_EQ(type, kVecGuid);
    EXPECT_EQ(Locked(vec.get()).size(), 12u);

    // Three children make 3 the first index out of range. The marker shows that the out pointer is
    // cleared on failure.
    ID3DXFileData* none = reinterpret_cast<ID3DXFileData*>(1);
    EXPECT_EQ(outer->GetChild(3, &none), E_INVALIDARG);
    EXPECT_EQ(none, nullptr);

    // A reference may name its object by GUID alone.
    EnumPtr byId = OpenText("Leaf { 1; } Leaf { <0000000B-0000-0000-0000-0000000000FF> 2; }"
                            "Holder { 0; { <0000000b-0000-0000-0000-0000000000ff> } }");
    // The two Leaf objects have no names, so reading 2 and not 1 proves that the GUID picked the
    // target. Its letters are upper case in the object and lower case in the reference.
    ASSERT_TRUE(byId);
    uint32_t two = 2;
    EXPECT_EQ(Locked(ChildOf(ChildOf(byId.get(), 2).get(), 0).get()), std::string(reinterpret_cast<char*>(&two), 4));
}

TEST_F(XFileTest, RestrictedTemplateAdmitsOnlyWhatItLists)
{
    // The template lists Vec with its GUID and Sample by name alone, and both forms must admit
    // their objects.
    EXPECT_TRUE(OpenText("OnlyVec { Vec { 1; 2; 3; } " + std::string(kSampleText) + " }"));
    EnumPtr refused;
    EXPECT_EQ(Open("xof 0303txt 0032 OnlyVec { Leaf { 1; } }", refused), D3DXFERR_BADOBJECT);
    // A reference is judged by the type of its target: l is a sound Leaf at the top level, but it
    // can't be brought into OnlyVec by naming it there.
    EXPECT_EQ(Open("xof 0303txt 0032 Leaf l { 1; } OnlyVec { { l } }", refused), D3DXFERR_BADOBJECT);
    EXPECT_EQ(refused, nullptr);
}

TEST_F(XFileTest, GuidsMatchWhateverTheirLetterCase)
{
    // Lower is defined with a lower-case GUID and listed in Pick with an upper-case one. They must
    // compare as values, or Pick would refuse its child.
    const char block[] = "xof 0303txt 0032\n"
                         "template Lower { <b5ab9e3e-a4b6-4886-af5c-dd86becf80c7> DWORD a; }\n"
                         "template Pick { <0000000A-0000-0000-0000-0000000000AA> [ Lower <B5AB9E3E-A4B6-4886-AF5C-DD86BECF80C7> ] }\n";
    ASSERT_EQ(m_file->RegisterTemplates(block, sizeof block - 1), S_OK);
    EnumPtr file = OpenText("Pick { Lower { 3; } }");
    ASSERT_TRUE(file);
    DataPtr lower = ChildOf(ChildOf(file.get(), 0).get(), 0);
    GUID type{};
    lower->GetType(&type);
    const GUID expected = {0xB5AB9E3E, 0xA4B6, 0x4886, {0xAF, 0x5C, 0xDD, 0x86, 0xBE, 0xCF, 0x80, 0xC7}};
    EXPECT_EQ(type, expected);
}

TEST_F(XFileTest, StringsOptionalMembersAndEmptyObjects)
{
    // Many needs no values, since four billion elements of zero bytes add up to nothing. Local
    // shows that a data file may define a template for its own objects and that members may go
    // without names.
    EnumPtr file = OpenText(R"(
Named { "a fish"; }
Tag { }
Many { }
template Local { <0000000A-0000-0000-0000-0000000000BB> WORD; DWORD; }
Local { 1; 2; }
)");
    ASSERT_TRUE(file);
    std::string named = Locked(ChildOf(file.get(), 0).get());
    ASSERT_EQ(named.size(), sizeof(char*));
    const char* text = nullptr;
    std::memcpy(&text, named.data(), sizeof text);
    EXPECT_STREQ(text, "a fish");
    EXPECT_EQ(Locked(ChildOf(file.get(), 1).get()), "");
    EXPECT_EQ(Locked(ChildOf(file.get(), 2).get()), "");
    // The template block isn't counted as a child, so Local's object has index 3. Its WORD and
    // DWORD take 2 + 4 = 6 bytes without padding.
    EXPECT_EQ(Locked(ChildOf(file.get(), 3).get()).size(), 6u);
}

TEST_F(XFileTest, NameIsBoundedByTheCallersBuffer)
{
    EnumPtr file = OpenText("Leaf Fisch\xC3\xA9 { 1; }");
    DataPtr leaf = ChildOf(file.get(), 0);
    SIZE_T size = 0;
    ASSERT_EQ(leaf->GetName(nullptr, &size), S_OK);
    // Five letters, two bytes for the last character in UTF-8 and the terminating zero make 8.
    EXPECT_EQ(size, 8u);

    // A short buffer gets as many whole characters as fit before the zero. With 7 bytes there is
    // room for six, but the sixth would be the first half of a two-byte character, so the name
    // stops at "Fisch", as it does with 6.
    struct Case {
        SIZE_T size;
        const char* expected;
    } cases[] = {{8, "Fisch\xC3\xA9"}, {7, "Fisch"}, {6, "Fisch"}, {3, "Fi"}, {1, ""}};
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        SIZE_T given = c.size;
        HRESULT hr = leaf->GetName(buffer, &given);
        EXPECT_EQ(hr, c.size >= 8 ? S_OK : D3DXFERR_BADVALUE) << c.size;
        EXPECT_STREQ(buffer, c.expected) << c.size;
        // The byte just behind the given size must keep its fill value. The largest case is 8, so
        // the index stays inside the 16-byte buffer.
        EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer of " << c.size;
        // The full size is reported after a failure too, so a caller can allocate that much and
        // ask again.
        EXPECT_EQ(given, 8u);
    }
}

TEST_F(XFileTest, ReferenceCountsAreTrueAndChildrenHoldTheirOwners)
{
    EnumPtr file = OpenText("Holder { 1; Leaf { 9; } }");
    ASSERT_TRUE(file);
    EXPECT_EQ(m_file->AddRef(), 3u);  // ours, the enumeration's, this one
    EXPECT_EQ(m_file->Release(), 2u);

    // Kept as a raw pointer because the test reads the counts that its own Release calls return,
    // down to zero.
    ID3DXFileData* holder = nullptr;
    ASSERT_EQ(file->GetChild(0, &holder), S_OK);
    DataPtr leaf = ChildOf(holder, 0);
    // The enumeration is held by file, holder and leaf, which makes three, and this call adds the
    // fourth.
    EXPECT_EQ(file->AddRef(), 4u);
    EXPECT_EQ(file->Release(), 3u);
    // The leaf holds the enumeration and not its parent object, so holder has one reference before
    // this call and can go while leaf lives on.
    EXPECT_EQ(holder->AddRef(), 2u);
    EXPECT_EQ(holder->Release(), 1u);
    EXPECT_EQ(holder->Release(), 0u);

    // The data object keeps the parsed file alive after the enumeration and the registry are let go.
    file.reset();
    m_file.reset();
    uint32_t nine = 9;
    EXPECT_EQ(Locked(leaf.get()), std::string(reinterpret_cast<char*>(&nine), 4));
    ID3DXFileEnumObject* owner = nullptr;
    ASSERT_EQ(leaf->GetEnum(&owner), S_OK);
    // GetEnum added a reference of its own. With that given back, the leaf's is the one left.
    EXPECT_EQ(owner->Release(), 1u);
}

TEST_F(XFileTest, RegisterTemplatesTakesAWholeBlockOrNothing)
{
    const char broken[] = "xof 0303txt 0032\n"
                          "template Fine { <0000000C-0000-0000-0000-000000000001> DWORD a; }\n"
                          "template Broken { <0000000C-0000-0000-0000-000000000002> Unknown u; }\n";
    // Fine is valid and comes first, yet the unknown member type in Broken must undo it as well.
    // The next check sees this when an object of type Fine is refused.
    EXPECT_TRUE(FAILED(m_file->RegisterTemplates(broken, sizeof broken - 1)));
    EnumPtr file;
    EXPECT_EQ(Open("xof 0303txt 0032 Fine { 1; }", file), D3DXFERR_BADOBJECT);

    const char withData[] = "xof 0303txt 0032\n"
                            "template Fine { <0000000C-0000-0000-0000-000000000001> DWORD a; }\n"
                            "Fine { 1; }\n";
    // A data object has no place in a block of templates, even when its own template stands just
    // before it.
    EXPECT_TRUE(FAILED(m_file->RegisterTemplates(withData, sizeof withData - 1)));

    // A second definition of a known name leaves the first in place.
    const char again[] = "xof 0303txt 0032 template Leaf { <0000000C-0000-0000-0000-000000000003> WORD a; WORD b; WORD c; }";
    EXPECT_EQ(m_file->RegisterTemplates(again, sizeof again - 1), S_OK);
    file = OpenText("Leaf { 1; }");
    // Four bytes are the single DWORD of the first definition; the three WORDs of the second would
    // take six.
    EXPECT_EQ(Locked(ChildOf(file.get(), 0).get()).size(), 4u);
}

TEST_F(XFileTest, ReadsFromAFile)
{
    TempFolder folder;
    std::string path = folder.Write("sample.x", std::string("xof 0303txt 0032") + kSampleText);
    ID3DXFileEnumObject* file = nullptr;
    ASSERT_EQ(m_file->CreateEnumObject(path.c_str(), D3DXF_FILELOAD_FROMFILE, &file), S_OK);
    // Takes ownership at once, because the variable file is written again by the calls below.
    EnumPtr owned(file);
    EXPECT_EQ(Locked(ChildOf(file, 0).get()), SampleBytes());

    // The system's own spelling: "\" separators and another letter case.
    std::string windowsPath = folder.Path() + "SAMPLE.X";
    for (char& c : windowsPath)
        c = c == '/' ? '\\' : c;
    ASSERT_EQ(m_file->CreateEnumObject(windowsPath.c_str(), D3DXF_FILELOAD_FROMFILE, &file), S_OK);
    EnumPtr second(file);
    EXPECT_EQ(Locked(ChildOf(file, 0).get()), SampleBytes());

    // A missing file and a folder must both fail and leave null. The marker makes the first of
    // these checks meaningful, as file would otherwise still point to the second enumeration.
    file = reinterpret_cast<ID3DXFileEnumObject*>(1);
    EXPECT_TRUE(FAILED(m_file->CreateEnumObject((folder / "missing.x").c_str(), D3DXF_FILELOAD_FROMFILE, &file)));
    EXPECT_EQ(file, nullptr);
    EXPECT_TRUE(FAILED(m_file->CreateEnumObject(folder.Path().c_str(), D3DXF_FILELOAD_FROMFILE, &file)));
    EXPECT_EQ(file, nullptr);
}

// The bytes are a std::string because binary cases contain zero bytes, at which a plain C string
// would end.
struct Malformed {
    const char* what;
    std::string bytes;
};

// The writer's result already includes the file header, so the tokens are the whole of what
// follows it.
std::string Binary(std::initializer_list<uint16_t> tokens, const std::string& tail = "")
{
    XBinaryWriter out;
    for (uint16_t token : tokens)
        out.Token(token);
    return out.Bytes() + tail;
}

// Braces are balanced and Holder admits any child, which leaves the depth as the one reason to
// refuse the result.
std::string DeepNesting(int depth)
{
    std::string text = "xof 0303txt 0032 ";
    for (int i = 0; i < depth; ++i)
        text += "Holder { 1; ";
    for (int i = 0; i < depth; ++i)
        text += "} ";
    return text;
}

TEST_F(XFileTest, MalformedFilesFailCleanly)
{
    const std::string text = "xof 0303txt 0032 ";
    std::string truncatedName = XBinaryWriter().Name("Leaf").Bytes();
    // One byte short, so the name's stated length of 4 runs past the end of the file.
    truncatedName.resize(truncatedName.size() - 1);
    std::string shortList = XBinaryWriter().Name("Leaf").Token(XBinaryWriter::kOBrace).Bytes();
    // An integer list that announces five values and holds one. The explicit length of 10 is
    // needed because the literal contains zero bytes.
    shortList += std::string("\x06\x00\x05\x00\x00\x00\x01\x00\x00\x00", 10);
    // Token 5 introduces a GUID of 16 bytes, of which three are there.
    std::string shortGuid = XBinaryWriter().Name("Leaf").Token(XBinaryWriter::kOBrace).Token(5).Bytes() + "abc";
    std::string hugeList = XBinaryWriter().Name("Leaf").Token(XBinaryWriter::kOBrace).Bytes();
    // A float list that announces 0xFFFFFFFF values and ends right after the count.
    hugeList += std::string("\x07\x00\xFF\xFF\xFF\xFF", 6);

    // Each row is meant to fail for the reason in its label. In the negative count, -1 stored in
    // the DWORD n reads as 4294967295 while one value follows. Huge asks for 16000000000 bytes,
    // more than 32 bits can express. The odd byte is half of a two-byte token.
    const Malformed cases[] = {
        {"empty", ""},
        {"short header", "xof 0303txt"},
        {"bad magic", "xif 0303txt 0032 Leaf { 1; }"},
        {"bad version", "xof 0404txt 0032 Leaf { 1; }"},
        {"bad float size", "xof 0303txt 0016 Leaf { 1; }"},
        {"compressed", "xof 0303tzip0032 Leaf { 1; }"},
        {"unknown template", text + "Nope { 1; }"},
        {"array count larger than the data", text + "Counted { 5; 1, 2, 3; }"},
        {"hostile array count", text + "Huge { 1, 2, 3; }"},
        {"count from a negative value", text + "Counted { -1; 1; }"},
        {"unclosed object", text + "Leaf { 1;"},
        {"extra closing brace", text + "Leaf { 1; } }"},
        {"missing value", text + "Sample { 1; 2; }"},
        {"child of a closed template", text + "Leaf { 1; Leaf { 2; } }"},
        {"dangling reference", text + "Holder { 1; { missing } }"},
        {"reference in a closed template", text + "Leaf a { 1; } Leaf { 2; { a } }"},
        {"real for an integer member", text + "Leaf { 1.5; }"},
        {"string for a number", text + "Leaf { \"1\"; }"},
        {"unterminated string", text + "Named { \"abc; }"},
        {"bad GUID", text + "Leaf { <1234-5678> 1; }"},
        {"stray character", text + "Leaf { 1; } @"},
        {"number out of range", text + "Leaf { 99999999999999999999; }"},
        {"template without GUID", text + "template T { DWORD a; }"},
        {"template with unknown member type", text + "template T { <0000000D-0000-0000-0000-000000000001> Nope n; }"},
        {"array sized by an unknown member", text + "template T { <0000000D-0000-0000-0000-000000000001> array DWORD v[k]; }"},
        {"array sized by a float", text + "template T { <0000000D-0000-0000-0000-000000000001> float k; array DWORD v[k]; }"},
        {"unclosed template", text + "template T { <0000000D-0000-0000-0000-000000000001> DWORD a;"},
        {"nesting too deep", DeepNesting(300)},
        {"binary truncated name", truncatedName},
        {"binary list longer than the file", shortList},
        {"binary truncated GUID", shortGuid},
        {"binary list count beyond the file", hugeList},
        {"binary unknown token", Binary({1234})},
        {"binary unclosed object", XBinaryWriter().Name("Leaf").Token(XBinaryWriter::kOBrace).Integers({1}).Bytes()},
        {"binary odd byte", XBinaryWriter().Name("Leaf").Bytes() + "\x0A"},
    };
    for (const Malformed& c : cases) {
        EnumPtr file;
        HRESULT hr = Open(c.bytes, file);
        EXPECT_TRUE(FAILED(hr)) << c.what;
        EXPECT_EQ(file, nullptr) << c.what;
    }
}

TEST_F(XFileTest, EveryTruncationOfAGoodFileFails)
{
    std::string text = std::string("xof 0303txt 0032") + kSampleText;
    // All three inputs end with the closing brace and nothing after it, so a cut of even one byte
    // leaves the object open.
    for (const std::string& whole : {text, SampleBinary(false), SampleBinary(true)}) {
        EnumPtr file;
        ASSERT_EQ(Open(whole, file), S_OK);
        // A header followed by blanks only is a sound file without objects.
        const size_t objectStart = whole.find_first_not_of(" \n", 16);
        for (size_t size = 0; size < whole.size(); ++size) {
            HRESULT hr = Open(whole.substr(0, size), file);
            // The header is 16 bytes. In the text a newline follows and the object starts at 17,
            // so sizes 16 and 17 are accepted; in the binary files a token starts at 16, so that
            // size alone is.
            if (size >= 16 && size <= objectStart) {
                ASSERT_EQ(hr, S_OK) << size;
                // Starts at 1 so that a GetChildren that leaves it unwritten doesn't pass for an
                // empty file.
                SIZE_T count = 1;
                file->GetChildren(&count);
                EXPECT_EQ(count, 0u);
                continue;
            }
            ASSERT_TRUE(FAILED(hr)) << size << " of " << whole.size();
            ASSERT_EQ(file, nullptr);
        }
    }
}

}  // namespace
