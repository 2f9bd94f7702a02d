/*
 * Presents parsed X files as reference-counted objects. A file object keeps the registered
 * templates; enumerating parses the whole source at once into a tree of nodes that the enumerator
 * takes over, and data objects are small views into that tree, made anew by each GetChild call.
 * References run one way, from data object to enumerator to file, so holding a data object keeps
 * everything beneath it alive and no cycle forms.
 */
#include "platform/d3dx9/xfile.h"

#include "platform/d3dx9/host_file.h"
#include "platform/d3dx9/xfile_parser.h"
#include "platform/win/com_object.h"

#include <cstring>

namespace {

using tw::host::ComObject;
using tw::xfile::Node;

// Owns the whole tree. The nodes that references lead to are in it too, so every node a data
// object points at lives as long as the enumerator.
class XFileEnum final : public ComObject<ID3DXFileEnumObject> {
public:
    XFileEnum(ID3DXFile* file, std::vector<std::unique_ptr<Node>> objects)
        : m_file(file), m_objects(std::move(objects))
    {
        // Balanced by the destructor. It lets GetFile work after the caller has released its own
        // file pointer.
        m_file->AddRef();
    }

    HRESULT GetFile(ID3DXFile** file) override
    {
        if (!file)
            return E_POINTER;
        m_file->AddRef();
        *file = m_file;
        return S_OK;
    }
    HRESULT GetChildren(SIZE_T* count) override
    {
        if (!count)
            return E_POINTER;
        *count = m_objects.size();
        return S_OK;
    }
    // Defined below XFileData, whose complete type it needs.
    HRESULT GetChild(SIZE_T index, ID3DXFileData** data) override;

private:
    ~XFileEnum() override { m_file->Release(); }

    ID3DXFile* m_file;
    std::vector<std::unique_ptr<Node>> m_objects;
};

// Owns no data: the reference on m_owner is what keeps m_node valid. Asking twice for one child
// gives two distinct objects, so comparing pointers does not tell whether they show the same node.
class XFileData final : public ComObject<ID3DXFileData> {
public:
    XFileData(XFileEnum* owner, const Node* node, bool reference) : m_owner(owner), m_node(node), m_reference(reference)
    {
        m_owner->AddRef();
    }

    HRESULT GetEnum(ID3DXFileEnumObject** enumObject) override
    {
        if (!enumObject)
            return E_POINTER;
        m_owner->AddRef();
        *enumObject = m_owner;
        return S_OK;
    }

    HRESULT GetName(LPSTR name, SIZE_T* size) override
    {
        if (!size)
            return E_POINTER;
        const std::string& text = m_node->name;
        const SIZE_T needed = text.size() + 1;
        if (!name) {
            *size = needed;
            return S_OK;
        }
        // There is no room even for the NUL, and the subtraction below would wrap.
        if (*size == 0)
            return D3DXFERR_BADVALUE;
        if (*size >= needed) {
            std::memcpy(name, text.c_str(), needed);
            *size = needed;
            return S_OK;
        }
        // One byte is kept for the NUL. The cut then moves back while the first byte left out is a
        // UTF-8 continuation byte, so no character is split. For a name of "a" and a two-byte
        // character in a buffer of 3, cut starts at 2, moves to 1 and yields "a", with 4 reported
        // as the size needed.
        size_t cut = *size - 1;
        while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80)
            --cut;
        std::memcpy(name, text.data(), cut);
        name[cut] = 0;
        *size = needed;
        return D3DXFERR_BADVALUE;
    }

    HRESULT GetId(GUID* id) override
    {
        if (!id)
            return E_POINTER;
        *id = m_node->id;
        return S_OK;
    }

