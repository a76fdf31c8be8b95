// Reading a text tag file into a tag tree.
//
// The reader takes the rest of the stream into memory in one go and works
// byte by byte on those bytes, then leaves the stream just behind what it
// read. The bytes follow the stream's own reading rules (see Bytes), so a
// file reads the same as it would straight from the stream: the end reads
// as NUL, like a NUL byte, and ends whatever is being read. Names are
// lower-cased and cut at 511 bytes; number values at 32 bytes, a float list
// at 256; a text value has no limit. The reader tells whether it read the
// whole stream to its end without meeting anything that a rewrite of the
// tree would lose (see Reader::whole). Texts are collected in a buffer of
// the read's own (never one shared between reads, so two threads may read
// tag files at once).
//
// The reader builds the tree itself, as the handle's setters would build it
// (each tag replaces the first earlier tag of its name in its block and goes
// last), but without their lookups: each distinct name is interned once per
// read, and the read keeps, for each name, the entry of the block being read
// that holds it, if any. A name met again takes that entry's tag, and the
// entries so emptied leave the block in one pass when it ends, or sooner,
// once they outnumber the others, so no name, however often it comes,
// costs a walk of the block, nor an entry more than once. Its new value
// goes into that tag itself when the tag is of the same type and size
// (TDBDataTag::Refill), and into that entry when it is the block's last:
// a file whose names come again and again costs about what its bytes do.
// The read's table of names places them by the keyed hash of the pooled
// strings, so that no file's names can be made to crowd one part of it.
#include "content/tagfiles/TextTagFile.h"

#include "content/streams/TStream.h"
#include "content/tags/TDBContainer.h"
#include "content/tags/TDBContainerTag.h"
#include "content/tags/TDBDataTag.h"
#include "content/tags/TagSlab.h"
#include "content/values/KUID.h"
#include "content/values/NumberScan.h"

#include "Qor/Tarvik/memory/ThreadOwned.h"
#include "Qor/Tarvik/text/KeyedTextHash.h"

#include "host/Text.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace dapplex {

namespace {

constexpr unsigned kMaxNameBytes = kTextTagMaxName;
constexpr unsigned kMaxNumberBytes = 32;
constexpr unsigned kMaxListBytes = kTextTagMaxList;
constexpr std::uint32_t kFirstLoad = TStream::kBufferSize;
constexpr std::uint32_t kSecondLoad = 64 * 1024;
constexpr std::uint64_t kMostUpFront = 64 * 1024 * 1024;

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t';
}
bool isLineEnd(unsigned char c)
{
    return c == '\r' || c == '\n';
}
bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool hasHighBytes(std::string_view text)
{
    for (unsigned char b : text)
        if (b >= 0x80)
            return true;
    return false;
}

// A text that begins with "<KUID:" in any case (it holds no NUL).
bool isKUIDText(std::string_view text)
{
    static constexpr char kPrefix[] = "<kuid:";
    if (text.size() < 6 || text[0] != '<')
        return false;
    for (unsigned i = 1; i < 6; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (char(unsigned(c - 'A') < 26u ? c + ('a' - 'A') : c) != kPrefix[i])
            return false;
    }
    return true;
}

// The KUID of a text that begins with "<KUID:" when two plain numbers
// follow, parted by ":" (an optional "-" and one to nine digits each), and
// then the closing ">", as nearly every KUID of a file is written: read as
// KUID's own "%d" scans read them, which also leave whatever follows the
// ">" alone. False, for that full reading, for any other text.
bool plainKUID(std::string_view text, KUID& out)
{
    int fields[2];
    std::size_t at = 6;
    for (int& field : fields) {
        if (&field != fields) {
            if (at >= text.size() || text[at] != ':')
                return false;
            ++at;
        }
        const bool negative = at < text.size() && text[at] == '-';
        at += negative;
        const std::size_t first = at;
        std::int64_t value = 0;
        while (at < text.size() && at - first < 10 && isDigit(static_cast<unsigned char>(text[at])))
            value = value * 10 + (text[at++] - '0');
        if (at == first || at - first > 9)
            return false;
        field = int(negative ? -value : value);
    }
    if (at >= text.size() || text[at] != '>')
        return false;
    out = KUID(fields[0], fields[1]);
    return true;
}

// Bytes that end a name (bit 1: blanks, line ends, "}" and NUL) and the
// capital letters, which a name holds lower-cased (bit 2).
struct NameBytes {
    unsigned char table[256] = {};
    constexpr NameBytes()
    {
        for (unsigned char c : {' ', '\t', '\r', '\n', '}', '\0'})
            table[c] = 1;
        for (int c = 'A'; c <= 'Z'; ++c)
            table[c] = 2;
    }
};
constexpr NameBytes kNameBytes;

