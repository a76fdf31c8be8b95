// FlatDynamicArray, the content system's contiguous growable array (float
// lists, the text reader's bytes, alias pairs): elements in one Qor::Alloc
// buffer, a count in use, and a growth step chosen per instance.
//
// Invariants:
// - count <= capacity: shrinking the capacity below the count drops the
//   elements beyond it;
// - a full array grows by its growth step, or by half its capacity once that
//   is larger, so that filling it element by element stays linear however
//   long it gets;
// - the growth step is at least 1.
#pragma once

#include "Qor/Tarvik/memory/Alloc.h"

#include <cstddef>
#include <new>
#include <utility>

namespace dapplex {

template <class T>
class FlatDynamicArray {
public:
    explicit FlatDynamicArray(std::size_t growthStep = 16) : growthStep(growthStep ? growthStep : 1) {}
    FlatDynamicArray(const FlatDynamicArray&) = delete;
    FlatDynamicArray& operator=(const FlatDynamicArray&) = delete;
    virtual ~FlatDynamicArray() { SetCapacity(0); }

    // Nothing when n is the capacity; 0 frees the buffer; otherwise a new
    // buffer of n elements receives the first min(count, n) of them.
    void SetCapacity(std::size_t n)
    {
        if (n == capacity)
            return;
        T* fresh = n ? static_cast<T*>(Qor::Alloc::NewOrThrow(n * sizeof(T))) : nullptr;
        const std::size_t kept = count < n ? count : n;
        for (std::size_t i = 0; i < kept; ++i)
            new (fresh + i) T(std::move(data[i]));
        for (std::size_t i = 0; i < count; ++i)
            data[i].~T();
        Qor::Alloc::Delete(data);
        data = fresh;
        capacity = n;
        count = kept;
    }

    void Append(const T& value)
    {
        if (count >= capacity) {
            const std::size_t half = capacity / 2;
            T copy(value); // `value` may live in the buffer that moves
            SetCapacity(count + (half > growthStep ? half : growthStep));
            new (data + count) T(std::move(copy));
        } else {
            new (data + count) T(value);
        }
        ++count;
    }

    // Drops the elements from `n` on; the buffer stays.
    void Truncate(std::size_t n)
    {
        while (count > n)
            data[--count].~T();
    }

    T& operator[](std::size_t index) { return data[index]; }
    const T& operator[](std::size_t index) const { return data[index]; }
    T* Data() { return data; }
    const T* Data() const { return data; }
    std::size_t Count() const { return count; }
    std::size_t Capacity() const { return capacity; }
    std::size_t GrowthStep() const { return growthStep; }
    void SetGrowthStep(std::size_t step) { growthStep = step ? step : 1; }

    QOR_ALLOCATED_CLASS

private:
    T* data = nullptr;
    std::size_t capacity = 0;
    std::size_t count = 0;
    std::size_t growthStep;
};

} // namespace dapplex
