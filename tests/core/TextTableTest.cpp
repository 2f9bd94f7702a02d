/*
 * Drives the text table through parsing and then through its typed getters. Parsing runs over a
 * list of texts paired with the entries expected in order; each text goes into a heap blob that is
 * handed to Parse. The getter tests share a fixture that parses nine lines before each test, so
 * the keys 1 to 9 used there refer to that text. Output variables start with marker values, which
 * shows what a getter leaves alone as well as what it writes.
 */
#include "core/TextTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Blob.h"

namespace {

// A heap blob holding exactly the bytes, without a NUL after them, as a blob assigned from memory is.
Blob* MakeBlob(const std::string& bytes)
{
    // The pointer is handed straight to Parse; no test here keeps it, reads it again or deletes
    // it.
    Blob* blob = new Blob;
    blob->Assign(static_cast<DWORD>(bytes.size()), bytes.data());
    return blob;
}

struct Want {
    int key;
    const char* value;
};

struct ParseCase {
    const char* name;
    // A std::string rather than a C string, so a case may hold NUL bytes and its full length still
    // reaches the blob.
    std::string text;
    std::vector<Want> entries;  // in order
};

const std::vector<ParseCase>& ParseCases()
{
    // A key is exactly four digits: "12345" gives key 1234 with value "5", and "123 x" gives
    // nothing. Indentation before a key is accepted after an ordinary line but not after a comment
    // line. Literals are split after \xFF\xFE and \0 because the digits that follow would
    // otherwise be read as part of the escape, and the NUL case passes its length, 20, because a
    // plain C string would end at the first NUL.
    static const std::vector<ParseCase> cases = {
        {"lf", "1000 One\n1001 Two\n1002 Three\n", {{1000, "One"}, {1001, "Two"}, {1002, "Three"}}},
        {"cr", "1000 One\r1001 Two\r1002 Three\r", {{1000, "One"}, {1001, "Two"}, {1002, "Three"}}},
        {"crlf", "1000 One\r\n1001 Two\r\n1002 Three\r\n", {{1000, "One"}, {1001, "Two"}, {1002, "Three"}}},
        {"mixed", "1000 One\r\n1001 Two\r1002 Three\n\n\r\r1003 Four", {{1000, "One"}, {1001, "Two"}, {1002, "Three"}, {1003, "Four"}}},
        {"only line ends", std::string(50, '\r') + "0001 a" + std::string(50, '\n'), {{1, "a"}}},
        {"too short", "1\n", {}},
        {"indented after a comment", "; note\n  1234 Open\n", {}},
        {"indented after an ordinary line", "text\n  1234 Open\n", {{1234, "Open"}}},
        {"unindented after a comment", "; note\n1234 Open\n", {{1234, "Open"}}},
        {"slash comment", "// 1000 no\n2000\tyes\n\t \t2001 \t tabs\n", {{2000, "yes"}, {2001, "tabs"}}},
        {"comment after a comment", "; a\n; b\n3000 c\n", {{3000, "c"}}},
        {"empty value", "0042\n0043   \n", {{42, ""}, {43, ""}}},
        {"three digits", "123 x\n", {}},
        {"five digits", "12345\n", {{1234, "5"}}},
        {"no separator", "1234abc\n", {{1234, "abc"}}},
        {"duplicate keys", "0100 first\n0100 second\n", {{100, "first"}, {100, "second"}}},
        {"last line without a line end", "0001 a\n0002 b", {{1, "a"}, {2, "b"}}},
        {"short last line", "0001 a\n002", {{1, "a"}}},
        {"high bytes", "0001 \xC3\xA9t\xC3\xA9\n\xFF\xFE" "0002 x\n0003 \x80\x81\n", {{1, "\xC3\xA9t\xC3\xA9"}, {3, "\x80\x81"}}},
        {"nul inside the text", std::string("0001 a\0" "0002 b\0" "0003 c", 20), {{1, "a"}, {2, "b"}, {3, "c"}}},
        {"key 9999 and 0000", "9999 top\n0000 bottom\n", {{9999, "top"}, {0, "bottom"}}},
    };
    return cases;
}

TEST(TextTableParse, TableOfTexts)
{
    for (const ParseCase& c : ParseCases()) {
        TextTable table;
        bool found = table.Parse(MakeBlob(c.text));
        // Parse reports whether it found at least one entry, so a text without entries must give
        // false and a count of 0.
        EXPECT_EQ(found, !c.entries.empty()) << c.name;
        ASSERT_EQ(table.Count(), int(c.entries.size())) << c.name;
        // Find gives the first of duplicate keys, so look up only keys that appear once before.
        for (size_t i = 0; i < c.entries.size(); ++i) {
            // With "0100 first" and "0100 second" the count must be 2, but the second is not
            // looked up, since Find(100) gives "first".
            bool firstOfKey = true;
            for (size_t j = 0; j < i; ++j)
                firstOfKey &= c.entries[j].key != c.entries[i].key;
            if (!firstOfKey)
                continue;
            const char* value = table.Find(c.entries[i].key);
            ASSERT_NE(value, nullptr) << c.name << " key " << c.entries[i].key;
            EXPECT_STREQ(value, c.entries[i].value) << c.name;
        }
    }
}

TEST(TextTableParse, ManyShortLinesFitTheEntryArray)
{
    // Every kind of line end ends one line: as many entries as line ends, however they are spelt.
    for (const char* end : {"\r", "\n", "\r\n"}) {
        // Five hundred four-digit keys, 1000 to 1499, each directly followed by its line end: the
        // shortest lines that still make an entry. With "\r\n" the text holds 1000 line-end
        // characters but only 500 lines, so counting characters would give the wrong number.
        std::string text;
        for (int i = 0; i < 500; ++i)
            text += std::to_string(1000 + i) + end;
        TextTable table;
        ASSERT_TRUE(table.Parse(MakeBlob(text)));
        EXPECT_EQ(table.Count(), 500);
        // The last key has an empty value, which is found as "" and not as null.
        EXPECT_STREQ(table.Find(1499), "");
    }
}

TEST(TextTableParse, ParsingAgainReplacesAndNullChangesNothing)
{
    // The order matters: each step starts from what the one before left. A null blob returns false
    // and keeps "a"; a text without entries also returns false but drops the old entries; after an
    // empty blob the table can still be filled again.
    TextTable table;
    ASSERT_TRUE(table.Parse(MakeBlob("0001 a\n")));
    EXPECT_FALSE(table.Parse(nullptr));
    EXPECT_STREQ(table.Find(1), "a");
    EXPECT_FALSE(table.Parse(MakeBlob("nothing here\n")));
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Find(1), nullptr);
    EXPECT_FALSE(table.Parse(MakeBlob("")));
    EXPECT_TRUE(table.Parse(MakeBlob("0002 b")));
    EXPECT_STREQ(table.Find(2), "b");
}

