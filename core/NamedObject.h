// Base of the named, reference-counted members of a NamedList.
#pragma once

#include <cstdint>

class NamedObject {
public:
    char* name = nullptr;  // C-heap copy owned by the object, null for none
    int32_t refCount = 0;
    NamedObject* next = nullptr;  // link of the one NamedList that holds it

    NamedObject() = default;
    explicit NamedObject(const char* text) { NamedObject::SetName(text); }
    NamedObject(const NamedObject&) = delete;
    NamedObject& operator=(const NamedObject&) = delete;
    virtual ~NamedObject();

    // Replaces the name with a copy of text (none for null; the old name may be passed back in).
    virtual void SetName(const char* text);
};
