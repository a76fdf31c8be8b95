// The process-wide table of interned texts behind Qor::PString. Every
// distinct text is stored once, in a node with a reference count; equal
// texts made through the table share one node.
//
// Invariants:
// - a node in the table is never changed while it is there; an edit works
//   on a private node (taken out of the table, or a fresh copy) and interns
//   the result again;
// - an operation that returns a node hands the caller one reference; one
//   that takes a node to change consumes the caller's reference to it;
// - a node whose count drops to 0 stays findable (a new interning revives
//   it) until CollectGarbage frees it;
// - the table is guarded by one lock; reference counts change without it
//   and are atomic, since any two handles anywhere may share a node;
// - the table grows: when it holds more nodes than it has buckets, every
//   node moves into a table of about twice as many buckets (a prime), so a
//   bucket holds about one node however many texts there are. The bucket
//   comes from a keyed hash of every byte of the text, keyed once per
//   process, so that no file's names can be chosen to share one (GetHash,
//   which reads only the last sixteen bytes, places nothing). A node that
//   moves stays in the table, findable, with its count: growing counts as
//   no departure, hit or search step;
// - the live nodes and the reference total are not counted as they change
//   but read off the nodes (the table holds every node that a handle can
//   hold, and each node's count is its share of the total), so adding and
//   releasing a reference is one atomic step on the node alone.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/memory/ListNode.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace Qor {

class QOR_API PStringCache {
public:
    // Linked into its bucket's list, the most recently found first.
    struct Node : DLListNode {
        std::uint32_t length;   // bytes of text
        std::uint32_t capacity; // bytes for text and NUL
        std::atomic<std::int32_t> count;
        std::int32_t id; // free for callers; ClearIDs sets it to 0
        char* Text() { return reinterpret_cast<char*>(this + 1); }
        const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
    };
    static constexpr std::uint32_t kNodeHeader = sizeof(Node);
    // Room for text and NUL in a node made for n bytes; the whole node is a
    // multiple of 16 bytes.
    static constexpr std::uint32_t CapacityFor(std::uint32_t n)
    {
        return ((n + 17 + kNodeHeader) & ~std::uint32_t(15)) - kNodeHeader;
    }
    static constexpr std::uint32_t kMaxLength = 0xFFFFFFFFu - 64;
    static constexpr unsigned kDefaultBuckets = 4093;

    using Bucket = DLList<Node>;

    explicit PStringCache(unsigned buckets = kDefaultBuckets);
    ~PStringCache();
    PStringCache(const PStringCache&) = delete;
    PStringCache& operator=(const PStringCache&) = delete;

    Node* Create(const unsigned char* text);
    // A null text with a length above 0 gives null.
    Node* Create(const unsigned char* text, unsigned length);
    Node* Create(unsigned ch, unsigned count);
    // The first min(strlen(text), max) bytes; a negative max means all.
    Node* CreateANSI(const unsigned char* text, int max);
    // UTF-16 (a negative length means up to the NUL) turned into UTF-8;
    // null for a null or malformed text.
    Node* CreateUnicode(const unsigned short* text, int length);
    // Copies at most size - 1 bytes and a NUL; returns the bytes copied.
    static unsigned GetANSI(const Node* node, char* out, unsigned size);
    // At most size - 1 code units and a 0; -1 for text that is not UTF-8.
    static int GetUnicode(const Node* node, unsigned short* out, unsigned size);

    // Neither touches the table, so either works on a node of any cache.
    static void AddRef(Node* node)
    {
        if (node)
            node->count.fetch_add(1, std::memory_order_relaxed);
    }
    // The node stays in its bucket, findable, when its count reaches 0.
    static void Destroy(Node* node)
    {
        if (node)
            node->count.fetch_sub(1, std::memory_order_acq_rel);
    }
    // `count` references at once, for a caller that hands out many handles
    // to one node (each then adopted by a PString), and their release.
    static void AddRefs(Node* node, std::uint32_t count)
    {
        if (node && count)
            node->count.fetch_add(std::int32_t(count), std::memory_order_relaxed);
    }
    static void DestroyRefs(Node* node, std::uint32_t count)
    {
        if (node && count)
            node->count.fetch_sub(std::int32_t(count), std::memory_order_acq_rel);
    }