class TextTableGetters : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_table.Parse(MakeBlob("0001 10 20 30 40\n"
                                           "0002 7\n"
                                           "0003 abc\n"
                                           "0004 255 128 0\n"
                                           "0005 1.5\n"
                                           "0006 5 x\n"
                                           "0007 -3 -4\n"
                                           "0008 2147483647 2147483647 1 1\n"
                                           "0009 Setting File\n")));
    }
    TextTable m_table;
};

TEST_F(TextTableGetters, NumbersReadAsFarAsTheValueGoes)
{
    // The getters return whether the key exists, not whether numbers were read. Value "7" read as
    // three ints gives 7 and leaves the other two at -1; "abc" returns true with the 99 untouched;
    // key 42 does not exist and returns false.
    int a = -1, b = -1, c = -1, d = -1;
    EXPECT_TRUE(m_table.GetInt4(1, &a, &b, &c, &d));
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{10, 20, 30, 40}));
    a = b = c = -1;
    EXPECT_TRUE(m_table.GetInt3(2, &a, &b, &c));
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{7, -1, -1}));
    a = b = -1;
    EXPECT_TRUE(m_table.GetInt2(6, &a, &b));
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, -1);
    a = 99;
    EXPECT_TRUE(m_table.GetInt(3, &a));
    EXPECT_EQ(a, 99);
    EXPECT_FALSE(m_table.GetInt(42, &a));
    EXPECT_EQ(a, 99);
    float f = 0;
    EXPECT_TRUE(m_table.GetFloat(5, &f));
    EXPECT_FLOAT_EQ(f, 1.5f);
    int point[2] = {0, 0};
    EXPECT_TRUE(m_table.GetPoint(7, point));
    EXPECT_EQ(point[0], -3);
    EXPECT_EQ(point[1], -4);
    // The last element starts at 9, so the 40 can only come from the table.
    int four[4] = {0, 0, 0, 9};
    EXPECT_TRUE(m_table.GetInts4(1, four));
    EXPECT_EQ(four[3], 40);
}