// Eight bytes from `p`, and the SWAR test for a zero byte among eight: its
// answer is exact about whether there is one (bits may also show above the
// first zero byte, which the callers never look at).
std::uint64_t load8(const void* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}
std::uint32_t load4(const void* p)
{
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint32_t kOnes32 = 0x01010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;
std::uint64_t zeroBytes(std::uint64_t word)
{
    return (word - kOnes) & ~word & kHighs;
}

// A name's hash for the read's own table: the keyed hash of the pooled
// strings. A file comes from outside, and under a hash fixed in the code it
// could hold names made to take one run of the table's slots, each of which
// a new name then walks, so that the read took time quadratic in the names.
std::uint32_t hashName(const char* bytes, unsigned length)
{
    const std::uint64_t h = Qor::KeyedTextHash(bytes, length);
    return std::uint32_t(h ^ (h >> 32));
}

// Bytes that may stand in a float list: digits, "-", ".", "," and blanks.
struct ListBytes {
    bool table[256] = {};
    constexpr ListBytes()
    {
        for (int c = '0'; c <= '9'; ++c)
            table[c] = true;
        for (unsigned char c : {'-', '.', ',', ' ', '\t'})
            table[c] = true;
    }
};
constexpr ListBytes kListBytes;

// Bytes that end a text value's run without escapes: for an unquoted text
// line ends, "}", NUL and the backslash (bit 1); for a quoted one the double
// quote, NUL and the backslash (bit 2).
struct TextEnds {
    unsigned char table[256] = {};
    constexpr TextEnds()
    {
        for (unsigned char c : {'\r', '\n', '}'})
            table[c] = 1;
        table[static_cast<unsigned char>('"')] = 2;
        for (unsigned char c : {'\0', '\\'})
            table[c] = 3;
    }
};
constexpr TextEnds kTextEnds;

// The bytes of the file in memory, read as the stream reads them: a read at
// the end gives NUL and stays there, and a step back at the end (or at the
// start) does nothing. A NUL stands behind the last byte (at `size`), so
// that the runs of bytes the reader steps over end there without a test of
// the position: NUL belongs to none of them. Where it matters, the end is
// then told from a NUL byte of the file by the position.
struct Bytes {
    const unsigned char* data;
    std::size_t size;
    std::size_t at = 0;

    void Unget()
    {
        if (at < size && at > 0)
            --at;
    }
    std::size_t Tell() const { return at; }
    void SeekTo(std::size_t p) { at = p; }
};

// Buffers that a read on this thread leaves for the next one, which takes
// them in place of making its own: a search that reads thousands of small
// files makes them once, not once per file. A read takes what is spare and
// leaves none, so a read that starts while another runs on the thread makes
// its own; a buffer is kept only while it is of the size a small file needs.
// They are ThreadOwned, not thread_local objects with destructors, which
// would keep the library loaded after dlclose; a read that finds none (the
// thread's have gone) keeps none.
struct SpareBuffers {
    std::unique_ptr<unsigned char[]> firstLoad;
};
Qor::ThreadOwned<SpareBuffers> spareBuffers;

template <class Vector>
void takeSpare(Vector& mine, Vector& kept)
{
    mine.swap(kept);
}
template <class Vector>
void keepSpare(Vector& mine, Vector& kept, std::size_t most)
{
    mine.clear();
    if (mine.capacity() != 0 && mine.capacity() <= most && kept.capacity() == 0)
        kept.swap(mine);
}

// The rest of the stream, from its position to its end, in a buffer that
// grows as it fills (never cleared first: only bytes read are looked at).
struct Rest {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
    std::size_t capacity = 0;

    Rest() = default;
    Rest(Rest&&) = default;
    ~Rest()
    {
        if (!bytes || capacity != kFirstLoad)
            return;
        if (SpareBuffers* spare = spareBuffers.Get(); spare && !spare->firstLoad)
            spare->firstLoad = std::move(bytes);
    }
};

Rest LoadRest(TStream& s)
{
    Rest rest;
    std::size_t& capacity = rest.capacity;
    capacity = kFirstLoad;
    // A stream that tells its size is taken in one load of the rest and a
    // byte more (the short read that shows the end), up to a bound: a size
    // that claims more than the bound is not believed up front.
    const std::uint64_t size = s.SizeHint();
    const std::uint64_t at = s.Tell();
    if (size > at && size - at >= kFirstLoad && size - at < kMostUpFront)
        capacity = std::size_t(size - at) + 1;
    SpareBuffers* spare = capacity == kFirstLoad ? spareBuffers.Get() : nullptr;
    if (spare && spare->firstLoad)
        rest.bytes = std::move(spare->firstLoad);
    else
        rest.bytes.reset(new unsigned char[capacity]);
    for (;;) {
        const std::uint32_t ask = std::uint32_t(capacity - rest.size);
        const std::uint32_t before = s.Tell();
        s.ReadBytes(rest.bytes.get() + rest.size, ask);
        const std::uint32_t got = s.Tell() - before;
        rest.size += got;
        if (got < ask) {
            // Short of the capacity, so there is room for the NUL behind.
            rest.bytes[rest.size] = 0;
            return rest;
        }
        // A stream longer than the first load is a larger file: the loads
        // after it grow eightfold, so that few copies are made on the way,
        // while a file of a few kilobytes still takes no more than the
        // second load.
        const std::size_t grown = capacity == kFirstLoad ? kSecondLoad
                                  : capacity < (std::size_t(1) << 27) ? capacity * 8
                                                                      : capacity + (std::size_t(1) << 30);
        std::unique_ptr<unsigned char[]> more(new unsigned char[grown]);
        std::memcpy(more.get(), rest.bytes.get(), rest.size);
        rest.bytes = std::move(more);
        capacity = grown;
    }
}

// Names are short: compared here, a word at a time, rather than through a
// call.
bool sameBytes(const char* a, const char* b, unsigned n)
{
    if (n >= 8) {
        for (unsigned at = 0; at + 8 < n; at += 8)
            if (load8(a + at) != load8(b + at))
                return false;
        return load8(a + n - 8) == load8(b + n - 8);
    }
    if (n >= 4)
        return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
    for (; n; --n)
        if (*a++ != *b++)
            return false;
    return true;
}

// The names of one read, each interned once. A name's slot also tells
// whether the block now being read holds a tag of that name: `level` is the
// serial of the innermost block that has stored under the name, `present`
// whether that block still holds it. A nested block saves what it changes
// and puts it back when it ends, so its parent sees its own state again.
//
// A tag's entry takes a reference to its name's node. The slot buys them in
// growing batches and hands them out one by one, and the rest of a batch
// goes back when the read ends, so the node's counts are touched a few
// times per name rather than once per tag.
class NameCache {
public:
    struct Slot {
        Slot(Qor::PString pooled, std::uint32_t hash) : name(std::move(pooled)), hash(hash)
        {
            length = name.Length();
            std::memcpy(&head, name.Text(), length < 8 ? length : 8);
        }
        Qor::PString name;
        std::uint32_t hash;
        std::uint32_t level = 0;
        bool present = false;
        std::uint32_t depth = 0;
        // While `present`, the entry of block `level` holding the name.
        TDBContainerTag::Entry* entry = nullptr;
        std::uint32_t prepaid = 0;
        std::uint32_t batch = 1;
        // Whether this read met the name (a remembered one may not).
        bool met = true;
        // The name's length and its first eight bytes (zeros past its end),
        // so that most names are told apart without a look at the node.
        std::uint32_t length;
        std::uint64_t head = 0;
        // The name that followed this one when it was last read, which the
        // next name of a block is checked against first: the blocks of a
        // file mostly repeat one order of names.
        std::uint32_t follower = kNoSlot;

        bool Holds(const char* bytes, unsigned n, std::uint64_t first8) const
        {
            return length == n && head == first8 && (n <= 8 || sameBytes(name.Text() + 8, bytes + 8, n - 8));
        }
    };
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

    // The slots and tables start in the storage the last read on this
    // thread left (see SpareBuffers) and are left for the next one.
    NameCache()
    {
        if (Kept* spare = kept.Get()) {
            takeSpare(slots, spare->slots);
            takeSpare(table, spare->table);
            takeSpare(saved, spare->saved);
            takeSpare(active, spare->active);
        }
    }
    NameCache(const NameCache&) = delete;
    NameCache& operator=(const NameCache&) = delete;
    ~NameCache()
    {
        Qor::PStringCache* const cache = Qor::PString::Init();
        if (remember)
            Remember(cache);
        for (Slot& slot : slots)
            if (slot.prepaid)
                cache->DestroyRefs(slot.name.GetNode(), slot.prepaid);
        if (Kept* spare = kept.Get()) {
            keepSpare(slots, spare->slots, kKeptNames);
            keepSpare(table, spare->table, kKeptNames * 2);
            keepSpare(saved, spare->saved, kKeptNames);
            keepSpare(active, spare->active, kKeptNames);
        }
    }

    // Starts with the names that the last read on this thread met first,
    // when they are all still in the pooled-string table (one lock for all
    // of them in place of one interning each), and remembers this read's
    // when it ends. Each slot holds a reference to its node while the read
    // lasts, so the table's figures are those of a read that interned
    // every name, and none is held once it ends.
    void StartFromLastRead()
    {
        remember = true;
        slots.reserve(kRemembered + 16);
        table.assign(kRemembered * 2, 0);
        Qor::PStringCache* const cache = Qor::PString::Init();
        if (lastRead.count == 0 || lastRead.cache != cache
            || !cache->AddRefsIfStayed(lastRead.nodes, lastRead.count, lastRead.departures)) {
            lastRead.count = 0;
            return;
        }
        for (std::uint32_t i = 0; i < lastRead.count; ++i) {
            slots.push_back(Slot(Qor::PString::Adopt(lastRead.nodes[i]), lastRead.hashes[i]));
            slots.back().met = false;
            Place(i);
        }
    }

    // A handle on the slot's name, for an entry.
    static Qor::PString Take(Slot& slot)
    {
        if (slot.prepaid == 0) {
            Qor::PString::Init()->AddRefs(slot.name.GetNode(), slot.batch);
            slot.prepaid = slot.batch;
            if (slot.batch < 256)
                slot.batch *= 2;
        }
        --slot.prepaid;
        return Qor::PString::Adopt(slot.name.GetNode());
    }
    struct Saved {
        std::uint32_t slot;
        std::uint32_t level;
        std::uint32_t depth;
        bool present;
        TDBContainerTag::Entry* entry;
    };

    // The slot of the name (`head`: its first eight bytes, zeros past its
    // end), checked first against `guess` (kNoSlot for none).
    std::uint32_t Intern(const char* bytes, unsigned length, std::uint64_t head, std::uint32_t guess)
    {
        if (guess != kNoSlot && slots[guess].Holds(bytes, length, head)) {
            slots[guess].met = true;
            return guess;
        }
        return Look(bytes, length, head);
    }
    // The slot of a name that is not the guess: found in the table or
    // made.
    [[gnu::noinline]] std::uint32_t Look(const char* bytes, unsigned length, std::uint64_t head)
    {
        const std::uint32_t hash = hashName(bytes, length);
        if (table.empty())
            table.assign(64, 0);
        const std::size_t mask = table.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint32_t at = table[i];
            if (at == 0)
                break;
            Slot& slot = slots[at - 1];
            if (slot.hash == hash && slot.Holds(bytes, length, head)) {
                slot.met = true;
                return at - 1;
            }
        }
        slots.push_back(Slot(Qor::PString(bytes, length), hash));
        const std::uint32_t index = std::uint32_t(slots.size() - 1);
        if (slots.size() * 2 > table.size())
            Grow();
        else
            Place(index);
        return index;
    }
    Slot& operator[](std::uint32_t index) { return slots[index]; }
    // The slot of a name that this read has interned (its very node).
    std::uint32_t SlotOf(const Qor::PString& name) const
    {
        const std::size_t mask = table.size() - 1;
        for (std::size_t i = hashName(name.Text(), name.Length()) & mask;; i = (i + 1) & mask)
            if (slots[table[i] - 1].name.GetNode() == name.GetNode())
                return table[i] - 1;
    }

    // Block `serial` at `depth` is being read.
    void Enter(std::uint32_t depth, std::uint32_t serial)
    {
        if (active.size() <= depth)
            active.resize(depth + 1);
        active[depth] = serial;
    }
    // Makes the slot's state that of block `level` at `depth`, saving the
    // state before when it is that of a block still being read (one that
    // encloses this one); the state of a block already read is of no more
    // use.
    [[gnu::always_inline]] Slot& Claim(std::uint32_t index, std::uint32_t level, std::uint32_t depth)
    {
        Slot& slot = slots[index];
        if (slot.level != level) {
            if (slot.level != 0 && slot.depth < depth && active[slot.depth] == slot.level)
                saved.push_back(Saved{index, slot.level, slot.depth, slot.present, slot.entry});
            slot.level = level;
            slot.depth = depth;
            slot.present = false;
            slot.entry = nullptr;
        }
        return slot;
    }
    std::size_t Mark() const { return saved.size(); }
    void RestoreTo(std::size_t mark)
    {
        while (saved.size() > mark) {
            const Saved& back = saved.back();
            slots[back.slot].level = back.level;
            slots[back.slot].depth = back.depth;
            slots[back.slot].present = back.present;
            slots[back.slot].entry = back.entry;
            saved.pop_back();
        }
    }

private:
    void Place(std::uint32_t index)
    {
        const std::size_t mask = table.size() - 1;
        std::size_t i = slots[index].hash & mask;
        while (table[i] != 0)
            i = (i + 1) & mask;
        table[i] = index + 1;
    }
    void Grow()
    {
        table.assign(table.size() * 2, 0);
        for (std::uint32_t i = 0; i < slots.size(); ++i)
            Place(i);
    }

    // The first names of a read, as the next read on the thread starts
    // from them. The nodes are not held: they are taken again only while
    // no node has left the table since the read that saw them ended.
    static constexpr std::uint32_t kRemembered = 64;
    struct LastRead {
        Qor::PStringCache* cache;
        std::uint64_t departures;
        std::uint32_t count;
        Qor::PStringCache::Node* nodes[kRemembered];
        std::uint32_t hashes[kRemembered];
    };
    static thread_local LastRead lastRead;

    // The names this read met, read while the slots still hold their
    // nodes.
    void Remember(Qor::PStringCache* cache)
    {
        std::uint32_t count = 0;
        lastRead.cache = cache;
        lastRead.departures = cache->Departures();
        for (std::size_t i = 0; i < slots.size() && count < kRemembered; ++i) {
            if (!slots[i].met)
                continue;
            lastRead.nodes[count] = slots[i].name.GetNode();
            lastRead.hashes[count] = slots[i].hash;
            ++count;
        }
        lastRead.count = count;
    }

    // How many names a small file's read may have met for its storage to be
    // kept for the next read.
    static constexpr std::size_t kKeptNames = 256;
    struct Kept {
        std::vector<Slot> slots;
        std::vector<std::uint32_t> table;
        std::vector<Saved> saved;
        std::vector<std::uint32_t> active;
    };
    static Qor::ThreadOwned<Kept> kept;

    bool remember = false;
    std::vector<Slot> slots;
    std::vector<std::uint32_t> table;
    std::vector<Saved> saved;
    // The serial of the block being read at each depth, for the blocks that
    // enclose the one read now.
    std::vector<std::uint32_t> active;
};

