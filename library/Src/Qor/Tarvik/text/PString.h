// Qor::PString, the library's interned text: a handle of one pointer to a
// node of the process-wide Qor::PStringCache. Copying a handle adds a
// reference; equal texts share one node, so handles compare equal by
// pointer, and comparing with a C text interns it first.
//
// The null handle (no node) is one form of the empty text; the empty text
// interned from a non-null text is a second form, a node of length 0. The
// two compare equal with Compare and differ as handles.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/CountedHandle.h"
#include "Qor/Tarvik/text/PStringCache.h"

#include <atomic>
#include <cstdarg>

namespace Qor {

// A pooled string's reference, counted in its cache node.
struct QOR_API PStringReference {
    static void AddRef(PStringCache::Node* node) { PStringCache::AddRef(node); }
    static void Release(PStringCache::Node* node) { PStringCache::Destroy(node); }
};

// The handle's copies, moves, Adopt (of a reference that a cache operation
// handed out) and Detach are those of every counted handle.
class QOR_API PString : public CountedHandle<PString, PStringCache::Node, PStringReference> {
public:
    using Node = PStringCache::Node;

    PString() = default;
    PString(const char* text) : CountedHandle(Init()->Create(reinterpret_cast<const unsigned char*>(text))) {}
    PString(const char* text, unsigned length)
        : CountedHandle(Init()->Create(reinterpret_cast<const unsigned char*>(text), text ? length : 0))
    {
    }

    // The text, or null for the null handle.
    const char* Text() const { return held ? held->Text() : nullptr; }
    unsigned Length() const { return held ? held->length : 0; }
    Node* GetNode() const { return held; }
    bool IsNull() const { return held == nullptr; }

    bool operator==(const PString& other) const { return held == other.held; }
    bool operator!=(const PString& other) const { return held != other.held; }

    void ToLower() { held = Init()->ToLower(held); }
    void ToUpper() { held = Init()->ToUpper(held); }

    // The process-wide cache, made on first use (safely from any thread).
    static PStringCache* Init()
    {
        PStringCache* c = cache.load(std::memory_order_acquire);
        return c ? c : MakeCache();
    }

    // Replaces the text with formatted text (the "C" locale); an empty result
    // gives the null handle.
    void Setf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Appends formatted text of any length up to 32 MB - 1 bytes; returns
    // the bytes appended, 0 for an empty result, negative when the format
    // failed or the text would be longer.
    int Add(const char* format, va_list args);
    int Addf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int Compare(const PString& other) const;
    int Compare(const char* other) const;
    int CompareIgnoreCase(const PString& other) const;
    int CompareIgnoreCase(const char* other) const;
    bool EqualsIgnoreCase(const PString& other) const;
    bool operator<(const PString& other) const;
    bool operator>(const PString& other) const;
    // Orders two handles (given as pointers to them) by node address: a fast
    // order for searching lists of handles, not an alphabetical one.
    static int SortPtr(const void* a, const void* b);

    QOR_ALLOCATED_CLASS

    static std::atomic<PStringCache*> cache;

private:
    static PStringCache* MakeCache();
};

QOR_API PString operator+(const PString& left, const PString& right);
QOR_API PString operator+(const PString& left, const char* right);

static_assert(sizeof(PString) == sizeof(PStringCache::Node*), "a handle is its node pointer alone");

} // namespace Qor
