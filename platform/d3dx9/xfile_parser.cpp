/*
 * Turns the tokens of an X file into templates and trees of data nodes in one recursive descent.
 * Templates and objects are taken in file order, so a template must come before its first use; an
 * object's values are read as its template lays them out, and its children follow. References may
 * point forward, so they are queued during the pass and resolved after the last token. Both entry
 * points check the header, work on a copy of the template set and deliver a result only on
 * success.
 */
#include "platform/d3dx9/xfile_parser.h"

#include "platform/d3dx9/xfile.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

namespace tw::xfile {

namespace {

// Deeper structures than these are refused rather than followed, so hostile files cannot exhaust the
// stack: templates nested in templates, and data objects nested in data objects.
constexpr int kMaxTemplateDepth = 32;
// Counted from 0 at the top level, so objects can stand 128 deep and one more is refused.
constexpr int kMaxObjectDepth = 128;

// A reference met but not yet resolved. Its place is kept as a parent and an index because the
// parent's children vector may reallocate as it grows, which would leave a pointer to the Child
// dangling; the parent node itself stays where it was allocated. An empty name means the GUID
// alone identifies the target.
struct PendingReference {
    Node* parent;
    size_t child;
    std::string name;
    GUID guid;
    bool hasGuid;
};

// Serves one parse, as its reader moves only forward. When an object fails, its nodes are
// destroyed while m_nodes still lists them, so that list may be read only after everything has
// parsed.
class Parser {
public:
    Parser(const uint8_t* data, size_t size, const Header& header, TemplateSet& templates)
        : m_reader(data, size, header), m_templates(templates), m_inputSize(size)
    {
    }

    HRESULT Parse(bool templatesOnly, std::vector<std::unique_ptr<Node>>& objects);

private:
    HRESULT ParseTemplate();
    HRESULT ParseRestrictions(Template& entry);
    HRESULT ParseObject(const Token& typeToken, int depth, std::unique_ptr<Node>& out);
    HRESULT ReadInstance(const Template& type, Node& node);
    HRESULT ReadValue(Primitive type, Node& node, uint64_t* integer);
    HRESULT ResolveReferences();
    // Takes the token even when it is of the wrong kind, which does no harm because callers give
    // up the parse on false.
    bool Expect(TokenKind kind) { return m_reader.Next().kind == kind; }
    void SkipSeparators();

