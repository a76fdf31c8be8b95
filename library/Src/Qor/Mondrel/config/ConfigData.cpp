// The configuration tree's nodes: their pool, lookups, growth and removal,
// typed values and conversions, comparison and checksum. Walks over a whole
// subtree (copy, destruction, checksum) keep their own list of nodes to
// visit instead of recursing.
#include "Qor/Mondrel/config/ConfigData.h"

#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/memory/PoolBlockAlloc.h"
#include "Qor/Tarvik/packing/Crc.h"
#include "host/Numbers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Qor {

// Lookups that find nothing, and New or Replace on a node that refuses writing, return a reference
// to this shared node. Callers therefore always get a node back and never a null pointer.
ConfigData ConfigData::unknownItem;

namespace {

// Built on first use, so it exists before the first node is allocated. Each slot is sized and
// aligned for exactly one ConfigData, which is why operator new sends any larger request to the
// general allocator.
PoolBlockAlloc& Pool()
{
    static PoolBlockAlloc pool(sizeof(ConfigData), 512, alignof(ConfigData));
    return pool;
}

// The temporary copy's reference is detached instead of released, so the returned node pointer
// carries one reference that belongs to the ConfigData storing it. Drop and Handle are its
// counterparts.
PString::Node* Hold(const PString& text)
{
    PString copy(text);
    return copy.Detach();
}

// Adopting into a temporary PString hands the stored reference back. The temporary's destruction
// then releases that reference.
void Drop(PString::Node* node)
{
    if (node)
        PString::Adopt(node);
}

// The reference is added before adopting, so the returned PString owns a reference of its own.
// Without the AddRef, the result would release the node's stored reference when it goes away.
PString Handle(PString::Node* node)
{
    if (!node)
        return PString();
    PString::Init()->AddRef(node);
    return PString::Adopt(node);
}

// The header and count items share one allocation, e.g. three int32 items take sizeof(header) + 12
// bytes. A negative count gives an empty record. The items are left unconstructed, and callers
// placement-new each one.
template <class T>
ConfigData::Array<T>* NewRecord(std::int32_t count)
{
    const std::size_t bytes = sizeof(ConfigData::Array<T>) + sizeof(T) * std::size_t(count < 0 ? 0 : count);
    auto* record = static_cast<ConfigData::Array<T>*>(Alloc::NewOrThrow(bytes));
    record->count = count < 0 ? 0 : count;
    record->reserved = 0;
    return record;
}

// x86 conversion of a float to int: out of range or undefined gives the
// "integer indefinite" 0x80000000, as the original runtime did.
std::int32_t Truncate(float v)
{
    // The test is written negated so that NaN, which fails every comparison, also takes the
    // out-of-range branch. For example, 3e9f gives INT32_MIN and -7.9f gives -7.
    if (!(v > -2147483649.0f && v < 2147483648.0f))
        return INT32_MIN;
    return std::int32_t(v);
}

std::int32_t TextToInt(const char* text)
{
    // Null text is read as empty. When nothing is parsed, used stays 0 and the result is 0; a
    // parsed value wider than 32 bits is clamped to the int32 range.
    std::size_t used = 0;
    const long v = host::scanLong(std::string_view(text ? text : ""), &used, 10);
    if (!used)
        return 0;
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : std::int32_t(v);
}

std::uint32_t TextToUnsigned(const char* text)
{
    std::size_t used = 0;
    const long v = host::scanLong(std::string_view(text ? text : ""), &used, 0);
    if (!used)
        return 0;
    // strtoul with a 32-bit long: saturates, and a minus sign negates.
    if (v >= 0)
        return v > long(UINT32_MAX) ? UINT32_MAX : std::uint32_t(v);
    // The magnitude is computed in unsigned arithmetic, so the most negative long never has to be
    // negated as a signed value. For example, "-1" has magnitude 1 and gives 0xFFFFFFFF, and "-5"
    // gives 4294967291.
    const unsigned long magnitude = 0ul - static_cast<unsigned long>(v);
    return magnitude > UINT32_MAX ? UINT32_MAX : std::uint32_t(0u - std::uint32_t(magnitude));
}

float TextToFloat(const char* text)
{
    // When nothing is parsed the result is 0.0f. Otherwise the double is narrowed to float.
    std::size_t used = 0;
    const double v = host::scanDouble(std::string_view(text ? text : ""), &used);
    return used ? float(v) : 0.0f;
}

// Only "1", or "true" in any letter case with nothing after it, counts as true. OR-ing with 0x20
// folds ASCII capitals to lower case. A shorter string fails at its terminator (0 | 0x20 is a
// space) before anything past it is read. So "TRUE" gives true and "trueish" fails on text[4].
bool TextIsTrue(const char* text)
{
    if (!text)
        return false;
    if (std::strcmp(text, "1") == 0)
        return true;
    const char* word = "true";
    for (int i = 0; i < 4; ++i)
        if ((text[i] | 0x20) != word[i])
            return false;
    return text[4] == 0;
}

} // namespace

