// Critical sections over std::recursive_mutex.
#include "Qor/Tarvik/threads/CriticalSection.h"

namespace Qor {

CriticalSection::CriticalSection(const char*) {}

CriticalSection::~CriticalSection() = default;

// NoteEntered runs only once the mutex is held, so every noted entry matches a real one.
bool CriticalSection::Lock(unsigned long)
{
    section.lock();
    NoteEntered();
    return true;
}

bool CriticalSection::Unlock()
{
    NoteLeaving();
    section.unlock();
    return true;
}

// Unlocks without NoteLeaving, unlike Unlock.
void CriticalSection::LeaveAbandoned()
{
    section.unlock();
}

// A counted release is not supported: it always returns false and releases nothing.
bool CriticalSection::Unlock(unsigned long)
{
    return false;
}

} // namespace Qor
