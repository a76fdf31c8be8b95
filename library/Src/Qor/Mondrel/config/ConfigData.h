// Qor::ConfigData, the kernel's tree of named, typed values for engine
// programs. Every node has a name, at most one value of one of seven kinds,
// and an ordered list of child nodes. A program appends children with the
// non-const operator() and gives them values with operator<<; the const
// lookups give the shared unknownItem when nothing matches, and every
// operator>> leaves its target as it was then, so a default set before a
// read survives a missing entry.
//
// Invariants:
// - kind 0 no data, 1 a signed 32-bit integer, 2 a float, 3 a text (never
//   the null handle), 4, 5 and 6 an array record of integers, floats or
//   texts: one block from Qor::Alloc holding a count and the items, never
//   shared between nodes; a node owns its record, its children and one
//   reference to each text it holds;
// - the value of kinds 0 to 2 is one 32-bit word (hashed and stored as 4
//   bytes); kinds 3 to 6 hold a pointer, in memory only;
// - nodes come from one process-wide pool through the class's operator
//   new, and a node handed to a tree must come from it;
// - unknownItem is nameless, without data or children, and stays so:
//   writes through it are refused;
// - a read of the wrong kind, or of more items than an array holds, leaves
//   its target as it was;
// - copying, destroying and checksumming a tree walk it with a list of
//   their own, never by recursion, so a deep tree cannot exhaust the stack.
//
// Not locked: one thread per tree; the node pool has its own lock.
#pragma once

#include "Qor/Mondrel/values/Color.h"
#include "Qor/Mondrel/values/Quaternion.h"
#include "Qor/Mondrel/values/Vector.h"
#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/base/Range.h"
#include "Qor/Tarvik/base/Rect.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/memory/DynamicArray.h"
#include "Qor/Tarvik/memory/FastDynamicArray.h"
#include "Qor/Tarvik/text/PString.h"
#include "Qor/Tarvik/text/String.h"
#include "host/FaultPoint.h"

#include <cstddef>
#include <cstdint>

namespace Qor {

class QOR_API ConfigData {
public:
    enum Kind : std::int32_t {
        kNone = 0,
        kInt = 1,
        kFloat = 2,
        kText = 3,
        kIntArray = 4,
        kFloatArray = 5,
        kTextArray = 6,
    };

    // The array records: a count, then the items (8 bytes in, so that text
    // handles are aligned).
    template <class T>
    struct Array {
        std::int32_t count;
        std::int32_t reserved;
        T* Items() { return reinterpret_cast<T*>(this + 1); }
        const T* Items() const { return reinterpret_cast<const T*>(this + 1); }
    };
    using IntArray = Array<std::int32_t>;
    using FloatArray = Array<float>;
    using PStringArray = Array<PString>;
    using List = FastDynamicArray<ConfigData>;

    static ConfigData unknownItem;

    static void* operator new(std::size_t size);
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* node) noexcept;
    static void operator delete(void*, void*) noexcept {}

    explicit ConfigData(const PString& name = PString());
    ConfigData(const PString& name, const PString& value);
    ConfigData(const ConfigData& other);
    ConfigData& operator=(const ConfigData& other);
    ~ConfigData();

    const PString& GetName() const { return name; }
    void SetName(const PString& newName);
    std::int32_t GetDataType() const { return type; }
    std::int32_t GetArrayCount() const;
    std::int32_t GetChildCount() const { return std::int32_t(children.Count()); }
    bool HasChildren() const { return !children.IsEmpty(); }
    List* GetDataList() { return &children; }
    const List* GetDataList() const { return &children; }
    explicit operator bool() const { return this != &unknownItem; }
    // Exchanges this node's children with the list's nodes.
    void AssignNodes(List* list);