// Requests larger than one node come from derived types and go to the general allocator. The pool
// reports exhaustion with null, which is turned into bad_alloc so that new never yields null.
void* ConfigData::operator new(std::size_t size)
{
    if (size > sizeof(ConfigData))
        return Alloc::NewOrThrow(size);
    void* slot = Pool().Alloc();
    if (!slot)
        throw std::bad_alloc();
    return slot;
}

void ConfigData::operator delete(void* node) noexcept
{
    if (node)
        Pool().Free(node);
}

ConfigData::ConfigData(const PString& nodeName) : name(nodeName) {}

// The text goes through SetPStringData, so a null PString leaves the new node with no data.
ConfigData::ConfigData(const PString& nodeName, const PString& text) : name(nodeName) { SetPStringData(text); }

// The whole subtree is copied, node data first and then children, using CopyChildren's explicit
// work list.
ConfigData::ConfigData(const ConfigData& other) : name(other.name)
{
    CopyData(other);
    CopyChildren(other);
}

ConfigData& ConfigData::operator=(const ConfigData& other)
{
    // Self-assignment and a node that refuses writing both leave the target unchanged.
    if (this == &other || !Writable())
        return *this;
    // The other node may lie inside this one's subtree: copy it first.
    ConfigData copy(other);
    ClearData();
    // The old children are swapped out instead of destroyed here, so nothing is freed until this
    // node has been rebuilt.
    List old;
    old.Swap(children);
    name = copy.name;
    CopyData(copy);
    // The temporary's children are moved over by swapping, not copied a second time. The temporary
    // is then destroyed with an empty child list.
    children.Swap(copy.children);
    // On return this default-constructed holder is destroyed, and the iterative destructor takes
    // the old children with it.
    ConfigData holder;
    holder.children.Swap(old);
    return *this;
}

ConfigData::~ConfigData()
{
    ClearData();
    // Children are taken apart from a list, deepest last, so destroying a
    // deep tree uses no stack of its own.
    std::vector<ConfigData*> doomed;
    for (ConfigData* child : children)
        doomed.push_back(child);
    // FreeAll only empties the list storage here. The child nodes themselves are deleted one by
    // one below.
    children.FreeAll();
    while (!doomed.empty()) {
        ConfigData* node = doomed.back();
        doomed.pop_back();
        for (ConfigData* child : node->children)
            doomed.push_back(child);
        // Emptying the list before the delete matters. The nested destructor then finds no
        // children, so it neither walks them again nor frees them a second time.
        node->children.FreeAll();
        delete node;
    }
}

void ConfigData::SetName(const PString& newName)
{
    // A node that refuses writing ignores the new name silently.
    if (Writable())
        name = newName;
}

std::int32_t ConfigData::GetArrayCount() const
{
    // Scalar kinds count as one item, matching GetIntArray and its siblings, which point at the
    // scalar itself. Every array kind is read through the IntArray header, which relies on count
    // sitting at the same place in each Array<T>.
    switch (type) {
    case kNone: return 0;
    case kInt:
    case kFloat:
    case kText: return 1;
    default: return static_cast<const IntArray*>(value.record)->count;
    }
}

void ConfigData::AssignNodes(List* list)
{
    // The lists are swapped, so the caller's list receives the previous children and must dispose
    // of them.
    if (list && Writable())
        children.Swap(*list);
}

// ---------------------------------------------------------------- lookups

template <class Match>
ConfigData* ConfigData::FindIf(Match match, std::int32_t n) const
{
    // A negative n could never be reached by counting down, so it is rejected before the walk.
    if (n < 0)
        return nullptr;
    // n counts matches from zero; for example, n == 2 returns the third matching child. The &&
    // short-circuits, so only matching children decrement n.
    for (ConfigData* child : children)
        if (match(*child) && n-- == 0)
            return child;
    return nullptr;
}

const ConfigData& ConfigData::Find(const PString& childName) const { return Find(childName, std::int32_t(0)); }

const ConfigData& ConfigData::Find(const PString& childName, const PString& text) const
{
    const ConfigData* found = FindIf(
        [&](const ConfigData& c) { return c == childName && c.type == kText && c.value.text == text.GetNode(); }, 0);
    return found ? *found : unknownItem;
}

