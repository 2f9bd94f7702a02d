/*
 * Turns the bytes of an X file into tokens. ReadHeader checks the 16-byte header first, since its
 * result tells TokenReader which encoding to read and how wide binary floats are. Next hands out a
 * token held back by Peek, or else reads one through ReadText or ReadBinary, which advance the
 * shared position m_pos and give the same Token form. Names and strings from the file are views
 * into the input, not copies. A malformed token goes through Fail, which sets a flag that ends
 * reading for good.
 */
#include "platform/d3dx9/xfile_tokens.h"

#include "platform/d3dx9/xfile.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <string>

namespace tw::xfile {

// Take copies file bytes straight into native integers and floats, which gives the right value
// only when the host's byte order matches the file's.
static_assert(std::endian::native == std::endian::little, "X files and data objects are little-endian");

size_t PrimitiveSize(Primitive type)
{
    switch (type) {
    case Primitive::Char:
    case Primitive::Uchar:
        return 1;
    case Primitive::Word:
    case Primitive::Sword:
        return 2;
    case Primitive::Dword:
    case Primitive::Sdword:
    case Primitive::Float:
        return 4;
    case Primitive::Double:
    case Primitive::Ulonglong:
        return 8;
    case Primitive::String:
        return sizeof(char*);
    }
    return 0;
}

bool IsIntegerPrimitive(Primitive type)
{
    return type != Primitive::Float && type != Primitive::Double && type != Primitive::String;
}

HRESULT ReadHeader(const uint8_t* data, size_t size, Header& header)
{
    // The size test comes before the compares so that they stay inside the buffer up to offset 15.
    // A null or shorter input gets the same code as a wrong signature.
    if (!data || size < 16 || std::memcmp(data, "xof ", 4) != 0)
        return D3DXFERR_BADFILETYPE;
    if (std::memcmp(data + 4, "0302", 4) != 0 && std::memcmp(data + 4, "0303", 4) != 0)
        return D3DXFERR_BADFILEVERSION;
    if (std::memcmp(data + 8, "txt ", 4) == 0)
        header.binary = false;
    else if (std::memcmp(data + 8, "bin ", 4) == 0)
        header.binary = true;
    else
        return D3DXFERR_BADFILETYPE;  // the compressed encodings are not read
    if (std::memcmp(data + 12, "0032", 4) == 0)
        header.doubles = false;
    else if (std::memcmp(data + 12, "0064", 4) == 0)
        header.doubles = true;
    else
        return D3DXFERR_BADFILEFLOATSIZE;
    return S_OK;
}

namespace {
Token TokenOf(TokenKind kind)
{
    Token token;
    token.kind = kind;
    return token;
}
}  // namespace

TokenReader::TokenReader(const uint8_t* data, size_t size, const Header& header)
    : m_pos(data), m_end(data + size), m_header(header)
{
}

Token TokenReader::Next()
{
    if (m_peeked) {
        m_peeked = false;
        return m_next;
    }
    if (m_failed)
        return TokenOf(TokenKind::Error);
    return m_header.binary ? ReadBinary() : ReadText();
}

const Token& TokenReader::Peek()
{
    if (!m_peeked) {
        // Next can be called here because m_peeked is still false, so it reads afresh instead of
        // returning m_next. A later Peek may overwrite the returned token, so copy it to keep it.
        m_next = Next();
        m_peeked = true;
    }
    return m_next;
}

Token TokenReader::Fail()
{
    // m_pos may be left in the middle of the bad token, with no sound place to resume, so the flag
    // makes Next answer Error from here on.
    m_failed = true;
    return TokenOf(TokenKind::Error);
}

bool TokenReader::Take(void* out, size_t count)
{
    // Compares the bytes left with the count instead of moving the pointer first, so a large count
    // can't run past the end. On a short read nothing is consumed.
    if (static_cast<size_t>(m_end - m_pos) < count)
        return false;
    std::memcpy(out, m_pos, count);
    m_pos += count;
    return true;
}

bool TokenReader::TakeInteger(Token& token)
{
    uint32_t value;
    if (!Take(&value, 4))
        return false;
    token.kind = TokenKind::Integer;
    // The four bytes are taken as unsigned: FF FF FF FF gives 4294967295, while -1 in the text
    // encoding gives -1. Filling real as well lets a caller read a whole number where a float is
    // due.
    token.integer = value;
    token.real = value;
    return true;
}

namespace {

bool IsNameStart(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsNameChar(uint8_t c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-'; }

bool IsNumberChar(uint8_t c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

bool EqualsKeyword(std::string_view text, const char* keyword)
{
    if (text.size() != std::strlen(keyword))
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != keyword[i])
            return false;
    }
    return true;
}

// Keywords of the text encoding, matched ignoring letter case.
void ClassifyName(Token& token)
{
    struct Keyword {
        const char* text;
        TokenKind kind;
        Primitive primitive;
    };
    static const Keyword keywords[] = {
        {"TEMPLATE", TokenKind::Template, Primitive::Dword},
        {"ARRAY", TokenKind::Array, Primitive::Dword},
        {"WORD", TokenKind::Primitive, Primitive::Word},
        {"DWORD", TokenKind::Primitive, Primitive::Dword},
        {"FLOAT", TokenKind::Primitive, Primitive::Float},
        {"DOUBLE", TokenKind::Primitive, Primitive::Double},
        {"CHAR", TokenKind::Primitive, Primitive::Char},
        {"UCHAR", TokenKind::Primitive, Primitive::Uchar},
        {"BYTE", TokenKind::Primitive, Primitive::Uchar},
        {"SWORD", TokenKind::Primitive, Primitive::Sword},
        {"SDWORD", TokenKind::Primitive, Primitive::Sdword},
        {"ULONGLONG", TokenKind::Primitive, Primitive::Ulonglong},
        {"STRING", TokenKind::Primitive, Primitive::String},
        {"CSTRING", TokenKind::Primitive, Primitive::String},
        {"LPSTR", TokenKind::Primitive, Primitive::String},
    };
    for (const Keyword& keyword : keywords) {
        if (EqualsKeyword(token.text, keyword.text)) {
            // Only kind and primitive change; text keeps the file's spelling. ReadBinary doesn't
            // come here, since keywords have ids of their own there, so a binary name spelled
            // DWORD stays a Name.
            token.kind = keyword.kind;
            token.primitive = keyword.primitive;
            return;
        }
    }
}

// The marks of the grammar: their character in the text encoding and their token in the binary one.
// The dot is left out of the text side, where it may also start a number.
struct Punctuation {
    char text;
    uint16_t id;
    TokenKind kind;
};

const Punctuation* FindPunctuation(char text, uint16_t id)
{
    static const Punctuation marks[] = {
        {'{', 10, TokenKind::OBrace},   {'}', 11, TokenKind::CBrace},    {'(', 12, TokenKind::OParen},
        {')', 13, TokenKind::CParen},   {'[', 14, TokenKind::OBracket},  {']', 15, TokenKind::CBracket},
        {0, 16, TokenKind::OAngle},     {0, 17, TokenKind::CAngle},      {0, 18, TokenKind::Dot},
        {',', 19, TokenKind::Comma},    {';', 20, TokenKind::Semicolon},
    };
    for (const Punctuation& mark : marks) {
        // A zero argument means that side isn't searched. Marks whose text is 0 are therefore
        // never found by character: ReadText handles '<' and '.' itself.
        if ((text && mark.text == text) || (id && mark.id == id))
            return &mark;
    }
    return nullptr;
}

int HexValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "<8-4-4-4-12>" in hex digits of either case, with blanks allowed inside the angle brackets.
bool ParseGuid(const uint8_t*& pos, const uint8_t* end, GUID& guid)
{
    // pos must stand on the '<'. The work is done on p, and pos moves only once the closing '>' is
    // found, so a failed parse consumes nothing.
    const uint8_t* p = pos + 1;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    static const int groups[] = {8, 4, 4, 4, 12};
    uint8_t bytes[16];
    int byteCount = 0;
    for (int g = 0; g < 5; ++g) {
        if (g > 0) {
            if (p >= end || *p != '-')
                return false;
            ++p;
        }
        for (int i = 0; i < groups[g]; i += 2) {
            if (end - p < 2)
                return false;
            int high = HexValue(p[0]), low = HexValue(p[1]);
            if (high < 0 || low < 0)
                return false;
            // Two digits make one byte: 1F gives 1 * 16 + 15 = 31. The five groups give 4 + 2 + 2
            // + 2 + 6 = 16 bytes, which fills the array exactly.
            bytes[byteCount++] = static_cast<uint8_t>(high * 16 + low);
            p += 2;
        }
    }
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (p >= end || *p != '>')
        return false;
    pos = p + 1;
    // The first three fields are numbers written with the highest digits first, so 01020304
    // becomes 0x01020304 whatever the host's byte order; Data4 is a plain byte array and keeps the
    // written order.
    guid.Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    guid.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid.Data4, bytes + 8, 8);
    return true;
}

}  // namespace

Token TokenReader::ReadText()
{
    while (m_pos < m_end) {
        uint8_t c = *m_pos;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            ++m_pos;
        } else if (c == '#' || (c == '/' && m_end - m_pos >= 2 && m_pos[1] == '/')) {
            while (m_pos < m_end && *m_pos != '\n')
                ++m_pos;
        } else {
            break;
        }
    }
    if (m_pos >= m_end)
        return TokenOf(TokenKind::End);

