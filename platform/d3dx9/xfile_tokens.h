// Inside the layer only: the X-file header and the token reader over the text and binary encodings.
// Both encodings come out as one token stream, so the parser has one grammar: binary integer and float
// lists come out element by element, as the text encoding writes them.
#pragma once

#include "platform/win/types.h"

#include <cstdint>
#include <string_view>

namespace tw::xfile {

enum class Primitive : uint8_t { Word, Dword, Float, Double, Char, Uchar, Sword, Sdword, Ulonglong, String };

// Bytes one value takes in a data object; a string is a pointer to a NUL-terminated copy.
size_t PrimitiveSize(Primitive type);
bool IsIntegerPrimitive(Primitive type);

enum class TokenKind : uint8_t {
    End,
    Error,
    Name,
    String,
    Integer,
    Real,
    Guid,
    OBrace,
    CBrace,
    OParen,
    CParen,
    OBracket,
    CBracket,
    OAngle,
    CAngle,
    Dot,
    Comma,
    Semicolon,
    Template,
    Array,
    Primitive,
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;  // names and strings: a view into the file's bytes
    int64_t integer = 0;
    double real = 0;
    GUID guid{};
    Primitive primitive = Primitive::Dword;
};

struct Header {
    bool binary = false;
    bool doubles = false;  // "0064": binary float lists hold 8-byte values
};

// Reads the 16-byte header ("xof 0303txt 0032" and its kin); S_OK or the code that names the fault.
HRESULT ReadHeader(const uint8_t* data, size_t size, Header& header);

class TokenReader {
public:
    // The bytes that follow the header; they must outlive the reader and the tokens it gives.
    TokenReader(const uint8_t* data, size_t size, const Header& header);

    // The next token; End at the end of the bytes, Error (and then always Error) on a malformed token.
    Token Next();
    const Token& Peek();

private:
    Token ReadText();
    Token ReadBinary();
    bool Take(void* out, size_t count);
    bool TakeInteger(Token& token);
    Token Fail();

    const uint8_t* m_pos;
    const uint8_t* m_end;
    Header m_header;
    bool m_failed = false;
    bool m_peeked = false;
    Token m_next;
    // Elements left in the binary integer or float list being read.
    uint32_t m_listLeft = 0;
    bool m_listIsReal = false;
};

}  // namespace tw::xfile
