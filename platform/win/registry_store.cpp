/*
 * Turns the text of a registry store file into a list of keys with their values, and back. The
 * parser works line by line, passing names through Unquote and data through ParseData, while the
 * serialiser writes the list in order with Quote and FormatData, whose output those two read back.
 * Lookups are linear searches that hand out pointers into the vectors, so such a pointer holds
 * only until the next key or value is added. Comments and skipped lines are not kept in the list,
 * so parsing and writing again drops them.
 */
#include "platform/win/registry_store.h"

#include "platform/win/host_path.h"
#include "platform/win/registry.h"

#include <cstdio>
#include <cstring>

namespace tw::host {
namespace {

// Control characters are escaped because the file is read by lines: a raw newline inside a string
// would end its entry, so it is written as \x0a. Taking each char as unsigned lets bytes from 0x80
// up pass unchanged; as negative chars they would count as below 0x20.
std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof(escape), "\\x%02x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at pos; false when it is not well formed.
bool Unquote(const std::string& line, size_t& pos, std::string& out)
{
    // On success pos ends just past the closing quote, so the caller can check what follows. Text
    // is appended to out, which may hold a partial result after a failure.
    if (pos >= line.size() || line[pos] != '"')
        return false;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++pos >= line.size())
            return false;
        // Only x starts a numeric escape; after a backslash any other character stands for itself,
        // so \n yields the letter n.
        if (line[pos] == 'x') {
            int high = pos + 2 < line.size() ? HexDigit(line[pos + 1]) : -1;
            int low = high >= 0 ? HexDigit(line[pos + 2]) : -1;
            if (low < 0)
                return false;
            out += char(high * 16 + low);
            // Skips the x and the first digit; the loop's own step then passes the second.
            pos += 2;
        } else {
            out += line[pos];
        }
    }
    return false;
}

// May already have changed value when it returns false, so the caller must drop it then.
bool ParseData(const std::string& text, RegistryValue& value)
{
    if (!text.empty() && text[0] == '"') {
        size_t pos = 0;
        std::string body;
        if (!Unquote(text, pos, body) || pos != text.size())
            return false;
        value.type = REG_SZ;
        // The stored data includes the terminating NUL that the file leaves out: "ab" becomes
        // three bytes.
        value.data = body + '\0';
        return true;
    }
    if (text.compare(0, 6, "dword:") == 0) {
        // Six characters of prefix and exactly eight digits, so the number cannot overflow 32
        // bits.
        if (text.size() != 14)
            return false;
        uint32_t number = 0;
        for (size_t i = 6; i < 14; ++i) {
            int digit = HexDigit(text[i]);
            if (digit < 0)
                return false;
            number = number * 16 + uint32_t(digit);
        }
        value.type = REG_DWORD;
        value.data.assign(reinterpret_cast<const char*>(&number), 4);
        return true;
    }
    size_t pos;
    if (text.compare(0, 4, "hex:") == 0) {
        value.type = REG_BINARY;
        pos = 4;
    } else if (text.compare(0, 4, "hex(") == 0) {
        size_t close = text.find("):", 4);
        // Allows one to eight hex digits for the type, enough to fill 32 bits. In hex(7):61 close
        // is 5 and the bytes start at 7.
        if (close == std::string::npos || close == 4 || close > 12)
            return false;
        uint32_t type = 0;
        for (size_t i = 4; i < close; ++i) {
            int digit = HexDigit(text[i]);
            if (digit < 0)
                return false;
            type = type * 16 + uint32_t(digit);
        }
        value.type = type;
        pos = close + 2;
    } else {
        return false;
    }
    value.data.clear();
    while (pos < text.size()) {
        int high = HexDigit(text[pos]);
        int low = pos + 1 < text.size() ? HexDigit(text[pos + 1]) : -1;
        if (high < 0 || low < 0)
            return false;
        value.data += char(high * 16 + low);
        pos += 2;
        // Steps over the comma as it checks it. A trailing comma is accepted, since the loop then
        // ends, and an empty list gives empty data.
        if (pos < text.size() && text[pos++] != ',')
            return false;
    }
    return true;
}

