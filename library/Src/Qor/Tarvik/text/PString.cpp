// The pooled-string handle's out-of-line operations: the cache's creation,
// formatting and the comparisons with their rules for the null handle.
#include "Qor/Tarvik/text/PString.h"

#include "Qor/Tarvik/base/Format.h"
#include "Qor/Tarvik/memory/UntilUnload.h"
#include "host/Text.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace Qor {

std::atomic<PStringCache*> PString::cache{nullptr};

namespace {

// Destroys the cache, with the texts it holds and its table, when the
// library is unloaded, once every static object of the library has let its
// handles go: registered before any of them is built, this runs after
// their destructors. At the process's exit it runs too, before the
// library's unload routine, and leaves the cache standing: another thread
// of the host may still use its handles while the exit handlers run.
void ReleasePooledStrings()
{
    if (LibraryUnloadNoted())
        delete PString::cache.exchange(nullptr, std::memory_order_acq_rel);
}

__attribute__((constructor(101))) void RegisterPooledStringRelease()
{
    std::atexit(&ReleasePooledStrings);
}

} // namespace

PStringCache* PString::MakeCache()
{
    // Made once, whichever thread comes first; handles in static objects
    // may outlive every other static, so the cache outlasts them all
    // (ReleasePooledStrings).
    static PStringCache* made = [] {
        auto* c = new PStringCache(PStringCache::kDefaultBuckets);
        cache.store(c, std::memory_order_release);
        return c;
    }();
    return made;
}

void PString::Setf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    held = Init()->Set(held, reinterpret_cast<const unsigned char*>(format), args);
    va_end(args);
}

int PString::Add(const char* format, va_list args)
{
    constexpr int kFirstTry = 1024;
    constexpr long kLongest = 32l * 1024 * 1024 - 1;
    // The argument list is read once per try, so the second try reads a
    // copy taken before the first.
    va_list again;
    va_copy(again, args);
    char first[kFirstTry];
    int n = VFormatInto(first, sizeof first, format, args);
    if (n > 0 && n < kFirstTry) {
        held = Init()->Ins(held, reinterpret_cast<const unsigned char*>(first), Length());
    } else if (n >= kFirstTry) {
        if (n > kLongest) {
            n = -1;
        } else {
            char* whole = static_cast<char*>(Alloc::NewOrThrow(std::size_t(n) + 1));
            n = VFormatInto(whole, std::size_t(n) + 1, format, again);
            if (n > 0)
                held = Init()->Ins(held, reinterpret_cast<const unsigned char*>(whole), Length());
            Alloc::Delete(whole);
        }
    }
    va_end(again);
    return n;
}

int PString::Addf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = Add(format, args);
    va_end(args);
    return n;
}

namespace {

int Sign(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareViews(std::string_view a, std::string_view b)
{
    return Sign(a.compare(b));
}

int CompareViewsIgnoreCase(std::string_view a, std::string_view b)
{
    return host::asciiCompareNoCase(a, b);
}

std::string_view ViewOf(const PStringCache::Node* n)
{
    return std::string_view(n->Text(), n->length);
}

// The rules for a null handle on either side; true when they decided.
bool CompareNull(const PStringCache::Node* a, const PStringCache::Node* b, int& result)
{
    if (a == b) {
        result = 0;
        return true;
    }
    if (!a) {
        result = b->length ? -1 : 0;
        return true;
    }
    if (!b) {
        result = a->length ? 1 : 0;
        return true;
    }
    return false;
}

bool CompareNullText(const PStringCache::Node* a, const char* b, int& result)
{
    if (!a) {
        result = b && *b ? -1 : 0;
        return true;
    }
    if (!b) {
        result = a->length ? 1 : 0;
        return true;
    }
    return false;
}

} // namespace

int PString::Compare(const PString& other) const
{
    int r;
    return CompareNull(held, other.held, r) ? r : CompareViews(ViewOf(held), ViewOf(other.held));
}

int PString::Compare(const char* other) const
{
    int r;
    return CompareNullText(held, other, r) ? r : CompareViews(ViewOf(held), other);
}

int PString::CompareIgnoreCase(const PString& other) const
{
    int r;
    return CompareNull(held, other.held, r) ? r : CompareViewsIgnoreCase(ViewOf(held), ViewOf(other.held));
}

int PString::CompareIgnoreCase(const char* other) const
{
    int r;
    return CompareNullText(held, other, r) ? r : CompareViewsIgnoreCase(ViewOf(held), other);
}

bool PString::EqualsIgnoreCase(const PString& other) const
{
    if (held == other.held)
        return true;
    if (!held || !other.held)
        return false;
    return host::asciiEqualNoCase(ViewOf(held), ViewOf(other.held));
}

bool PString::operator<(const PString& other) const
{
    if (!other.held)
        return false;
    if (!held)
        return true;
    return CompareViews(ViewOf(held), ViewOf(other.held)) < 0;
}

bool PString::operator>(const PString& other) const
{
    if (!held)
        return false;
    if (!other.held)
        return true;
    return CompareViews(ViewOf(held), ViewOf(other.held)) > 0;
}

int PString::SortPtr(const void* a, const void* b)
{
    const auto* x = static_cast<const PString*>(a)->held;
    const auto* y = static_cast<const PString*>(b)->held;
    return x < y ? -1 : (x > y ? 1 : 0);
}

PString operator+(const PString& left, const char* right)
{
    PString sum(left);
    PStringCache::Node* n = sum.Detach();
    n = PString::Init()->Ins(n, reinterpret_cast<const unsigned char*>(right), n ? n->length : 0);
    return PString::Adopt(n);
}

PString operator+(const PString& left, const PString& right)
{
    return left + right.Text();
}

} // namespace Qor
