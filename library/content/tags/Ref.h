// Ref, the counted reference through which tags, data blocks and the objects
// they point into are handed around. Holding a Ref is holding one reference:
// copying adds one, destroying or reassigning releases the old object. An
// assignment adds the new reference before it releases the old one, so
// assigning a reference to itself is safe. A null Ref holds nothing.
//
// Ref, like every class and function of the content system, lives in
// namespace dapplex; only the exported C functions stand at global scope.
#pragma once

#include "Qor/Tarvik/memory/ReferenceCount.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace dapplex {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Shares `object`: adds a reference.
    explicit Ref(T* object) : object(object)
    {
        if (object)
            object->AddRef();
    }
    Ref(const Ref& other) : Ref(other.object) {}
    Ref(Ref&& other) noexcept : object(other.object) { other.object = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get()))
    {
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& other) noexcept : object(other.Detach())
    {
    }
    ~Ref() { Reset(); }

    Ref& operator=(const Ref& other)
    {
        if (other.object)
            other.object->AddRef();
        T* old = object;
        object = other.object;
        if (old)
            old->Release();
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept
    {
        if (this != &other) {
            T* old = object;
            object = other.object;
            other.object = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }

    // Takes over a reference the caller already holds, such as the one a new
    // object starts with.
    static Ref Adopt(T* object)
    {
        Ref r;
        r.object = object;
        return r;
    }
    // Gives up the reference without releasing it.
    T* Detach()
    {
        T* o = object;
        object = nullptr;
        return o;
    }
    void Reset()
    {
        T* old = object;
        object = nullptr;
        if (old)
            old->Release();
    }

    T* Get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }
    template <class U>
    bool operator==(const Ref<U>& other) const
    {
        return object == other.Get();
    }
    bool operator==(std::nullptr_t) const { return object == nullptr; }

private:
    T* object = nullptr;
};

// A new object of T made with the arguments, held by its first reference.
template <class T, class... Args>
Ref<T> MakeRef(Args&&... args)
{
    return Ref<T>::Adopt(new T(std::forward<Args>(args)...));
}

} // namespace dapplex