    // Lookups scan the children in order; a miss gives unknownItem.
    const ConfigData& Find(const PString& childName) const;
    const ConfigData& Find(const PString& childName, const PString& value) const;
    const ConfigData& Find(const PString& childName, std::int32_t n) const;
    const ConfigData& Find(std::int32_t index) const;
    ConfigData& Find(const PString& childName);
    ConfigData& Find(const PString& childName, const PString& value);
    ConfigData& Find(const PString& childName, std::int32_t n);
    ConfigData& Find(std::int32_t index);
    std::int32_t Count(const PString& childName) const;
    const ConfigData& operator[](std::int32_t index) const { return Find(index); }
    ConfigData& operator[](std::int32_t index) { return Find(index); }
    const ConfigData& operator()(const PString& childName) const { return Find(childName); }
    ConfigData& operator()(const PString& childName) { return New(childName); }
    const ConfigData& operator()(const PString& childName, const PString& value) const
    {
        return Find(childName, value);
    }
    ConfigData& operator()(const PString& childName, const PString& value) { return New(childName, value); }
    const ConfigData& operator()(const PString& childName, std::int32_t n) const { return Find(childName, n); }

    // Appending; on unknownItem these append nothing and give unknownItem.
    ConfigData& New();
    ConfigData& New(const PString& childName);
    ConfigData& New(const PString& childName, const PString& value);
    // The n-th child of that name, made (with the ones before it) when
    // missing.
    ConfigData& Replace(const PString& childName, std::int32_t n);
    ConfigData& Replace(const PString& childName, const PString& value, std::int32_t n);
    // Appends the node, which the tree owns from then on.
    ConfigData& operator<<(ConfigData* node);
    // The n-th child with the item's kind, name and value word.
    bool Remove(const ConfigData& item, std::int32_t n = 0);
    bool Remove(const PString& childName, std::int32_t n = 0);
    bool Remove(const PString& childName, const PString& value, std::int32_t n = 0);

    void CopyData(const ConfigData& other);
    bool CompareData(const ConfigData& other) const;
    unsigned long Crc() const { return CalcCRC(0, PString()); }
    unsigned long Crc(const PString& exclude) const { return CalcCRC(0, exclude); }

    // Values. Each replaces the node's data; name and children stay.
    void operator<<(bool v);
    void operator<<(unsigned short v);
    void operator<<(int v);
    void operator<<(unsigned int v);
    void operator<<(long v);
    void operator<<(unsigned long v);
    void operator<<(float v);
    void operator<<(const PString& v);
    void operator<<(const String& v);
    void operator<<(const Vector2& v);
    void operator<<(const Vector3& v);
    void operator<<(const Vector4& v);
    void operator<<(const Color& v);
    void operator<<(const Quaternion& v);
    void operator<<(const Size& v);
    void operator<<(const Point& v);
    void operator<<(const Rect& v);
    void operator<<(const Range<int>& v);
    void operator<<(const Range<float>& v);

    void SetIntArray(const std::int32_t* items, std::int32_t count);
    void SetFloatArray(const float* items, std::int32_t count);
    void SetPStringArray(const PString* items, std::int32_t count);
    // Kind 6 with every text of the list, in its order.
    void SetPStringList(const DynamicArray<PString, 13>& list);
    void AddIntArray(const std::int32_t* items, std::int32_t count);
    void AddFloatArray(const float* items, std::int32_t count);
    void AddPStringArray(const PString* items, std::int32_t count);
    // A scalar of the getter's own kind reads as a one-item array; null for
    // any other kind.
    const std::int32_t* GetIntArray() const;
    const float* GetFloatArray() const;
    const PString* GetPStringArray() const;

    // Conversions; a kind they do not read gives 0, 0.0, null or a zero
    // value.
    operator int() const;
    operator unsigned int() const;
    operator float() const;
    operator PString() const;
    operator const char*() const;
    operator Vector2() const;
    operator Vector3() const;
    operator Vector4() const;
    operator Color() const;
    operator Quaternion() const;
    operator Size() const;
    operator Point() const;
    operator Rect() const;

    void operator>>(int& v) const;
    void operator>>(long& v) const;
    void operator>>(unsigned int& v) const;
    void operator>>(unsigned long& v) const;
    void operator>>(unsigned short& v) const;
    void operator>>(float& v) const;
    void operator>>(bool& v) const;
    void operator>>(PString& v) const;
    void operator>>(String& v) const;
    void operator>>(Vector2& v) const;
    void operator>>(Vector3& v) const;
    void operator>>(Vector4& v) const;
    void operator>>(Color& v) const;
    void operator>>(Quaternion& v) const;
    void operator>>(Size& v) const;
    void operator>>(Point& v) const;
    void operator>>(Rect& v) const;
    void operator>>(Range<int>& v) const;
    void operator>>(Range<float>& v) const;

