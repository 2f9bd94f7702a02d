/*
 * Opens X files from memory, disk and program resources and checks the types, names, sizes and
 * bytes of the objects read back. Text bodies pass through OpenText, which adds the file header,
 * and then OpenBytes, which puts them in the fixture's blob and opens that with the fixture's
 * reader. Tests then fetch top-level objects with Child and nested ones with DataChild, and must
 * release each object they get. Another open on the same reader replaces its contents, so several
 * tests copy bytes out or release objects before opening again.
 */
#include "models/XFileReader.h"
#include "models/XFileTemplates.h"

#include "core/DataStream.h"

#include "tests/platform/d3dx9/XBinaryWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

GUID GuidFromText(const char* text)
{
    GUID guid{};
    // The %2x conversion stores a whole unsigned int, so the last eight bytes are read into wider
    // slots and narrowed below; scanning straight into Data4 would write past its end.
    unsigned d4[8];
    EXPECT_EQ(std::sscanf(text, "%8x-%4hx-%4hx-%2x%2x-%2x%2x%2x%2x%2x%2x", &guid.Data1, &guid.Data2, &guid.Data3,
                          &d4[0], &d4[1], &d4[2], &d4[3], &d4[4], &d4[5], &d4[6], &d4[7]),
              11)
        << text;
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<BYTE>(d4[i]);
    return guid;
}

GUID TypeOf(ID3DXFileData* data)
{
    // Stays zero if the query fails, so a later comparison with a real type fails too. EXPECT is
    // used because ASSERT cannot appear in a function that returns a value.
    GUID type{};
    EXPECT_EQ(data->GetType(&type), S_OK);
    return type;
}

std::string BytesOf(ID3DXFileData* data)
{
    Blob blob;
    EXPECT_TRUE(XFileReader::ReadBlob(data, &blob));
    // The length is passed explicitly because the data holds zero bytes, which would otherwise end
    // the string early.
    return std::string(reinterpret_cast<const char*>(blob.data), blob.size);
}

// The same text with n values "first, first + 1, ..." separated by ";".
std::string Count(int n, int first = 1)
{
    std::string text;
    // Count(3) gives "1; 2; 3; "; the trailing separator lets more values follow directly.
    for (int i = 0; i < n; ++i)
        text += std::to_string(first + i) + "; ";
    return text;
}

// HingeControl1 repeats the 18 values of HingeControl and adds 12 more, so it reads as 72 + 48 =
// 120 bytes against 72.
const char kDeformer[] = R"(
SubDeformer Tail_Fin {
  BoxWaveControl { 0.5; 0.25; 2.0; 0.1; 1.5; 3.0; 0; 1; 2; -1.0; -1.0; -1.0;; 1.0; 1.0; 1.0;; }
  HingeControl { 1; 2; 3; 4; 5; 6; 1; 0.5; 0.25; 0;0;0;; 1;1;1;; 0.5;0.5;0.5;; }
  HingeControl1 { 1; 2; 3; 4; 5; 6; 1; 0.5; 0.25; 0;0;0;; 1;1;1;; 0.5;0.5;0.5;; 3; 0,0,0,0,0,0,0,0,0,0,0; }
  MorphControl { 2.0; 4; 1.5; 1, 0, 1, 0; 0, 0, 0, 0, 0, 0; }
})";

class XFileReaderTest : public ::testing::Test {
protected:
    // A true result does not mean the bytes parsed: a malformed body still opens, with no
    // children. Tests that need content therefore check ChildCount or the child pointer as well.
    bool OpenBytes(const std::string& bytes)
    {
        EXPECT_TRUE(m_blob.Assign(static_cast<DWORD>(bytes.size()), bytes.data()));
        return m_reader.Open(nullptr, XFileReader::kMemory, &m_blob);
    }
    // The 16-character header names format version 3.03, text encoding and 32-bit floats; without
    // it the body would not be recognised as an X file.
    bool OpenText(const std::string& body) { return OpenBytes("xof 0303txt 0032\n" + body); }

    XFileReader m_reader{g_XFileTemplates, kXFileTemplatesSize};
    Blob m_blob;
};

TEST(XFileTemplates, BlockIsWholeAndRegistersAlone)
{
    // The size leaves out the terminator, and a zero byte inside the block would make the two
    // lengths differ.
    EXPECT_EQ(std::strlen(g_XFileTemplates), kXFileTemplatesSize);
    ID3DXFile* file = nullptr;
    ASSERT_EQ(D3DXFileCreate(&file), S_OK);
    // Nothing else is registered with this file object, so the block itself has to declare the
    // types its templates refer to.
    EXPECT_EQ(file->RegisterTemplates(g_XFileTemplates, kXFileTemplatesSize), S_OK);
    file->Release();
}

