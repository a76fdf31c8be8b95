// Critical sections over std::recursive_mutex.
#include "Qor/Tarvik/threads/CriticalSection.h"

namespace Qor {

CriticalSection::CriticalSection(const char*) {}

CriticalSection::~CriticalSection() = default;

bool CriticalSection::Lock(unsigned long)
{
    section.lock();
    return true;
}

bool CriticalSection::Unlock()
{
    section.unlock();
    return true;
}

bool CriticalSection::Unlock(unsigned long)
{
    return false;
}

} // namespace Qor