std::string FormatData(const RegistryValue& value)
{
    // The quoted form fits only a string whose one NUL is its last byte, because ParseData adds
    // exactly that. Other REG_SZ data, such as an empty block or one with an inner NUL, goes out
    // as hex(1): and keeps its exact bytes.
    if (value.type == REG_SZ && !value.data.empty() && value.data.find('\0') == value.data.size() - 1)
        return Quote(value.data.substr(0, value.data.size() - 1));
    if (value.type == REG_DWORD && value.data.size() == 4) {
        uint32_t number;
        std::memcpy(&number, value.data.data(), 4);
        char text[16];
        std::snprintf(text, sizeof(text), "dword:%08x", number);
        return text;
    }
    char head[24];
    if (value.type == REG_BINARY)
        std::snprintf(head, sizeof(head), "hex:");
    else
        std::snprintf(head, sizeof(head), "hex(%x):", unsigned(value.type));
    std::string out = head;
    for (size_t i = 0; i < value.data.size(); ++i) {
        char byte[4];
        // The cast stops a byte such as 0xFF from being sign-extended to ffffffff; comma, two
        // digits and NUL fill the buffer exactly.
        std::snprintf(byte, sizeof(byte), i ? ",%02x" : "%02x", static_cast<unsigned char>(value.data[i]));
        out += byte;
    }
    return out;
}

}  // namespace

RegistryValue* RegistryKeyEntry::FindValue(const std::string& name)
{
    for (RegistryValue& value : values)
        if (EqualsIgnoringCase(value.name, name))
            return &value;
    return nullptr;
}

RegistryKeyEntry* RegistryStore::Find(const std::string& path)
{
    for (RegistryKeyEntry& key : keys)
        if (EqualsIgnoringCase(key.path, path))
            return &key;
    return nullptr;
}

// The reference is good only until another key is added, as growth of the vector may move the
// entries.
RegistryKeyEntry& RegistryStore::Make(const std::string& path)
{
    if (RegistryKeyEntry* key = Find(path))
        return *key;
    keys.push_back(RegistryKeyEntry{path, {}});
    return keys.back();
}

// The backslash test makes a prefix end at a whole path part: a stored "Control Panel\Desktop"
// makes "Control Panel" exist, but not "Control".
bool RegistryStore::Has(const std::string& path) const
{
    for (const RegistryKeyEntry& key : keys)
        if (EqualsIgnoringCase(key.path, path) ||
            (key.path.size() > path.size() && key.path[path.size()] == '\\' &&
             EqualsIgnoringCase(key.path.substr(0, path.size()), path)))
            return true;
    return false;
}

void RegistryStore::Set(const std::string& path, const RegistryValue& value)
{
    RegistryKeyEntry& key = Make(path);
    if (RegistryValue* old = key.FindValue(value.name)) {
        old->type = value.type;
        old->data = value.data;
    } else {
        key.values.push_back(value);
    }
}

RegistryStore ParseRegistryStore(const std::string& text)
{
    RegistryStore store;
    RegistryKeyEntry* current = nullptr;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Dropping the carriage return lets files with CRLF line ends parse alike.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == ';' || line[first] == '#')
            continue;
        line.erase(0, first);
        if (line[0] == '[') {
            size_t close = line.rfind(']');
            // The last bracket closes the header, so a path may contain one itself. After a header
            // with no closing bracket or no path, current is null and the values below are
            // skipped, rather than landing in the previous key. The pointer survives growth of
            // keys because each header sets it anew.
            current = close != std::string::npos && close > 1 ? &store.Make(line.substr(1, close - 1)) : nullptr;
            continue;
        }
        if (!current)
            continue;
        RegistryValue value;
        size_t pos = 0;
        if (line[0] == '@')
            pos = 1;
        else if (!Unquote(line, pos, value.name))
            continue;
        // The equals sign must directly follow the name, with no space on either side.
        if (pos >= line.size() || line[pos] != '=' || !ParseData(line.substr(pos + 1), value))
            continue;
        if (RegistryValue* old = current->FindValue(value.name))
            *old = value;
        else
            current->values.push_back(value);
    }
    return store;
}

std::string SerializeRegistryStore(const RegistryStore& store, const char* rootName)
{
    std::string out = std::string("; Tidewren registry: ") + rootName + "\n";
    // A key without values still gets its header line, so it exists when the file is read again.
    for (const RegistryKeyEntry& key : store.keys) {
        out += "\n[" + key.path + "]\n";
        for (const RegistryValue& value : key.values)
            out += (value.name.empty() ? std::string("@") : Quote(value.name)) + "=" + FormatData(value) + "\n";
    }
    return out;
}

}  // namespace tw::host
