// The kernel's exceptions: Qor::Exception with its kinds Qor::FileEx (the
// file layer), AssertEx (failed assertions) and Qor::HardwareException (a
// processor fault turned into an exception by the fatal-error handler).
//
// Invariants:
// - the description holds at most 4095 characters and the reason at most
//   255; every formatted text is cut to its field, never written past it;
// - the file is a pointer to text that must outlive the exception (a source
//   file literal), not a copy;
// - the hardware flag is false after every constructor and changes only
//   through SetHardwareException.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

#include <cstdarg>
#include <cstddef>

namespace Qor {

class QOR_API Exception {
public:
    static constexpr std::size_t kDescriptionSize = 4096;
    static constexpr std::size_t kReasonSize = 256;

    Exception();
    // Description "No call stack available\r\n", reason empty (or the given
    // reason, cut to 255 characters).
    Exception(const char* file, int line);
    Exception(const char* file, int line, const char* reason);
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    virtual ~Exception();

    virtual const char* Class() const;
    virtual bool IsHardwareException() const;
    virtual const char* Description() const;
    virtual const char* Reason() const;

    bool HardwareException() const { return IsHardwareException(); }
    int Line() const { return line; }
    const char* File() const { return file; }
    void SetHardwareException(bool value) { hardware = value; }

    void InitMembers();
    void SetReasonf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void VSetReasonf(const char* format, va_list args);
    // Appends "  -  " and the formatted text to the reason.
    void AddReasonf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SetDescriptionf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void VSetDescriptionf(const char* format, va_list args);

private:
    char description[kDescriptionSize];
    char reason[kReasonSize];
    bool hardware;
    int line;
    const char* file;
};

class QOR_API FileEx : public Exception {
public:
    FileEx(const char* file, int line) : Exception(file, line) {}
    FileEx(const char* file, int line, const char* reason) : Exception(file, line, reason) {}
    const char* Class() const override;
};

// A processor fault. The fatal-error handler makes one from the fault's
// code (the system's exception code: a signal is mapped onto one) and the
// Qor::FaultRecord captured with it, and fills the description with its
// register dump and call stack.
class QOR_API HardwareException : public Exception {
public:
    struct ExceptionType {
        unsigned code;
        const char* name;
    };
    static const ExceptionType exceptionTypes[21];

    // The reason is the code's name, or "Unknown Exception - %08xh". With a
    // context (a Qor::FaultRecord) the description is the register dump and
    // the call stack.
    explicit HardwareException(unsigned code, const void* context = nullptr);
    const char* Class() const override;
    unsigned Code() const { return code; }
    const void* Context() const { return context; }
    // The name of a code, or null when the table has none.
    static const char* NameOf(unsigned code);

private:
    void GetCallStack(const void* record);

    unsigned code;
    const void* context;
};

} // namespace Qor

class QOR_API AssertEx : public Qor::Exception {
public:
    AssertEx(const char* file, int line, const char* condition) : Exception(file, line, condition) {}
    const char* Class() const override;
};
