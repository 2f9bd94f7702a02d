// Feeds arbitrary bytes to the X-file parser, both as a file of data objects and as a template block,
// and walks whatever it accepts. The system's built-in templates are known besides the ones below.
#include "models/XFileTemplates.h"
#include "platform/d3dx9/d3dx9.h"

#include <cstdint>
#include <cstring>

namespace {

// Between them these templates take in number types, a string, fixed arrays, arrays sized by the
// earlier member n, nested templates, and child lists that are open, restricted or closed.
const char kTemplates[] = R"(xof 0303txt 0032
template Vec { <11111111-2222-3333-4444-555555555555> float x; float y; float z; }
template Sample { <AABBCCDD-0000-1111-2222-333344445555>
  WORD w; DWORD d; FLOAT f; DOUBLE g; CHAR c; UCHAR u; SWORD sw; SDWORD sd;
  array DWORD fixed[3]; DWORD n; array WORD sized[n]; Vec v; array Vec vs[2]; array char grid[2][n]; }
template Holder { <0000000A-0000-0000-0000-000000000001> DWORD id; [ ... ] }
template OnlyVec { <0000000A-0000-0000-0000-000000000002> [ Vec, Sample ] }
template Leaf { <0000000A-0000-0000-0000-000000000003> DWORD id; }
template Named { <0000000A-0000-0000-0000-000000000004> STRING s; }
)";

// References may form cycles, so the walk is bounded.
void Walk(ID3DXFileData* data, int depth)
{
    SIZE_T size = 0;
    LPCVOID bytes = nullptr;
    if (data->Lock(&size, &bytes) == S_OK) {
        // Being volatile, the sum keeps the compiler from dropping the reads, so each byte of the
        // locked block is really touched.
        volatile uint8_t sum = 0;
        for (SIZE_T i = 0; i < size; ++i)
            sum = sum + static_cast<const uint8_t*>(bytes)[i];
        data->Unlock();
    }
    // Room for three characters and a NUL, so longer names exercise GetName with a buffer that is
    // too small.
    char name[4];
    SIZE_T nameSize = sizeof name;
    data->GetName(name, &nameSize);
    GUID type;
    data->GetType(&type);
    // Starts at zero so that a failed GetChildren means no children.
    SIZE_T count = 0;
    data->GetChildren(&count);
    // The roots come in at depth 0, so the walk goes down to depth 8, where an object is still
    // read but its children are not fetched.
    for (SIZE_T i = 0; i < count && depth < 8; ++i) {
        ID3DXFileData* child = nullptr;
        if (data->GetChild(i, &child) == S_OK) {
            Walk(child, depth + 1);
            child->Release();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ID3DXFile* file = nullptr;
    if (D3DXFileCreate(&file) != S_OK)
        return 0;
    // The - 1 leaves out the literal's closing NUL, which is not part of the template text.
    file->RegisterTemplates(kTemplates, sizeof kTemplates - 1);
    file->RegisterTemplates(g_XFileTemplates, kXFileTemplatesSize);

    // Only points at the input, which stays valid for the whole call.
    D3DXF_FILELOADMEMORY memory{data, size};
    ID3DXFileEnumObject* enumObject = nullptr;
    if (file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, &enumObject) == S_OK) {
        SIZE_T count = 0;
        enumObject->GetChildren(&count);
        for (SIZE_T i = 0; i < count; ++i) {
            ID3DXFileData* child = nullptr;
            if (enumObject->GetChild(i, &child) == S_OK) {
                Walk(child, 0);
                child->Release();
            }
        }
        enumObject->Release();
    }
    // Comes last, so that templates taken from the input cannot affect how the same bytes were
    // read as data objects above. A refusal is a fine outcome, so the result is ignored.
    file->RegisterTemplates(data, size);
    file->Release();
    return 0;
}
