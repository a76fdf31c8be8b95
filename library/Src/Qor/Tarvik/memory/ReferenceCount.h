// The intrusive reference count of shared kernel objects (tags, chunk files,
// plug-in instances). A new object holds one reference, its creator's; the
// last `Release` destroys it through its virtual destructor and returns its
// memory to Qor::Alloc. The count is a plain integer: an object shared
// between threads needs its users' own lock, except an object made shared
// (the SharedForever constructor), which is never counted at all: its count
// is never written, so any number of threads may add and release references
// to it at once, and it is never destroyed. Only an object that nothing
// changes after it is made may be shared so.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"

namespace Qor {

class QOR_API ReferenceCount : public Allocated {
public:
    ReferenceCount() = default;
    // A copy is a new object: it starts with its creator's one reference.
    ReferenceCount(const ReferenceCount&) : count(1) {}
    ReferenceCount& operator=(const ReferenceCount&) { return *this; }

    void AddRef() const
    {
        if (count != kSharedForever)
            ++count;
    }
    // True when this was the last reference and the object is gone.
    bool Release() const;
    long RefCount() const { return count; }

protected:
    struct SharedForever {};
    explicit ReferenceCount(SharedForever) : count(kSharedForever) {}
    virtual void DeleteThis() const;
    virtual ~ReferenceCount();

private:
    static constexpr long kSharedForever = -1;
    mutable long count = 1;
};

} // namespace Qor
