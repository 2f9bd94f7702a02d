/*
 * Looks up embedded files in the table linked into the program and gives out their bytes.
 * FindResourceA reduces the name and type to keys, scans the table and returns the address of the
 * matching entry as the handle; the later calls cast that handle back and read the entry. Nothing
 * is allocated or copied.
 */
#include "platform/win/resources.h"

#include <strings.h>

#include <cstdlib>

#include "platform/win/errors.h"
#include "platform/win/module.h"

namespace {

// A name or type as the caller gave it: an id, or a string ("#n" is the id n).
struct Key {
    const char* text = nullptr;
    WORD id = 0;
};

// The id test must come first, since an id is no address to read from. Null would pass as id 0, so
// FindResourceA refuses it beforehand. "#10" gives the same key as MAKEINTRESOURCEA(10).
Key KeyOf(LPCSTR value)
{
    Key key;
    if (IS_INTRESOURCE(value)) {
        key.id = WORD(ULONG_PTR(value));
    } else if (value[0] == '#') {
        key.id = WORD(std::strtoul(value + 1, nullptr, 10));
    } else {
        key.text = value;
    }
    return key;
}

// A string key never matches an entry that has an id, nor the other way round.
bool Matches(const Key& key, const char* text, WORD id)
{
    if (key.text)
        return text && strcasecmp(key.text, text) == 0;
    return !text && key.id == id;
}

bool IsProgram(HMODULE module) { return !module || module == GetModuleHandleA(nullptr); }

}  // namespace

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    if (!IsProgram(module) || !name || !type) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const Key nameKey = KeyOf(name), typeKey = KeyOf(type);
    bool typeSeen = false;
    // The weak symbol has a null address when no table is linked in, and reading its count would
    // then crash.
    if (&tw_program_resources) {
        for (size_t i = 0; i < tw_program_resources.count; ++i) {
            const tw::ResourceEntry& e = tw_program_resources.entries[i];
            if (!Matches(typeKey, e.type, e.typeId))
                continue;
            // Remembered so that a failed search can tell a missing name from a missing type.
            typeSeen = true;
            if (Matches(nameKey, e.name, e.nameId))
                return reinterpret_cast<HRSRC>(const_cast<tw::ResourceEntry*>(&e));
        }
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    if (!IsProgram(module) || !resource)
        return nullptr;
    // The handle is the entry itself, so that LockResource and SizeofResource need no table of their own.
    return reinterpret_cast<HGLOBAL>(resource);
}

LPVOID LockResource(HGLOBAL data)
{
    if (!data)
        return nullptr;
    return const_cast<BYTE*>(reinterpret_cast<const tw::ResourceEntry*>(data)->data);
}

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    if (!IsProgram(module) || !resource)
        return 0;
    return reinterpret_cast<const tw::ResourceEntry*>(resource)->size;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }
