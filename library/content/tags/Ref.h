// Ref, the counted reference through which tags, data blocks and the objects
// they point into are handed around. Holding a Ref is holding one reference
// to an object counted by its own AddRef and Release (Qor::ReferenceCount):
// copying adds one, destroying or reassigning releases the old object. An
// assignment adds the new reference before it releases the old one, so
// assigning a reference to itself is safe. A null Ref holds nothing. Adopt,
// Detach and the copies and moves are those of every counted handle
// (Qor::CountedHandle).
//
// Ref, like every class and function of the content system, lives in
// namespace dapplex; only the exported C functions stand at global scope.
#pragma once

#include "Qor/Tarvik/memory/CountedHandle.h"
#include "Qor/Tarvik/memory/ReferenceCount.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace dapplex {

template <class T>
class Ref : public Qor::CountedHandle<Ref<T>, T> {
    using Handle = Qor::CountedHandle<Ref<T>, T>;

public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Shares `object`: adds a reference.
    explicit Ref(T* object) : Handle(Handle::Share(object)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get()))
    {
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& other) noexcept : Handle(other.Detach())
    {
    }

    using Handle::Reset;

    T* Get() const { return this->held; }
    T* operator->() const { return this->held; }
    T& operator*() const { return *this->held; }
    explicit operator bool() const { return this->held != nullptr; }
    template <class U>
    bool operator==(const Ref<U>& other) const
    {
        return this->held == other.Get();
    }
    bool operator==(std::nullptr_t) const { return this->held == nullptr; }
};

// A new object of T made with the arguments, held by its first reference.
template <class T, class... Args>
Ref<T> MakeRef(Args&&... args)
{
    return Ref<T>::Adopt(new T(std::forward<Args>(args)...));
}

} // namespace dapplex
