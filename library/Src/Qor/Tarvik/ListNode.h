// The bases of the kernel's intrusive lists: a doubly linked node (tasks,
// resource databases) and a singly linked one. Both start unlinked.
#pragma once

namespace Qor {

struct IListNode {
    IListNode* next = nullptr;
    IListNode* previous = nullptr;
};

struct ISingleListNode {
    ISingleListNode* next = nullptr;
};

} // namespace Qor