thread_local NameCache::LastRead NameCache::lastRead{};
Qor::ThreadOwned<NameCache::Kept> NameCache::kept;

constexpr std::uint32_t kNoName = 0xFFFFFFFFu;

// One block being read: its container, made on its first tag (as a handle
// makes its container on the first setter call).
struct Level {
    TDBContainer& handle;
    TDBContainerTag* tags = nullptr;
    std::uint32_t serial;
    std::uint32_t depth;
    // Whether a tag of the block was replaced or dropped, leaving an entry
    // without its tag; how many entries the block has, and how many of them
    // are so emptied.
    bool emptied = false;
    std::uint32_t entries = 0;
    std::uint32_t emptiedEntries = 0;
};

// The fewest emptied entries of a block that its read takes out before the
// block ends: once they are also more than the block's other entries, the
// block is swept, so that a block whose names come again and again (a file
// of one line repeated) holds about as many entries as it has names.
constexpr std::uint32_t kLeastSwept = 256;

struct Reader {
    // A tree takes about twice the bytes of its text. Slabs lent on this
    // thread serve in place of the read's own.
    explicit Reader(Bytes bytes)
        : s(bytes), own(2 * bytes.size), slabs(TagSlabs::Lent() ? *TagSlabs::Lent() : own)
    {
    }

