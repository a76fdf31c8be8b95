// The text of a processor fault: the register dump of the x86-64 context and
// one line per captured frame, naming the module, the loadable segment and
// offset in it, and the function when the module exports its name. Built on
// the thread's normal stack after the fault was captured, so it may ask the
// dynamic loader.
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/base/Format.h"
#include "Qor/Tarvik/diagnostics/FaultRecord.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace Qor {

namespace {

// Carries the address in, and brings back from FindSegment the 1-based index of the loadable
// segment that holds it, the offset from that segment's start, and the module name the loader
// reports.
struct SegmentQuery {
    std::uintptr_t address;
    unsigned segment = 0;
    std::uintptr_t offset = 0;
    const char* module = nullptr;
};

// The callback of dl_iterate_phdr. It numbers only PT_LOAD headers, from 1, in header order.
// Returning 1 stops the walk at the first module that holds the address, and that result is what
// Locate reads as found.
int FindSegment(dl_phdr_info* info, std::size_t, void* data)
{
    auto* q = static_cast<SegmentQuery*>(data);
    unsigned index = 0;
    for (unsigned i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        ++index;
        const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        // The larger of the two sizes counts. With filesz 0x1000 and memsz 0x3000, the segment
        // spans 0x3000 bytes, so zero-filled data past the file's part is still matched.
        const std::uintptr_t size = ph.p_memsz > ph.p_filesz ? ph.p_memsz : ph.p_filesz;
        if (q->address >= start && q->address < start + size) {
            q->segment = index;
            q->offset = q->address - start;
            q->module = info->dlpi_name;
            return 1;
        }
    }
    return 0;
}

struct Location {
    SegmentQuery segment;
    Dl_info symbol{};
    bool found = false;
    bool named = false;
    // Stays "Unknown" while `found` is false.
    const char* module = "Unknown";
};

// Picks the module name in this order: dladdr's file name, then the loader's own name for the
// module, then "(main program)" when both are empty.
Location Locate(std::uint64_t address)
{
    Location l;
    l.segment.address = static_cast<std::uintptr_t>(address);
    if (!dl_iterate_phdr(FindSegment, &l.segment))
        return l;
    l.found = true;
    // `named` only means dladdr succeeded; dli_sname may still be null, so FormatFrame checks it.
    l.named = ::dladdr(reinterpret_cast<void*>(l.segment.address), &l.symbol) != 0;
    if (l.named && l.symbol.dli_fname && *l.symbol.dli_fname)
        l.module = l.symbol.dli_fname;
    else if (l.segment.module && *l.segment.module)
        l.module = l.segment.module;
    else
        l.module = "(main program)";
    return l;
}

// " address - segment(+offset) module [function+offset]"
void FormatFrame(char* out, std::size_t size, std::uint64_t address)
{
    const Location l = Locate(address);
    if (!l.found) {
        // An address that lies in no module prints segment 0 and offset 0.
        FormatInto(out, size, " %016llX - %08X(+%X) %s", static_cast<unsigned long long>(address), 0u, 0u,
                   "Unknown");
        return;
    }
    const int used = FormatInto(out, size, " %016llX - %08X(+%llX) %s", static_cast<unsigned long long>(address),
                                l.segment.segment, static_cast<unsigned long long>(l.segment.offset), l.module);
    // The function part is written after the text only when the returned count is positive and
    // below `size`. Its offset is address minus symbol start: 0x401234 in a symbol at 0x401200
    // prints "+0x34".
    if (used > 0 && l.named && l.symbol.dli_sname && static_cast<std::size_t>(used) < size)
        FormatInto(out + used, size - used, " %s+0x%llX", l.symbol.dli_sname,
                   static_cast<unsigned long long>(l.segment.address -
                                                   reinterpret_cast<std::uintptr_t>(l.symbol.dli_saddr)));
}

// Scratch for one frame line, shared by every call of GetCallStack.
char tmpDescription[1024];

} // namespace

// `context` is a FaultRecord. CF, ZF and SF are bits 0, 6 and 7 of EFLAGS, so 0x246 shows CF:0
// ZF:1 SF:0.
void HardwareException::GetCallStack(const void* context)
{
    const auto& f = *static_cast<const FaultRecord*>(context);
    const Location at = Locate(f.rip);
    SetDescriptionf(" \r\nException @ %016llX in %s\r\n \r\nRecoverable exception: %s\r\n \r\n"
                    "  RAX: %016llX  RBX: %016llX  RCX: %016llX  RDX: %016llX\r\n"
                    "  RSP: %016llX  RBP: %016llX  RSI: %016llX  RDI: %016llX\r\n"
                    "   R8: %016llX   R9: %016llX  R10: %016llX  R11: %016llX\r\n"
                    "  R12: %016llX  R13: %016llX  R14: %016llX  R15: %016llX\r\n \r\n"
                    "   CS: %04X   FS: %04X   GS: %04X\r\n"
                    "  RIP: %016llX  Fault address: %016llX\r\n \r\n"
                    "Flags: %08X (CF:%d ZF:%d SF:%d)\r\n \r\nCall Stack:\r\n \r\n",
                    static_cast<unsigned long long>(f.rip), at.module,
                    f.recoverable ? "Yes" : "No", (unsigned long long)f.rax, (unsigned long long)f.rbx,
                    (unsigned long long)f.rcx, (unsigned long long)f.rdx, (unsigned long long)f.rsp,
                    (unsigned long long)f.rbp, (unsigned long long)f.rsi, (unsigned long long)f.rdi,
                    (unsigned long long)f.r[0], (unsigned long long)f.r[1], (unsigned long long)f.r[2],
                    (unsigned long long)f.r[3], (unsigned long long)f.r[4], (unsigned long long)f.r[5],
                    (unsigned long long)f.r[6], (unsigned long long)f.r[7], f.cs, f.fs, f.gs,
                    (unsigned long long)f.rip, (unsigned long long)f.faultAddress, unsigned(f.eflags),
                    int(f.eflags & 1), int((f.eflags >> 6) & 1), int((f.eflags >> 7) & 1));
    // The header is copied out of the description so frame lines can be appended in place, then
    // set back in one call.
    char text[kDescriptionSize];
    std::strcpy(text, Description());
    std::size_t used = std::strlen(text);
    // Clamps the count so `frames` is never read past its end.
    const unsigned frames = f.frameCount < FaultRecord::kMaxFrames ? f.frameCount : FaultRecord::kMaxFrames;
    for (unsigned i = 0; i < frames; ++i) {
        // Leaves two bytes for the "\r\n" appended next.
        FormatFrame(tmpDescription, sizeof tmpDescription - 2, f.frames[i]);
        std::strcat(tmpDescription, "\r\n");
        const std::size_t n = std::strlen(tmpDescription);
        // Whole lines only: the first frame that would pass kDescriptionSize - 1 ends the list,
        // and every later frame is dropped.
        if (used + n > kDescriptionSize - 1)
            break;
        // Copies n + 1 bytes so the terminator comes along.
        std::memcpy(text + used, tmpDescription, n + 1);
        used += n;
    }
    // "%s" keeps a '%' in a module or function name from being read as a conversion.
    SetDescriptionf("%s", text);
}

} // namespace Qor
