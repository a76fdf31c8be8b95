// Merging a rectangle into the dirty set. A piece n is tested against the
// stored rectangles in order; the first stored s that it overlaps decides,
// by the sides on which n sticks out of s, how n is cut (the pieces go back
// to the pending queue) or how s is trimmed (n goes back unchanged). A piece
// that overlaps nothing is stored. Every queued piece is tested again from
// the first stored rectangle, because the stored set may have changed.
//
// The edges of n and s are read once, before a step changes anything, and
// every size and position of the step is computed from those values: a
// piece's new height below s is its old bottom minus the bottom of s, not
// a bottom recomputed after its top moved.
//
// Some pieces (cases 3, 6, 10 and 12) begin on the last column or row of s
// and so overlap it by one; merged again they meet s with a code of 2 or 8
// and are trimmed, so the stored set never overlaps.
#include "Qor/Mondrel/values/OptimalRects.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

namespace Qor {

namespace {

constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();

// Every rectangle that enters has its edges within int, and every piece is
// part of one that entered, so these narrowings never lose a value.
Rect Make(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height)
{
    return Rect(std::int32_t(x), std::int32_t(y), std::int32_t(width), std::int32_t(height));
}

} // namespace

OptimalRects::~OptimalRects()
{
    Clear();
    while (RectNode* n = pending.PopFront())
        delete n;
}

void OptimalRects::Clear()
{
    while (RectNode* n = rects.PopFront())
        delete n;
}

void OptimalRects::Validate(const Rect&) {}

void OptimalRects::Invalidate(const Rect& r)
{
    if (r.x < 0 || r.y < 0 || r.width < 1 || r.height < 1 || r.Right() > kLargest || r.Bottom() > kLargest)
        return;
    RectNode* n = new (std::nothrow) RectNode(r);
    if (!n)
        return;
    if (rects.Empty()) {
        rects.Append(n);
        return;
    }
    pending.Append(n);
    Process();
}

void OptimalRects::Process()
{
    while (RectNode* n = pending.PopFront())
        Merge(n);
}

void OptimalRects::Queue(const Rect& piece)
{
    if (RectNode* n = new (std::nothrow) RectNode(piece))
        pending.Append(n);
}

void OptimalRects::Release(RectNode* s)
{
    rects.Remove(s);
    delete s;
}

void OptimalRects::Merge(RectNode* node)
{
    Rect& n = node->rect;
    const std::int64_t nl = n.x, nt = n.y, nr = n.Right(), nb = n.Bottom();
    for (RectNode* stored = rects.First(); stored; stored = DLList<RectNode>::Next(stored)) {
        Rect& s = stored->rect;
        const std::int64_t sl = s.x, st = s.y, sr = s.Right(), sb = s.Bottom();
        unsigned code = 0;
        if (nl < sl)
            code += nr >= sl ? 1 : 16;
        if (nr > sr)
            code += nl <= sr ? 2 : 32;
        if (nt < st)
            code += nb >= st ? 4 : 64;
        if (nb > sb)
            code += nt <= sb ? 8 : 128;
        if (code >= 16)
            continue;

        switch (code) {
        case 0: // inside s
            delete node;
            return;
        case 1: // left
            n = Make(nl, nt, sl - nl, n.height);
            break;
        case 2: // right
            n = Make(sr + 1, nt, nr - sr, n.height);
            break;
        case 3: // left and right
            Queue(Make(sr, nt, nr - sr + 1, n.height));
            n = Make(nl, nt, sl - nl, n.height);
            break;
        case 4: // top
            n = Make(nl, nt, n.width, st - nt);
            break;
        case 5: // left and top
            Queue(Make(nl, st, sl - nl, nb - st + 1));
            n = Make(nl, nt, n.width, st - nt);
            break;
        case 6: // right and top
            Queue(Make(sr, st, nr - sr + 1, nb - st + 1));
            n = Make(nl, nt, n.width, st - nt);
            break;
        case 7: // left, right and top: s loses its top rows
            s = Make(sl, nb + 1, s.width, sb - nb);
            if (s.height < 1)
                Release(stored);
            break;
        case 8: // bottom
            n = Make(nl, sb + 1, n.width, nb - sb);
            break;
        case 9: // left and bottom
            Queue(Make(nl, nt, sl - nl, sb - nt + 1));
            n = Make(nl, sb + 1, n.width, nb - sb);
            break;
        case 10: // right and bottom
            Queue(Make(sr, nt, nr - sr + 1, sb - nt + 1));
            n = Make(nl, sb + 1, n.width, nb - sb);
            break;
        case 11: // left, right and bottom: s loses its bottom rows
            s.height = std::int32_t(nt - st);
            if (s.height < 1)
                Release(stored);
            break;
        case 12: // top and bottom
            Queue(Make(nl, sb, n.width, nb - sb + 1));
            n = Make(nl, nt, n.width, st - nt);
            break;
        case 13: // left, top and bottom: s loses its left columns
            s = Make(nr + 1, st, sr - nr, s.height);
            if (s.width < 1)
                Release(stored);
            break;
        case 14: // right, top and bottom: s loses its right columns
            s.width = std::int32_t(nl - sl);
            if (s.width < 1)
                Release(stored);
            break;
        default: // 15, n contains s
            Release(stored);
            break;
        }
        pending.Append(node);
        return;
    }
    rects.Append(node);
}

Rect OptimalRects::Combine() const
{
    const RectNode* node = rects.First();
    if (!node)
        return Rect(0, 0, 0, 0);
    std::int64_t x = node->rect.x, y = node->rect.y, width = node->rect.width, height = node->rect.height;
    for (node = node->Next(); node; node = node->Next()) {
        const Rect& r = node->rect;
        if (width >= 1) {
            if (r.width >= 1) {
                const std::int64_t right = std::max(x + width - 1, r.Right());
                x = std::min<std::int64_t>(x, r.x);
                width = right - x + 1;
            }
        } else {
            x = r.x;
            width = r.width;
        }
        if (height >= 1) {
            if (r.height >= 1) {
                const std::int64_t bottom = std::max(y + height - 1, r.Bottom());
                y = std::min<std::int64_t>(y, r.y);
                height = bottom - y + 1;
            }
        } else {
            y = r.y;
            height = r.height;
        }
    }
    return Make(x, y, width, height);
}

} // namespace Qor