    Bytes s;
    TagSlabs own;
    TagSlabs& slabs;
    std::string text;
    NameCache names;
    std::uint32_t levels = 0;
    unsigned depth = 0;
    // The first name of the block read last, the guess for the next block.
    std::uint32_t firstName = NameCache::kNoSlot;
    bool stopped = false;
    // Cleared by whatever a rewrite of the tree would lose: a NUL byte, a
    // name or number cut at its limit, a block deeper than the limit, or
    // anything left behind where the reading stopped.
    bool whole = true;
    // Set by the classifier when it has read the integer or float value
    // it found (see ClassifyHere), for Store.
    bool ready = false;
    std::int32_t readyInt = 0;
    float readyFloat = 0;

    // The reader's own reads: they tell a NUL byte from the end of the
    // stream, which both read as NUL.
    unsigned char Next()
    {
        if (s.at >= s.size)
            return 0;
        const unsigned char c = s.data[s.at++];
        if (c == 0)
            whole = false;
        return c;
    }
    unsigned char SkipBlanks()
    {
        unsigned char c;
        do
            c = Next();
        while (isBlank(c));
        return c;
    }
    unsigned char SkipBlanksAndLineEnds()
    {
        unsigned char c;
        do
            c = Next();
        while (isBlank(c) || isLineEnd(c));
        return c;
    }

