// Reads an X file against the built-in templates: opened from memory, a file or a program resource,
// then walked through its top-level data objects and their children.
#pragma once

#include "core/Blob.h"
#include "platform/d3dx9/xfile.h"
#include "platform/win/types.h"

class XFileReader {
public:
    enum SourceKind { kMemory = 1, kFile = 2, kResource = 3 };

    // Registers the templates (the system passes g_XFileTemplates and kXFileTemplatesSize).
    XFileReader(const char* templates, DWORD size);
    virtual ~XFileReader();
    XFileReader(const XFileReader&) = delete;
    XFileReader& operator=(const XFileReader&) = delete;

    // kMemory: the blob's bytes (false without a blob); kFile: source is a path; any other kind: source
    // names a program resource. True once the file was handed to the parser, whatever it made of it: a
    // file that does not parse leaves no objects. False without the X-file object, the blob or the
    // resource.
    bool Open(const char* source, int kind, const Blob* blob);

    DWORD ChildCount() const;
    // The top-level data object, or null; the caller releases it.
    ID3DXFileData* Child(DWORD index) const;
    // A child of a data object, or null; the caller releases it.
    static ID3DXFileData* DataChild(ID3DXFileData* data, DWORD index);
    // The object's name, cut to the buffer and NUL-terminated; empty for a null object.
    static void GetName(ID3DXFileData* data, char* buffer, DWORD size);
    // The object's data bytes into the blob; false (the blob untouched) when they cannot be had.
    static bool ReadBlob(ID3DXFileData* data, Blob* blob);
    // Copies min(data size, size) bytes; the lock's error code when it fails.
    static HRESULT ReadInto(ID3DXFileData* data, void* buffer, DWORD size);

    // Lets go of the enumeration and the X-file object; the reader opens nothing after this.
    void Release();

private:
    void CloseEnumeration();

    ID3DXFile* m_file = nullptr;
    ID3DXFileEnumObject* m_enum = nullptr;
};
