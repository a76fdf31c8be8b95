// The intrusive base of red-black tree nodes: two links and a colour. The
// tree algorithms belong to the classes that derive from it.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"

namespace Qor {

class QOR_API RBTreeNode : public Allocated {
public:
    RBTreeNode() = default;
    virtual ~RBTreeNode() = default;

    RBTreeNode* Left() const { return left; }
    RBTreeNode* Right() const { return right; }

protected:
    RBTreeNode* left = nullptr;
    RBTreeNode* right = nullptr;
    unsigned char colour = 0;
};

} // namespace Qor