    // The position after a byte at `i` was read and stepped back over: a
    // step back at the end of the bytes does nothing.
    void UngetAt(std::size_t i) { s.at = i + 1 < s.size ? i : s.size; }
    // The classifier (ReadValueKind): the kind of the value after a name,
    // leaving the position where it was, except behind the "{" of a
    // container. For the number kinds and float lists it also gives where
    // the value's bytes start and the byte that ends them (the end of the
    // bytes, a line end or NUL), so they are not read twice.
    [[gnu::always_inline]] TextValueKind ClassifyHere(std::size_t& start, std::size_t& stop);
    // A number or list value's bytes from `start` to `stop`, cut at `limit`,
    // read as ReadValueText reads them; the position moves past them.
    std::string_view TakeValue(std::size_t start, std::size_t stop, unsigned limit);
    // The text value at the position when it holds no backslash (so no
    // escape), read as ReadValueText(0) reads it but left in place; false,
    // with nothing read, otherwise. The blanks before it are skipped from
    // `at` on (the position, or a byte behind them). `high` tells whether
    // it holds a byte of 0x80 or above.
    bool PlainText(std::size_t at, std::string_view& value, bool& high);
    // The slot of the name read, or kNoName for the end of the block;
    // `guess` is the slot it is checked against first.
    std::uint32_t ReadName(std::uint32_t guess);
    // Collects the value text into `text`, keeping at most `limit` bytes
    // (0: no limit).
    void ReadValueText(unsigned limit);
    void ReadLevel(Level& level, bool utf8);
    [[gnu::always_inline]] void Store(Level& level, std::uint32_t name, TextValueKind kind, bool utf8, std::size_t start,
                                      std::size_t stop);
    std::string_view Text() const { return text; }
    // True when the bytes from the position on are braces "}", blanks and
    // line ends only.
    bool OnlyBracesLeft() const
    {
        for (std::size_t i = s.at; i < s.size; ++i)
            if (s.data[i] != '}' && !isBlank(s.data[i]) && !isLineEnd(s.data[i]))
                return false;
        return true;
    }

    // The block's container, made on its first tag. The steps that store
    // a tag are inlined into the reading: they run once per line.
    TDBContainerTag* Ensure(Level& level) { return level.tags ? level.tags : Make(level); }
    TDBContainerTag* Make(Level& level);
    // Stores `tag` under the name as the handle's setters do: the first
    // earlier tag of the name goes, the new one comes last.
    [[gnu::always_inline]] void Put(Level& level, std::uint32_t name, Ref<MKBChunk> tag);
    // Takes out the tag of the name, as a setter given nothing to store.
    void Drop(Level& level, std::uint32_t name);
    // Notes an entry of the block emptied, and sweeps the block when they
    // have come to outnumber the others.
    void Emptied(Level& level);
    // Takes the emptied entries out of the block now, and points the
    // slots of its names at their entries where these now stand.
    void Sweep(Level& level);
    [[gnu::always_inline]] void PutBytes(Level& level, std::uint32_t name, MKBDataType type, const void* bytes,
                                         std::uint32_t size);
    void PutText(Level& level, std::uint32_t name, std::string_view bytes);
};

TDBContainerTag* Reader::Make(Level& level)
{
    Ref<TDBContainerTag> made = TDBContainerTag::MakeIn(slabs);
    level.tags = made.Get();
    level.handle = TDBContainer(Ref<MKBChunk>(std::move(made)));
    return level.tags;
}

inline void Reader::Put(Level& level, std::uint32_t name, Ref<MKBChunk> tag)
{
    TDBContainerTag* tags = Ensure(level);
    NameCache::Slot& slot = names.Claim(name, level.serial, level.depth);
    if (slot.present) {
        // The block's last entry takes the new tag in place: the earlier
        // tag goes and the new one is last, as if it were appended.
        TDBContainerTag::EntryList::Block* const last = tags->Entries().Head()->previous;
        if (slot.entry == last->Slot(last->count - 1)) {
            slot.entry->child = std::move(tag);
            return;
        }
        slot.entry->child.Reset();
        Emptied(level);
    }
    slot.entry = &tags->AddLowered(NameCache::Take(slot), std::move(tag), slabs);
    ++level.entries;
    slot.present = true;
}

void Reader::Drop(Level& level, std::uint32_t name)
{
    NameCache::Slot& slot = names[name];
    if (slot.level != level.serial || !slot.present)
        return;
    slot.entry->child.Reset();
    slot.present = false;
    slot.entry = nullptr;
    Emptied(level);
}

void Reader::Emptied(Level& level)
{
    level.emptied = true;
    if (++level.emptiedEntries >= kLeastSwept && level.emptiedEntries > level.entries - level.emptiedEntries)
        Sweep(level);
}

void Reader::Sweep(Level& level)
{
    level.tags->RemoveChildless();
    level.entries -= level.emptiedEntries;
    level.emptiedEntries = 0;
    level.emptied = false;
    for (auto it = level.tags->Entries().begin(); !it.AtEnd(); it.Next())
        names[names.SlotOf(it->name)].entry = &*it;
}

inline void Reader::PutBytes(Level& level, std::uint32_t name, MKBDataType type, const void* bytes, std::uint32_t size)
{
    // A tag of the name that the block holds already takes the new value
    // in place of a new tag when it can (TDBDataTag::Refill): a name that
    // comes again and again costs no memory more.
    NameCache::Slot& slot = names[name];
    if (slot.present && slot.level == level.serial) {
        MKBChunk* const held = slot.entry->child.Get();
        // The reader's blocks hold its data tags and its containers only.
        if (held->GetDataType() != kMKBContainer && static_cast<TDBDataTag*>(held)->Refill(type, bytes, size)) {
            Put(level, name, std::move(slot.entry->child));
            return;
        }
    }
    Ref<TDBDataTag> tag = TDBDataTag::WithBytes(type, size, &slabs);
    if (size)
        std::memcpy(tag->Bytes(), bytes, size);
    Put(level, name, std::move(tag));
}