TEST_F(XFileReaderTest, EveryBuiltInTemplateReadsWithItsGuidAndSize)
{
    struct Case {
        const char* name;
        const char* guid;
        std::string values;
        // Bytes are packed without padding: BString has a 4-byte count and three characters, so 7.
        // SRTKey has 1 + 3 + 4 + 3 = 11 values, so 44, and SRTKeys with two of them takes 4 + 2 *
        // 44 = 92.
        size_t size;
    };
    const std::string key = "1; 1, 1, 1; 0, 0, 0, 1; 0, 0, 0;";
    const Case cases[] = {
        {"BoneBeenConverted_This_is_just_a_tag_by_qarnu", "089AAC43-6F64-4430-AF49-19AA36B7969A", "", 0},
        {"BoneBeenConverted_tag_v1", "089AAC43-6F64-4430-AF49-19AA36B7969B", "", 0},
        {"BoneBeenConverted_Flag", "089AAC43-6F64-4430-AF49-19AA36B7969C", "7;", 4},
        {"VRVector", "4FEC8778-1EEF-4A63-AEF1-2C8A6912DA4B", Count(3), 12},
        {"DXMATRIX", "BD07CE91-06BD-48A9-BE36-83ED9CFB8749", Count(16), 64},
        {"SRTKey", "901B8348-B00A-4188-B8D9-01209DA657E2", key, 44},
        {"SRTKeys", "901B8348-B00A-4188-B8D9-01209DA657E3", "2; " + key + ", " + key + ";", 92},
        {"AnimationControl", "414A4693-B008-4023-9215-EDE0EDA07237", "", 0},
        {"BString", "42AACB72-3E78-4C08-A305-5CB874D8BA73", "3; 97, 98, 99;", 7},
        {"BStringList", "42AACB72-3E78-4C08-A305-5CB874D8BA74", "2; 1; 97;, 2; 98, 99;;", 15},
        {"BStringList2", "3E94D222-13F8-427C-8BCA-F4152BE7DD17", "1; 1; 97;; 2; 98, 99;;", 15},
        {"FishAtt", "B5AB9E3E-A4B6-4886-AF5C-DD86BECF80C9", Count(3), 12},
        {"FishAtt1", "B5AB9E3E-A4B6-4886-AF5C-DD86BECF80C8", Count(6) + "1, 0, 1, 0;" + Count(13), 80},
        {"FishAtt2", "B5AB9E3E-A4B6-4886-AF5C-DD86BECF80C7", Count(40), 160},
        {"SubDeformer", "DEEC5A7D-D370-4F3C-A1BA-7BEE291AA274", "", 0},
        {"BoxWaveControl", "7EF90C33-8180-450A-9E05-FE08FA5CBDF1", Count(15), 60},
        {"MorphControl", "430F8B39-6E2E-47A4-AB79-CD610E64C9D9", Count(3) + "1, 0, 1, 0;" + Count(6), 40},
        {"HingeControl", "B52742EE-5045-4878-803A-DEA02DABDB3D", Count(18), 72},
        {"FishType", "BB27775F-B9A5-4323-8604-23682A40514B", "5;", 4},
        {"GroupBox", "DC1E7C36-5B50-425C-9FDA-3E9028CCAED0", Count(16) + "2; 97, 98;", 70},
        {"HingeControl1", "B52742EE-5045-4878-803B-DEA02DABDB3D", Count(19) + Count(11), 120},
        {"BinaryAnimationBlock", "B52742EE-5045-4878-803B-DEA02DABDB3E", "3; 1, 2, 3;", 16},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(OpenText(std::string(c.name) + " { " + c.values + " }")) << c.name;
        ASSERT_EQ(m_reader.ChildCount(), 1u) << c.name;
        ID3DXFileData* data = m_reader.Child(0);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(TypeOf(data), GuidFromText(c.guid)) << c.name;
        EXPECT_EQ(BytesOf(data).size(), c.size) << c.name;
        data->Release();
    }
}

TEST_F(XFileReaderTest, AttributeRecordsLockToTheirSizes)
{
    // Six 4-byte values fill bytes 0 to 23, four one-byte flags 24 to 27, and thirteen more values
    // 28 to 79. Those count up from 100, so the last, at byte 76, is 112.
    ASSERT_TRUE(OpenText("FishAtt1 { " + Count(6) + "1, 0, 1, 0;" + Count(13, 100) + " }\n" +
                         "FishAtt2 { " + Count(40) + " }"));
    ASSERT_EQ(m_reader.ChildCount(), 2u);

    ID3DXFileData* first = m_reader.Child(0);
    std::string fishAtt1 = BytesOf(first);
    ASSERT_EQ(fishAtt1.size(), 80u);
    float speed;
    std::memcpy(&speed, fishAtt1.data() + 4, 4);
    EXPECT_EQ(speed, 2.0f);
    // The literal contains zero bytes, so its length is given; without it the string would end
    // after the first flag.
    EXPECT_EQ(fishAtt1.substr(24, 4), std::string("\1\0\1\0", 4));
    uint32_t lastReserve;
    std::memcpy(&lastReserve, fishAtt1.data() + 76, 4);
    EXPECT_EQ(lastReserve, 112u);
    first->Release();

    ID3DXFileData* second = m_reader.Child(1);
    EXPECT_EQ(TypeOf(second), TID_FishAtt2);
    uint32_t words[40] = {};
    EXPECT_EQ(XFileReader::ReadInto(second, words, sizeof words), S_OK);
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(words[i], i + 1);
    second->Release();
    EXPECT_EQ(m_reader.Child(2), nullptr);
}

