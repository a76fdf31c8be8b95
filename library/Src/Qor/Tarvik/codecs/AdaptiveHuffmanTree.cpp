// The adaptive tree keeps the sibling property: nodes ordered by frequency with
// each pair of siblings side by side, so that incrementing a leaf only ever
// swaps a node with the last one of its frequency run before moving up. The
// rebuild halves the leaves and re-pairs the array from the left without any
// second array; its order of moves decides the codes that follow, so encoder and
// decoder must both run exactly this.
#include "Qor/Tarvik/codecs/AdaptiveHuffmanTree.h"

#include <algorithm>

namespace Qor {

AdaptiveHuffmanTree::AdaptiveHuffmanTree(unsigned symbols)
    : leaves((symbols + 1) & ~1u)
    , root(2 * leaves - 2)
    , freq(2 * leaves - 1)
    , parent(2 * leaves - 1)
    , child(2 * leaves - 1)
    , leafOf(leaves)
{
    for (unsigned i = 0; i < leaves; ++i) {
        freq[i] = 1;
        child[i] = std::uint16_t(i | LeafMark);
        leafOf[i] = std::uint16_t(i);
    }
    for (unsigned node = leaves, k = 0; node <= root; ++node, ++k) {
        child[node] = std::uint16_t(2 * k);
        freq[node] = freq[2 * k] + freq[2 * k + 1];
        parent[2 * k] = parent[2 * k + 1] = int(node);
    }
    parent[root] = -1;
}

unsigned AdaptiveHuffmanTree::Code(unsigned symbol, std::uint8_t* bits, unsigned capacity) const
{
    unsigned length = 0;
    for (unsigned node = leafOf[symbol]; node != root; node = unsigned(parent[node])) {
        if (length < capacity)
            bits[length] = std::uint8_t(node & 1u);
        ++length;
    }
    std::reverse(bits, bits + std::min(length, capacity));
    return length;
}

void AdaptiveHuffmanTree::linkBack(unsigned node)
{
    const std::uint16_t link = child[node];
    if (IsLeaf(link)) {
        leafOf[SymbolOf(link)] = std::uint16_t(node);
    } else {
        parent[link] = int(node);
        parent[link + 1] = int(node);
    }
}

unsigned AdaptiveHuffmanTree::lastBelow(unsigned from, std::uint32_t f) const
{
    // Early on most nodes share a frequency, so a run may be hundreds long:
    // strides that double find a node at or above `f` (the root is one),
    // then halving them finds the run's end between the last two looks.
    unsigned below = from;
    unsigned step = 1;
    while (below + step <= root && freq[below + step] < f) {
        below += step;
        step *= 2;
    }
    for (step /= 2; step > 0; step /= 2)
        if (below + step <= root && freq[below + step] < f)
            below += step;
    return below;
}

void AdaptiveHuffmanTree::Update(unsigned symbol)
{
    if (freq[root] >= RebuildAt)
        rebuild();
    unsigned node = leafOf[symbol];
    while (node != root) {
        const std::uint32_t f = ++freq[node];
        if (freq[node + 1] < f) {
            const unsigned last = lastBelow(node + 1, f);
            freq[node] = freq[last];
            freq[last] = f;
            std::swap(child[node], child[last]);
            linkBack(node);
            linkBack(last);
            node = last;
        }
        node = unsigned(parent[node]);
    }
    ++freq[root];
}

void AdaptiveHuffmanTree::moveNode(unsigned from, unsigned to)
{
    freq[to] = freq[from];
    child[to] = child[from];
    paired[to] = paired[from];
    linkBack(to);
}

void AdaptiveHuffmanTree::rebuild()
{
    for (unsigned i = 0; i < root; ++i)
        if (IsLeaf(child[i]))
            freq[i] = (freq[i] + 1) / 2;
    paired.assign(freq.size(), 0);

    unsigned pairAt = 0;
    unsigned writeAt = 0;
    unsigned leavesLeft = leaves;
    for (;;) {
        while (pairAt < root && paired[pairAt])
            ++pairAt;
        if (pairAt >= root)
            break;
        const unsigned first = pairAt;
        paired[first] = paired[first + 1] = 1;
        pairAt += 2;
        const std::uint32_t f = freq[first] + freq[first + 1];

        // The next free slot: one that holds neither a leaf still in place nor
        // a node already paired.
        while (writeAt < root && (IsLeaf(child[writeAt]) || paired[writeAt])) {
            if (IsLeaf(child[writeAt]))
                --leavesLeft;
            ++writeAt;
        }
        unsigned slot = writeAt;
        unsigned target = slot;
        if (slot > 0 && f < freq[slot - 1]) {
            // Heavier nodes before the slot make room by moving one place on.
            while (target > 0 && freq[target - 1] > f) {
                moveNode(target - 1, target);
                --target;
            }
        } else {
            // Lighter leaves further on come before the new parent.
            while (leavesLeft > 0) {
                unsigned next = slot + 1;
                while (next < root && !IsLeaf(child[next]))
                    ++next;
                if (next >= root || freq[next] >= f)
                    break;
                moveNode(next, slot);
                paired[slot] = 0;
                child[next] = 0;
                --leavesLeft;
                ++slot;
            }
            target = slot;
        }
        freq[target] = f;
        child[target] = std::uint16_t(first);
        paired[target] = 0;
        parent[first] = parent[first + 1] = int(target);
        writeAt = slot + 1;
    }
    parent[root] = -1;
}

bool AdaptiveHuffmanTree::IsConsistent() const
{
    if (parent[root] != -1)
        return false;
    for (unsigned i = 0; i <= root; ++i) {
        if (i < root && freq[i] > freq[i + 1])
            return false;
        const std::uint16_t link = child[i];
        if (IsLeaf(link)) {
            if (SymbolOf(link) >= leaves || leafOf[SymbolOf(link)] != i)
                return false;
        } else if (link + 1u >= i || parent[link] != int(i) || parent[link + 1] != int(i)
                   || freq[i] != freq[link] + freq[link + 1]) {
            return false;
        }
    }
    return true;
}

} // namespace Qor