TEST_F(TextTableGetters, ColourAndRectangle)
{
    COLORREF colour = 0x123456;
    EXPECT_TRUE(m_table.GetColour(4, &colour));
    // Red is the lowest byte of a COLORREF: 255 is 0xFF, 128 shifted up by 8 is 0x8000 and blue is
    // 0, together 0x80FF.
    EXPECT_EQ(colour, 0x000080FFu);
    colour = 0x123456;
    // A colour is written whole or not at all: the 5 read from "5 x" must not end up in the red
    // byte.
    EXPECT_TRUE(m_table.GetColour(6, &colour));  // only one number
    EXPECT_EQ(colour, 0x123456u);
    EXPECT_FALSE(m_table.GetColour(77, &colour));

    // The text holds left, top, width and height, while RECT holds edges: right is 10 + 30 = 40
    // and bottom is 20 + 40 = 60.
    RECT rect = {1, 2, 3, 4};
    EXPECT_TRUE(m_table.GetRect(1, &rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 40);
    EXPECT_EQ(rect.bottom, 60);
    RECT partial = {1, 2, 3, 4};
    EXPECT_TRUE(m_table.GetRect(7, &partial));
    EXPECT_EQ(partial.right, 3);
    RECT huge = {};
    EXPECT_TRUE(m_table.GetRect(8, &huge));  // wraps instead of overflowing
    EXPECT_EQ(huge.left, 2147483647);
}

TEST_F(TextTableGetters, AppendFilterStaysWithinItsCapacity)
{
    // A filter entry is a label, a NUL, a pattern and a closing NUL. For a key that exists the
    // label is its value followed by tail; for key 500, which does not, the whole fallback is
    // used. Both spell the same entry: 19 + 1 + 4 + 1 = 25 bytes.
    static const char tail[] = " (*.tw)\0*.tw";
    static const char fallback[] = "Setting File (*.tw)\0*.tw";
    const std::string wanted("Setting File (*.tw)\0*.tw\0", 25);

    struct Case {
        int key;
        size_t capacity;
        size_t written;
    };
    // The capacity must hold the entry with its closing NUL: 25 is just enough, and 24 writes
    // nothing and returns the start of the buffer.
    const Case cases[] = {{9, 64, 25}, {9, 25, 25}, {9, 24, 0}, {500, 64, 25}, {500, 25, 25}, {500, 3, 0}, {9, 0, 0}};
    for (const Case& c : cases) {
        // Eight guard bytes follow the stated capacity, which also keeps the buffer non-empty when
        // the capacity is 0.
        std::vector<char> buffer(c.capacity + 8, '#');
        char* end = m_table.AppendFilter(buffer.data(), c.capacity, c.key, tail, fallback);
        EXPECT_EQ(size_t(end - buffer.data()), c.written) << c.key << " " << c.capacity;
        if (c.written) {
            EXPECT_EQ(std::string(buffer.data(), c.written), wanted);
        }
        // Starting at the written length rather than at the capacity also catches a partial entry
        // left behind by a call that returned 0 bytes.
        for (size_t i = c.written; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], '#') << "byte " << i << " written past the entry";
    }
    // Entries chain: each starts where the previous one ended.
    char filter[64];
    char* p = m_table.AppendFilter(filter, sizeof filter, 9, tail, fallback);
    // The capacity passed is what is left: 64 - 25 = 39 bytes, of which this entry takes 14. Key
    // 500 is not in the table, so the "\0" tail plays no part.
    p = m_table.AppendFilter(p, filter + sizeof filter - p, 500, "\0", "All (*.*)\0*.*");
    EXPECT_EQ(std::string(filter, p - filter), wanted + std::string("All (*.*)\0*.*\0", 14));
}

}  // namespace
