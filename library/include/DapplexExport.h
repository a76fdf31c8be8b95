// Visibility of the library's interface. Exported functions are extern "C"
// under their plain names; everything else in libdapplex.so stays hidden but
// the kernel's classes, which the kernel exports itself. The headers of this folder are C11 as
// well as C++.
#pragma once

#ifdef __cplusplus
#define DAPPLEX_API extern "C" __attribute__((visibility("default")))
#else
#define DAPPLEX_API __attribute__((visibility("default")))
#endif

// Cancellation: a cancel (pthread_cancel) aimed at a thread while it is
// inside an exported function is held off until the function returns; it
// takes effect at the caller's own next cancellation point after that. So a
// thread whose only cancellation points lie inside exported functions (a
// loop of calls and nothing else) is never cancelled: such a loop calls
// pthread_testcancel itself.

// A text a function returns is written into the caller's buffer of this many
// characters, at most DAPPLEX_OUT_BUFFER_SIZE - 1 bytes and a NUL, unless its
// header names a buffer of its own (the package family's names).
#define DAPPLEX_OUT_BUFFER_SIZE 512

#ifdef __cplusplus
inline constexpr int kDapplexOutBufferSize = DAPPLEX_OUT_BUFFER_SIZE;
#endif
