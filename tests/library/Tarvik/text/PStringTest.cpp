// Pooled strings: interning and revival, the two empty forms, copy on
// write, formatting through the retry, and the table's own bookkeeping.
#include "Qor/Tarvik/text/PString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Qor::PString;
using Qor::PStringCache;

namespace {
// Reads Length bytes, so bytes after a NUL still count; <null> marks a handle that has no text.
std::string PooledText(const PString& p)
{
    return p.Text() ? std::string(p.Text(), p.Length()) : std::string("<null>");
}
} // namespace

TEST(PString, EqualTextsShareOneNodeThatOutlivesItsHandles)
{
    PStringCache::Node* node;
    {
        PString a("interned-name");
        PString b("interned-name");
        EXPECT_TRUE(a == b);
        node = a.GetNode();
        // Each handle to the node adds one to its count, so a, b and then the copy c make 3.
        EXPECT_EQ(node->count.load(), 2);
        PString c = a;
        EXPECT_EQ(node->count.load(), 3);
        EXPECT_TRUE(a == "interned-name");
        EXPECT_FALSE(a == "interned-nam");
    }
    // A text whose count has dropped to 0 stays in the table: interning it again finds the same
    // node and adds no creation.
    EXPECT_EQ(node->count.load(), 0);
    const auto creations = PString::Init()->Creations();
    PString again("interned-name");
    EXPECT_EQ(again.GetNode(), node);
    EXPECT_EQ(node->count.load(), 1);
    EXPECT_EQ(PString::Init()->Creations(), creations);
}

TEST(PString, TheNullHandleAndTheEmptyNodeAreTwoFormsOfTheEmptyText)
{
    const PString null;
    const PString empty("");
    // "" is interned as a node of length 0, while the default handle has no node at all.
    ASSERT_NE(empty.GetNode(), nullptr);
    EXPECT_EQ(empty.Length(), 0u);
    // Compare treats both as the empty text, but EqualsIgnoreCase, == and the orderings keep them
    // apart, and the null handle sorts first.
    EXPECT_EQ(null.Compare(empty), 0);
    EXPECT_EQ(empty.Compare(null), 0);
    EXPECT_EQ(null.Compare(""), 0);
    EXPECT_FALSE(null.EqualsIgnoreCase(empty));
    EXPECT_TRUE(null.EqualsIgnoreCase(PString()));
    EXPECT_TRUE(null < empty);
    EXPECT_FALSE(empty < null);
    EXPECT_TRUE(empty > null);
    EXPECT_FALSE(null > empty);
    EXPECT_FALSE(null == empty);
    EXPECT_EQ(PString(static_cast<const char*>(nullptr)).GetNode(), nullptr);

    PString text("abc");
    // Deleting all three bytes gives back the empty node, so the result equals PString("") and not
    // the null handle.
    text = PString::Adopt(PString::Init()->Del(text.Detach(), 0, 3));
    EXPECT_TRUE(text == empty);
}