TEST_F(XFileReaderTest, DeformerChildrenComeInOrder)
{
    ASSERT_TRUE(OpenText(kDeformer));
    ID3DXFileData* deformer = m_reader.Child(0);
    ASSERT_NE(deformer, nullptr);
    EXPECT_EQ(TypeOf(deformer), TID_SubDeformer);
    char name[32];
    XFileReader::GetName(deformer, name, sizeof name);
    EXPECT_STREQ(name, "Tail_Fin");

    struct Expected {
        const GUID& type;
        size_t size;
    } children[] = {{TID_BoxWaveControl, 60}, {TID_HingeControl, 72}, {TID_HingeControl1, 120}, {TID_MorphControl, 40}};
    for (DWORD i = 0; i < 4; ++i) {
        ID3DXFileData* child = XFileReader::DataChild(deformer, i);
        ASSERT_NE(child, nullptr) << i;
        EXPECT_EQ(TypeOf(child), children[i].type) << i;
        EXPECT_EQ(BytesOf(child).size(), children[i].size) << i;
        child->Release();
    }
    EXPECT_EQ(XFileReader::DataChild(deformer, 4), nullptr);
    deformer->Release();
}

TEST_F(XFileReaderTest, ReadIntoCopiesNoMoreThanTheBufferOrTheData)
{
    ASSERT_TRUE(OpenText("FishAtt2 { " + Count(40) + " }"));
    ID3DXFileData* data = m_reader.Child(0);
    ASSERT_NE(data, nullptr);
    // Covers an empty buffer, a partial read, the exact 160 bytes of data and a buffer larger than
    // the data. A short read still answers S_OK, so success does not tell a caller that it got
    // everything.
    for (DWORD size : {0u, 12u, 160u, 200u}) {
        std::vector<uint8_t> buffer(256, 0xAB);
        EXPECT_EQ(XFileReader::ReadInto(data, buffer.data(), size), S_OK);
        const size_t copied = size < 160 ? size : 160;
        for (size_t i = 0; i < buffer.size(); ++i) {
            // Values 1 to 40 fit in the low byte of a little-endian word and the other three bytes
            // are zero: byte 8 holds 3, bytes 9 to 11 hold 0. The 0xAB filler cannot be mistaken
            // for data.
            if (i < copied)
                ASSERT_EQ(buffer[i], i % 4 == 0 ? i / 4 + 1 : 0) << size << " at " << i;
            else
                ASSERT_EQ(buffer[i], 0xAB) << size << " at " << i;
        }
    }
    data->Release();
}

TEST_F(XFileReaderTest, NameIsCutToTheBuffer)
{
    ASSERT_TRUE(OpenText(kDeformer));
    ID3DXFileData* deformer = m_reader.Child(0);
    char name[8];
    std::memset(name, 'x', sizeof name);
    // The size counts the terminator, so 5 leaves room for "Tail" and a zero. The 'x' behind it
    // shows that nothing is written past the given size.
    XFileReader::GetName(deformer, name, 5);
    EXPECT_STREQ(name, "Tail");
    EXPECT_EQ(name[5], 'x');
    deformer->Release();
}