// A text tag holds the bytes and a closing NUL; the empty text holds none.
void Reader::PutText(Level& level, std::uint32_t name, std::string_view bytes)
{
    if (bytes.size() >= 0xFFFFFFFFu)
        throw std::bad_alloc();
    const std::uint32_t size = bytes.empty() ? 0 : std::uint32_t(bytes.size() + 1);
    Ref<TDBDataTag> tag = TDBDataTag::WithBytes(kMKBText, size, &slabs);
    if (size) {
        std::memcpy(tag->Bytes(), bytes.data(), bytes.size());
        tag->Bytes()[bytes.size()] = '\0';
    }
    Put(level, name, std::move(tag));
}

std::uint32_t Reader::ReadName(std::uint32_t guess)
{
    const unsigned char* const data = s.data;
    const std::size_t size = s.size;
    std::size_t i = s.at;
    // A line end and the tabs that indent the next line, in steps where
    // they come so.
    if (data[i] == '\r' && data[i + 1] == '\n')
        i += 2;
    while (i + 4 <= size && load4(data + i) == kOnes32 * '\t')
        i += 4;
    while (isBlank(data[i]) || isLineEnd(data[i]))
        ++i;
    if (i == size) {
        s.at = size;
        return kNoName;
    }
    if (data[i] == '}' || data[i] == 0) {
        if (data[i] == 0)
            whole = false;
        UngetAt(i);
        return kNoName;
    }
    const std::size_t first = i;
    unsigned char seen = 0;
    for (unsigned char kind; !((kind = kNameBytes.table[data[i]]) & 1); ++i)
        seen |= kind;
    std::size_t length = i - first;
    if (length > kMaxNameBytes) {
        length = kMaxNameBytes;
        whole = false;
    }
    const char* bytes = reinterpret_cast<const char*>(data) + first;
    // Room for a word's load from the start of the name however short.
    char lowered[kMaxNameBytes + 8];
    if (seen & 2) {
        std::memset(lowered, 0, 8);
        for (std::size_t k = 0; k < length; ++k) {
            const unsigned char c = static_cast<unsigned char>(bytes[k]);
            lowered[k] = char(unsigned(c - 'A') < 26u ? c + ('a' - 'A') : c);
        }
        bytes = lowered;
    }
    // The name's first eight bytes, zeros past its end.
    std::uint64_t head = 0;
    if ((seen & 2) || first + 8 <= size)
        head = load8(bytes) & (length >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * length)) - 1);
    else
        std::memcpy(&head, bytes, length);
    if (i == size) {
        s.at = size;
    } else {
        if (data[i] == 0)
            whole = false;
        UngetAt(i);
    }
    return names.Intern(bytes, unsigned(length), head, guess);
}

bool Reader::PlainText(std::size_t at, std::string_view& value, bool& high)
{
    const unsigned char* const data = s.data;
    const std::size_t size = s.size;
    std::size_t i = at;
    while (isBlank(data[i]))
        ++i;
    if (i == size)
        return false;
    const unsigned char c = data[i];
    if (c == '}' || c == 0 || isLineEnd(c))
        return false;
    const bool quoted = c == '"';
    const unsigned char ends = quoted ? 2 : 1;
    const std::size_t from = quoted ? i + 1 : i;
    std::size_t j = from;
    std::uint64_t words = 0;
    // Eight bytes at a time while none of them ends the run.
    if (quoted) {
        for (; j + 8 <= size; j += 8) {
            const std::uint64_t w = load8(data + j);
            if (zeroBytes(w) | zeroBytes(w ^ (kOnes * '"')) | zeroBytes(w ^ (kOnes * '\\')))
                break;
            words |= w;
        }
    } else {
        for (; j + 8 <= size; j += 8) {
            const std::uint64_t w = load8(data + j);
            if (zeroBytes(w) | zeroBytes(w ^ (kOnes * '\r')) | zeroBytes(w ^ (kOnes * '\n')) | zeroBytes(w ^ (kOnes * '}'))
                | zeroBytes(w ^ (kOnes * '\\')))
                break;
            words |= w;
        }
    }
    unsigned char all = (words & kHighs) ? 0x80 : 0;
    while (!(kTextEnds.table[data[j]] & ends)) {
        all |= data[j];
        ++j;
    }
    if (data[j] == '\\')
        return false;
    if (j == size) {
        s.at = size;
    } else if (data[j] == 0) {
        whole = false;
        s.at = j + 1;
    } else if (quoted) {
        s.at = j + 1;
    } else {
        UngetAt(j);
    }
    value = std::string_view(reinterpret_cast<const char*>(data) + from, j - from);
    high = (all & 0x80) != 0;
    return true;
}

inline TextValueKind Reader::ClassifyHere(std::size_t& start, std::size_t& stop)
{
    const unsigned char* const data = s.data;
    const std::size_t size = s.size;
    const std::size_t p = s.at;
    std::size_t i = p;
    // The blanks that line values up come in runs of tabs or of spaces:
    // four at a time while they do.
    while (i + 4 <= size && (load4(data + i) == kOnes32 * '\t' || load4(data + i) == kOnes32 * ' '))
        i += 4;
    while (isBlank(data[i]))
        ++i;
    const unsigned char c = data[i];
    if (isLineEnd(c)) {
        std::size_t j = i + 1;
        while (isBlank(data[j]) || isLineEnd(data[j]))
            ++j;
        if (data[j] == '{') {
            s.at = j + 1;
            return TextValueKind::Container;
        }
        return TextValueKind::Empty;
    }
    if (c == '{') {
        s.at = i + 1;
        return TextValueKind::Container;
    }
    if (c == '}' || c == 0)
        return TextValueKind::Empty;
    start = i;
    if (c == '"')
        return TextValueKind::Text;
    ready = false;
    std::size_t j = i;
    if (isDigit(c) || c == '-' || c == '.') {
        // The number is read on the way when it is a plain one: up to nine
        // digits for an integer, as Store reads them; with one dot, as
        // the plain float scan reads it. Either stands well within the
        // number limit, so no cut can change it.
        const bool negative = c == '-';
        j += negative;
        std::uint64_t mantissa = 0;
        std::size_t digits = 0, dots = 0, fraction = 0;
        // Digits and dots: the digits after the first dot are the
        // fraction's, counted from where it stands.
        const std::size_t first = j;
        std::size_t dot = 0;
        for (;; ++j) {
            const unsigned d = unsigned(data[j] - '0');
            if (d < 10) {
                mantissa = mantissa * 10 + d;
            } else if (data[j] == '.') {
                if (dots++ == 0)
                    dot = j;
            } else {
                break;
            }
        }
        digits = j - first - dots;
        if (dots == 1)
            fraction = j - dot - 1;
        while (isBlank(data[j]))
            ++j;
        if (j == size || data[j] == 0 || isLineEnd(data[j])) {
            stop = j;
            if (dots == 0) {
                if (digits >= 1 && digits <= 9) {
                    const std::int32_t magnitude = std::int32_t(mantissa);
                    readyInt = negative ? -magnitude : magnitude;
                    ready = true;
                }
                return TextValueKind::Integer;
            }
            if (dots == 1)
                ready = dapplex::detail::plainDecimalToFloat(mantissa, digits, fraction, negative, readyFloat);
            return TextValueKind::Float;
        }
    }
    // A float list is a line of digits, signs, dots, commas and blanks
    // only; the bytes up to `j` are all of these.
    while (kListBytes.table[data[j]])
        ++j;
    if (j == size || data[j] == 0 || isLineEnd(data[j])) {
        stop = j;
        return TextValueKind::FloatList;
    }
    return TextValueKind::Text;
}

std::string_view Reader::TakeValue(std::size_t start, std::size_t stop, unsigned limit)
{
    // The blanks behind the value (up to `stop`) carry none of it: read as
    // the bounded text a text value is, with its trailing blanks, a number
    // padded past its limit would count as cut and the whole file as read
    // in part. They are left out before the limit is applied, which
    // changes no number read.
    std::size_t end = stop;
    while (end > start && isBlank(s.data[end - 1]))
        --end;
    std::size_t length = end - start;
    if (length > limit) {
        length = limit;
        whole = false;
    }
    if (stop == s.size) {
        s.at = s.size;
    } else if (s.data[stop] == 0) {
        // A NUL ends the value and is consumed with it.
        whole = false;
        s.at = stop + 1;
    } else {
        UngetAt(stop);
    }
    return std::string_view(reinterpret_cast<const char*>(s.data) + start, length);
}

void Reader::ReadValueText(unsigned limit)
{
    text.clear();
    unsigned char c = SkipBlanks();
    if (c == '}' || c == 0 || isLineEnd(c)) {
        s.Unget();
        return;
    }
    const bool quoted = c == '"';
    if (quoted) {
        c = Next();
        if (c == '"')
            return;
    }
    for (;; c = Next()) {
        if (c == 0 || (quoted && c == '"'))
            break;
        if (!quoted && (isLineEnd(c) || c == '}')) {
            s.Unget();
            break;
        }
        // A backslash followed by n stands for a line feed; no other escape.
        if (c == 'n' && !text.empty() && text.back() == '\\')
            text.back() = '\n';
        else if (limit == 0 || text.size() < limit)
            text.push_back(char(c));
        else
            whole = false;
        // The run of bytes up to the next one that needs a look of its own
        // is taken in one piece.
        const unsigned char* run = s.data + s.at;
        const unsigned char* stop = run;
        if (quoted)
            while (*stop != 0 && *stop != 'n' && *stop != '"')
                ++stop;
        else
            while (*stop != 0 && *stop != 'n' && *stop != '}' && !isLineEnd(*stop))
                ++stop;
        std::size_t take = std::size_t(stop - run);
        if (limit != 0 && text.size() + take > limit) {
            take = text.size() < limit ? limit - text.size() : 0;
            whole = false;
        }
        text.append(reinterpret_cast<const char*>(run), take);
        s.at += std::size_t(stop - run);
    }
    if (limit != 0 && !text.empty() && text.back() == '\\')
        text.pop_back();
}

