// The interning table. Lookups move the node found to the front of its
// bucket; edits take a private node (GetUniqueLocked), change it in place and
// intern it again (InsertLocked), all under the one lock.
#include "Qor/Tarvik/text/PStringCache.h"

#include "Qor/Tarvik/base/Format.h"
#include "Qor/Tarvik/text/KeyedTextHash.h"
#include "Qor/Tarvik/text/Utf16.h"
#include "host/Numbers.h"
#include "host/Text.h"

#include <cstring>
#include <new>
#include <string_view>

namespace Qor {

using Node = PStringCache::Node;

namespace {

// A work area for building a text: on the stack when small, from the
// allocator when not.
class WorkArea {
public:
    // Sizes up to 8192 bytes use the inline array. Anything larger comes from Alloc and is freed
    // by the destructor.
    explicit WorkArea(std::size_t size)
        : bytes(size <= sizeof local ? local : static_cast<char*>(Alloc::NewOrThrow(size)))
    {
    }
    ~WorkArea()
    {
        if (bytes != local)
            Alloc::Delete(bytes);
    }
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;
    char* bytes;

private:
    char local[8192];
};

const char* AsText(const unsigned char* p)
{
    return reinterpret_cast<const char*>(p);
}

} // namespace

// A count of 0 becomes 1. bucketScale is ceil(2^64 / bucketCount) modulo 2^64, the factor BucketOf
// multiplies by. For one bucket it wraps to 0, which still yields index 0.
PStringCache::PStringCache(unsigned count)
    : bucketCount(count ? count : 1), bucketScale(~std::uint64_t(0) / bucketCount + 1)
{
    buckets = static_cast<Bucket*>(Alloc::NewOrThrow(sizeof(Bucket) * bucketCount));
    for (unsigned i = 0; i < bucketCount; ++i)
        new (&buckets[i]) Bucket();
}

// Every node is freed whatever its reference count.
PStringCache::~PStringCache()
{
    for (unsigned i = 0; i < bucketCount; ++i) {
        while (Node* n = buckets[i].PopFront()) {
            n->~Node();
            Alloc::Delete(n);
        }
    }
    Alloc::Delete(buckets);
}

// Only the last 16 bytes are mixed, each shifting the earlier ones left by 3. For example, "ab"
// gives ('a' << 3) ^ 'b' = 776 ^ 98 = 874.
unsigned PStringCache::GetHash(const unsigned char* text, unsigned length)
{
    std::uint32_t h = 0;
    const unsigned from = length > 16 ? length - 16 : 0;
    for (unsigned i = from; i < length; ++i)
        h = (h << 3) ^ text[i];
    return h;
}

namespace {

// The keyed hash of the text (KeyedTextHash), under the process's key. The
// low four bits of the last byte take no part: they are added to the result
// afterwards, so that texts that differ only there (a running number's last
// digit) take neighbouring buckets, as a file holding many of them fills
// the table in order. Every other bit of every byte goes through the key,
// so at most sixteen texts share a keyed placement, and those spread over
// the sixteen buckets from it.
[[gnu::always_inline]] inline std::uint32_t BucketHash(const char* text, std::uint32_t length)
{
    const unsigned lastLow = length ? static_cast<unsigned char>(text[length - 1]) & 15u : 0;
    const std::uint64_t h = KeyedTextHash(text, length, 4);
    return std::uint32_t(h ^ (h >> 32)) + lastLow;
}

} // namespace

inline PStringCache::Bucket& PStringCache::BucketOf(const char* text, std::uint32_t length)
{
    const std::uint32_t hash = BucketHash(text, length);
    const std::uint64_t fraction = bucketScale * hash;
    // Computes hash % bucketCount with two multiplications instead of a division. For example,
    // hash 7 with 3 buckets gives bucket 1.
    return buckets[std::uint32_t((static_cast<unsigned __int128>(fraction) * bucketCount) >> 64)];
}

void PStringCache::Unlink(Node* n)
{
    // The counter only rises, once for each node taken out of the table, so a caller holding an
    // earlier value can tell whether any node has been unlinked since. Every change happens under
    // the lock, so a load and a store are enough.
    departures.store(departures.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    BucketOf(n->Text(), n->length).Remove(n);
    --nodesInTable;
}

void PStringCache::PushFront(Node* n)
{
    // The text is hashed again, so the node must be linked only while its text is final.
    Bucket& b = BucketOf(n->Text(), n->length);
    b.InsertBefore(n, b.First());
    ++nodesInTable;
}

inline void PStringCache::GrowWhenFull()
{
    // Grows once there are more nodes than buckets.
    if (nodesInTable > bucketCount)
        Grow();
}

namespace {

bool IsPrime(std::uint32_t n)
{
    if (n < 4)
        return n > 1;
    if (n % 2 == 0)
        return false;
    // d <= n / d stands in for d * d <= n, which could overflow near 2^32.
    for (std::uint32_t d = 3; d <= n / d; d += 2)
        if (n % d == 0)
            return false;
    return true;
}

} // namespace

void PStringCache::Grow()
{
    constexpr std::uint32_t kMaxBuckets = 0x7FFFFFFFu;
    // Keeps 2 * bucketCount + 1 and the prime search below within 32 bits.
    if (bucketCount >= kMaxBuckets / 2)
        return;
    // The next odd prime from twice plus one. For example, 7 buckets give 15, which is not prime,
    // so 17.
    std::uint32_t count = 2 * bucketCount + 1;
    while (!IsPrime(count))
        count += 2;
    // Without the memory the table stays as it is: slower, still whole.
    Bucket* const grown = static_cast<Bucket*>(Alloc::New(sizeof(Bucket) * count));
    if (!grown)
        return;
    Bucket* const old = buckets;
    const unsigned oldCount = bucketCount;
    buckets = grown;
    for (std::uint32_t i = 0; i < count; ++i)
        new (&buckets[i]) Bucket();
    bucketCount = count;
    bucketScale = ~std::uint64_t(0) / bucketCount + 1;
    // PushFront counts each node again as it is relinked.
    nodesInTable = 0;
    // From the last node of each bucket to the first, so that nodes that
    // land in one bucket keep their order: the most recently found first.
    for (unsigned i = 0; i < oldCount; ++i) {
        for (Node* n = old[i].Last(); n;) {
            Node* previous = Bucket::Prev(n);
            PushFront(n);
            n = previous;
        }
    }
    Alloc::Delete(old);
    // Keeps the sweep at the same fraction of the table. For example, position 3 of 7 buckets
    // becomes 3 * 17 / 7 = 7 of 17.
    sweepPosition = sweepPosition * std::uint64_t(count) / oldCount;
    // Bucket positions changed, so a walk with Next starts over.
    walkBucket = 0;
    walkNode = nullptr;
}

unsigned PStringCache::BucketCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return bucketCount;
}

// The caller holds the lock. Each step past a non-matching node counts in searchSteps, and each
// match counts in hits.
inline Node* PStringCache::Lookup(const char* text, std::uint32_t length)
{
    Bucket& b = BucketOf(text, length);
    for (Node* n = b.First(); n; n = Bucket::Next(n)) {
        // Whole bytes compared, so texts that differ behind a NUL stay apart.
        if (n->length == length && std::memcmp(n->Text(), text, length) == 0) {
            if (n != b.First()) {
                // To the front of the bucket already found, without hashing
                // the text again as Unlink and PushFront would.
                b.Remove(n);
                b.InsertBefore(n, b.First());
            }
            ++hits;
            return n;
        }
        ++searchSteps;
    }
    return nullptr;
}

Node* PStringCache::MakeNode(std::uint32_t length)
{
    if (length > kMaxLength)
        throw std::bad_alloc();
    const std::uint32_t capacity = CapacityFor(length);
    void* raw = Alloc::NewOrThrow(std::size_t(kNodeHeader) + capacity);
    Node* n = ::new (raw) Node;
    // The node starts with the caller's one reference and reads as an empty text. Terminating at
    // both 0 and length ends the text whatever the caller copies in.
    n->length = 0;
    n->capacity = capacity;
    n->count.store(1, std::memory_order_relaxed);
    n->id = 0;
    n->Text()[0] = '\0';
    n->Text()[length] = '\0';
    return n;
}

inline Node* PStringCache::Intern(const char* text, std::uint32_t length)
{
    if (Node* found = Lookup(text, length)) {
        // A found node gains the caller's reference. A new node keeps the single reference from
        // MakeNode.
        found->count.fetch_add(1, std::memory_order_relaxed);
        return found;
    }
    Node* n = MakeNode(length);
    std::memcpy(n->Text(), text, length);
    n->Text()[length] = '\0';
    n->length = length;
    ++creations;
    PushFront(n);
    // Grows after linking, so the new node is placed again along with the others.
    GrowWhenFull();
    return n;
}

Node* PStringCache::Create(const unsigned char* text)
{
    if (!text)
        return nullptr;
    // strlen runs before the lock is taken, so the wait for the lock is short.
    const unsigned length = unsigned(std::strlen(AsText(text)));
    std::lock_guard<std::mutex> guard(lock);
    return Intern(AsText(text), length);
}

// With an explicit length, bytes after a NUL are kept and become part of the text.
Node* PStringCache::Create(const unsigned char* text, unsigned length)
{
    if (!text)
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    return Intern(AsText(text), length);
}

Node* PStringCache::Create(unsigned ch, unsigned count)
{
    // No count gives the null handle. Otherwise, for example, ch '-' with count 3 gives "---".
    if (count == 0)
        return nullptr;
    return Ins(nullptr, ch, 0, count);
}

Node* PStringCache::CreateANSI(const unsigned char* text, int max)
{
    if (!text)
        return nullptr;
    // A negative max reads up to the terminator. Otherwise the length is cut at the first NUL
    // within max bytes.
    const std::size_t n = max < 0 ? std::strlen(AsText(text)) : host::boundedLength(AsText(text), std::size_t(max));
    return Create(text, unsigned(n));
}

Node* PStringCache::CreateUnicode(const unsigned short* text, int length)
{
    if (!text)
        return nullptr;
    const std::size_t units = length < 0 ? detail::Utf16Length(text) : std::size_t(length);
    // The first pass only measures. A negative result means the conversion failed, and the node is
    // then null.
    const long bytes = detail::Utf16ToUtf8(text, units, nullptr);
    if (bytes < 0 || std::size_t(bytes) > kMaxLength)
        return nullptr;
    // One extra byte is reserved so the conversion has room to write a terminator.
    WorkArea work(std::size_t(bytes) + 1);
    detail::Utf16ToUtf8(text, units, work.bytes);
    return Create(reinterpret_cast<const unsigned char*>(work.bytes), unsigned(bytes));
}

unsigned PStringCache::GetANSI(const Node* node, char* out, unsigned size)
{
    if (!out || size == 0)
        return 0;
    // Keeps room for the terminator. For example, size 4 and a text of 10 bytes copy 3 bytes.
    const unsigned n = !node ? 0 : (node->length < size - 1 ? node->length : size - 1);
    if (n)
        std::memcpy(out, node->Text(), n);
    out[n] = '\0';
    return n;
}

int PStringCache::GetUnicode(const Node* node, unsigned short* out, unsigned size)
{
    if (!out || size == 0)
        return 0;
    if (!node) {
        out[0] = 0;
        return 0;
    }
    // At most size - 1 units are written, so out[units] is still inside the array.
    const long units = detail::Utf8ToUtf16(node->Text(), node->length, out, size - 1);
    if (units < 0)
        return -1;
    out[units] = 0;
    return int(units);
}

bool PStringCache::AddRefsIfStayed(Node* const* nodes, std::size_t count, std::uint64_t since)
{
    std::lock_guard<std::mutex> guard(lock);
    // Every Unlink bumps departures. An unchanged value means no node has been unlinked since
    // `since` was read. Otherwise no reference is added at all.
    if (departures.load(std::memory_order_relaxed) != since)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        nodes[i]->count.fetch_add(1, std::memory_order_relaxed);
    return true;
}

template <typename T, typename Term>
T PStringCache::SumOverNodes(Term term) const
{
    std::lock_guard<std::mutex> guard(lock);
    T sum = 0;
    for (unsigned i = 0; i < bucketCount; ++i)
        for (const Node* n = buckets[i].First(); n; n = Bucket::Next(n))
            sum += term(n->count.load(std::memory_order_relaxed));
    return sum;
}

std::uint32_t PStringCache::LiveNodes() const
{
    // Nodes at count 0 stay linked until CollectGarbage frees them, so they are left out here.
    return SumOverNodes<std::uint32_t>([](std::int32_t count) { return std::uint32_t(count > 0); });
}

std::int64_t PStringCache::ReferenceTotal() const
{
    return SumOverNodes<std::int64_t>([](std::int32_t count) { return std::int64_t(count); });
}

Node* PStringCache::GetUniqueLocked(Node* node, std::uint32_t length)
{
    // With no node, a fresh empty node is made with room for the new length.
    if (!node) {
        Node* n = MakeNode(length);
        return n;
    }
    // A node held only by the caller, with enough room, is unlinked and edited in place. It must
    // leave its bucket, because its text, and with it its bucket, is about to change.
    if (node->count.load(std::memory_order_acquire) < 2 && node->capacity >= CapacityFor(length)) {
        Unlink(node);
        return node;
    }
    // Otherwise the text is copied, terminator included, into a node that can hold both the old
    // and the new length. The edit works on the old bytes before the length shrinks or grows. The
    // caller's reference to the old node is then dropped.
    Node* n = MakeNode(length > node->length ? length : node->length);
    std::memcpy(n->Text(), node->Text(), node->length + 1);
    n->length = node->length;
    Destroy(node);
    return n;
}

Node* PStringCache::GetUnique(Node* node, unsigned length)
{
    std::lock_guard<std::mutex> guard(lock);
    return GetUniqueLocked(node, length);
}

Node* PStringCache::InsertLocked(Node* node)
{
    // An equal text already interned wins: the private node is freed and the found node gains the
    // caller's reference.
    if (Node* found = Lookup(node->Text(), node->length)) {
        found->count.fetch_add(1, std::memory_order_relaxed);
        node->~Node();
        Alloc::Delete(node);
        return found;
    }
    // The private node enters the table with its one reference.
    ++creations;
    PushFront(node);
    GrowWhenFull();
    return node;
}

Node* PStringCache::Insert(Node* node)
{
    if (!node)
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    return InsertLocked(node);
}

Node* PStringCache::EditInPlace(Node* node, std::uint32_t length,
                                void (*edit)(char* text, std::uint32_t length, const void* context), const void* context)
{
    std::lock_guard<std::mutex> guard(lock);
    Node* n = GetUniqueLocked(node, length);
    // The edit receives the old length. The new length and terminator are set only afterwards, and
    // all of this stays under one lock, so no other thread sees the node half edited.
    edit(n->Text(), n->length, context);
    n->length = length;
    n->Text()[length] = '\0';
    return InsertLocked(n);
}

Node* PStringCache::Ins(Node* node, const unsigned char* text, unsigned pos)
{
    // A null node takes the text as a new interned text, whatever pos is.
    if (!node)
        return Create(text);
    // An empty text, or pos past the end, returns the same node with the caller's reference
    // unchanged.
    if (!text || !*text || pos > node->length)
        return node;
    const std::size_t n = std::strlen(AsText(text));
    // Written as a subtraction so that node->length + n cannot wrap.
    if (n > kMaxLength - node->length)
        throw std::bad_alloc();
    // A copy of the text, which may be the node's own bytes.
    WorkArea copy(n);
    // The copy stays valid while the node is edited in place.
    std::memcpy(copy.bytes, text, n);
    struct Context {
        const char* bytes;
        std::uint32_t n, pos;
    } c{copy.bytes, std::uint32_t(n), pos};
    return EditInPlace(node, node->length + std::uint32_t(n), [](char* t, std::uint32_t len, const void* p) {
        auto* c = static_cast<const Context*>(p);
        // Shifts the tail right, then fills the gap. For example, "abcd" with "XY" inserted at 1
        // becomes "aXYbcd".
        std::memmove(t + c->pos + c->n, t + c->pos, len - c->pos);
        std::memcpy(t + c->pos, c->bytes, c->n);
    }, &c);
}

Node* PStringCache::Ins(Node* node, unsigned ch, unsigned pos, unsigned count)
{
    if (count == 0)
        return node;
    const std::uint32_t length = node ? node->length : 0;
    if (node && pos > length)
        return node;
    // With no node there is nothing to insert into, so the run starts at 0.
    if (!node)
        pos = 0;
    if (count > kMaxLength - length)
        throw std::bad_alloc();
    struct Context {
        unsigned char ch;
        std::uint32_t count, pos;
    } c{static_cast<unsigned char>(ch), count, pos};
    return EditInPlace(node, length + count, [](char* t, std::uint32_t len, const void* p) {
        auto* c = static_cast<const Context*>(p);
        std::memmove(t + c->pos + c->count, t + c->pos, len - c->pos);
        std::memset(t + c->pos, c->ch, c->count);
    }, &c);
}

Node* PStringCache::Del(Node* node, unsigned pos, unsigned count)
{
    if (!node || count == 0 || pos >= node->length)
        return node;
    const std::uint32_t length = node->length;
    // The count is clamped to the end. For example, "abcdef" with pos 2 and count 10 removes 4
    // bytes and leaves "ab".
    const std::uint32_t removed = count > length - pos ? length - pos : count;
    struct Context {
        std::uint32_t pos, removed;
    } c{pos, removed};
    return EditInPlace(node, length - removed, [](char* t, std::uint32_t len, const void* p) {
        auto* c = static_cast<const Context*>(p);
        std::memmove(t + c->pos, t + c->pos + c->removed, len - c->pos - c->removed);
    }, &c);
}

Node* PStringCache::ToLower(Node* node)
{
    // Both the null and the empty forms are returned as they are, with no new node.
    if (!node || node->length == 0)
        return node;
    return EditInPlace(node, node->length, [](char* t, std::uint32_t len, const void*) {
        for (std::uint32_t i = 0; i < len; ++i)
            t[i] = host::asciiLower(t[i]);
    }, nullptr);
}

Node* PStringCache::ToUpper(Node* node)
{
    if (!node || node->length == 0)
        return node;
    return EditInPlace(node, node->length, [](char* t, std::uint32_t len, const void*) {
        for (std::uint32_t i = 0; i < len; ++i)
            t[i] = host::asciiUpper(t[i]);
    }, nullptr);
}

Node* PStringCache::Strip(Node* node, const unsigned char* characters)
{
    if (!node || !characters || node->length == 0)
        return node;
    WorkArea work(std::size_t(node->length) + 1);
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < node->length; ++i) {
        const char c = node->Text()[i];
        // strchr also matches the terminator of `characters`, so a NUL byte in the text would
        // always be removed without this check. NULs are therefore kept.
        if (c == '\0' || !std::strchr(AsText(characters), c))
            work.bytes[kept++] = c;
    }
    // When nothing was removed, the caller keeps the same node and reference.
    if (kept == node->length)
        return node;
    // Create takes the lock itself, which is why Strip works outside it.
    Node* result = Create(reinterpret_cast<const unsigned char*>(work.bytes), kept);
    Destroy(node);
    return result;
}

