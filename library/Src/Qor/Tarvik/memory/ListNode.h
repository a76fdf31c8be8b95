// The bases of the kernel's intrusive lists: a doubly linked node whose list
// head is a node of its own (tasks, resource databases), a singly linked one,
// and a doubly linked link with null ends held in a list of first node, last
// node and count (jobs, timed events, rectangle sets, log channels, option
// entries, the pooled strings' buckets). All start unlinked.
//
// Invariants of DLList:
// - first and last are both null exactly when count is 0;
// - first->previous and last->next are null; the links between them form
//   one chain of count nodes;
// - the list never owns its nodes: it neither allocates nor frees them, and
//   an item is linked by identity, in at most one list at a time.
#pragma once

namespace Qor {

struct IListNode {
    IListNode* next = nullptr;
    IListNode* previous = nullptr;
};

struct ISingleListNode {
    ISingleListNode* next = nullptr;
};

class DLListNode {
public:
    DLListNode() = default;
    // A node is linked by identity: a copy starts unlinked.
    DLListNode(const DLListNode&) {}
    DLListNode& operator=(const DLListNode&) { return *this; }

    DLListNode* Next() const { return next; }
    DLListNode* Prev() const { return previous; }

private:
    template <class T>
    friend class DLList;
    DLListNode* next = nullptr;
    DLListNode* previous = nullptr;
};

// A list of items of type T, which derives from DLListNode.
template <class T>
class DLList {
public:
    DLList() = default;
    DLList(const DLList&) = delete;
    DLList& operator=(const DLList&) = delete;

    T* First() const { return static_cast<T*>(first); }
    T* Last() const { return static_cast<T*>(last); }
    static T* Next(const T* item) { return static_cast<T*>(item->DLListNode::Next()); }
    static T* Prev(const T* item) { return static_cast<T*>(item->DLListNode::Prev()); }
    unsigned Count() const { return count; }
    bool Empty() const { return count == 0; }

    void Append(T* item)
    {
        DLListNode* node = item;
        node->next = nullptr;
        node->previous = last;
        if (last)
            last->next = node;
        else
            first = node;
        last = node;
        ++count;
    }

    // Links `item` just before `before`, an item of this list; at the end
    // when `before` is null.
    void InsertBefore(T* item, T* before)
    {
        if (!before) {
            Append(item);
            return;
        }
        DLListNode* node = item;
        DLListNode* at = before;
        node->next = at;
        node->previous = at->previous;
        if (at->previous)
            at->previous->next = node;
        else
            first = node;
        at->previous = node;
        ++count;
    }

    // Unlinks an item of this list; its links are null afterwards.
    void Remove(T* item)
    {
        DLListNode* node = item;
        if (node->previous)
            node->previous->next = node->next;
        else
            first = node->next;
        if (node->next)
            node->next->previous = node->previous;
        else
            last = node->previous;
        node->next = node->previous = nullptr;
        --count;
    }

    // Unlinks and returns the first item, null when the list is empty.
    T* PopFront()
    {
        T* item = First();
        if (item)
            Remove(item);
        return item;
    }

private:
    DLListNode* first = nullptr;
    DLListNode* last = nullptr;
    unsigned count = 0;
};

} // namespace Qor
