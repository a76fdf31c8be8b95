// Qor::OptimalRects, the set of areas of a screen or bitmap that need
// redrawing. Every rectangle handed to Invalidate is merged into a set of
// rectangles that never overlap and together cover exactly the union of
// everything invalidated, so that a redraw touches each pixel once.
//
// Invariants:
// - the stored rectangles are pairwise disjoint, each at least 1 by 1, and
//   no edge of one lies past the largest int;
// - a new rectangle goes to the end of the stored list; a stored rectangle
//   that is trimmed keeps its place;
// - the pending list (pieces still to merge, first in first out) is empty
//   whenever Invalidate or Process returns;
// - the set owns its nodes, which come from the kernel allocator; a node
//   the allocator cannot supply leaves its piece out, without report.
//
// Not locked: one thread per set.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/base/Rect.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/memory/ListNode.h"

namespace Qor {

class QOR_API OptimalRects {
public:
    struct RectNode : DLListNode, Allocated {
        Rect rect;
        explicit RectNode(const Rect& r) : rect(r) {}
        const RectNode* Next() const { return static_cast<const RectNode*>(DLListNode::Next()); }
    };

    OptimalRects() = default;
    ~OptimalRects();
    OptimalRects(const OptimalRects&) = delete;
    OptimalRects& operator=(const OptimalRects&) = delete;

    // Merges the rectangle into the set. A rectangle with a negative x or y,
    // a width or height below 1, or an edge past the largest int is ignored.
    void Invalidate(const Rect& r);
    // Does nothing: the set only grows until it is cleared.
    void Validate(const Rect& r);
    // Merges whatever waits in the pending list.
    void Process();
    // The bounding rectangle of the set; (0, 0, 0, 0) when it is empty.
    Rect Combine() const;

    // The stored rectangles in order: First(), then each node's Next().
    const RectNode* First() const { return rects.First(); }
    unsigned Count() const { return rects.Count(); }
    // Releases every stored rectangle.
    void Clear();

private:
    void Merge(RectNode* n);
    void Queue(const Rect& piece);
    void Release(RectNode* node);

    DLList<RectNode> rects;
    DLList<RectNode> pending;
};

} // namespace Qor