TEST_F(XFileReaderTest, TextAndBinaryReadBackTheSameBytes)
{
    ASSERT_TRUE(OpenText("FishAtt2 { " + Count(40) + " }" + kDeformer));
    ID3DXFileData* fishText = m_reader.Child(0);
    ID3DXFileData* deformerText = m_reader.Child(1);
    ID3DXFileData* waveText = XFileReader::DataChild(deformerText, 0);
    // These strings are copies, so they outlast the objects released below and the reopening of
    // the reader in the loop.
    const std::string fishBytes = BytesOf(fishText), waveBytes = BytesOf(waveText);
    fishText->Release();
    deformerText->Release();
    waveText->Release();

    // The width of floats in the file must not show in the result: both settings have to read back
    // as the same bytes as the text.
    for (bool doubles : {false, true}) {
        XBinaryWriter out(doubles);
        std::vector<uint32_t> words;
        for (uint32_t i = 1; i <= 40; ++i)
            words.push_back(i);
        out.Name("FishAtt2").Token(XBinaryWriter::kOBrace).Integers(words).Token(XBinaryWriter::kCBrace);
        out.Name("SubDeformer").Name("Tail_Fin").Token(XBinaryWriter::kOBrace);
        // 0.1 has no exact binary form, so this value also checks that text and binary input round
        // to the same float.
        out.Name("BoxWaveControl").Token(XBinaryWriter::kOBrace).Floats({0.5, 0.25, 2.0, 0.1, 1.5, 3.0});
        out.Integers({0, 1, 2}).Floats({-1, -1, -1, 1, 1, 1}).Token(XBinaryWriter::kCBrace);
        out.Token(XBinaryWriter::kCBrace);

        ASSERT_TRUE(OpenBytes(out.Bytes()));
        ASSERT_EQ(m_reader.ChildCount(), 2u) << doubles;
        ID3DXFileData* fish = m_reader.Child(0);
        ID3DXFileData* deformer = m_reader.Child(1);
        ID3DXFileData* wave = XFileReader::DataChild(deformer, 0);
        ASSERT_NE(wave, nullptr);
        EXPECT_EQ(BytesOf(fish), fishBytes) << doubles;
        EXPECT_EQ(BytesOf(wave), waveBytes) << doubles;
        char name[32];
        XFileReader::GetName(deformer, name, sizeof name);
        EXPECT_STREQ(name, "Tail_Fin");
        fish->Release();
        deformer->Release();
        wave->Release();
    }
}

TEST_F(XFileReaderTest, OpensFilesAndProgramResources)
{
    // The resource's bytes, also written to a file (in the system's spelling of a path).
    DataStream stream;
    ASSERT_TRUE(stream.Open("TestAtt.x", DataStream::kResource));
    std::unique_ptr<Blob> att(stream.ReadAll());
    ASSERT_TRUE(att);
    TempFolder folder;
    folder.Write("Fish/att.x", std::string(reinterpret_cast<const char*>(att->data), att->size));
    // Differs from the name written above in case and in its separator, yet must find the same
    // file.
    std::string path = folder.Path() + "fish\\ATT.x";

    ASSERT_TRUE(m_reader.Open(path.c_str(), XFileReader::kFile, nullptr));
    EXPECT_EQ(m_reader.ChildCount(), 2u);

    ASSERT_TRUE(m_reader.Open("testatt.x", XFileReader::kResource, nullptr));
    ASSERT_EQ(m_reader.ChildCount(), 2u);
    ID3DXFileData* data = m_reader.Child(0);
    EXPECT_EQ(TypeOf(data), TID_FishAtt2);
    EXPECT_EQ(BytesOf(data).size(), 160u);
    data->Release();

    // A missing resource fails the open and also drops the objects of the previous one.
    EXPECT_FALSE(m_reader.Open("NoSuchAtt.x", XFileReader::kResource, nullptr));
    EXPECT_EQ(m_reader.ChildCount(), 0u);
    // Unlike a missing resource, a missing file still answers true and shows itself by having no
    // children, so callers must look at ChildCount.
    EXPECT_TRUE(m_reader.Open((folder / "missing.x").c_str(), XFileReader::kFile, nullptr));
    EXPECT_EQ(m_reader.ChildCount(), 0u);
}

TEST_F(XFileReaderTest, MissingPiecesAnswerFalseNullOrZero)
{
    EXPECT_FALSE(m_reader.Open(nullptr, XFileReader::kMemory, nullptr));

    // A file that does not parse opens but holds nothing.
    EXPECT_TRUE(OpenText("FishAtt2 { 1; 2; }"));
    // FishAtt2 needs 40 values and gets two, so the object is not delivered in part.
    EXPECT_EQ(m_reader.ChildCount(), 0u);
    EXPECT_EQ(m_reader.Child(0), nullptr);

    EXPECT_EQ(XFileReader::DataChild(nullptr, 0), nullptr);
    EXPECT_TRUE(FAILED(XFileReader::ReadInto(nullptr, nullptr, 0)));
    Blob blob;
    EXPECT_FALSE(XFileReader::ReadBlob(nullptr, &blob));
    // Starts non-empty so that the check below proves GetName writes an empty string for null data
    // and does not just leave the buffer alone.
    char name[4] = "abc";
    XFileReader::GetName(nullptr, name, sizeof name);
    EXPECT_STREQ(name, "");

    // After this the reader cannot open anything, not even text that parsed in earlier tests.
    // Other tests are unaffected, since each gets a fixture of its own.
    m_reader.Release();
    EXPECT_FALSE(OpenText("FishAtt2 { " + Count(40) + " }"));
    EXPECT_EQ(m_reader.ChildCount(), 0u);
}

}  // namespace
