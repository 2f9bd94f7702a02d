// A singly linked list that owns plain nodes (the tank list's cycle order).
#pragma once

#include "core/ChainList.h"

struct ListNode {
    ListNode* next = nullptr;

    ListNode() = default;
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;
    virtual ~ListNode() = default;
};

class NodeList : public ChainList<ListNode> {
public:
    void PushFront(ListNode* node);
    void InsertAfter(ListNode* node, ListNode* after);
    // Unlinks and deletes node; 0 when it is not in the list.
    int Delete(ListNode* node);
};
