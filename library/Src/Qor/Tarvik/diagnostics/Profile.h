// A scoped code timer. A Qor::Profile made at the top of a function adds the
// call and the function's own time (without the time of profiled functions
// it calls) to the function's static record; the table of records is sorted
// and shown on a Qor::Console.
//
// Invariants:
// - a scope remembers whether it was entered, so enabling or disabling the
//   profiler while it is open cannot unbalance the open scopes;
// - the open scopes (depth and the innermost one) are kept per thread; the
//   counts and totals of a record are atomic, so threads may share records;
// - the table holds at most kMaxFuncs records, registered under a lock; a
//   record beyond that is still counted and timed but never listed.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

#include <atomic>
#include <cstdint>

namespace Qor {

class Console;

class QOR_API Profile {
public:
    static constexpr unsigned kMaxFuncs = 4096;
    static constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

    struct Info {
        constexpr Info(const char* functionName, unsigned categoryMask = 1u)
            : name(functionName), category(categoryMask)
        {
        }
        const char* name;
        unsigned reserved = 0;
        std::atomic<std::uint32_t> count{0};
        std::atomic<std::uint32_t> total{0};
        std::atomic<std::uint32_t> id{kNoId};
        unsigned category;
        std::atomic<std::uint32_t> peak{0};
    };

    enum SortOption { SortByTotal = 0, SortByAverage = 1, SortByCount = 2 };

    explicit Profile(Info* record);
    ~Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    static void Enable(unsigned mask);
    static void Disable();
    static void ChildTime(bool on);
    static void SetSortFrequency(float seconds);
    static void SetDisplayFrequency(float seconds);
    static void SetPeekResetFrequency(float seconds);
    static unsigned GetFuncsCount();
    static Info* const* GetFuncs();
    static void SortBy(int option);
    static void Sort();
    static void Reset();
    static void ResetPeeks();
    static void Display(Console& console, int maxLines);
    static void Display(float elapsedSeconds, Console& console, int maxLines);
    static void LogDisplay();
    // Open timed scopes of the calling thread.
    static unsigned Depth();

    static bool SortTotal(const Info* a, const Info* b);
    static bool SortAvg(const Info* a, const Info* b);
    static bool SortCount(const Info* a, const Info* b);

private:
    void Entry(Info* record);
    void Exit(Info* record);

    Info* record;
    Profile* enclosing = nullptr;
    std::uint32_t childTime = 0;
    std::uint32_t start = 0;
    bool entered = false;
};

} // namespace Qor

// Times the enclosing function under `name`, in category 1.
#define QOR_PROFILE(name)                                 \
    static ::Qor::Profile::Info qorProfileInfo_{name, 1u}; \
    ::Qor::Profile qorProfileScope_(&qorProfileInfo_)