TEST(PString, EditsNeverChangeASharedNode)
{
    // ToUpper on a node that b shares gives a its own edited node and leaves b's text as it was.
    PString a("Shared");
    PString b = a;
    a.ToUpper();
    EXPECT_EQ(PooledText(a), "SHARED");
    EXPECT_EQ(PooledText(b), "Shared");

    PStringCache* cache = PString::Init();
    PString c = PString::Adopt(cache->Ins(PString(b).Detach(), reinterpret_cast<const unsigned char*>("-x"), 6));
    EXPECT_EQ(PooledText(c), "Shared-x");
    EXPECT_EQ(PooledText(b), "Shared");

    struct Case {
        const char* start;
        PStringCache::Node* (*edit)(PStringCache*, PStringCache::Node*);
        const char* want;
    };
    // Ins into the null handle gives the inserted text whatever the position. Ins past the length
    // and Del at the length change nothing. Del cuts its count at the end of the text. Strip of
    // every byte leaves the empty node. The last case inserts bytes read from the very node being
    // edited, so bc at 0 gives bcabc.
    const Case cases[] = {
        {nullptr, [](PStringCache* k, PStringCache::Node* n) { return k->Ins(n, reinterpret_cast<const unsigned char*>("new"), 99); }, "new"},
        {"abc", [](PStringCache* k, PStringCache::Node* n) { return k->Ins(n, reinterpret_cast<const unsigned char*>("X"), 4); }, "abc"},
        {"abc", [](PStringCache* k, PStringCache::Node* n) { return k->Ins(n, '-', 1, 2); }, "a--bc"},
        {"abcdef", [](PStringCache* k, PStringCache::Node* n) { return k->Del(n, 2, 100); }, "ab"},
        {"abc", [](PStringCache* k, PStringCache::Node* n) { return k->Del(n, 3, 1); }, "abc"},
        {"a - b", [](PStringCache* k, PStringCache::Node* n) { return k->Strip(n, reinterpret_cast<const unsigned char*>(" -")); }, "ab"},
        {"--", [](PStringCache* k, PStringCache::Node* n) { return k->Strip(n, reinterpret_cast<const unsigned char*>("-")); }, ""},
        {"MiXed", [](PStringCache* k, PStringCache::Node* n) { return k->ToLower(n); }, "mixed"},
        {"old", [](PStringCache* k, PStringCache::Node* n) { return k->Set(n, -42, 10); }, "-42"},
        {"abc", [](PStringCache* k, PStringCache::Node* n) { return k->Ins(n, reinterpret_cast<const unsigned char*>(n->Text() + 1), 0); }, "bcabc"},
    };
    for (const Case& k : cases) {
        PString keep(k.start);
        // The edit gets a node detached from a temporary copy, so keep still holds its own
        // reference and must come out unchanged.
        PString edited = PString::Adopt(k.edit(cache, PString(keep).Detach()));
        EXPECT_EQ(PooledText(edited), k.want) << (k.start ? k.start : "null");
        EXPECT_EQ(PooledText(keep), k.start ? k.start : "<null>");
        EXPECT_TRUE(edited == PString(k.want));
    }
    // A char repeated 3 times gives zzz, and a count of 0 gives no node.
    EXPECT_EQ(PooledText(PString::Adopt(cache->Create('z', 3))), "zzz");
    EXPECT_EQ(cache->Create('z', 0), nullptr);
}

TEST(PString, TextsSharingTheirLastSixteenBytesShareAHashYetStayApart)
{
    const std::string tail = "0123456789abcdef";
    const std::string x = "first-" + tail, y = "second-" + tail;
    // Both texts end in the same 16 bytes, so their short hashes match, yet each text keeps a node
    // of its own.
    EXPECT_EQ(PStringCache::GetHash(reinterpret_cast<const unsigned char*>(x.data()), unsigned(x.size())),
              PStringCache::GetHash(reinterpret_cast<const unsigned char*>(y.data()), unsigned(y.size())));
    const PString a(x.c_str()), b(y.c_str());
    EXPECT_FALSE(a == b);
    EXPECT_EQ(PooledText(a), x);
    EXPECT_EQ(PooledText(b), y);
    EXPECT_TRUE(PString(x.c_str()) == a);
    // Whole bytes count, also behind a NUL.
    EXPECT_FALSE(PString("a\0b", 3) == PString("a\0c", 3));
}

TEST(PString, FormattingRetriesWithACopyOfItsArguments)
{
    PString p("start:");
    const std::string big(5000, 'q');
    // Addf answers the bytes it added, here 5000 + 1 for the bar + 2 for 77 = 5003; an empty
    // result adds 0.
    EXPECT_EQ(p.Addf("%s|%d", big.c_str(), 77), 5003);
    EXPECT_EQ(PooledText(p), "start:" + big + "|77");
    EXPECT_EQ(p.Addf("%s", ""), 0);

    PString q("x");
    q.Setf("%s", "");
    // Setf with an empty result leaves the null handle, not the empty node.
    EXPECT_TRUE(q.IsNull());
    q.Setf("%g", 1e10);
    EXPECT_EQ(PooledText(q), "1e+010");
}

TEST(PString, ComparisonsAndTheAddressOrder)
{
    // Even with case folded, '_' (0x5F) sorts before 'a' (0x61).
    EXPECT_LT(PString("_").CompareIgnoreCase("a"), 0);
    EXPECT_EQ(PString("Name").CompareIgnoreCase(PString("nAME")), 0);
    EXPECT_TRUE(PString("Name").EqualsIgnoreCase(PString("NAME")));
    // Compare answers exactly 1 or -1. A null char pointer sorts below any text, and the null
    // handle sorts below a.
    EXPECT_EQ(PString("b").Compare("a"), 1);
    EXPECT_EQ(PString("a").Compare(static_cast<const char*>(nullptr)), 1);
    EXPECT_EQ(PString().Compare("a"), -1);
    EXPECT_TRUE(PString("a") < PString("b"));

    const PString z("zzz-order"), a("aaa-order");
    // SortPtr orders handles by node address, not by text, so the expected sign is worked out from
    // the two nodes.
    const int byAddress = a.GetNode() < z.GetNode() ? -1 : 1;
    EXPECT_EQ(PString::SortPtr(&a, &z), byAddress);
    EXPECT_EQ(PString::SortPtr(&a, &a), 0);
    EXPECT_EQ(PooledText(z + a), "zzz-orderaaa-order");
    // Concatenation treats a null handle on either side as the empty text.
    EXPECT_EQ(PooledText(PString() + "tail"), "tail");
    EXPECT_EQ(PooledText(a + PString()), "aaa-order");
}

