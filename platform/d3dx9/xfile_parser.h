// Inside the layer only: the parsed form of an X file, and the parser that builds it in one pass.
#pragma once

#include "platform/d3dx9/xfile_templates.h"

#include <memory>
#include <string>
#include <vector>

namespace tw::xfile {

struct Node;

struct Child {
    std::unique_ptr<Node> owned;  // null for a reference
    const Node* node = nullptr;   // the child, or the object a reference names
};

struct Node {
    std::shared_ptr<const Template> type;
    std::string name;
    GUID id{};
    std::vector<uint8_t> data;
    std::vector<std::unique_ptr<char[]>> strings;  // what the string members' pointers point at
    std::vector<Child> children;
};

// Parses an X file that holds only templates into a copy of the set; the set takes the copy only when
// the whole file is sound.
HRESULT ParseTemplates(const uint8_t* data, size_t size, TemplateSet& templates);

// Parses a whole X file against the registered templates (and the file's own). On failure the list is
// left empty.
HRESULT ParseFile(const uint8_t* data, size_t size, const TemplateSet& registered,
                  std::vector<std::unique_ptr<Node>>& objects);

}  // namespace tw::xfile