const ConfigData& ConfigData::Find(const PString& childName, std::int32_t n) const
{
    const ConfigData* found = FindIf([&](const ConfigData& c) { return c == childName; }, n);
    return found ? *found : unknownItem;
}

const ConfigData& ConfigData::Find(std::int32_t index) const
{
    // The predicate accepts every child, so index is the plain position among all children.
    const ConfigData* found = FindIf([](const ConfigData&) { return true; }, index);
    return found ? *found : unknownItem;
}

// The mutable overloads reuse the const lookups and cast the result. A failed lookup therefore
// yields a mutable reference to unknownItem.
ConfigData& ConfigData::Find(const PString& childName)
{
    return const_cast<ConfigData&>(std::as_const(*this).Find(childName));
}
ConfigData& ConfigData::Find(const PString& childName, const PString& text)
{
    return const_cast<ConfigData&>(std::as_const(*this).Find(childName, text));
}
ConfigData& ConfigData::Find(const PString& childName, std::int32_t n)
{
    return const_cast<ConfigData&>(std::as_const(*this).Find(childName, n));
}
ConfigData& ConfigData::Find(std::int32_t index) { return const_cast<ConfigData&>(std::as_const(*this).Find(index)); }

std::int32_t ConfigData::Count(const PString& childName) const
{
    std::int32_t count = 0;
    // Each comparison adds its bool as 0 or 1.
    for (const ConfigData* child : children)
        count += *child == childName;
    return count;
}

// ---------------------------------------------------------------- growth

ConfigData& ConfigData::New() { return New(PString()); }

ConfigData& ConfigData::New(const PString& childName)
{
    // Nothing is allocated when writing is refused.
    if (!Writable())
        return unknownItem;
    // From here the child list owns the node; the destructor or Remove frees it.
    ConfigData* child = new ConfigData(childName);
    children.Add(child);
    return *child;
}

ConfigData& ConfigData::New(const PString& childName, const PString& text)
{
    if (!Writable())
        return unknownItem;
    ConfigData* child = new ConfigData(childName, text);
    children.Add(child);
    return *child;
}

// Replace does not overwrite anything. It makes sure that at least n + 1 children of this name
// exist and returns the one with zero-based match index n. For example, with one existing child
// and n == 3, it appends three new children and returns the last of them.
ConfigData& ConfigData::Replace(const PString& childName, std::int32_t n)
{
    if (!Writable() || n < 0)
        return unknownItem;
    const std::int32_t have = Count(childName);
    if (n < have)
        return Find(childName, n);
    ConfigData* last = &unknownItem;
    for (std::int32_t i = have; i <= n; ++i)
        last = &New(childName);
    return *last;
}

ConfigData& ConfigData::Replace(const PString& childName, const PString& text, std::int32_t n)
{
    if (!Writable() || n < 0)
        return unknownItem;
    auto match = [&](const ConfigData& c) {
        return c == childName && c.type == kText && c.value.text == text.GetNode();
    };
    if (ConfigData* found = FindIf(match, n))
        return *found;
    // The matches are counted only after FindIf has failed, so have is at most n and the loop
    // appends at least one child.
    std::int32_t have = 0;
    for (const ConfigData* child : children)
        have += match(*child);
    ConfigData* last = &unknownItem;
    for (std::int32_t i = have; i <= n; ++i)
        last = &New(childName, text);
    return *last;
}

ConfigData& ConfigData::operator<<(ConfigData* node)
{
    // Null and the node itself are ignored; adding itself would make the node its own child.
    // Neither of these is deleted.
    if (!node || node == this)
        return *this;
    // The caller's node is consumed either way. When writing is refused it is deleted here, so the
    // pointer must not be used after the call.
    if (!Writable()) {
        delete node;
        return *this;
    }
    children.Add(node);
    return *this;
}

template <class Match>
bool ConfigData::RemoveIf(Match match, std::int32_t n)
{
    if (n < 0)
        return false;
    for (List::Iterator it = children.Begin(); !it.AtEnd(); it.Next()) {
        ConfigData* child = List::At(it);
        // n counts matches from zero, as in FindIf. The child is unlinked before it is deleted, so
        // the list never holds a freed pointer. Deleting the child frees its whole subtree.
        if (match(*child) && n-- == 0) {
            List::Iterator after;
            children.Remove(after, it);
            delete child;
            return true;
        }
    }
    return false;
}

