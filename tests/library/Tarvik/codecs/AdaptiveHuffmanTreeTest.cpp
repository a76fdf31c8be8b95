// The adaptive code tree: the code lengths of a fresh tree, and a tree that
// stays a valid code through many updates and the halving rebuilds.
#include "Qor/Tarvik/codecs/AdaptiveHuffmanTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

TEST(AdaptiveHuffmanTree, FreshTreeOfTwoHundredSeventyFourLeaves)
{
    Qor::AdaptiveHuffmanTree tree(256 + 17);
    ASSERT_EQ(tree.Leaves(), 274u);
    std::uint8_t bits[64];
    for (unsigned s = 0; s < 274; ++s)
        EXPECT_EQ(tree.Code(s, bits, sizeof bits), s < 36 ? 9u : 8u) << s;
    EXPECT_TRUE(tree.IsConsistent());
}

TEST(AdaptiveHuffmanTree, StaysConsistentAcrossRebuilds)
{
    Qor::AdaptiveHuffmanTree tree(274);
    Qor::AdaptiveHuffmanTree small(64);
    std::mt19937 random(3);
    // Skewed symbols make deep, lopsided trees; 100000 updates cross the
    // rebuild at a root frequency of 32768 several times.
    for (int i = 0; i < 100000; ++i) {
        unsigned s = unsigned(random() % 274);
        if (random() % 3)
            s %= 8;
        tree.Update(s);
        small.Update(s % 64);
        if (i % 997 == 0) {
            ASSERT_TRUE(tree.IsConsistent()) << i;
            ASSERT_TRUE(small.IsConsistent()) << i;
        }
    }
    EXPECT_TRUE(tree.IsConsistent());

    // Decoding the code of every symbol walks back to that symbol.
    std::uint8_t bits[64];
    for (unsigned s = 0; s < 274; ++s) {
        const unsigned length = tree.Code(s, bits, sizeof bits);
        ASSERT_LE(length, sizeof bits);
        std::uint16_t link = tree.Start();
        for (unsigned b = 0; b < length; ++b) {
            ASSERT_FALSE(Qor::AdaptiveHuffmanTree::IsLeaf(link));
            link = tree.Step(link, bits[b]);
        }
        ASSERT_TRUE(Qor::AdaptiveHuffmanTree::IsLeaf(link));
        EXPECT_EQ(Qor::AdaptiveHuffmanTree::SymbolOf(link), s);
    }
}

} // namespace