    Token token;
    const uint8_t c = *m_pos;
    if (const Punctuation* mark = FindPunctuation(c, 0)) {
        ++m_pos;
        token.kind = mark->kind;
        return token;
    }
    switch (c) {
    case '<':
        if (!ParseGuid(m_pos, m_end, token.guid))
            return Fail();
        token.kind = TokenKind::Guid;
        return token;
    case '"': {
        const uint8_t* start = m_pos + 1;
        // There are no escapes: the string runs to the next quote, may span lines, and is returned
        // without its quotes.
        const uint8_t* close = static_cast<const uint8_t*>(std::memchr(start, '"', m_end - start));
        if (!close)
            return Fail();
        token.kind = TokenKind::String;
        token.text = std::string_view(reinterpret_cast<const char*>(start), close - start);
        m_pos = close + 1;
        return token;
    }
    default:
        break;
    }

    // A dot followed by a digit starts a number, so .5 is one Real, while [...] gives three Dot
    // tokens between its brackets.
    if (c == '.' && !(m_end - m_pos >= 2 && m_pos[1] >= '0' && m_pos[1] <= '9')) {
        ++m_pos;
        token.kind = TokenKind::Dot;
        return token;
    }

    // Tested before numbers because e and E belong to both sets: a leading e starts a name. A
    // hyphen continues a name but can't start one, so a-1 is one name and -1 a number.
    if (IsNameStart(c)) {
        const uint8_t* start = m_pos;
        while (m_pos < m_end && IsNameChar(*m_pos))
            ++m_pos;
        token.kind = TokenKind::Name;
        token.text = std::string_view(reinterpret_cast<const char*>(start), m_pos - start);
        ClassifyName(token);
        return token;
    }

