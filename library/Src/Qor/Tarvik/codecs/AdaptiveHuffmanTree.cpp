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
    , nodes(2 * leaves - 1)
    , child(2 * leaves - 1)
    , leafOf(leaves)
{
    for (unsigned i = 0; i < leaves; ++i) {
        nodes[i].freq = 1;
        child[i] = std::uint16_t(i | LeafMark);
        leafOf[i] = std::uint16_t(i);
    }
    for (unsigned node = leaves, k = 0; node <= root; ++node, ++k) {
        child[node] = std::uint16_t(2 * k);
        nodes[node].freq = nodes[2 * k].freq + nodes[2 * k + 1].freq;
        nodes[2 * k].parent = nodes[2 * k + 1].parent = int(node);
    }
    nodes[root].parent = -1;
}

unsigned AdaptiveHuffmanTree::Code(unsigned symbol, std::uint8_t* bits, unsigned capacity) const
{
    unsigned length = 0;
    for (unsigned node = leafOf[symbol]; node != root; node = unsigned(nodes[node].parent)) {
        if (length < capacity)
            bits[length] = std::uint8_t(node & 1u);
        ++length;
    }
    std::reverse(bits, bits + std::min(length, capacity));
    return length;
}

inline void AdaptiveHuffmanTree::linkBack(unsigned node)
{
    const std::uint16_t link = child[node];
    if (IsLeaf(link)) {
        leafOf[SymbolOf(link)] = std::uint16_t(node);
    } else {
        nodes[link].parent = int(node);
        nodes[link + 1].parent = int(node);
    }
}

unsigned AdaptiveHuffmanTree::lastBelow(unsigned from, std::uint32_t f) const
{
    // Most runs are short, and a step at a time is what the processor
    // foresees best; early on, though, most nodes share a frequency and a
    // run may be hundreds long: past a few steps, strides that double find
    // a node at or above `f` (the root is one), then halving them finds the
    // run's end between the last two looks.
    constexpr unsigned kSteps = 16;
    unsigned below = from;
    for (unsigned i = 0; i < kSteps; ++i) {
        if (nodes[below + 1].freq >= f)
            return below;
        ++below;
    }
    unsigned step = 1;
    while (below + step <= root && nodes[below + step].freq < f) {
        below += step;
        step *= 2;
    }
    for (step /= 2; step > 0; step /= 2)
        if (below + step <= root && nodes[below + step].freq < f)
            below += step;
    return below;
}

void AdaptiveHuffmanTree::Update(unsigned symbol)
{
    if (nodes[root].freq >= RebuildAt)
        rebuild();
    unsigned node = leafOf[symbol];
    while (node != root) {
        const std::uint32_t f = ++nodes[node].freq;
        if (nodes[node + 1].freq < f) {
            const unsigned last = lastBelow(node + 1, f);
            nodes[node].freq = nodes[last].freq;
            nodes[last].freq = f;
            std::swap(child[node], child[last]);
            linkBack(node);
            linkBack(last);
            node = last;
        }
        node = unsigned(nodes[node].parent);
    }
    ++nodes[root].freq;
}

void AdaptiveHuffmanTree::moveNode(unsigned from, unsigned to)
{
    nodes[to].freq = nodes[from].freq;
    child[to] = child[from];
    paired[to] = paired[from];
    linkBack(to);
}

void AdaptiveHuffmanTree::rebuild()
{
    for (unsigned i = 0; i < root; ++i)
        if (IsLeaf(child[i]))
            nodes[i].freq = (nodes[i].freq + 1) / 2;
    paired.assign(nodes.size(), 0);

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
        const std::uint32_t f = nodes[first].freq + nodes[first + 1].freq;

        // The next free slot: one that holds neither a leaf still in place nor
        // a node already paired.
        while (writeAt < root && (IsLeaf(child[writeAt]) || paired[writeAt])) {
            if (IsLeaf(child[writeAt]))
                --leavesLeft;
            ++writeAt;
        }
        unsigned slot = writeAt;
        unsigned target = slot;
        if (slot > 0 && f < nodes[slot - 1].freq) {
            // Heavier nodes before the slot make room by moving one place on.
            while (target > 0 && nodes[target - 1].freq > f) {
                moveNode(target - 1, target);
                --target;
            }
        } else {
            // Lighter leaves further on come before the new parent.
            while (leavesLeft > 0) {
                unsigned next = slot + 1;
                while (next < root && !IsLeaf(child[next]))
                    ++next;
                if (next >= root || nodes[next].freq >= f)
                    break;
                moveNode(next, slot);
                paired[slot] = 0;
                child[next] = 0;
                --leavesLeft;
                ++slot;
            }
            target = slot;
        }
        nodes[target].freq = f;
        child[target] = std::uint16_t(first);
        paired[target] = 0;
        nodes[first].parent = nodes[first + 1].parent = int(target);
        writeAt = slot + 1;
    }
    nodes[root].parent = -1;
}

bool AdaptiveHuffmanTree::IsConsistent() const
{
    if (nodes[root].parent != -1)
        return false;
    for (unsigned i = 0; i <= root; ++i) {
        if (i < root && nodes[i].freq > nodes[i + 1].freq)
            return false;
        const std::uint16_t link = child[i];
        if (IsLeaf(link)) {
            if (SymbolOf(link) >= leaves || leafOf[SymbolOf(link)] != i)
                return false;
        } else if (link + 1u >= i || nodes[link].parent != int(i) || nodes[link + 1].parent != int(i)
                   || nodes[i].freq != nodes[link].freq + nodes[link + 1].freq) {
            return false;
        }
    }
    return true;
}

} // namespace Qor
