#include "core/NamedObject.h"

#include <cstdlib>
#include <cstring>

NamedObject::~NamedObject()
{
    std::free(name);
}

void NamedObject::SetName(const char* text)
{
    // Copy before freeing, so SetName (name) keeps the name.
    char* copy = nullptr;
    if (text) {
        size_t size = std::strlen(text) + 1;
        copy = static_cast<char*>(std::calloc(size, 1));
        if (copy)
            std::memcpy(copy, text, size);
    }
    std::free(name);
    name = copy;
}
