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
#include "Qor/Tarvik/text/PStringCache.h"

#include <atomic>
#include <cstdarg>

namespace Qor {

class QOR_API PString {
public:
    using Node = PStringCache::Node;

    PString() = default;
    PString(const char* text) : node(Init()->Create(reinterpret_cast<const unsigned char*>(text))) {}
    PString(const char* text, unsigned length)
        : node(Init()->Create(reinterpret_cast<const unsigned char*>(text), text ? length : 0))
    {
    }
    PString(const PString& other) : node(other.node)
    {
        if (node)
            PStringCache::AddRef(node);
    }
    PString(PString&& other) noexcept : node(other.node) { other.node = nullptr; }
    ~PString()
    {
        if (node)
            PStringCache::Destroy(node);
    }
    PString& operator=(const PString& other)
    {
        if (other.node)
            PStringCache::AddRef(other.node);
        if (node)
            PStringCache::Destroy(node);
        node = other.node;
        return *this;
    }
    PString& operator=(PString&& other) noexcept
    {
        if (this != &other) {
            if (node)
                PStringCache::Destroy(node);
            node = other.node;
            other.node = nullptr;
        }
        return *this;
    }

    // Takes over a reference that a cache operation handed out.
    static PString Adopt(Node* node)
    {
        PString p;
        p.node = node;
        return p;
    }
    // Gives up this handle's reference and leaves the handle null.
    Node* Detach()
    {
        Node* n = node;
        node = nullptr;
        return n;
    }

    // The text, or null for the null handle.
    const char* Text() const { return node ? node->Text() : nullptr; }
    unsigned Length() const { return node ? node->length : 0; }
    Node* GetNode() const { return node; }
    bool IsNull() const { return node == nullptr; }

    bool operator==(const PString& other) const { return node == other.node; }
    bool operator!=(const PString& other) const { return node != other.node; }

    void ToLower() { node = Init()->ToLower(node); }
    void ToUpper() { node = Init()->ToUpper(node); }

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

    Node* node = nullptr;
};

QOR_API PString operator+(const PString& left, const PString& right);
QOR_API PString operator+(const PString& left, const char* right);

} // namespace Qor
