// A read through a null pointer, by an instruction of its own so that no
// sanitizer check stands before it: the processor fault that the tests of
// what the fatal-error handler abandons raise.
#pragma once

#include <cstdint>

namespace testing_support {

__attribute__((noinline)) inline int readThroughNullPointer()
{
    static volatile std::uintptr_t address = 0;
    const std::uintptr_t where = address;
    int value;
    asm volatile("movl (%1), %0" : "=r"(value) : "r"(where) : "memory");
    return value;
}

} // namespace testing_support