    TokenReader m_reader;
    TemplateSet& m_templates;
    // Bounds the array counts in ReadInstance.
    size_t m_inputSize;
    std::vector<const Node*> m_nodes;  // every object, in the order of the file
    std::vector<PendingReference> m_references;
};

void Parser::SkipSeparators()
{
    // The text encoding closes values with ";" and parts lists with ","; both are taken leniently.
    for (;;) {
        TokenKind kind = m_reader.Peek().kind;
        if (kind != TokenKind::Comma && kind != TokenKind::Semicolon)
            return;
        m_reader.Next();
    }
}

// Objects finished before an error remain in the vector; ParseFile clears them. With templatesOnly
// a data object is itself an error.
HRESULT Parser::Parse(bool templatesOnly, std::vector<std::unique_ptr<Node>>& objects)
{
    for (;;) {
        Token token = m_reader.Next();
        HRESULT hr = S_OK;
        if (token.kind == TokenKind::End)
            break;
        if (token.kind == TokenKind::Template) {
            hr = ParseTemplate();
        } else if (token.kind == TokenKind::Name && !templatesOnly) {
            std::unique_ptr<Node> node;
            hr = ParseObject(token, 0, node);
            if (SUCCEEDED(hr))
                objects.push_back(std::move(node));
        } else {
            hr = D3DXFERR_PARSEERROR;
        }
        if (FAILED(hr))
            return hr;
    }
    return ResolveReferences();
}

HRESULT Parser::ParseTemplate()
{
    Token name = m_reader.Next();
    if (name.kind != TokenKind::Name || !Expect(TokenKind::OBrace))
        return D3DXFERR_PARSEERROR;
    Token guid = m_reader.Next();
    if (guid.kind != TokenKind::Guid)
        return D3DXFERR_PARSEERROR;

    // Added to the set only when complete, so a member can nest only templates finished earlier.
    // That rules out a template containing itself and keeps the recursion in ReadInstance finite.
    auto entry = std::make_shared<Template>();
    entry->name = std::string(name.text);
    entry->guid = guid.guid;
    // The scalar integer members so far, by name: what an array may be sized by (the latest of a name).
    std::unordered_map<std::string_view, int> counters;
    for (;;) {
        Token token = m_reader.Next();
        if (token.kind == TokenKind::CBrace)
            break;
        // The restrictions come last: only the closing brace may follow them.
        if (token.kind == TokenKind::OBracket) {
            HRESULT hr = ParseRestrictions(*entry);
            if (FAILED(hr))
                return hr;
            if (!Expect(TokenKind::CBrace))
                return D3DXFERR_PARSEERROR;
            break;
        }

        Member member;
        const bool array = token.kind == TokenKind::Array;
        if (array)
            token = m_reader.Next();
        if (token.kind == TokenKind::Primitive) {
            member.primitive = token.primitive;
        } else if (token.kind == TokenKind::Name) {
            // The nested template must be known already, from registration or from earlier in this
            // file.
            member.nested = m_templates.Find(token.text);
            if (!member.nested)
                return D3DXFERR_BADOBJECT;
        } else {
            return D3DXFERR_PARSEERROR;
        }
        std::string_view memberName;  // a view into the file's bytes, which outlive the parse
        // A single member may go unnamed, but an array must have a name.
        if (m_reader.Peek().kind == TokenKind::Name) {
            memberName = m_reader.Next().text;
            member.name = std::string(memberName);
        } else if (array) {
            return D3DXFERR_PARSEERROR;
        }

        // One round for each bracket pair, so [4][4] gives two dimensions, which ReadInstance
        // multiplies to 16 elements.
        while (array && m_reader.Peek().kind == TokenKind::OBracket) {
            m_reader.Next();
            Token size = m_reader.Next();
            Dimension dimension;
            if (size.kind == TokenKind::Integer) {
                if (size.integer < 0 || size.integer > UINT32_MAX)
                    return D3DXFERR_BADARRAYSIZE;
                dimension.fixed = static_cast<uint32_t>(size.integer);
            } else if (size.kind == TokenKind::Name) {
                // An array can be sized only by a single integer member declared before it in the
                // same template. The index of that member is stored rather than its name, so
                // reading an instance needs no lookup.
                auto found = counters.find(size.text);
                if (found == counters.end())
                    return D3DXFERR_BADARRAYSIZE;
                dimension.member = found->second;
            } else {
                return D3DXFERR_PARSEERROR;
            }
            if (!Expect(TokenKind::CBracket))
                return D3DXFERR_PARSEERROR;
            member.dimensions.push_back(dimension);
        }
        if (array && member.dimensions.empty())
            return D3DXFERR_PARSEERROR;
        if (!Expect(TokenKind::Semicolon))
            return D3DXFERR_PARSEERROR;

        // Taken before the member is appended, so the size is the index it is about to get. Arrays
        // and nested templates are left out, as they have no single value to count by.
        if (!member.nested && !array && IsIntegerPrimitive(member.primitive) && !memberName.empty())
            counters[memberName] = static_cast<int>(entry->members.size());
        // hasValues stays false while no primitive is found at any level of nesting; ReadInstance
        // relies on it to skip members that take nothing from the file.
        if (member.nested) {
            entry->depth = std::max(entry->depth, member.nested->depth + 1);
            entry->hasValues = entry->hasValues || member.nested->hasValues;
        } else {
            entry->hasValues = true;
        }
        entry->members.push_back(std::move(member));
    }
    // Checked once at definition, so ReadInstance can recurse into nested templates without
    // counting depth itself.
    if (entry->depth > kMaxTemplateDepth)
        return D3DXFERR_PARSEERROR;
    m_templates.Add(std::move(entry));
    return S_OK;
}

// After "[": "...]" admits any child; "Name [<guid>], ... ]" admits the templates listed.
HRESULT Parser::ParseRestrictions(Template& entry)
{
    if (m_reader.Peek().kind == TokenKind::Dot) {
        if (!Expect(TokenKind::Dot) || !Expect(TokenKind::Dot) || !Expect(TokenKind::Dot) ||
            !Expect(TokenKind::CBracket))
            return D3DXFERR_PARSEERROR;
        entry.children = Children::Any;
        return S_OK;
    }
    entry.children = Children::Listed;
    for (;;) {
        Token name = m_reader.Next();
        if (name.kind != TokenKind::Name)
            return D3DXFERR_PARSEERROR;
        // When a GUID follows the name, only the GUID is kept and the name has no say in what is
        // admitted.
        if (m_reader.Peek().kind == TokenKind::Guid)
            entry.allowedGuids.insert(m_reader.Next().guid);
        else
            entry.allowedNames.emplace(name.text);
        // The closing bracket is consumed here, which leaves the template's closing brace to
        // ParseTemplate.
        Token next = m_reader.Next();
        if (next.kind == TokenKind::CBracket)
            return S_OK;
        if (next.kind != TokenKind::Comma)
            return D3DXFERR_PARSEERROR;
    }
}

// The type name has been consumed by the caller, which needed it to recognise an object.
HRESULT Parser::ParseObject(const Token& typeToken, int depth, std::unique_ptr<Node>& out)
{
    auto node = std::make_unique<Node>();
    node->type = m_templates.Find(typeToken.text);
    if (!node->type)
        return D3DXFERR_BADOBJECT;
    // Listed before its children are parsed, so a parent precedes them. This order decides which
    // of several objects with the same name or GUID a reference finds.
    m_nodes.push_back(node.get());

    Token token = m_reader.Next();
    // A keyword of the text encoding may stand as an object's name.
    if (token.kind == TokenKind::Name || token.kind == TokenKind::Primitive || token.kind == TokenKind::Array ||
        token.kind == TokenKind::Template) {
        node->name = std::string(token.text);
        token = m_reader.Next();
    }
    if (token.kind != TokenKind::OBrace)
        return D3DXFERR_PARSEERROR;
    if (m_reader.Peek().kind == TokenKind::Guid)
        node->id = m_reader.Next().guid;

    // The template alone determines how many values are read; whatever stands between them and the
    // closing brace is taken as children.
    HRESULT hr = ReadInstance(*node->type, *node);
    if (FAILED(hr))
        return hr;

    for (;;) {
        SkipSeparators();
        Token part = m_reader.Next();
        if (part.kind == TokenKind::CBrace)
            break;
        if (part.kind == TokenKind::OBrace) {
            // The index is the current child count, which is the position the empty Child pushed
            // below will get. That placeholder keeps references and children written in place in
            // file order.
            PendingReference reference{node.get(), node->children.size(), {}, GUID{}, false};
            Token target = m_reader.Next();
            if (target.kind == TokenKind::Name) {
                reference.name = std::string(target.text);
                if (m_reader.Peek().kind == TokenKind::Guid) {
                    reference.guid = m_reader.Next().guid;
                    reference.hasGuid = true;
                }
            } else if (target.kind == TokenKind::Guid) {
                reference.guid = target.guid;
                reference.hasGuid = true;
            } else {
                return D3DXFERR_PARSEERROR;
            }
            if (!Expect(TokenKind::CBrace))
                return D3DXFERR_PARSEERROR;
            // The target's type is unknown until all objects are read, so only a template that
            // allows no children can refuse here; ResolveReferences checks the rest.
            if (node->type->children == Children::None)
                return D3DXFERR_BADOBJECT;
            node->children.push_back(Child{});
            m_references.push_back(std::move(reference));
        } else if (part.kind == TokenKind::Name) {
            if (depth + 1 >= kMaxObjectDepth)
                return D3DXFERR_PARSEERROR;
            std::unique_ptr<Node> child;
            hr = ParseObject(part, depth + 1, child);
            if (FAILED(hr))
                return hr;
            if (!node->type->Admits(*child->type))
                return D3DXFERR_BADOBJECT;
            // Taken before the move: the braces are evaluated from left to right, so child.get()
            // after it would be null.
            const Node* raw = child.get();
            node->children.push_back(Child{std::move(child), raw});
        } else {
            return D3DXFERR_PARSEERROR;
        }
    }
    out = std::move(node);
    return S_OK;
}

// Appends the values to node.data in member order without padding. Nested templates write into the
// same node, so the structure comes out flat: a DWORD count of 2 and an array of two three-float
// templates take 4 + 24 = 28 bytes. An array's size is looked up among the values of its own
// template only.
HRESULT Parser::ReadInstance(const Template& type, Node& node)
{
    // The value of every scalar integer member, for the arrays that an earlier member sizes.
    std::vector<uint64_t> values(type.members.size(), 0);
    for (size_t i = 0; i < type.members.size(); ++i) {
        const Member& member = type.members[i];
        // Every element takes at least one byte of the file, so a count beyond its size cannot be met;
        // the product saturates there.
        const uint64_t limit = static_cast<uint64_t>(m_inputSize) + 1;
        // Dividing before multiplying keeps the product from overflowing. With 1000 bytes of input
        // the limit is 1001; for [40][50] the count is 40 after the first dimension, and 50
        // exceeds 1001 / 40 = 25, so it becomes 1001 and is refused below. A zero dimension makes
        // the count 0 and also keeps zero out of the division.
        uint64_t count = 1;
        for (const Dimension& dimension : member.dimensions) {
            const uint64_t size = dimension.member >= 0 ? values[dimension.member] : dimension.fixed;
            if (size == 0 || count == 0)
                count = 0;
            else
                count = size > limit / count ? limit : std::min(count * size, limit);
        }
        // Has to come before the limit test: elements without values take no bytes, so the file's
        // size says nothing about their count, and looping over them would achieve nothing.
        if (member.nested && !member.nested->hasValues)
            continue;
        if (count >= limit)
            return D3DXFERR_BADARRAYSIZE;
        for (uint64_t element = 0; element < count; ++element) {
            // Only a member without dimensions records its value, matching what ParseTemplate
            // accepts as an array size.
            HRESULT hr = member.nested ? ReadInstance(*member.nested, node)
                                       : ReadValue(member.primitive, node,
                                                   member.dimensions.empty() ? &values[i] : nullptr);
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

HRESULT Parser::ReadValue(Primitive type, Node& node, uint64_t* integer)
{
    SkipSeparators();
    Token value = m_reader.Next();
    uint8_t bytes[8];
    const size_t size = PrimitiveSize(type);
    if (type == Primitive::String) {
        if (value.kind != TokenKind::String)
            return D3DXFERR_PARSEERROR;
        // The data holds the address of this copy, not the characters. The node owns the copy, and
        // growth of the strings vector moves only the owning pointers, so the stored address stays
        // good while the node lives.
        auto copy = std::make_unique<char[]>(value.text.size() + 1);
        std::memcpy(copy.get(), value.text.data(), value.text.size());
        copy[value.text.size()] = 0;
        const char* pointer = copy.get();
        std::memcpy(bytes, &pointer, sizeof pointer);
        node.strings.push_back(std::move(copy));
    } else if (type == Primitive::Float || type == Primitive::Double) {
        // A whole number such as 1 is accepted for a float member; the token's real field is read
        // for both kinds.
        if (value.kind != TokenKind::Integer && value.kind != TokenKind::Real)
            return D3DXFERR_PARSEERROR;
        if (type == Primitive::Float) {
            float narrow = static_cast<float>(value.real);
            std::memcpy(bytes, &narrow, 4);
        } else {
            std::memcpy(bytes, &value.real, 8);
        }
    } else {
        // A number with a fraction is a bad value for an integer member, while anything that is
        // not a number is a syntax error.
        if (value.kind == TokenKind::Real)
            return D3DXFERR_BADVALUE;
        if (value.kind != TokenKind::Integer)
            return D3DXFERR_PARSEERROR;
        // Two's complement, cut to the member's width.
        uint64_t bits = static_cast<uint64_t>(value.integer);
        // For a two-byte member -1 becomes 0xFFFF. Eight-byte members skip the mask because
        // shifting by 64 is undefined. The insert below takes the first bytes of bits, which hold
        // the value on a little-endian machine.
        if (size < 8)
            bits &= (uint64_t(1) << (size * 8)) - 1;
        std::memcpy(bytes, &bits, 8);
        // An array size is read from the value after the cut, hence as unsigned: -1 in a four-byte
        // count asks for 4294967295 elements, not for none.
        if (integer)
            *integer = bits;
    }
    node.data.insert(node.data.end(), bytes, bytes + size);
    return S_OK;
}

HRESULT Parser::ResolveReferences()
{
    if (m_references.empty())
        return S_OK;
    // The first object of each name and of each GUID.
    std::unordered_map<std::string_view, const Node*> byName;
    std::map<GUID, const Node*, GuidLess> byId;
    for (const Node* node : m_nodes) {
        if (!node->name.empty())
            byName.emplace(node->name, node);
        if (node->id != GUID{})
            byId.emplace(node->id, node);
    }
    for (const PendingReference& reference : m_references) {
        const Node* target = nullptr;
        if (!reference.name.empty()) {
            auto found = byName.find(reference.name);
            // When both are given, name and GUID must belong to the same object. Only the first
            // object of that name is compared; a later one with the matching GUID is not searched
            // for.
            if (found != byName.end() && (!reference.hasGuid || found->second->id == reference.guid))
                target = found->second;
        } else {
            auto found = byId.find(reference.guid);
            if (found != byId.end())
                target = found->second;
        }
        if (!target)
            return D3DXFERR_BADDATAREFERENCE;
        if (!reference.parent->type->Admits(*target->type))
            return D3DXFERR_BADOBJECT;
        // Only the node pointer is set. The Child owns nothing, which avoids a second owner for
        // the target and marks the entry as a reference.
        reference.parent->children[reference.child].node = target;
    }
    return S_OK;
}

}  // namespace

HRESULT ParseTemplates(const uint8_t* data, size_t size, TemplateSet& templates)
{
    Header header;
    HRESULT hr = ReadHeader(data, size, header);
    if (FAILED(hr))
        return hr;
    // The parse adds templates as it goes, so it works on a copy that replaces the caller's set
    // only when the whole input is good.
    TemplateSet extended = templates;
    std::vector<std::unique_ptr<Node>> none;
    // The tokens start after the 16-byte header. ReadHeader has to refuse anything shorter, or the
    // size would wrap in the subtraction.
    hr = Parser(data + 16, size - 16, header, extended).Parse(true, none);
    if (SUCCEEDED(hr))
        templates = std::move(extended);
    return hr;
}

HRESULT ParseFile(const uint8_t* data, size_t size, const TemplateSet& registered,
                  std::vector<std::unique_ptr<Node>>& objects)
{
    objects.clear();
    Header header;
    HRESULT hr = ReadHeader(data, size, header);
    if (FAILED(hr))
        return hr;
    // Templates the file declares serve its own objects and go no further than this copy.
    TemplateSet templates = registered;
    hr = Parser(data + 16, size - 16, header, templates).Parse(false, objects);
    // Drops the objects completed before the error, so the caller never receives some with
    // unresolved references.
    if (FAILED(hr))
        objects.clear();
    return hr;
}

}  // namespace tw::xfile
