/*
 * Wraps the D3DX X-file parser: the constructor creates the file object and registers the
 * templates, Open builds an enumeration over one source, and the child functions walk it. Failures
 * to create or parse are kept as null pointers, which the later calls turn into false, zero or
 * null. The static helpers work on data objects alone and pair each successful Lock with an
 * Unlock.
 */
#include "models/XFileReader.h"

#include "core/DataStream.h"
#include "platform/d3d9/types.h"

#include <cstring>
#include <memory>

XFileReader::XFileReader(const char* templates, DWORD size)
{
    // If creation fails m_file stays null, and Open then returns false.
    if (SUCCEEDED(D3DXFileCreate(&m_file)) && m_file)
        m_file->RegisterTemplates(templates, size);
}

XFileReader::~XFileReader() { Release(); }

void XFileReader::CloseEnumeration()
{
    if (m_enum) {
        m_enum->Release();
        m_enum = nullptr;
    }
}

void XFileReader::Release()
{
    // The enumeration came from the file object, so it is let go first.
    CloseEnumeration();
    if (m_file) {
        m_file->Release();
        m_file = nullptr;
    }
}

bool XFileReader::Open(const char* source, int kind, const Blob* blob)
{
    if (!m_file)
        return false;
    // Drops the previous enumeration before m_enum is reused; without this its reference would
    // leak, and a failed open would still show the old objects.
    CloseEnumeration();
    if (kind == kFile) {
        if (!source)
            return false;
        // The result is not checked: on failure m_enum stays null and ChildCount gives 0.
        m_file->CreateEnumObject(source, D3DXF_FILELOAD_FROMFILE, &m_enum);
        return true;
    }

    // Declared outside the block so that the resource's bytes outlive it and are still there for
    // CreateEnumObject below.
    std::unique_ptr<Blob> resource;
    if (kind != kMemory) {
        DataStream stream;
        if (!source || !stream.Open(source, DataStream::kResource))
            return false;
        resource.reset(stream.ReadAll());
        blob = resource.get();
    }
    if (!blob)
        return false;
    D3DXF_FILELOADMEMORY memory{blob->data, blob->size};
    m_file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, &m_enum);
    return true;
}

DWORD XFileReader::ChildCount() const
{
    SIZE_T count = 0;
    if (!m_enum || FAILED(m_enum->GetChildren(&count)))
        return 0;
    return static_cast<DWORD>(count);
}

ID3DXFileData* XFileReader::Child(DWORD index) const
{
    ID3DXFileData* data = nullptr;
    if (!m_enum || FAILED(m_enum->GetChild(index, &data)))
        return nullptr;
    return data;
}

ID3DXFileData* XFileReader::DataChild(ID3DXFileData* data, DWORD index)
{
    ID3DXFileData* child = nullptr;
    if (!data || FAILED(data->GetChild(index, &child)))
        return nullptr;
    return child;
}

void XFileReader::GetName(ID3DXFileData* data, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return;
    // Terminated before anything can fail, so a null object yields an empty name.
    buffer[0] = 0;
    if (!data)
        return;
    // A name longer than the buffer comes back cut and NUL-terminated, which is what the caller keeps.
    SIZE_T given = size;
    data->GetName(buffer, &given);
}

bool XFileReader::ReadBlob(ID3DXFileData* data, Blob* blob)
{
    if (!data || !blob)
        return false;
    SIZE_T size = 0;
    LPCVOID bytes = nullptr;
    if (FAILED(data->Lock(&size, &bytes)))
        return false;
    // The size is checked before it is narrowed to DWORD, and the outcome is held so that Unlock
    // runs even when Assign fails.
    bool copied = size <= 0xFFFFFFFFu && blob->Assign(static_cast<DWORD>(size), bytes);
    data->Unlock();
    return copied;
}

HRESULT XFileReader::ReadInto(ID3DXFileData* data, void* buffer, DWORD size)
{
    // A null buffer is accepted only with size 0, which copies nothing.
    if (!data || (!buffer && size))
        return D3DERR_INVALIDCALL;
    SIZE_T dataSize = 0;
    LPCVOID bytes = nullptr;
    HRESULT hr = data->Lock(&dataSize, &bytes);
    if (FAILED(hr))
        return hr;
    // With 12 bytes of data and a size of 16, 12 are copied, the last 4 bytes of the buffer keep
    // their old contents and the result is still S_OK.
    const size_t count = dataSize < size ? dataSize : size;
    if (count)
        std::memcpy(buffer, bytes, count);
    data->Unlock();
    return S_OK;
}