TEST(PString, ConversionsInAndOut)
{
    PStringCache* cache = PString::Init();
    const unsigned short wide[] = {'k', 0x20AC, 0};
    // With -1 the UTF-16 input is read up to its 0 terminator: k becomes 1 UTF-8 byte and 0x20AC
    // becomes three.
    const PString p = PString::Adopt(cache->CreateUnicode(wide, -1));
    EXPECT_EQ(PooledText(p), "k\xe2\x82\xac");
    unsigned short back[4];
    // GetUnicode answers the 2 code units it wrote into the 4 slots given.
    EXPECT_EQ(PStringCache::GetUnicode(p.GetNode(), back, 4), 2);
    EXPECT_EQ(back[1], 0x20AC);
    const unsigned short lone[] = {0xD800, 0};
    EXPECT_EQ(cache->CreateUnicode(lone, -1), nullptr);

    char out[4];
    // With room 3, GetANSI copies 2 bytes and a terminator; with no node it answers 0 and writes
    // an empty string.
    EXPECT_EQ(PStringCache::GetANSI(p.GetNode(), out, 3), 2u);
    EXPECT_EQ(PStringCache::GetANSI(nullptr, out, 4), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(PooledText(PString::Adopt(cache->CreateANSI(reinterpret_cast<const unsigned char*>("abcdef"), 3))), "abc");
    // Find answers a byte offset, so the first byte of the three-byte character is at 1, and a
    // start past the text gives -1.
    EXPECT_EQ(PStringCache::Find(p.GetNode(), 'k', 0), 0);
    EXPECT_EQ(PStringCache::Find(p.GetNode(), reinterpret_cast<const unsigned char*>("\xe2"), 0), 1);
    EXPECT_EQ(PStringCache::Find(p.GetNode(), 'k', 9), -1);
}

TEST(PStringCache, GarbageCollectionFreesOnlyUnreferencedNodes)
{
    PStringCache cache(64); // two buckets per collection
    auto* keep = cache.Create(reinterpret_cast<const unsigned char*>("keep"));
    // Destroying drop takes its count to 0 without freeing it: the walk by Next still meets it,
    // but LiveNodes and ReferenceTotal count keep alone.
    cache.Destroy(cache.Create(reinterpret_cast<const unsigned char*>("drop")));
    EXPECT_EQ(cache.LiveNodes(), 1u);
    EXPECT_EQ(cache.ReferenceTotal(), 1);
    unsigned seen = 0;
    while (cache.Next())
        ++seen;
    EXPECT_EQ(seen, 2u);
    // 32 collections of two buckets each reach 64 buckets, after which the walk shows keep alone,
    // since its count is still 1.
    for (int i = 0; i < 32; ++i)
        cache.CollectGarbage();
    seen = 0;
    while (PStringCache::Node* n = cache.Next()) {
        EXPECT_EQ(n, keep);
        ++seen;
    }
    EXPECT_EQ(seen, 1u);
    keep->id = 9;
    cache.ClearIDs();
    EXPECT_EQ(keep->id, 0);
    cache.Destroy(keep);
}

// A table that holds more texts than buckets grows, so a text costs the
// walk of about one node however many there are, and its figures and nodes
// come through the moves whole.
TEST(PStringCache, TheTableGrowsAndKeepsItsNodesAndFigures)
{
    constexpr unsigned kTexts = 20000;
    PStringCache cache(61);
    auto text = [](unsigned i) { return "table-text-" + std::to_string(i * 2654435761u); };
    auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.c_str()); };
    std::vector<PStringCache::Node*> nodes;
    for (unsigned i = 0; i < kTexts; ++i)
        nodes.push_back(cache.Create(bytes(text(i))));
    // Half the texts given up: they stay in the table with a count of 0.
    for (unsigned i = 0; i < kTexts; i += 2)
        cache.Destroy(nodes[i]);
    // 20000 texts were put in a table that began with 61 buckets, so it has grown past one bucket
    // per text, and the creations took under 2 search steps each.
    EXPECT_GT(cache.BucketCount(), kTexts);
    EXPECT_EQ(cache.Creations(), kTexts);
    EXPECT_EQ(cache.Hits(), 0u);
    EXPECT_EQ(cache.Departures(), 0u);
    EXPECT_LT(cache.SearchSteps(), 2u * kTexts);

    // Every text, referenced or not, is found as its very node.
    for (unsigned i = 0; i < kTexts; ++i)
        EXPECT_EQ(cache.Create(bytes(text(i))), nodes[i]) << text(i);
    EXPECT_EQ(cache.Hits(), kTexts);
    EXPECT_EQ(cache.Creations(), kTexts);
    EXPECT_EQ(cache.LiveNodes(), kTexts);
    // The odd nodes kept their count of 1 and every node gained 1 from the second Create: 10000 +
    // 20000 = 30000.
    EXPECT_EQ(cache.ReferenceTotal(), std::int64_t(kTexts + kTexts / 2));
    unsigned walked = 0;
    while (cache.Next())
        ++walked;
    EXPECT_EQ(walked, kTexts);
    // Even nodes now hold 1 and odd nodes 2, so odd ones are released twice to bring every count,
    // and the total, to 0.
    for (unsigned i = 0; i < kTexts; ++i) {
        cache.Destroy(nodes[i]);
        if (i % 2)
            cache.Destroy(nodes[i]);
    }
    EXPECT_EQ(cache.LiveNodes(), 0u);
    EXPECT_EQ(cache.ReferenceTotal(), 0);
}

