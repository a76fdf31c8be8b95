// Visibility of the library's interface. Exported functions are extern "C"
// under their plain names; the kernel classes are exported whole; everything
// else in libdapplex.so stays hidden.
#pragma once

#define DAPPLEX_API extern "C" __attribute__((visibility("default")))

// Every text a function returns is written into the caller's buffer of this
// many characters: at most kDapplexOutBufferSize - 1 bytes and a NUL.
#ifdef __cplusplus
inline constexpr int kDapplexOutBufferSize = 512;
#endif