    // The children of this node, and their subtrees, as indented text with
    // CR LF line ends (the node's own name and data are not written); false
    // when a write failed. There is no reader for the text.
    bool Write(File& file) const;
    // The fault point before each piece of the text goes to the file,
    // measured in the file's position there: a failure leaves the piece
    // unwritten and counts as that piece's failed write.
    static host::FaultPoint& textWriteFault();

    // The binary file "CD": the magic 0x4443, the version 0x0101, then the
    // records of this node and its subtree. Reading replaces the node's
    // name and data and appends the file's children after its own; it
    // refuses a file of another magic or version without touching the node.
    // The file is outside data: counts are held to what it still holds,
    // values cut short fail, and nesting stops at kMaxDepth levels. The
    // writers refuse a tree nested deeper, before they open or write
    // anything, so that what they write reads back.
    static constexpr int kMaxDepth = 1000;
    bool WriteBin(File& file) const;
    bool WriteBin(const char* fileName, bool compress = false) const;
    bool WriteBin(const PString& subst, const char* fileName, bool compress = false) const;
    bool ReadBin(File& file);
    bool ReadBin(const char* fileName);
    bool ReadBin(const PString& subst, const char* fileName);

    // The decimal text of v to 7 significant digits: fixed notation for
    // exponents -1 to 6 (1.0, 0.5, 1234567), else one digit, the point, up
    // to six digits and a three-digit exponent (5.e-002, 1.e+010).
    static String FloatToString(float v);

protected:
    bool HasDataItemOnly() const { return type != kNone && children.IsEmpty(); }
    void ClearData();
    void CopyChildren(const ConfigData& other);
    PString DataToPString() const;
    void SetIntData(long v);
    void SetFloatData(float v);
    void SetPStringData(const PString& v);
    bool WriteBinFile(File& file) const;
    bool WriteDataItem(File& file, int depth) const;
    // A block's header, down to its opening brace.
    bool WriteDataBlock(File& file, int depth) const;
    static bool WriteTabs(File& file, int depth);
    static bool WriteWrap(File& file, const char* piece, unsigned length, unsigned& column, long indent);
    // Removes double quotes and line breaks, and quotes a text that begins
    // with a digit or holds a blank, a comma, a parenthesis or a brace.
    static void FormatDataString(String& text);
    bool ReadBinFile(File& file);

private:
    // Whether no node of the subtree lies more than kMaxDepth levels below
    // this one.
    bool NestsWithinMaxDepth() const;
    // The magic, the version and the tree, of a tree already found to nest
    // within kMaxDepth.
    bool WriteBinChecked(File& file) const;
    // One record's name, kind and data, and its child count.
    bool WriteRecordHead(File& file) const;
    bool ReadRecordHead(File& file, std::int32_t& childCount);
    bool operator==(const PString& other) const { return name == other; }
    unsigned long CalcCRC(unsigned long previous, const PString& exclude) const;
    bool Writable() const { return this != &unknownItem; }
    std::uint32_t Word() const;
    template <class T>
    void SetArray(std::int32_t kind, const T* items, std::int32_t count);
    template <class T>
    void AddArray(std::int32_t kind, const T* items, std::int32_t count);
    // Copies the first `count` items into out when this is an array of
    // either number kind holding at least that many.
    bool Items(void* out, std::int32_t count) const;
    template <class Match>
    ConfigData* FindIf(Match match, std::int32_t n) const;
    template <class Match>
    bool RemoveIf(Match match, std::int32_t n);
    // A name or text formatted for the text form; null stays absent.
    static String FormatText(const PString& text);
    std::int32_t ToInt() const;
    std::uint32_t ToUnsigned() const;

    PString name;
    std::int32_t type = kNone;
    union {
        std::int32_t i;
        float f;
        PStringCache::Node* text;
        void* record;
    } value{};
    List children;
};

} // namespace Qor