// Texts that differ only ahead of a long common tail (the short hash sees
// the tail alone) still spread over the buckets: interning each walks
// about one node, not all the others.
TEST(PStringCache, TextsWithACommonTailSpreadOverTheBuckets)
{
    constexpr unsigned kTexts = 5000;
    PStringCache cache(61);
    for (unsigned i = 0; i < kTexts; ++i) {
        // The common tail is 30 bytes, longer than the 16 the short hash reads, so all 5000 texts
        // share one short hash.
        const std::string text = "n" + std::to_string(i) + "-and-a-common-tail-of-its-name";
        cache.Destroy(cache.Create(reinterpret_cast<const unsigned char*>(text.c_str())));
    }
    EXPECT_EQ(cache.Creations(), kTexts);
    EXPECT_LT(cache.SearchSteps(), 2u * kTexts);
}

// Texts of one length that differ only in their last eight bytes, chosen so
// that the short hash of their last sixteen is the same for all: byte k from
// the end is 0x80 | p(k) << 3 | p(k - 1), so that in the hash (each byte
// shifted 3 bits further than the one after it) every p(k) meets itself
// and cancels. They still spread over the buckets, whatever the seed.
TEST(PStringCache, TextsCraftedToShareTheShortHashSpreadOverTheBuckets)
{
    constexpr unsigned kTexts = 5000;
    auto crafted = [](unsigned i) {
        std::string text = "crafted-tag-name-";
        for (int k = 7; k >= 0; --k) {
            // For k from 0 to 6, p(k) is the k-th 3-bit group of i, and p(7) is 0, so each i below
            // 2^21 gives eight bytes of its own.
            const unsigned p = k == 7 ? 0 : (i >> (3 * k)) & 7, before = k == 0 ? 0 : (i >> (3 * (k - 1))) & 7;
            text += char(0x80 | p << 3 | before);
        }
        return text;
    };
    auto hash = [](const std::string& s) {
        return PStringCache::GetHash(reinterpret_cast<const unsigned char*>(s.data()), unsigned(s.size()));
    };
    const std::string first = crafted(0);
    PStringCache cache(61);
    for (unsigned i = 0; i < kTexts; ++i) {
        const std::string text = crafted(i);
        // The shared short hash is asserted for every text before the spread is measured.
        ASSERT_EQ(hash(text), hash(first)) << i;
        cache.Destroy(cache.Create(reinterpret_cast<const unsigned char*>(text.c_str())));
    }
    EXPECT_EQ(cache.Creations(), kTexts);
    EXPECT_LT(cache.SearchSteps(), 2u * kTexts);
}
