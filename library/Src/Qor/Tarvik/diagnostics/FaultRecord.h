// What the signal handler keeps of a processor fault: the system exception
// code it maps to, the x86-64 registers of the signal's context and the
// return addresses of the frame-pointer chain. It is filled inside the
// signal handler with plain stores and safe reads only, and turned into a
// Qor::HardwareException's text afterwards on the thread's normal stack.
//
// Invariants:
// - at most kMaxFrames addresses; frames[0] is the faulting instruction;
// - no frame was walked for a stack overflow (walking could fault again).
#pragma once

#include <cstdint>

namespace Qor {

// The addresses of a thread's stack, [low, high), with its guard at the low
// end or below it; both 0 when they are not known.
struct StackRange {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
};

struct FaultRecord {
    static constexpr unsigned kMaxFrames = 51;

    unsigned code = 0;
    int signal = 0;
    int signalCode = 0;
    std::uint64_t faultAddress = 0;
    // RAX RBX RCX RDX RSP RBP RSI RDI R8..R15 RIP EFLAGS CS GS FS
    std::uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsp = 0, rbp = 0, rsi = 0, rdi = 0;
    std::uint64_t r[8] = {};
    std::uint64_t rip = 0, eflags = 0;
    unsigned cs = 0, gs = 0, fs = 0;
    bool recoverable = false;
    unsigned frameCount = 0;
    std::uint64_t frames[kMaxFrames] = {};

    // How far below its stack a thread's overflow may land: the guard gap
    // below the main thread's stack, and a frame that steps past its end.
    static constexpr std::uint64_t kBeyondStack = 64 * 1024;

    // Fills the record from a signal's information and context (ucontext_t)
    // of a fault on the thread whose stack is `stack`; safe inside a signal
    // handler.
    void Capture(int signalNumber, const void* signalInfo, const void* context, StackRange stack = {});
    // The system exception code of a signal and its si_code.
    static unsigned CodeOf(int signalNumber, int signalCode, bool stackOverflow);
    // Whether a fault at `address` is the thread's stack running out: the
    // address lies in the thread's stack (whose pages are all there, so
    // that only its guard faults) or within kBeyondStack below it. Where
    // the stack is not known, the address lies within kBeyondStack of the
    // stack pointer, on either side.
    static bool IsStackOverflow(std::uint64_t address, std::uint64_t stackPointer, StackRange stack);
};

} // namespace Qor