Node* PStringCache::Set(Node* node, const unsigned char* format, va_list args)
{
    // The caller's reference is dropped first, whatever the outcome.
    Destroy(node);
    char work[8192];
    const int n = VFormatInto(work, sizeof work, AsText(format), args);
    // An empty, failed or truncated result (8192 bytes or more) gives the null handle.
    if (n <= 0 || n >= int(sizeof work))
        return nullptr;
    return Create(reinterpret_cast<const unsigned char*>(work), unsigned(n));
}

Node* PStringCache::Set(Node* node, int value, unsigned radix)
{
    Destroy(node);
    char digits[host::kIntegerTextSize];
    const std::string_view text = host::integerText(value, radix, digits);
    return Create(reinterpret_cast<const unsigned char*>(text.data()), unsigned(text.size()));
}

int PStringCache::Find(const Node* node, unsigned ch, unsigned start)
{
    // Bytes are compared as unsigned char. The result is the index within the whole text, or -1.
    if (!node || start >= node->length)
        return -1;
    const void* hit = std::memchr(node->Text() + start, int(static_cast<unsigned char>(ch)), node->length - start);
    return hit ? int(static_cast<const char*>(hit) - node->Text()) : -1;
}

int PStringCache::Find(const Node* node, const unsigned char* text, unsigned start)
{
    if (!node || !text || node->length == 0 || start > node->length)
        return -1;
    // start may equal the length, where only an empty pattern can match.
    const std::size_t at = std::string_view(node->Text(), node->length).find(AsText(text), start);
    return at == std::string_view::npos ? -1 : int(at);
}