    HRESULT Lock(SIZE_T* size, LPCVOID* data) override
    {
        if (!size || !data)
            return E_POINTER;
        // Gives an object without data a non-null pointer to go with its size of 0.
        static const uint8_t kNoBytes = 0;
        *size = m_node->data.size();
        *data = m_node->data.empty() ? &kNoBytes : m_node->data.data();
        return S_OK;
    }
    // Lock hands out the node's own bytes, which stay in place, so there is nothing to undo.
    HRESULT Unlock() override { return S_OK; }

    HRESULT GetType(GUID* type) override
    {
        if (!type)
            return E_POINTER;
        *type = m_node->type->guid;
        return S_OK;
    }
    BOOL IsReference() override { return m_reference ? TRUE : FALSE; }

    HRESULT GetChildren(SIZE_T* count) override
    {
        if (!count)
            return E_POINTER;
        *count = m_node->children.size();
        return S_OK;
    }
    HRESULT GetChild(SIZE_T index, ID3DXFileData** data) override
    {
        if (!data)
            return E_POINTER;
        *data = nullptr;
        if (index >= m_node->children.size())
            return E_INVALIDARG;
        // Only a child written in place owns its node, so the lack of ownership marks a reference.
        // A reference may lead back to an enclosing object, so a walk that follows references
        // needs its own stopping rule.
        const tw::xfile::Child& child = m_node->children[index];
        *data = new XFileData(m_owner, child.node, !child.owned);
        return S_OK;
    }

private:
    ~XFileData() override { m_owner->Release(); }

    XFileEnum* m_owner;
    const Node* m_node;
    bool m_reference;
};

HRESULT XFileEnum::GetChild(SIZE_T index, ID3DXFileData** data)
{
    if (!data)
        return E_POINTER;
    *data = nullptr;
    if (index >= m_objects.size())
        return E_INVALIDARG;
    *data = new XFileData(this, m_objects[index].get(), false);
    return S_OK;
}

class XFile final : public ComObject<ID3DXFile> {
public:
    HRESULT CreateEnumObject(LPCVOID source, D3DXF_FILELOADOPTIONS options,
                             ID3DXFileEnumObject** enumObject) override
    {
        if (!enumObject)
            return E_POINTER;
        *enumObject = nullptr;
        if (!source)
            return E_POINTER;
        // Has to live until the parse is over, as data may point into it. The nodes keep copies of
        // their names, values and strings, so the enumerator does not depend on it.
        std::vector<uint8_t> fileBytes;
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (options == D3DXF_FILELOAD_FROMMEMORY) {
            const auto* memory = static_cast<const D3DXF_FILELOADMEMORY*>(source);
            // A null pointer is let through to the parser only together with a size of 0.
            if (!memory->lpMemory && memory->dSize)
                return E_POINTER;
            data = static_cast<const uint8_t*>(memory->lpMemory);
            size = memory->dSize;
        } else if (options == D3DXF_FILELOAD_FROMFILE) {
            if (!tw::d3dx::ReadHostFile(static_cast<const char*>(source), fileBytes))
                return D3DXFERR_FILENOTFOUND;
            data = fileBytes.data();
            size = fileBytes.size();
        } else {
            return E_NOTIMPL;
        }
        std::vector<std::unique_ptr<Node>> objects;
        HRESULT hr = tw::xfile::ParseFile(data, size, m_templates, objects);
        if (FAILED(hr))
            return hr;
        *enumObject = new XFileEnum(this, std::move(objects));
        return S_OK;
    }

    HRESULT RegisterTemplates(LPCVOID data, SIZE_T size) override
    {
        if (!data)
            return E_POINTER;
        return tw::xfile::ParseTemplates(static_cast<const uint8_t*>(data), size, m_templates);
    }

private:
    ~XFile() override = default;

    // Grows only through RegisterTemplates. Templates declared inside an enumerated file go into
    // the parse's own copy and are not seen by later files.
    tw::xfile::TemplateSet m_templates;
};

}  // namespace

HRESULT D3DXFileCreate(ID3DXFile** file)
{
    if (!file)
        return E_POINTER;
    *file = new XFile;
    return S_OK;
}
