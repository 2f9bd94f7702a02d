// The singly linked chain under NamedList and NodeList: a name, a count and a head, over nodes that
// carry their own next link. The chain owns its nodes and deletes them through their virtual
// destructors.
#pragma once

#include <cstdint>
#include <cstdlib>

template <typename Node>
class ChainList {
public:
    char* name = nullptr;  // C heap; never set by the list, freed with it
    int32_t count = 0;
    Node* head = nullptr;

    ChainList() = default;
    ChainList(const ChainList&) = delete;
    ChainList& operator=(const ChainList&) = delete;
    virtual ~ChainList()
    {
        DeleteAll();
        std::free(name);
    }

    // Position of node from the head, -1 when null or absent.
    int IndexOf(const Node* node) const
    {
        if (!node)
            return -1;
        int i = 0;
        for (const Node* n = head; n; n = n->next, ++i)
            if (n == node)
                return i;
        return -1;
    }

    Node* GetAt(int i) const
    {
        if (i < 0 || i >= count)
            return nullptr;
        Node* n = head;
        while (i-- > 0)
            n = n->next;
        return n;
    }

    // Takes node out of the chain without deleting it; 0 when null, the list is empty or it is absent.
    int Unlink(Node* node)
    {
        if (!node || !head)
            return 0;
        Node** link = &head;
        while (*link && *link != node)
            link = &(*link)->next;
        if (!*link)
            return 0;
        *link = node->next;
        node->next = nullptr;
        --count;
        return 1;
    }

    // Exchanges the nodes at two positions; 0 when either is out of range.
    int Swap(int i, int j)
    {
        if (i < 0 || j < 0 || i >= count || j >= count)
            return 0;
        if (i == j)
            return 1;
        if (i > j) {
            int t = i;
            i = j;
            j = t;
        }
        Node** linkI = LinkAt(i);
        Node* a = *linkI;
        if (j == i + 1) {
            Node* b = a->next;
            *linkI = b;
            a->next = b->next;
            b->next = a;
            return 1;
        }
        Node** linkJ = LinkAt(j);
        Node* b = *linkJ;
        *linkI = b;
        *linkJ = a;
        Node* t = a->next;
        a->next = b->next;
        b->next = t;
        return 1;
    }

    // Deletes every node; the list is empty afterwards.
    void DeleteAll()
    {
        Node* n = head;
        head = nullptr;
        count = 0;
        while (n) {
            Node* next = n->next;
            delete n;
            n = next;
        }
    }

protected:
    bool Contains(const Node* node) const { return IndexOf(node) >= 0; }

    void LinkFront(Node* node)
    {
        node->next = head;
        head = node;
        ++count;
    }

    void LinkBack(Node* node)
    {
        Node** link = &head;
        while (*link)
            link = &(*link)->next;
        node->next = nullptr;
        *link = node;
        ++count;
    }

    // After the member after; at the head when after is null or the list is empty. An after that is
    // not in the list appends, so the chain and its count always agree.
    void LinkAfter(Node* node, Node* after)
    {
        if (!after || !head) {
            LinkFront(node);
            return;
        }
        if (!Contains(after)) {
            LinkBack(node);
            return;
        }
        node->next = after->next;
        after->next = node;
        ++count;
    }

private:
    // The link that points at position i (head's own slot for 0); i must be in range.
    Node** LinkAt(int i)
    {
        Node** link = &head;
        while (i-- > 0)
            link = &(*link)->next;
        return link;
    }
};
