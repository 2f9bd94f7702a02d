/*
 * Links, unlinks and deletes plain nodes through ChainList; a node leaves the chain before it is
 * freed.
 */
#include "core/NodeList.h"

void NodeList::PushFront(ListNode* node)
{
    if (node)
        LinkFront(node);
}

void NodeList::InsertAfter(ListNode* node, ListNode* after)
{
    if (node)
        LinkAfter(node, after);
}

int NodeList::Delete(ListNode* node)
{
    if (!Unlink(node))
        return 0;
    delete node;
    return 1;
}
