// What every exported function does at the library's edge: no exception ever
// leaves it (each one caught is logged), a cancel aimed at the calling thread
// takes effect only after it has returned, and result texts are copied into
// the caller's buffer without ever writing more than its size less one byte
// and a NUL: DAPPLEX_OUT_BUFFER_SIZE (512) characters, unless the family's
// header names a size of its own (the package family's names:
// DAPPLEX_NAME_BUFFER_SIZE, 256).
#pragma once

#include "DapplexExport.h"

#include "Qor/Tarvik/text/PString.h"
#include "Qor/Tarvik/threads/CancellationHold.h"

#include "host/Paths.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace Qor {
class File;
}

namespace dapplex {

// Copies `text` into the caller's buffer, cut at 511 bytes. A null buffer is
// left alone.
inline void copyToCallerBuffer(char* out, std::string_view text)
{
    if (!out)
        return;
    std::size_t n = text.size() < std::size_t(kDapplexOutBufferSize - 1) ? text.size() : std::size_t(kDapplexOutBufferSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// A caller's text argument; a null pointer reads as the empty text, whose
// data is never a null pointer: copied from with memcpy (even no bytes),
// a null pointer is undefined.
inline std::string_view callerText(const char* text)
{
    return text ? std::string_view(text) : std::string_view("", 0);
}

// A caller's tag name as tags are stored and found: in lower case. A null
// pointer reads as the empty name.
Qor::PString callerTagName(const char* name);

// The identity of the file on disk that a tag file's reader opens by
// `path`: a substitution's name is followed through its layers, as the file
// layer opens it, and a disk path in any spelling or through a link gives
// the file it names; none when nothing is there. `keep`, when given, is left
// holding the file open.
std::optional<host::FileIdentity> identityOfFileAt(const char* path, Qor::File* keep = nullptr);

// Writes the exception being handled to the log's "Export" channel as an
// error, with the name of the exported function it stopped. Called only
// inside a catch block; never throws.
void logSwallowedException(const char* function) noexcept;

// Runs `body` and turns any exception into `fallback`, logging it.
// `function` names the exported function: by default the caller's name.
// The thread's cancellation is held off meanwhile: the unwinding of a
// cancelled thread cannot pass this noexcept edge, and a call cut short
// could leave the library's state half changed.
template <class Result, class Body>
Result guarded(Result fallback, Body&& body, const char* function = __builtin_FUNCTION()) noexcept
{
    Qor::CancellationHold hold;
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        logSwallowedException(function);
        return fallback;
    }
}

// The same for functions without a result.
template <class Body>
void guardedVoid(Body&& body, const char* function = __builtin_FUNCTION()) noexcept
{
    Qor::CancellationHold hold;
    try {
        std::forward<Body>(body)();
    } catch (...) {
        logSwallowedException(function);
    }
}

} // namespace dapplex