    if (!IsNumberChar(c))
        return Fail();
    const uint8_t* start = m_pos;
    bool real = false;
    // Takes the whole run of number characters and leaves judging it to from_chars, which has to
    // use it all up: 1-2 is one run, parses as 1, stops at the hyphen and fails.
    while (m_pos < m_end && IsNumberChar(*m_pos)) {
        if (*m_pos == '.' || *m_pos == 'e' || *m_pos == 'E')
            real = true;
        ++m_pos;
    }
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(m_pos);
    // from_chars accepts a leading minus but not a plus.
    if (*first == '+')
        ++first;
    if (real) {
        auto [end, error] = std::from_chars(first, last, token.real);
        if (error != std::errc() || end != last)
            return Fail();
        token.kind = TokenKind::Real;
    } else {
        auto [end, error] = std::from_chars(first, last, token.integer);
        if (error != std::errc() || end != last)
            return Fail();
        token.kind = TokenKind::Integer;
        token.real = static_cast<double>(token.integer);
    }
    return token;
}

Token TokenReader::ReadBinary()
{
    Token token;
    for (;;) {
        // Comes before the id is read, because list elements are bare values without one: a list
        // of 3 integers gives 3 Integer tokens over 3 calls, with no separators between them.
        if (m_listLeft > 0) {
            --m_listLeft;
            if (m_listIsReal) {
                token.kind = TokenKind::Real;
                if (m_header.doubles) {
                    if (!Take(&token.real, 8))
                        return Fail();
                } else {
                    float value;
                    if (!Take(&value, 4))
                        return Fail();
                    token.real = value;
                }
            } else if (!TakeInteger(token)) {
                return Fail();
            }
            return token;
        }
        if (m_pos >= m_end)
            return TokenOf(TokenKind::End);

        uint16_t id;
        if (!Take(&id, 2))
            return Fail();
        switch (id) {
        case 1:  // name
        case 2:  // string
        {
            uint32_t count;
            if (!Take(&count, 4) || static_cast<size_t>(m_end - m_pos) < count)
                return Fail();
            token.kind = id == 1 ? TokenKind::Name : TokenKind::String;
            token.text = std::string_view(reinterpret_cast<const char*>(m_pos), count);
            m_pos += count;
            // A string ends with its separator, written by some as a DWORD and by others as a token of
            // its own; the DWORD form is taken here (no token is 0, so its upper half never starts one).
            if (id == 2 && m_end - m_pos >= 4) {
                uint32_t terminator;
                std::memcpy(&terminator, m_pos, 4);
                // Two separate tokens, a semicolon (20) and an opening brace (10), read together
                // as 0x000A0014, so they don't match and the semicolon comes out as a token of its
                // own.
                if (terminator == 19 || terminator == 20)
                    m_pos += 4;
            }
            return token;
        }
        case 3:
            return TakeInteger(token) ? token : Fail();
        case 5:
            if (!Take(&token.guid.Data1, 4) || !Take(&token.guid.Data2, 2) || !Take(&token.guid.Data3, 2) ||
                !Take(token.guid.Data4, 8))
                return Fail();
            token.kind = TokenKind::Guid;
            return token;
        case 6:
        case 7: {
            uint32_t count;
            if (!Take(&count, 4))
                return Fail();
            const size_t width = id == 6 ? 4 : (m_header.doubles ? 8 : 4);
            // Checked once for the full list, so later element reads can't run short. The product
            // is 64-bit because 0x40000000 values of 4 bytes would wrap to 0 in 32 bits.
            if (static_cast<uint64_t>(count) * width > static_cast<uint64_t>(m_end - m_pos))
                return Fail();
            m_listLeft = count;
            m_listIsReal = id == 7;
            // Goes round again to give the first element; an empty list gives no token, and the
            // next id is read instead.
            continue;
        }
        case 31: token.kind = TokenKind::Template; return token;
        case 52: token.kind = TokenKind::Array; return token;
        default:
            break;
        }
        if (const Punctuation* mark = FindPunctuation(0, id)) {
            token.kind = mark->kind;
            return token;
        }
        static const struct {
            uint16_t id;
            Primitive primitive;
            const char* text;
        } primitives[] = {
            {40, Primitive::Word, "WORD"},      {41, Primitive::Dword, "DWORD"},
            {42, Primitive::Float, "FLOAT"},    {43, Primitive::Double, "DOUBLE"},
            {44, Primitive::Char, "CHAR"},      {45, Primitive::Uchar, "UCHAR"},
            {46, Primitive::Sword, "SWORD"},    {47, Primitive::Sdword, "SDWORD"},
            {49, Primitive::String, "LPSTR"},   {51, Primitive::String, "CSTRING"},
        };
        for (const auto& entry : primitives) {
            if (entry.id == id) {
                token.kind = TokenKind::Primitive;
                token.primitive = entry.primitive;
                token.text = entry.text;
                return token;
            }
        }
        // An unknown id can't be skipped, as nothing tells how many bytes belong to it.
        return Fail();
    }
}

}  // namespace tw::xfile
