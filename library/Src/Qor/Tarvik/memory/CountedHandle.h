// Qor::CountedHandle, the one pointer inside a handle that holds one
// reference to a counted object, and what every such handle does with that
// reference: a copy adds one, a move takes it over and leaves its source
// null, destroying or reassigning the handle releases the old object, and
// an assignment adds the new reference before it releases the old one, so
// assigning a handle to itself is safe. A null handle holds nothing.
//
// `Handle` is the handle class built on it, which `Adopt` answers;
// `Counting` adds and releases a reference (`AddRef(p)` and `Release(p)`,
// never given null), by default through the object's own AddRef and Release
// (Qor::ReferenceCount).
#pragma once

namespace Qor {

// Counting through the object's own count.
struct OwnCount {
    template <class T>
    static void AddRef(T* object)
    {
        object->AddRef();
    }
    template <class T>
    static void Release(T* object)
    {
        object->Release();
    }
};

template <class Handle, class Pointee, class Counting = OwnCount>
class CountedHandle {
public:
    CountedHandle(const CountedHandle& other) : held(Share(other.held)) {}
    CountedHandle(CountedHandle&& other) noexcept : held(other.held) { other.held = nullptr; }

    CountedHandle& operator=(const CountedHandle& other)
    {
        Pointee* old = held;
        held = Share(other.held);
        if (old)
            Counting::Release(old);
        return *this;
    }
    CountedHandle& operator=(CountedHandle&& other) noexcept
    {
        if (this != &other) {
            Pointee* old = held;
            held = other.held;
            other.held = nullptr;
            if (old)
                Counting::Release(old);
        }
        return *this;
    }

    // Takes over a reference the caller already holds, such as the one a new
    // object starts with or one that a count's own operation handed out.
    static Handle Adopt(Pointee* pointee)
    {
        Handle handle;
        static_cast<CountedHandle&>(handle).held = pointee;
        return handle;
    }
    // Gives up the handle's reference without releasing it and leaves the
    // handle null.
    Pointee* Detach()
    {
        Pointee* p = held;
        held = nullptr;
        return p;
    }

protected:
    CountedHandle() = default;
    // Takes over `adopted`, as Adopt does.
    explicit CountedHandle(Pointee* adopted) : held(adopted) {}
    ~CountedHandle() { Reset(); }

    // Adds a reference to `pointee` when it is not null, for a handle that
    // shares it.
    static Pointee* Share(Pointee* pointee)
    {
        if (pointee)
            Counting::AddRef(pointee);
        return pointee;
    }
    // Releases the reference and leaves the handle null.
    void Reset()
    {
        Pointee* old = held;
        held = nullptr;
        if (old)
            Counting::Release(old);
    }

    Pointee* held = nullptr;
};

} // namespace Qor