bool ConfigData::Remove(const ConfigData& item, std::int32_t n)
{
    if (!item)
        return false;
    // The item may be one of the children: take what it is made of first.
    const std::int32_t kind = item.type;
    const PString itemName = item.name;
    const void* record = item.value.record;
    const std::uint32_t word = item.Word();
    // This relies on kText and the array kinds following kInt and kFloat in the kind order. Those
    // kinds are matched by record or node pointer, meaning the very same stored object, and the
    // scalars by their 32-bit word. A copied text child shares its node through Handle and so
    // matches, while a copied array child has its own record and does not.
    const bool pointer = kind >= kText;
    return RemoveIf(
        [&](const ConfigData& c) {
            return c.type == kind && c == itemName && (pointer ? c.value.record == record : c.Word() == word);
        },
        n);
}

bool ConfigData::Remove(const PString& childName, std::int32_t n)
{
    return RemoveIf([&](const ConfigData& c) { return c == childName; }, n);
}

bool ConfigData::Remove(const PString& childName, const PString& text, std::int32_t n)
{
    return RemoveIf(
        [&](const ConfigData& c) { return c == childName && c.type == kText && c.value.text == text.GetNode(); },
        n);
}

// ---------------------------------------------------------------- data

std::uint32_t ConfigData::Word() const
{
    // This returns the raw bits of an int or float value and zero for every other kind. Floats are
    // therefore compared bit by bit, so 0.0f and -0.0f differ. memcpy reads the union bytes
    // without type punning through a pointer.
    std::uint32_t word = 0;
    if (type == kInt || type == kFloat)
        std::memcpy(&word, &value.i, 4);
    return word;
}

// Text elements are destroyed one by one because SetArray built them with placement new. Int and
// float records only need their memory returned. The reset to kNone and null makes a second call
// harmless.
void ConfigData::ClearData()
{
    switch (type) {
    case kText: Drop(value.text); break;
    case kIntArray:
    case kFloatArray: Alloc::Delete(value.record); break;
    case kTextArray: {
        auto* record = static_cast<PStringArray*>(value.record);
        for (std::int32_t i = 0; i < record->count; ++i)
            record->Items()[i].~PString();
        Alloc::Delete(record);
        break;
    }
    default: break;
    }
    type = kNone;
    value.record = nullptr;
}

// Text shares the string node through an added reference, arrays get a fresh record, and scalars
// copy their word. The default branch clears first, so any record the node owns is released before
// the type is overwritten.
void ConfigData::CopyData(const ConfigData& other)
{
    if (&other == this || !Writable())
        return;
    switch (other.type) {
    case kText: SetPStringData(Handle(other.value.text)); break;
    case kIntArray: {
        const auto* from = static_cast<const IntArray*>(other.value.record);
        SetIntArray(from->Items(), from->count);
        break;
    }
    case kFloatArray: {
        const auto* from = static_cast<const FloatArray*>(other.value.record);
        SetFloatArray(from->Items(), from->count);
        break;
    }
    case kTextArray: {
        const auto* from = static_cast<const PStringArray*>(other.value.record);
        SetPStringArray(from->Items(), from->count);
        break;
    }
    default:
        ClearData();
        type = other.type;
        value.i = other.value.i;
        break;
    }
}

void ConfigData::CopyChildren(const ConfigData& other)
{
    if (!Writable())
        return;
    // Pairs of a source node and its copy whose children are still to come.
    std::vector<std::pair<const ConfigData*, ConfigData*>> work{{&other, this}};
    while (!work.empty()) {
        const auto [from, to] = work.back();
        work.pop_back();
        for (const ConfigData* child : from->children) {
            ConfigData* copy = new ConfigData(child->name);
            copy->CopyData(*child);
            to->children.Add(copy);
            if (child->HasChildren())
                work.emplace_back(child, copy);
        }
    }
}

void ConfigData::SetIntData(long v)
{
    if (!Writable())
        return;
    ClearData();
    type = kInt;
    // Only the low 32 bits are kept, with modular wrap. For example, 4294967295 is stored as -1,
    // and ToUnsigned reads it back as 4294967295.
    value.i = std::int32_t(static_cast<std::uint32_t>(v));
}

void ConfigData::SetFloatData(float v)
{
    if (!Writable())
        return;
    ClearData();
    type = kFloat;
    value.f = v;
}

void ConfigData::SetPStringData(const PString& v)
{
    if (!Writable())
        return;
    ClearData();
    // A null string leaves the node with no data at all, so it reads as kNone rather than as empty
    // text.
    if (v.IsNull())
        return;
    type = kText;
    value.text = Hold(v);
}

template <class T>
void ConfigData::SetArray(std::int32_t kind, const T* items, std::int32_t count)
{
    if (!Writable())
        return;
    // The new record is filled before ClearData runs. Items may therefore point into the node's
    // current record, and the old data is released only after it has been copied. A negative count
    // still sets the type, with zero items.
    auto* record = NewRecord<T>(count);
    for (std::int32_t i = 0; i < record->count; ++i)
        new (record->Items() + i) T(items[i]);
    ClearData();
    type = kind;
    value.record = record;
}

