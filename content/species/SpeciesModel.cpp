/*
 * Answers queries on a built species model and gathers its parts for writing out.
 */
#include "content/species/SpeciesModel.h"

#include "platform/d3dx9/vertex_size.h"

int SpeciesModel::VertexCount() const
{
    // The stride follows from the vertex format; a zero stride yields no vertices instead of a
    // division by zero.
    const UINT stride = D3DXGetFVFVertexSize(root.fvf);
    return stride ? int(root.vertices.size() / stride) : 0;
}

const SpeciesTexture* SpeciesModel::FindTexture(const std::string& name) const
{
    for (const SpeciesTexture& t : textures)
        if (t.name == name)
            return &t;
    return nullptr;
}

SpeciesFiles SpeciesModel::Files(const Image& thumbnail) const
{
    SpeciesFiles files;
    files.id = id;
    files.kind = kind;
    files.name = name;
    // Points into this model, which must outlive the result.
    files.model = &root;
    files.attributes = attributes;
    files.textures = textures;
    files.thumbnail = thumbnail;
    return files;
}
