/*
 * Hands out zeroed blocks of bytes as reference-counted buffers, each owning its calloc'd block
 * and freeing it in its destructor.
 */
#include "platform/d3dx9/buffer.h"

#include "platform/d3d9/types.h"
#include "platform/win/com_object.h"

#include <cstdlib>

namespace {

class Buffer final : public tw::host::ComObject<ID3DXBuffer> {
public:
    Buffer(void* bytes, DWORD size) : bytes_(bytes), size_(size) {}
    ~Buffer() { std::free(bytes_); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    void* GetBufferPointer() override { return bytes_; }
    DWORD GetBufferSize() override { return size_; }

private:
    void* bytes_;
    DWORD size_;
};

}  // namespace

HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    void* bytes = nullptr;
    // Size 0 skips calloc, whose answer for 0 bytes may or may not be null, so an empty buffer has
    // a null pointer.
    if (size > 0 && !(bytes = std::calloc(size, 1)))
        return E_OUTOFMEMORY;
    *buffer = new Buffer(bytes, size);
    return D3D_OK;
}
