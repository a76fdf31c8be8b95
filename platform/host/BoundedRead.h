// Reading a file from outside, a game's or a program folder's, within a
// bound: each reader states the most it takes of its kind of file, and a
// larger file is refused (EFBIG) by its size, before any memory is reserved
// for it or any byte read. No reader of the library or the program takes an
// outside file into memory but through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace host {

// The most bytes of a text file from outside that any reader takes into
// memory: an asset's "config.txt", the settings files of a game folder, a
// text package, 16 MiB, far beyond any such file (a few KiB). It is one
// rule for the library's tag file reader (TDBContainer::Load) and the
// program's own readers of the same files: a larger file is refused as
// unreadable, by its size, before any of it is read.
inline constexpr std::size_t kMostTextFileBytes = std::size_t(16) << 20;

// Reads a whole file (resolved without regard to case) of at most
// `mostBytes` bytes; false when it cannot. Each reader states the most it
// takes of its kind of file, so that no file can make it allocate or read
// more: a larger file is refused (EFBIG) before any memory is reserved for
// it or any byte read, and so is one that grows past the bound while it is
// read. `out` is empty after a failure.
bool readWholeFile(std::string_view path, std::string& out, std::size_t mostBytes, int* cause = nullptr);

// Reads a file (resolved the same way) from its start, handing its bytes to
// `consume` a chunk at a time, in order, until the end or until `consume`
// answers false, for readers that need only the file's head or keep little
// of it: what was not asked for is never read. False when the file cannot
// be opened or a read fails (`consume` may have had chunks before); a stop
// asked by `consume` is no failure. A file larger than `mostBytes` is
// refused as readWholeFile refuses it, before its first chunk; one that
// grows past it fails (EFBIG) once its chunks reach the bound.
bool readFileChunks(std::string_view path, const std::function<bool(std::string_view)>& consume,
                    int* cause = nullptr, std::uint64_t mostBytes = UINT64_MAX);

// The first `mostBytes` bytes of a file (all of a shorter one) into `out`,
// for a reader that needs only the file's head: nothing past them is read.
// False as readFileChunks fails, `out` empty then.
bool readFileHead(std::string_view path, std::string& out, std::size_t mostBytes, int* cause = nullptr);

} // namespace host
