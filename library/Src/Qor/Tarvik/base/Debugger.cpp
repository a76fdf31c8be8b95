// The debugger sink and the read probe of Qor::Debugger.
//
// The probe asks the kernel to copy the bytes into a pipe: write() answers
// EFAULT for memory that cannot be read, where touching the bytes ourselves
// would fault. It reads the pipe empty again after each piece, so a probe
// never blocks on a full pipe.
#include "Qor/Tarvik/base/Debugger.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace Qor {

namespace {

struct SinkState {
    std::mutex lock;
    Debugger::Sink sink = nullptr;
    void* context = nullptr;
};

SinkState& State()
{
    static SinkState state;
    return state;
}

} // namespace

void Debugger::Output(const char* text)
{
    if (!text)
        return;
    SinkState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.sink) {
        s.sink(text, s.context);
    } else {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

void Debugger::SetSink(Sink sink, void* context)
{
    SinkState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.sink = sink;
    s.context = sink ? context : nullptr;
}

bool Debugger::IsReadValid(void* pointer, unsigned size)
{
    if (!pointer)
        return false;
    if (size == 0)
        return true;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    constexpr unsigned kPiece = 4096;
    char drain[kPiece];
    const char* p = static_cast<const char*>(pointer);
    bool readable = true;
    for (unsigned done = 0; done < size && readable;) {
        const unsigned n = size - done < kPiece ? size - done : kPiece;
        const ssize_t wrote = ::write(ends[1], p + done, n);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            readable = false;
            break;
        }
        done += unsigned(wrote);
        while (::read(ends[0], drain, sizeof drain) > 0) {
        }
    }
    ::close(ends[0]);
    ::close(ends[1]);
    return readable;
}

} // namespace Qor
