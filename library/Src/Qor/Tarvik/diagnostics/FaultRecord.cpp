// Capturing a fault inside the signal handler. Memory of the stack is read
// through process_vm_readv, which reports an unreadable address as an error
// instead of faulting, so a broken frame chain ends the walk.
#include "Qor/Tarvik/diagnostics/FaultRecord.h"

#include <csignal>
#include <cstring>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

namespace Qor {

namespace {

bool ReadWords(std::uint64_t address, std::uint64_t* out, unsigned count)
{
    iovec local{out, count * sizeof(std::uint64_t)};
    iovec remote{reinterpret_cast<void*>(address), count * sizeof(std::uint64_t)};
    return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(local.iov_len);
}

} // namespace

unsigned FaultRecord::CodeOf(int signalNumber, int signalCode, bool stackOverflow)
{
    switch (signalNumber) {
    case SIGSEGV:
        return stackOverflow ? 0xC00000FDu : 0xC0000005u;
    case SIGBUS:
        return signalCode == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV: return 0xC0000094u;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTINV: return 0xC0000090u;
        case FPE_FLTSUB: return 0xC000008Cu;
        default: return 0xC0000090u;
        }
    case SIGILL:
        return (signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG) ? 0xC0000096u : 0xC000001Du;
    default:
        return 0;
    }
}

// The store that first reaches the guard often lies above the stack
// pointer: a frame lowers the pointer past its locals first and then fills
// them. So the fault is placed against the thread's stack, not measured
// downwards from the stack pointer (which, in unsigned arithmetic, took
// such a fault for an access violation).
bool FaultRecord::IsStackOverflow(std::uint64_t address, std::uint64_t stackPointer, StackRange stack)
{
    if (address == 0)
        return false;
    if (stack.low < stack.high) {
        const std::uint64_t from = stack.low > kBeyondStack ? stack.low - kBeyondStack : 0;
        return address >= from && address < stack.high;
    }
    return address >= stackPointer ? address - stackPointer < kBeyondStack : stackPointer - address < kBeyondStack;
}

void FaultRecord::Capture(int signalNumber, const void* signalInfo, const void* context, StackRange stack)
{
    const auto* info = static_cast<const siginfo_t*>(signalInfo);
    const auto* uc = static_cast<const ucontext_t*>(context);
    signal = signalNumber;
    signalCode = info ? info->si_code : 0;
    faultAddress = info ? reinterpret_cast<std::uint64_t>(info->si_addr) : 0;
    frameCount = 0;
    recoverable = false;
#if defined(__x86_64__)
    if (uc) {
        const greg_t* g = uc->uc_mcontext.gregs;
        rax = g[REG_RAX]; rbx = g[REG_RBX]; rcx = g[REG_RCX]; rdx = g[REG_RDX];
        rsp = g[REG_RSP]; rbp = g[REG_RBP]; rsi = g[REG_RSI]; rdi = g[REG_RDI];
        r[0] = g[REG_R8]; r[1] = g[REG_R9]; r[2] = g[REG_R10]; r[3] = g[REG_R11];
        r[4] = g[REG_R12]; r[5] = g[REG_R13]; r[6] = g[REG_R14]; r[7] = g[REG_R15];
        rip = g[REG_RIP];
        eflags = g[REG_EFL];
        const std::uint64_t csgsfs = static_cast<std::uint64_t>(g[REG_CSGSFS]);
        cs = unsigned(csgsfs & 0xFFFF);
        gs = unsigned((csgsfs >> 16) & 0xFFFF);
        fs = unsigned((csgsfs >> 32) & 0xFFFF);
    }
#endif
    code = CodeOf(signalNumber, signalCode, signalNumber == SIGSEGV && IsStackOverflow(faultAddress, rsp, stack));
    if (!uc)
        return;
    frames[frameCount++] = rip;
    if (code == 0xC00000FDu)
        return;
    std::uint64_t frame = rbp;
    while (frameCount < kMaxFrames) {
        std::uint64_t pair[2];
        if (frame == 0 || frame % 8 != 0 || !ReadWords(frame, pair, 2))
            break;
        const std::uint64_t returnAddress = pair[1];
        if (returnAddress == 0)
            break;
        frames[frameCount++] = returnAddress;
        const std::uint64_t next = pair[0];
        if (next <= frame)
            break;
        frame = next;
    }
}

} // namespace Qor
