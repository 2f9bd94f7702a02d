/*
 * Keeps templates in the order they were added, with an index by name, and decides which child
 * templates a template admits.
 */
#include "platform/d3dx9/xfile_templates.h"

namespace tw::xfile {

bool Template::Admits(const Template& child) const
{
    if (children == Children::Any)
        return true;
    return allowedGuids.count(child.guid) || allowedNames.count(child.name);
}

std::shared_ptr<const Template> TemplateSet::Find(std::string_view name) const
{
    auto found = m_byName.find(std::string(name));
    return found == m_byName.end() ? nullptr : m_list[found->second];
}

bool TemplateSet::Add(std::shared_ptr<const Template> entry)
{
    // The index stored is the list's size before the push, so the push must follow directly.
    if (!m_byName.emplace(entry->name, m_list.size()).second)
        return false;
    m_list.push_back(std::move(entry));
    return true;
}

}  // namespace tw::xfile
