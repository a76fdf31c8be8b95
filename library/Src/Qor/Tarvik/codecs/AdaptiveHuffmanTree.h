// An adaptive Huffman code tree over n leaves (n even), as the Huffman levels
// of the LZSS codec use it. Nodes are kept in one array ordered by frequency,
// two siblings side by side, the root last; after every coded symbol the tree
// is updated for it, and when the root's frequency reaches 32768 the
// frequencies are halved in place. Encoder and decoder update in the same
// order, so the tree never travels with the data.
#pragma once

#include "Qor/Tarvik/memory/Alloc.h"

#include <cstdint>
#include <vector>

namespace Qor {

class AdaptiveHuffmanTree : public Allocated {
public:
    // A tree for `symbols` symbols gets (symbols + 1) rounded down to an even
    // number of leaves, each of frequency 1.
    explicit AdaptiveHuffmanTree(unsigned symbols);

    unsigned Leaves() const { return leaves; }

    // The code of a symbol, bit by bit from the root's side: bits[0] is sent
    // first. Answers the code length.
    unsigned Code(unsigned symbol, std::uint8_t* bits, unsigned capacity) const;

    // One step of decoding: from the root, `Start`, then `Step` with each bit,
    // until `IsLeaf` tells the symbol.
    static constexpr std::uint16_t LeafMark = 0x8000;
    std::uint16_t Start() const { return child[root]; }
    std::uint16_t Step(std::uint16_t link, unsigned bit) const { return child[link + bit]; }
    static bool IsLeaf(std::uint16_t link) { return (link & LeafMark) != 0; }
    static unsigned SymbolOf(std::uint16_t link) { return link & 0x7FFFu; }

    // Adapts the tree to one more occurrence of the symbol.
    void Update(unsigned symbol);

    // For checks: frequencies never decrease along the array, every inner node
    // holds the sum of its two children, and links and parents agree.
    bool IsConsistent() const;

private:
    static constexpr std::uint32_t RebuildAt = 32768;

    // The last node from `from` on whose frequency is below `f`, given that
    // the frequency at `from` is and that none decreases from there on.
    unsigned lastBelow(unsigned from, std::uint32_t f) const;
    void rebuild();
    void linkBack(unsigned node);
    void moveNode(unsigned from, unsigned to);

    unsigned leaves;
    unsigned root;
    // A node's frequency beside its parent: an update climbs from a leaf
    // to the root through both, one load per step.
    struct Node {
        std::uint32_t freq;
        int parent;
    };
    std::vector<Node> nodes;
    std::vector<std::uint16_t> child;
    std::vector<std::uint16_t> leafOf;
    std::vector<std::uint8_t> paired; // rebuild only
};

} // namespace Qor