template <class T>
void ConfigData::AddArray(std::int32_t kind, const T* items, std::int32_t count)
{
    // On a node with no data this acts as SetArray, including its writability check. An array of
    // another kind is left unchanged without notice.
    if (type == kNone) {
        SetArray(kind, items, count);
        return;
    }
    if (type != kind || !Writable())
        return;
    const auto* old = static_cast<const Array<T>*>(value.record);
    const std::int32_t added = count < 0 ? 0 : count;
    // The new record holds the old items followed by the added ones; for example, 2 old items plus
    // 3 added gives 5. It is built before the old record is cleared, so appending the node's own
    // items works.
    auto* record = NewRecord<T>(old->count + added);
    for (std::int32_t i = 0; i < old->count; ++i)
        new (record->Items() + i) T(old->Items()[i]);
    for (std::int32_t i = 0; i < added; ++i)
        new (record->Items() + old->count + i) T(items[i]);
    ClearData();
    type = kind;
    value.record = record;
}

void ConfigData::SetIntArray(const std::int32_t* items, std::int32_t count) { SetArray(kIntArray, items, count); }
void ConfigData::SetFloatArray(const float* items, std::int32_t count) { SetArray(kFloatArray, items, count); }
void ConfigData::SetPStringArray(const PString* items, std::int32_t count) { SetArray(kTextArray, items, count); }
void ConfigData::SetPStringList(const DynamicArray<PString, 13>& list)
{
    // The list is gathered into contiguous storage because SetArray needs a pointer and a count.
    std::vector<PString> texts;
    for (auto it = list.begin(); !it.AtEnd(); it.Next())
        texts.push_back(*it);
    SetPStringArray(texts.data(), std::int32_t(texts.size()));
}

void ConfigData::AddIntArray(const std::int32_t* items, std::int32_t count) { AddArray(kIntArray, items, count); }
void ConfigData::AddFloatArray(const float* items, std::int32_t count) { AddArray(kFloatArray, items, count); }
void ConfigData::AddPStringArray(const PString* items, std::int32_t count) { AddArray(kTextArray, items, count); }

const std::int32_t* ConfigData::GetIntArray() const
{
    // A scalar int yields a pointer to the value itself, paired with a count of 1 from
    // GetArrayCount. The pointer stays valid only until the node's data changes.
    if (type == kInt)
        return &value.i;
    return type == kIntArray ? static_cast<const IntArray*>(value.record)->Items() : nullptr;
}

const float* ConfigData::GetFloatArray() const
{
    if (type == kFloat)
        return &value.f;
    return type == kFloatArray ? static_cast<const FloatArray*>(value.record)->Items() : nullptr;
}

const PString* ConfigData::GetPStringArray() const
{
    // A text node's handle is held as its node pointer, which is the whole
    // of a PString.
    static_assert(sizeof(PString) == sizeof(PString::Node*));
    // This points at the node's own field, so the pointer is valid only while the node keeps this
    // text.
    if (type == kText)
        return reinterpret_cast<const PString*>(&value.text);
    return type == kTextArray ? static_cast<const PStringArray*>(value.record)->Items() : nullptr;
}

// ---------------------------------------------------------------- storing

void ConfigData::operator<<(bool v) { SetIntData(v ? 1 : 0); }
void ConfigData::operator<<(unsigned short v) { SetIntData(v); }
void ConfigData::operator<<(int v) { SetIntData(v); }
// Unsigned values pass through long and then keep only their low 32 bits. UINT_MAX is stored as
// the word -1, which ToUnsigned reads back unchanged.
void ConfigData::operator<<(unsigned int v) { SetIntData(long(v)); }
void ConfigData::operator<<(long v) { SetIntData(v); }
void ConfigData::operator<<(unsigned long v) { SetIntData(long(v)); }
void ConfigData::operator<<(float v) { SetFloatData(v); }
void ConfigData::operator<<(const PString& v) { SetPStringData(v); }

void ConfigData::operator<<(const String& v)
{
    const char* text = v;
    // A String whose text pointer is null stores no data. Otherwise its own length is passed along
    // with the text.
    SetPStringData(text ? PString(text, v.Length()) : PString());
}

