// Inside the layer only: templates as parsed, and the set of templates a file is read against.
#pragma once

#include "platform/d3dx9/xfile_tokens.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tw::xfile {

struct Template;

// One array dimension: a fixed count, or the value of an earlier scalar integer member.
struct Dimension {
    uint32_t fixed = 0;
    int member = -1;
};

struct Member {
    std::string name;  // may be empty
    Primitive primitive = Primitive::Dword;
    std::shared_ptr<const Template> nested;  // set for a member typed by another template
    std::vector<Dimension> dimensions;       // empty for a scalar
};

enum class Children : uint8_t { None, Any, Listed };

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

struct Template {
    std::string name;
    GUID guid{};
    std::vector<Member> members;
    Children children = Children::None;
    // For Children::Listed: a template listed with a GUID is known by it, one without by its name.
    std::set<GUID, GuidLess> allowedGuids;
    std::unordered_set<std::string> allowedNames;
    int depth = 1;                     // levels of nested templates, this one included
    bool hasValues = false;            // false when an instance never holds a byte

    bool Admits(const Template& child) const;
};

class TemplateSet {
public:
    std::shared_ptr<const Template> Find(std::string_view name) const;
    // False when the name is known already; the first definition stays.
    bool Add(std::shared_ptr<const Template> entry);
    size_t Count() const { return m_list.size(); }

private:
    std::vector<std::shared_ptr<const Template>> m_list;
    std::unordered_map<std::string, size_t> m_byName;
};

}  // namespace tw::xfile
