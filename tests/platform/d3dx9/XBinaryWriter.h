// Writes X files in the binary encoding token by token, so that tests can state the same objects in
// both encodings.
#pragma once

#include "platform/win/types.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Builds the file in one growing string. The writing calls return the writer, so they can be
// chained, and they append in call order. Nothing checks that the tokens form a valid object, so
// balanced braces and correct order are up to the caller.
class XBinaryWriter {
public:
    // The 16-bit underlying type matches the two bytes Token writes. Ids without a method of their
    // own go through Token, followed by Raw if they carry data.
    enum : uint16_t {
        kName = 1,
        kString = 2,
        kInteger = 3,
        kGuid = 5,
        kIntegerList = 6,
        kFloatList = 7,
        kOBrace = 10,
        kCBrace = 11,
        kOBracket = 14,
        kCBracket = 15,
        kDot = 18,
        kComma = 19,
        kSemicolon = 20,
        kTemplate = 31,
        kWord = 40,
        kDword = 41,
        kFloat = 42,
        kDouble = 43,
        kChar = 44,
        kUchar = 45,
        kArray = 52,
    };

    // doubles: the header says "0064" and float lists hold 8-byte values.
    explicit XBinaryWriter(bool doubles = false) : m_doubles(doubles)
    {
        // Either header is exactly 16 characters, and the tokens follow it directly.
        m_bytes = doubles ? "xof 0303bin 0064" : "xof 0303bin 0032";
    }

    // Numbers are copied in the machine's own byte order, which gives the little-endian layout on
    // x86.
    XBinaryWriter& Token(uint16_t id) { return Raw(&id, 2); }
    XBinaryWriter& Name(const std::string& name)
    {
        Token(kName);
        uint32_t count = static_cast<uint32_t>(name.size());
        // The length comes first and no terminating zero is written.
        Raw(&count, 4);
        return Raw(name.data(), name.size());
    }
    XBinaryWriter& Integer(uint32_t value)
    {
        Token(kInteger);
        return Raw(&value, 4);
    }
    XBinaryWriter& Guid(const GUID& guid)
    {
        Token(kGuid);
        // Fields are written one by one, 4 + 2 + 2 + 8 = 16 bytes.
        Raw(&guid.Data1, 4);
        Raw(&guid.Data2, 2);
        Raw(&guid.Data3, 2);
        return Raw(guid.Data4, 8);
    }
    XBinaryWriter& Integers(const std::vector<uint32_t>& values)
    {
        Token(kIntegerList);
        uint32_t count = static_cast<uint32_t>(values.size());
        Raw(&count, 4);
        return Raw(values.data(), values.size() * 4);
    }
    XBinaryWriter& Floats(const std::vector<double>& values)
    {
        Token(kFloatList);
        // Counts values, not bytes: two floats take 2 + 4 + 8 = 14 bytes, or 22 with doubles.
        uint32_t count = static_cast<uint32_t>(values.size());
        Raw(&count, 4);
        for (double value : values) {
            if (m_doubles) {
                Raw(&value, 8);
            } else {
                float narrow = static_cast<float>(value);
                Raw(&narrow, 4);
            }
        }
        return *this;
    }
    XBinaryWriter& Raw(const void* data, size_t size)
    {
        m_bytes.append(static_cast<const char*>(data), size);
        return *this;
    }

    // The reference is valid only while the writer lives, and later calls change what it shows.
    const std::string& Bytes() const { return m_bytes; }

private:
    bool m_doubles;
    std::string m_bytes;
};