void ConfigData::operator<<(const Vector2& v)
{
    const float items[] = {v.x, v.y};
    SetFloatArray(items, 2);
}
void ConfigData::operator<<(const Vector3& v)
{
    const float items[] = {v.x, v.y, v.z};
    SetFloatArray(items, 3);
}
void ConfigData::operator<<(const Vector4& v)
{
    const float items[] = {v.x, v.y, v.z, v.w};
    SetFloatArray(items, 4);
}
void ConfigData::operator<<(const Color& v)
{
    const float items[] = {v.r, v.g, v.b, v.a};
    SetFloatArray(items, 4);
}
// The value is stored as the float array of its Euler angles. operator>>(Quaternion&) reads back
// three of those items and passes them to Set.
void ConfigData::operator<<(const Quaternion& v) { *this << v.GetEulerAngles(); }
void ConfigData::operator<<(const Size& v)
{
    const std::int32_t items[] = {v.width, v.height};
    SetIntArray(items, 2);
}
void ConfigData::operator<<(const Point& v)
{
    const std::int32_t items[] = {v.x, v.y};
    SetIntArray(items, 2);
}
void ConfigData::operator<<(const Rect& v)
{
    // The reading side copies the words into Rect's fields in declaration order. This order must
    // therefore match that layout; the static_assert checks only the size.
    const std::int32_t items[] = {v.x, v.y, v.width, v.height};
    SetIntArray(items, 4);
}
void ConfigData::operator<<(const Range<int>& v)
{
    const std::int32_t items[] = {v.min, v.max};
    SetIntArray(items, 2);
}
void ConfigData::operator<<(const Range<float>& v)
{
    const float items[] = {v.min, v.max};
    SetFloatArray(items, 2);
}

// ---------------------------------------------------------------- reading

std::int32_t ConfigData::ToInt() const
{
    // Text is parsed again on every call. Floats truncate toward zero, with out-of-range values
    // giving INT32_MIN. Array kinds give 0, not their first item.
    switch (type) {
    case kInt: return value.i;
    case kFloat: return Truncate(value.f);
    case kText: return TextToInt(value.text->Text());
    default: return 0;
    }
}

std::uint32_t ConfigData::ToUnsigned() const
{
    switch (type) {
    case kInt: return std::uint32_t(value.i);
    // Floats go through the signed truncation and are then reinterpreted. So -1.0f gives
    // 4294967295, and 3e9f gives INT32_MIN read as 2147483648.
    case kFloat: return std::uint32_t(Truncate(value.f));
    case kText: return TextToUnsigned(value.text->Text());
    default: return 0;
    }
}

ConfigData::operator int() const { return ToInt(); }
ConfigData::operator unsigned int() const { return ToUnsigned(); }

ConfigData::operator float() const
{
    switch (type) {
    // Ints above 2^24 may lose precision; for example, 16777217 becomes 16777216.0f.
    case kInt: return float(value.i);
    case kFloat: return value.f;
    case kText: return TextToFloat(value.text->Text());
    default: return 0.0f;
    }
}

ConfigData::operator PString() const { return type == kText ? Handle(value.text) : PString(); }
// This points into the stored text and stays valid only while the node holds it. Numbers give null
// here, since only DataToPString formats them.
ConfigData::operator const char*() const { return type == kText ? value.text->Text() : nullptr; }

bool ConfigData::Items(void* out, std::int32_t count) const
{
    // Int and float arrays share one 4-byte item layout, so the same copy serves both without
    // conversion: reading a float array as ints yields raw float bits.
    if (type != kIntArray && type != kFloatArray)
        return false;
    const auto* record = static_cast<const IntArray*>(value.record);
    // Asking for more items than are stored fails and leaves out untouched. Asking for fewer
    // copies just the first items, so a Rect read from a two-item array fails.
    if (record->count < count)
        return false;
    std::memcpy(out, record->Items(), std::size_t(count) * 4);
    return true;
}

// The record items go into the fields word for word, as stored.
#define QOR_CONFIG_RECORD(Type, items)                                                                      \
    ConfigData::operator Type() const                                                                      \
    {                                                                                                      \
        Type v{};                                                                                          \
        *this >> v;                                                                                        \
        return v;                                                                                          \
    }                                                                                                      \
    void ConfigData::operator>>(Type& v) const                                                             \
    {                                                                                                      \
        static_assert(sizeof(Type) == (items) * 4);                                                        \
        std::uint8_t bytes[(items) * 4];                                                                   \
        if (Items(bytes, items))                                                                           \
            std::memcpy(static_cast<void*>(&v), bytes, sizeof bytes);                                      \
    }
// Each conversion value-initialises its result before reading, so a failed read returns all zeros.
// A Size or Point read from a float array receives float bit patterns.
QOR_CONFIG_RECORD(Vector2, 2)
QOR_CONFIG_RECORD(Vector3, 3)
QOR_CONFIG_RECORD(Vector4, 4)
QOR_CONFIG_RECORD(Size, 2)
QOR_CONFIG_RECORD(Point, 2)
QOR_CONFIG_RECORD(Rect, 4)
#undef QOR_CONFIG_RECORD