inline void Reader::Store(Level& level, std::uint32_t name, TextValueKind kind, bool utf8, std::size_t start, std::size_t stop)
{
    switch (kind) {
    case TextValueKind::Empty:
    case TextValueKind::Container:
        break;
    case TextValueKind::Float: {
        const std::string_view bytes = TakeValue(start, stop, kMaxNumberBytes);
        const float value = ready ? readyFloat : dapplex::scanFloatOrZero(bytes);
        PutBytes(level, name, kMKBFloat, &value, 4);
        break;
    }
    case TextValueKind::Integer: {
        // The classifier found a "-" or a digit, then digits and blanks
        // only: up to nine digits are read here, as the scan reads them.
        const std::string_view bytes = TakeValue(start, stop, kMaxNumberBytes);
        if (ready) {
            PutBytes(level, name, kMKBInt, &readyInt, 4);
            break;
        }
        const bool negative = bytes[0] == '-';
        const std::size_t first = negative ? 1 : 0;
        std::size_t at = first;
        std::uint32_t magnitude = 0;
        while (at < bytes.size() && at - first < 9 && isDigit(static_cast<unsigned char>(bytes[at])))
            magnitude = magnitude * 10 + unsigned(bytes[at++] - '0');
        if (at > first && (at == bytes.size() || isBlank(static_cast<unsigned char>(bytes[at])))) {
            const std::int32_t value = negative ? -std::int32_t(magnitude) : std::int32_t(magnitude);
            PutBytes(level, name, kMKBInt, &value, 4);
            break;
        }
        const std::int32_t value = dapplex::scanIntOrZero(bytes);
        PutBytes(level, name, kMKBInt, &value, 4);
        break;
    }
    case TextValueKind::FloatList: {
        // Items are parted by at least one delimiter, so the list's bytes
        // hold at most half as many items, rounded up.
        float values[kMaxListBytes / 2 + 1];
        std::uint32_t count = 0;
        const std::string_view list = TakeValue(start, stop, kMaxListBytes);
        // The items between runs of spaces and commas.
        const std::size_t n = list.size();
        for (std::size_t at = 0;;) {
            while (at < n && (list[at] == ' ' || list[at] == ','))
                ++at;
            if (at == n)
                break;
            const std::size_t from = at;
            // A plain item is read as it is found; any other goes to the
            // full scan of its bytes.
            const char* p = list.data() + at;
            const char* const end = list.data() + n;
            if (dapplex::detail::scanPlainDecimal(p, end, values[count]) && (p == end || *p == ' ' || *p == ',')) {
                at = std::size_t(p - list.data());
                ++count;
                continue;
            }
            while (at < n && list[at] != ' ' && list[at] != ',')
                ++at;
            values[count++] = dapplex::scanFloatOrZero(list.substr(from, at - from));
        }
        // An empty list only takes out the tag of the name.
        if (count == 0)
            Drop(level, name);
        else
            PutBytes(level, name, kMKBFloat, values, count * std::uint32_t(sizeof(float)));
        break;
    }
    case TextValueKind::Text: {
        std::string_view value;
        bool high = false;
        if (!PlainText(start, value, high)) {
            ReadValueText(0);
            value = text;
            high = hasHighBytes(value);
        }
        if (value.empty()) {
            PutText(level, name, {});
            break;
        }
        // A KUID text that is not whole (cut short, or with a field that
        // holds no number) stays the text it is: packed, it would be an
        // ordinary KUID, written back whole and taken for an item's
        // identity. As a text it reads as the same KUID and is written back
        // as it stood.
        if (isKUIDText(value)) {
            KUID kuid;
            bool whole = plainKUID(value, kuid);
            if (!whole)
                kuid = KUID::Parse(value, &whole);
            if (whole) {
                unsigned char packed[KUID::kPackedBytes];
                kuid.Pack(packed);
                PutBytes(level, name, kMKBKUID, packed, KUID::kPackedBytes);
                break;
            }
        }
        if (!utf8 && high) {
            PutText(level, name, host::cp1252ToUtf8(value));
            break;
        }
        PutText(level, name, value);
        break;
    }
    }
}

void Reader::ReadLevel(Level& level, bool utf8)
{
    if (!utf8 && s.size - s.at >= 3 && std::memcmp(s.data + s.at, "\xEF\xBB\xBF", 3) == 0) {
        s.at += 3;
        utf8 = true;
    }
    const std::size_t mark = names.Mark();
    names.Enter(level.depth, level.serial);
    // However the block ends, its entries that lost their tags go.
    struct Sweep {
        Level& level;
        ~Sweep()
        {
            if (level.emptied && level.tags)
                level.tags->RemoveChildless();
        }
    } sweep{level};
    std::uint32_t previous = NameCache::kNoSlot;
    for (;;) {
        const std::uint32_t name = ReadName(previous == NameCache::kNoSlot ? firstName : names[previous].follower);
        if (name == kNoName)
            break;
        if (previous == NameCache::kNoSlot)
            firstName = name;
        else
            names[previous].follower = name;
        previous = name;
        std::size_t start = 0, stop = 0;
        const TextValueKind kind = ClassifyHere(start, stop);
        if (kind == TextValueKind::Empty) {
            PutBytes(level, name, kMKBEmpty, nullptr, 0);
            continue;
        }
        if (kind != TextValueKind::Container) {
            Store(level, name, kind, utf8, start, stop);
            continue;
        }
        TDBContainer childHandle;
        Level child{childHandle, nullptr, ++levels, level.depth + 1};
        if (depth >= kTextTagMaxDepth) {
            stopped = true;
            whole = false;
            Put(level, name, Ref<MKBChunk>(Ensure(child)));
            break;
        }
        ++depth;
        ReadLevel(child, utf8);
        --depth;
        Put(level, name, Ref<MKBChunk>(Ensure(child)));
        if (stopped)
            break;
        const std::size_t p = s.Tell();
        if (SkipBlanksAndLineEnds() != '}')
            s.SeekTo(p);
    }
    names.RestoreTo(mark);
}

} // namespace

TextValueKind ReadValueKind(TStream& stream)
{
    const std::uint32_t start = stream.Tell();
    const Rest rest = LoadRest(stream);
    Reader reader(Bytes{rest.bytes.get(), rest.size});
    std::size_t from = 0, stop = 0;
    const TextValueKind kind = reader.ClassifyHere(from, stop);
    stream.SeekTo(start + std::uint32_t(reader.s.Tell()));
    return kind;
}

bool ReadTextTagFile(TDBContainer& target, TStream& stream, bool utf8)
{
    target.Clear();
    if (!stream.IsOpen())
        return true;
    const std::uint32_t start = stream.Tell();
    const Rest rest = LoadRest(stream);
    Reader reader(Bytes{rest.bytes.get(), rest.size});
    reader.names.StartFromLastRead();
    Level top{target, nullptr, ++reader.levels, 0};
    reader.ReadLevel(top, utf8);
    stream.SeekTo(start + std::uint32_t(reader.s.Tell()));
    // A stray "}" at the top level ends the reading before the end. When
    // nothing but braces, blanks and line ends stand from there on, no tag
    // is left behind, whether the last line ends with a line end or not.
    return reader.whole && (stream.AtEnd() || reader.OnlyBracesLeft());
}

} // namespace dapplex
