// The exception texts. Every write into the two fields goes through the
// kernel's formatter with the field's size, so long texts are cut.
#include "Qor/Tarvik/diagnostics/Exception.h"

#include "Qor/Tarvik/base/Format.h"

#include <cstring>

namespace Qor {

namespace {
// Default description that the file-and-line constructor writes, so a report of such an exception
// always has some description text.
constexpr const char* kNoCallStack = "No call stack available\r\n";
}

Exception::Exception()
{
    InitMembers();
}

// InitMembers runs first so every field has a value before the description is formatted and the
// file and line are stored.
Exception::Exception(const char* sourceFile, int sourceLine)
{
    InitMembers();
    FormatInto(description, sizeof description, "%s", kNoCallStack);
    file = sourceFile;
    line = sourceLine;
}

// Delegates for the description, file and line; a null reason becomes an empty one, and a long one
// is cut to kReasonSize - 1 characters.
Exception::Exception(const char* sourceFile, int sourceLine, const char* why) : Exception(sourceFile, sourceLine)
{
    FormatInto(reason, sizeof reason, "%s", why ? why : "");
}

// The fields are not initialised here; the assignment writes all five of them.
Exception::Exception(const Exception& other)
{
    *this = other;
}

Exception& Exception::operator=(const Exception& other)
{
    // The self-check also keeps memcpy from being called with the same buffer as source and
    // destination.
    if (this != &other) {
        std::memcpy(description, other.description, sizeof description);
        std::memcpy(reason, other.reason, sizeof reason);
        hardware = other.hardware;
        line = other.line;
        file = other.file;
    }
    return *this;
}

Exception::~Exception() = default;

void Exception::InitMembers()
{
    description[0] = '\0';
    reason[0] = '\0';
    hardware = false;
    line = 0;
    file = nullptr;
}

const char* Exception::Class() const
{
    return "Unknown";
}

bool Exception::IsHardwareException() const
{
    return hardware;
}

const char* Exception::Description() const
{
    return description;
}

const char* Exception::Reason() const
{
    return reason;
}

// A negative result from the formatter leaves the reason empty rather than holding a partly
// written text.
void Exception::VSetReasonf(const char* format, va_list args)
{
    if (VFormatInto(reason, sizeof reason, format, args) < 0)
        reason[0] = '\0';
}

void Exception::SetReasonf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VSetReasonf(format, args);
    va_end(args);
}

// Example: reason "abc" gives used = 3, the separator is written at offset 3 with 253 bytes of
// room, joined becomes 8, and the formatted text goes at offset 8 with 248 bytes of room.
void Exception::AddReasonf(const char* format, ...)
{
    const std::size_t used = std::strlen(reason);
    // A full reason (255 characters in 256 bytes) gets nothing appended, not even the separator.
    if (used + 1 >= sizeof reason)
        return;
    char* end = reason + used;
    FormatInto(end, sizeof reason - used, "%s", "  -  ");
    // Measured again because the separator itself may have been cut at the end of the field.
    const std::size_t joined = std::strlen(reason);
    va_list args;
    va_start(args, format);
    // If formatting fails, the reason is cut back to its old text plus the separator.
    if (VFormatInto(reason + joined, sizeof reason - joined, format, args) < 0)
        reason[joined] = '\0';
    va_end(args);
}

void Exception::VSetDescriptionf(const char* format, va_list args)
{
    if (VFormatInto(description, sizeof description, format, args) < 0)
        description[0] = '\0';
}

void Exception::SetDescriptionf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VSetDescriptionf(format, args);
    va_end(args);
}

const char* FileEx::Class() const
{
    return "File";
}

// System exception codes with their names, searched by NameOf; MainTryCatch builds its exception
// for foreign C++ exceptions from the last entry's code.
const HardwareException::ExceptionType HardwareException::exceptionTypes[21] = {
    {0xC0000005, "Access Violation"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0x80000003, "Breakpoint"},
    {0x80000002, "Data Type Misalignment"},
    {0xC000008D, "Floating Point Denormal Operation"},
    {0xC000008E, "Floating Point Divide By Zero"},
    {0xC000008F, "Floating Point Inexact Result"},
    {0xC0000090, "Floating Point Invalid Operaton"},
    {0xC0000091, "Floating Point Overflow"},
    {0xC0000092, "Floating Point Stack Check"},
    {0xC0000093, "Floating Point Underflow"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000006, "In Page Error"},
    {0xC0000094, "Integer Divide By Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000026, "Invalid Disposition"},
    {0xC0000025, "Non-continuable Exception"},
    {0xC0000096, "Privileged Instruction"},
    {0x80000004, "Single Step"},
    {0xC00000FD, "Stack Overflow"},
    {0xE06D7363, "C++ Exception"},
};

// Linear search that returns the first matching entry.
const char* HardwareException::NameOf(unsigned code)
{
    for (const ExceptionType& t : exceptionTypes)
        if (t.code == code)
            return t.name;
    return nullptr;
}

// The base is default-constructed, so the file is null and the line is 0. Without a context the
// description stays empty. Example: code 0x1234 with no entry gives "Unknown Exception -
// 00001234h".
HardwareException::HardwareException(unsigned faultCode, const void* faultContext) : code(faultCode), context(faultContext)
{
    if (const char* name = NameOf(faultCode))
        SetReasonf("%s", name);
    else
        SetReasonf("Unknown Exception - %08xh", faultCode);
    if (faultContext)
        GetCallStack(faultContext);
}

const char* HardwareException::Class() const
{
    return "Hardware";
}

} // namespace Qor

// Defined outside namespace Qor, matching the declaration of AssertEx.
const char* AssertEx::Class() const
{
    return "Assertion";
}