void ConfigData::operator>>(Range<int>& v) const
{
    // Only the first two items are used; any further items are ignored.
    std::int32_t items[2];
    if (Items(items, 2))
        v = {items[0], items[1]};
}

void ConfigData::operator>>(Range<float>& v) const
{
    float items[2];
    if (Items(items, 2))
        v = {items[0], items[1]};
}

ConfigData::operator Color() const
{
    // All four channels start at zero, so a failed read gives transparent black. A successful
    // three-item read instead gets an alpha of 1.
    Color c(0, 0, 0, 0);
    *this >> c;
    return c;
}

void ConfigData::operator>>(Color& v) const
{
    float items[4];
    if (!Items(items, 3))
        return;
    // Reaching this line means Items has already accepted the record as an int or float array, so
    // reading its count through the IntArray header is valid. With three items alpha becomes 1.0f,
    // and with four the fourth item is used.
    const bool alpha = static_cast<const IntArray*>(value.record)->count >= 4;
    if (alpha)
        Items(items, 4);
    v = Color(items[0], items[1], items[2], alpha ? items[3] : 1.0f);
}

ConfigData::operator Quaternion() const
{
    Quaternion q;
    *this >> q;
    return q;
}

void ConfigData::operator>>(Quaternion& v) const
{
    float items[3];
    if (Items(items, 3))
        v.Set(items[0], items[1], items[2]);
}

void ConfigData::operator>>(int& v) const
{
    // The target is left unchanged when the node tests false, and the same holds for every
    // extraction below.
    if (*this)
        v = ToInt();
}
void ConfigData::operator>>(long& v) const
{
    // The value is read through ToInt, so it only ever spans the 32-bit range.
    if (*this)
        v = ToInt();
}
void ConfigData::operator>>(unsigned int& v) const
{
    if (*this)
        v = ToUnsigned();
}
void ConfigData::operator>>(unsigned long& v) const
{
    if (*this)
        v = ToUnsigned();
}
void ConfigData::operator>>(unsigned short& v) const
{
    // Only the low 16 bits are kept; for example, 70000 becomes 4464.
    if (*this)
        v = std::uint16_t(ToUnsigned());
}
void ConfigData::operator>>(float& v) const
{
    if (*this)
        v = float(*this);
}

void ConfigData::operator>>(bool& v) const
{
    if (!*this)
        return;
    switch (type) {
    case kNone: v = false; break;
    case kInt: v = value.i != 0; break;
    // Any nonzero int counts as true. Text is true only for "1" or "true" in any case, so "yes"
    // gives false.
    case kText: v = TextIsTrue(value.text->Text()); break;
    default: break; // floats and arrays leave it
    }
}

void ConfigData::operator>>(PString& v) const
{
    if (*this)
        v = DataToPString();
}

void ConfigData::operator>>(String& v) const
{
    if (!*this)
        return;
    // Numbers are formatted by DataToPString first, so int and float nodes also give their text
    // form.
    const PString text = DataToPString();
    v.SetANSI(text.Text(), int(text.Length()));
}

PString ConfigData::DataToPString() const
{
    switch (type) {
    case kText: return Handle(value.text);
    // Ints are written in decimal, and floats use FloatToString's seven-significant-digit form.
    // Array kinds give a null PString.
    case kInt: return PString(std::to_string(value.i).c_str());
    case kFloat: return PString(static_cast<const char*>(FloatToString(value.f)));
    default: return PString();
    }
}

String ConfigData::FloatToString(float v)
{
    const double d = v;
    // The exponent of the first significant digit after rounding to seven.
    const std::string scientific = host::formatC("%.6e", d);
    const std::size_t mark = scientific.find_first_of("eE");
    // For zero and non-finite values e stays -1. Zero then takes the fixed branch with seven
    // decimals, giving "0.0000000", which is trimmed to "0.0".
    int e = -1;
    if (d != 0 && std::isfinite(d) && mark != std::string::npos)
        e = int(host::scanLong(std::string_view(scientific).substr(mark + 1), nullptr, 10));
    std::string text;
    if (!std::isfinite(d)) {
        text = host::formatC("%g", d);
    } else if (e >= -1 && e <= 6) {
        // Fixed notation with 6 - e decimals keeps seven significant digits. Trailing zeros are
        // trimmed but one digit after the point is kept. For example, 2.5f gives "2.500000" and
        // then "2.5", and 100.0f gives "100.0000" and then "100.0".
        text = host::formatC("%.*f", 6 - e, d);
        if (text.find('.') != std::string::npos) {
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.')
                text += '0';
        }
    } else {
        // Outside that range the scientific form is kept and zeros are trimmed from its mantissa.
        // For example, 0.0125f gives "1.250000e-02" and then "1.25e-02".
        std::string mantissa = scientific.substr(0, mark);
        mantissa.erase(mantissa.find_last_not_of('0') + 1);
        text = mantissa + scientific.substr(mark);
    }
    return String(text.c_str());
}