void PStringCache::ClearIDs()
{
    std::lock_guard<std::mutex> guard(lock);
    for (unsigned i = 0; i < bucketCount; ++i)
        for (Node* n = buckets[i].First(); n; n = Bucket::Next(n))
            n->id = 0;
}

// A cursor kept across calls, with no reference held on the node it returns. When it passes the
// last bucket it returns null once and resets, so the following call starts again from bucket 0.
Node* PStringCache::Next()
{
    std::lock_guard<std::mutex> guard(lock);
    if (walkNode)
        walkNode = Bucket::Next(walkNode);
    else if (walkBucket == 0)
        walkNode = buckets[0].First();
    while (!walkNode && ++walkBucket < bucketCount)
        walkNode = buckets[walkBucket].First();
    if (!walkNode)
        walkBucket = 0;
    return walkNode;
}

void PStringCache::CollectGarbage()
{
    std::lock_guard<std::mutex> guard(lock);
    // Each call sweeps bucketCount / 32 buckets, walking downward and wrapping round. With 97
    // buckets, 3 are swept per call. A table of fewer than 32 buckets is never swept.
    for (unsigned k = bucketCount / 32; k > 0; --k) {
        sweepPosition = sweepPosition == 0 ? bucketCount - 1 : sweepPosition - 1;
        Bucket& b = buckets[sweepPosition];
        for (Node* n = b.Last(); n;) {
            // The previous node is taken before n may be freed.
            Node* previous = Bucket::Prev(n);
            // Only nodes with no references left are freed.
            if (n->count.load(std::memory_order_acquire) == 0) {
                Unlink(n);
                n->~Node();
                Alloc::Delete(n);
            }
            n = previous;
        }
    }
}

void PStringCache::Dump()
{
    // Walks the table under the lock and writes nothing; kept for callers
    // that check the table's links in a debugger.
    std::lock_guard<std::mutex> guard(lock);
    std::uint32_t nodes = 0;
    for (unsigned i = 0; i < bucketCount; ++i)
        for (Node* n = buckets[i].First(); n; n = Bucket::Next(n))
            ++nodes;
    (void)nodes;
}

} // namespace Qor
