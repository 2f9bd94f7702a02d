/*
 * Adds, finds and releases members of a chain whose links lie in the members themselves. Each
 * adding method ignores null, links the member and takes one reference. Release gives a reference
 * back and deletes the member once few enough are left.
 */
#include "core/NamedList.h"

#include <strings.h>

namespace {

char FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

void NamedList::PushFront(NamedObject* obj)
{
    if (!obj)
        return;
    LinkFront(obj);
    ++obj->refCount;
}

void NamedList::PushBack(NamedObject* obj)
{
    if (!obj)
        return;
    LinkBack(obj);
    ++obj->refCount;
}

void NamedList::InsertAfter(NamedObject* obj, NamedObject* after)
{
    if (!obj)
        return;
    LinkAfter(obj, after);
    ++obj->refCount;
}

void NamedList::InsertBefore(NamedObject* obj, NamedObject* before)
{
    if (!obj)
        return;
    if (!before) {
        PushBack(obj);
        return;
    }
    // The head has no predecessor to hook onto, so this goes through PushFront, which takes the
    // reference itself.
    if (!head || head == before) {
        PushFront(obj);
        return;
    }
    NamedObject* n = head;
    // The walk ends at the last member when before is not found, so the splice below then appends.
    while (n->next && n->next != before)
        n = n->next;
    obj->next = n->next;
    n->next = obj;
    ++count;
    ++obj->refCount;
}

NamedObject* NamedList::FindByName(const char* text) const
{
    if (!text)
        return nullptr;
    const char first = FoldCase(text[0]);
    for (NamedObject* n = head; n; n = n->next) {
        // The quick reject folds case too, or 'water' would never reach 'Water'.
        if (!n->name || FoldCase(n->name[0]) != first)
            continue;
        if (strcasecmp(n->name, text) == 0)
            return n;
    }
    return nullptr;
}

int NamedList::Release(NamedObject* obj)
{
    if (!obj || !head)
        return 0;
    if (obj->refCount > 2) {
        --obj->refCount;
        return 1;
    }
    if (!Unlink(obj))
        return 0;
    delete obj;
    return 1;
}