bool ConfigData::CompareData(const ConfigData& other) const
{
    // A node with no data is treated as text with a null node. Two empty nodes are therefore
    // equal, and an empty node differs from any node holding text.
    const std::int32_t t = type == kNone ? kText : type;
    if (other.type == kNone) {
        if (t != kText)
            return false;
    } else if (t != other.type) {
        return false;
    }
    switch (t) {
    case kText: {
        const void* mine = type == kText ? value.text : nullptr;
        const void* theirs = other.type == kText ? other.value.text : nullptr;
        // Text is compared by node identity, not by its characters.
        return mine == theirs;
    }
    case kIntArray:
    case kFloatArray: {
        const auto* a = static_cast<const IntArray*>(value.record);
        const auto* b = static_cast<const IntArray*>(other.value.record);
        // Int and float arrays are compared byte for byte, so a float array holding -0.0f differs
        // from one holding 0.0f.
        return a->count == b->count && std::memcmp(a->Items(), b->Items(), std::size_t(a->count) * 4) == 0;
    }
    case kTextArray: {
        const auto* a = static_cast<const PStringArray*>(value.record);
        const auto* b = static_cast<const PStringArray*>(other.value.record);
        if (a->count != b->count)
            return false;
        for (std::int32_t i = 0; i < a->count; ++i)
            if (a->Items()[i] != b->Items()[i])
                return false;
        return true;
    }
    // An int and a float of the same value have different kinds, so they never reach this branch
    // and never compare equal.
    default: return Word() == other.Word();
    }
}

// The sum is taken in pre-order: each name with its terminator, then the value. Int arrays add
// their count and then each item as explicit little-endian bytes, so the sum does not depend on
// host byte order. Floats add their FloatToString text with no terminator. A node with no data
// adds four zero bytes through Word.
unsigned long ConfigData::CalcCRC(unsigned long previous, const PString& exclude) const
{
    unsigned long sum = previous;
    auto add = [&sum](const void* bytes, std::size_t length) { sum = Crc::Calc(bytes, length, sum); };
    auto addText = [&add](const PString& text, bool terminator) {
        if (!text.IsNull())
            add(text.Text(), text.Length() + (terminator ? 1 : 0));
    };
    auto little = [&add](std::uint32_t word) {
        const std::uint8_t bytes[4] = {std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(word >> 16),
                                       std::uint8_t(word >> 24)};
        add(bytes, 4);
    };
    // The nodes in the order the sum visits them: each node, then its
    // children in order.
    std::vector<const ConfigData*> work{this};
    while (!work.empty()) {
        const ConfigData* node = work.back();
        work.pop_back();
        addText(node->name, true);
        switch (node->type) {
        case kText: addText(Handle(node->value.text), true); break;
        case kIntArray: {
            const auto* record = static_cast<const IntArray*>(node->value.record);
            little(std::uint32_t(record->count));
            for (std::int32_t i = 0; i < record->count; ++i)
                little(std::uint32_t(record->Items()[i]));
            break;
        }
        case kTextArray: {
            const auto* record = static_cast<const PStringArray*>(node->value.record);
            for (std::int32_t i = 0; i < record->count; ++i)
                addText(record->Items()[i], true);
            break;
        }
        case kFloat: {
            const String text = FloatToString(node->value.f);
            add(static_cast<const char*>(text), text.Length());
            break;
        }
        case kFloatArray: {
            const auto* record = static_cast<const FloatArray*>(node->value.record);
            for (std::int32_t i = 0; i < record->count; ++i) {
                const String text = FloatToString(record->Items()[i]);
                add(static_cast<const char*>(text), text.Length());
            }
            break;
        }
        default: little(node->Word()); break;
        }
        const std::size_t at = work.size();
        // Only direct children of the node the sum starts from are skipped by name, together with
        // their whole subtrees. Deeper nodes of the same name still count.
        for (const ConfigData* child : node->children)
            if (node != this || exclude.IsNull() || !(*child == exclude))
                work.push_back(child);
        // Visited in order: the first child is taken next.
        std::reverse(work.begin() + std::ptrdiff_t(at), work.end());
    }
    return sum;
}

} // namespace Qor
