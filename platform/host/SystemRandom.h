// Random bytes from the system's source, and seeds that fall back on the
// clock when the source cannot answer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Fills all `size` bytes of `bytes` from the system's random source; false
// when it could not (the bytes are then not to be used). With `wait` false
// the call does not wait for a source that is not yet ready, and fails.
bool systemRandom(void* bytes, std::size_t size, bool wait = true);

// A 64-bit seed from the system's random source, or, without it, one mixed
// from the clock, the process id and a per-process count of draws, so that
// two draws, or two processes, never share a seed and none is whatever the
// memory held.
std::uint64_t randomSeed(bool wait = true);

} // namespace host