    // How many nodes have left the table so far (edited in place, freed by
    // CollectGarbage): while it stays the same, every node seen in the
    // table is still there, with its text. A caller that remembers nodes
    // without holding them reads it while it still holds them, and later
    // takes them again with AddRefsIfStayed: one lock for all of them, and
    // the same nodes that interning their texts would give.
    std::uint64_t Departures() const { return departures.load(std::memory_order_acquire); }
    // One reference to each of `nodes`, when no node has left the table
    // since `departures` was read; false, touching nothing, otherwise.
    bool AddRefsIfStayed(Node* const* nodes, std::size_t count, std::uint64_t since);

    Node* Ins(Node* node, const unsigned char* text, unsigned pos);
    Node* Ins(Node* node, unsigned ch, unsigned pos, unsigned count);
    Node* Del(Node* node, unsigned pos, unsigned count);
    // Formats in the "C" locale; an empty, failed or overlong (8192 bytes or
    // more) result gives null.
    Node* Set(Node* node, const unsigned char* format, va_list args);
    Node* Set(Node* node, int value, unsigned radix);
    Node* ToLower(Node* node);
    Node* ToUpper(Node* node);
    Node* Strip(Node* node, const unsigned char* characters);
    static int Find(const Node* node, unsigned ch, unsigned start);
    static int Find(const Node* node, const unsigned char* text, unsigned start);

    Node* GetUnique(Node* node, unsigned length);
    Node* Insert(Node* node);

    void ClearIDs();
    // The next node of a walk over every bucket (no reference is added);
    // null at the end, after which the walk starts again. A walk that the
    // table grows under starts again from the first bucket.
    Node* Next();
    // Frees the unreferenced nodes of the next bucket-count / 32 buckets.
    void CollectGarbage();
    void Dump();
    // The short hash of the last sixteen bytes of a text.
    static unsigned GetHash(const unsigned char* text, unsigned length);

    // Nodes in the table with a count above 0, and the sum of the counts:
    // walks of the table under the lock.
    std::uint32_t LiveNodes() const;
    std::int64_t ReferenceTotal() const;
    std::uint64_t Hits() const { return hits; }
    std::uint64_t Creations() const { return creations; }
    std::uint64_t SearchSteps() const { return searchSteps; }
    // The buckets now: the count given at construction until the table
    // first grows.
    unsigned BucketCount() const;

    QOR_ALLOCATED_CLASS

private:
    // Under the lock, the sum of term(count) over every node in the table.
    template <typename T, typename Term>
    T SumOverNodes(Term term) const;
    // All of these are called with the lock held.
    Node* Lookup(const char* text, std::uint32_t length);
    Node* Intern(const char* text, std::uint32_t length);
    Node* MakeNode(std::uint32_t length);
    Node* GetUniqueLocked(Node* node, std::uint32_t length);
    Node* InsertLocked(Node* node);
    void Unlink(Node* node);
    void PushFront(Node* node);
    // Moves every node into a table of the next prime above twice the
    // buckets, once the table holds more nodes than buckets.
    void GrowWhenFull();
    void Grow();
    Bucket& BucketOf(const char* text, std::uint32_t length);
    Node* EditInPlace(Node* node, std::uint32_t length, void (*edit)(char* text, std::uint32_t length, const void* context), const void* context);

    std::uint64_t hits = 0;
    std::uint64_t creations = 0;
    std::uint64_t searchSteps = 0;
    unsigned bucketCount;
    // hash % bucketCount without a division: ((bucketScale * hash) mod
    // 2^64 * bucketCount) >> 64 is exact for every 32-bit hash.
    std::uint64_t bucketScale;
    unsigned sweepPosition = 0;
    Bucket* buckets;
    std::uint32_t nodesInTable = 0;
    std::atomic<std::uint64_t> departures{0}; // changed under the lock
    unsigned walkBucket = 0;
    Node* walkNode = nullptr;
    mutable std::mutex lock;
};

} // namespace Qor
