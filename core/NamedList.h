// The singly linked list of named, reference-counted members, found by name ignoring case. The list
// owns its members: adding one takes a reference, DeleteAll and the destructor delete them all.
#pragma once

#include "core/ChainList.h"
#include "core/NamedObject.h"

class NamedList : public ChainList<NamedObject> {
public:
    void PushFront(NamedObject* obj);
    void PushBack(NamedObject* obj);
    void InsertAfter(NamedObject* obj, NamedObject* after);
    // Before null appends; a before that is not in the list appends too.
    void InsertBefore(NamedObject* obj, NamedObject* before);

    // The first member from the head whose name equals text ignoring ASCII case; null if none.
    NamedObject* FindByName(const char* text) const;

    // Gives back one reference: above 2 only the count drops; otherwise the member is unlinked and
    // deleted. 0 when obj is null, the list is empty, or a member to delete is not in the list.
    int Release(NamedObject* obj);
};
