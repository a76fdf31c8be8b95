// The profiler's table and its display. The table and the display timers are
// process-wide under one lock; the chain of open scopes is the thread's own.
#include "Qor/Tarvik/diagnostics/Profile.h"

#include "Qor/Tarvik/base/Time.h"
#include "Qor/Tarvik/diagnostics/Console.h"

#include <algorithm>
#include <mutex>

namespace Qor {

namespace {

using SortFunc = bool (*)(const Profile::Info*, const Profile::Info*);

// Registered records sit in funcs in registration order until Sort reorders them, and nextid
// bounds every loop over them. The three timers gather the seconds passed to Display(float, ...)
// and are compared there with their frequencies: a display every 1/15 s, a sort every 0.5 s and a
// peak reset every 2 s by default.
struct State {
    std::mutex lock;
    Profile::Info* funcs[Profile::kMaxFuncs] = {};
    unsigned nextid = 0;
    SortFunc sort_func = Profile::SortTotal;
    float displayFreq = 1.0f / 15.0f;
    float sortFreq = 0.5f;
    float peekResetFreq = 2.0f;
    float displayTimer = 0, sortTimer = 0, peekTimer = 0;
};

State& S()
{
    // The state is allocated on the first call and never deleted, so calls made during static
    // destruction still find it.
    static auto* s = new State;
    return *s;
}

std::atomic<unsigned> enabled{0};
std::atomic<bool> childtime{true};
// Per thread: current is the innermost entered scope, and each scope's enclosing links back to the
// one it interrupted.
thread_local unsigned depth = 0;
thread_local Profile* current = nullptr;

std::uint64_t AverageUs(const Profile::Info& r, std::uint64_t ticksPerMs)
{
    const std::uint32_t count = r.count.load();
    if (count == 0 || ticksPerMs == 0)
        return 0;
    return std::uint64_t(r.total.load()) * 1000u / count / ticksPerMs;
}

void ResetLocked(State& s)
{
    for (unsigned i = 0; i < s.nextid; ++i) {
        s.funcs[i]->count = 0;
        s.funcs[i]->total = 0;
    }
}

} // namespace

Profile::Profile(Info* info) : record(info)
{
    // A record is timed only when its category shares a bit with the enabled mask. For example,
    // mask 3 times categories 1 and 2, and mask 0 times nothing. A skipped scope leaves entered
    // false.
    if (!record || !(record->category & enabled.load(std::memory_order_relaxed)))
        return;
    entered = true;
    ++depth;
    enclosing = current;
    current = this;
    Entry(record);
}

Profile::~Profile()
{
    if (!entered)
        return;
    Exit(record);
    --depth;
    current = enclosing;
}

void Profile::Entry(Info* info)
{
    // The count rises before registration, so a record beyond kMaxFuncs is still counted. Such a
    // record keeps kNoId and takes the lock again on every entry.
    info->count.fetch_add(1, std::memory_order_relaxed);
    if (info->id.load(std::memory_order_acquire) == kNoId) {
        State& s = S();
        std::lock_guard<std::mutex> hold(s.lock);
        // The id is checked again under the lock because another thread may have registered the
        // record after the acquire load above.
        if (info->id.load() == kNoId && s.nextid < kMaxFuncs) {
            s.funcs[s.nextid] = info;
            info->id.store(s.nextid++, std::memory_order_release);
        }
    }
    childTime = 0;
    // The start is read last, so time spent waiting for the registration lock is not charged to
    // the scope.
    start = Time::Us();
}

void Profile::Exit(Info* info)
{
    const std::uint32_t elapsed = Time::Us() - start;
    // Only the scope's own time is added. A 10 ms scope whose profiled children took 4 ms adds 6
    // to its total and, with child time on, 10 to its parent's childTime.
    info->total.fetch_add(elapsed - childTime, std::memory_order_relaxed);
    if (childtime.load(std::memory_order_relaxed) && enclosing)
        enclosing->childTime += elapsed;
}

void Profile::Enable(unsigned mask)
{
    enabled = mask;
}

void Profile::Disable()
{
    enabled = 0;
}

void Profile::ChildTime(bool on)
{
    childtime = on;
}

void Profile::SetSortFrequency(float seconds)
{
    std::lock_guard<std::mutex> hold(S().lock);
    S().sortFreq = seconds;
}

void Profile::SetDisplayFrequency(float seconds)
{
    std::lock_guard<std::mutex> hold(S().lock);
    S().displayFreq = seconds;
}

void Profile::SetPeekResetFrequency(float seconds)
{
    std::lock_guard<std::mutex> hold(S().lock);
    S().peekResetFreq = seconds;
}

unsigned Profile::GetFuncsCount()
{
    std::lock_guard<std::mutex> hold(S().lock);
    return S().nextid;
}

Profile::Info* const* Profile::GetFuncs()
{
    return S().funcs;
}

unsigned Profile::Depth()
{
    return depth;
}

bool Profile::SortTotal(const Info* a, const Info* b)
{
    return a->total.load() > b->total.load();
}

bool Profile::SortAvg(const Info* a, const Info* b)
{
    // Averages are compared by cross-multiplying in 64 bits, with a zero count taken as 1. For
    // example, 300/3 against 500/10 gives 3000 > 1500, so the first record sorts first.
    const std::uint64_t ca = a->count.load() ? a->count.load() : 1, cb = b->count.load() ? b->count.load() : 1;
    return std::uint64_t(a->total.load()) * cb > std::uint64_t(b->total.load()) * ca;
}

bool Profile::SortCount(const Info* a, const Info* b)
{
    return a->count.load() > b->count.load();
}

void Profile::SortBy(int option)
{
    std::lock_guard<std::mutex> hold(S().lock);
    switch (option) {
    case SortByTotal: S().sort_func = SortTotal; break;
    case SortByAverage: S().sort_func = SortAvg; break;
    case SortByCount: S().sort_func = SortCount; break;
    // Any other option clears the sort, and Sort then leaves the order as it is.
    default: S().sort_func = nullptr; break;
    }
}

void Profile::Sort()
{
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.sort_func)
        std::stable_sort(s.funcs, s.funcs + s.nextid, s.sort_func);
}

void Profile::Reset()
{
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    ResetLocked(s);
}

void Profile::ResetPeeks()
{
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    for (unsigned i = 0; i < s.nextid; ++i)
        s.funcs[i]->peak = 0;
}

void Profile::Display(Console& console, int maxLines)
{
    if (enabled.load() == 0)
        return;
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    // The arithmetic runs in 64 bits over the 32-bit counts and totals (here
    // and in AverageUs). In 32 bits a total times 1000 would wrap once a
    // function had spent 0.43 s since the last display (at the counter's
    // 10 MHz), and the totals, averages and peaks shown for every busy
    // function would be wrapped remainders.
    const std::uint64_t ticksPerMs = std::uint64_t(Time::GetCounterFrequency()) / 1000u;
    if (ticksPerMs == 0)
        return;
    unsigned shown = 0;
    std::uint64_t sum = 0; // in steps of 64 ticks
    // The listing stops at the first record under 64 ticks, so every record after it is hidden as
    // well.
    for (; shown < s.nextid && int(shown) < maxLines; ++shown) {
        Info& r = *s.funcs[shown];
        if (r.total.load() < 64)
            break;
        const std::uint64_t avg = AverageUs(r, ticksPerMs);
        // peak holds the highest average shown since the last ResetPeeks.
        if (avg > r.peak.load())
            r.peak = std::uint32_t(avg);
        sum += r.total.load() / 64;
    }
    console.Printf("Function:                       Count    Total    Avg  Total: %u\n",
                   unsigned(sum * 64 * 1000 / ticksPerMs));
    if (sum != 0) {
        for (unsigned i = 0; i < shown; ++i) {
            const Info& r = *s.funcs[i];
            console.Printf("%-28.28s %6u %8u %6u %6u ", r.name ? r.name : "", unsigned(r.count.load()),
                           unsigned(std::uint64_t(r.total.load()) * 1000 / ticksPerMs),
                           unsigned(AverageUs(r, ticksPerMs)), unsigned(r.peak.load()));
            // The bar length is the record's share of 36. For example, 10 steps out of a sum of 20
            // gives 18. A share of 0 or 36 draws no bar.
            const std::uint64_t share = 36 * (std::uint64_t(r.total.load()) / 64) / sum;
            if (share >= 1 && share <= 35)
                console.Bar(int(share), 18);
            console.Print("\n");
        }
    }
    // Counts and totals are cleared, so each display covers only the time since the previous one.
    ResetLocked(s);
}

void Profile::Display(float elapsed, Console& console, int maxLines)
{
    // This test also rejects NaN, because a comparison with NaN is false.
    if (!(elapsed > 0))
        return;
    State& s = S();
    bool show, sort = false, peeks = false;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.displayTimer += elapsed;
        s.sortTimer += elapsed;
        s.peekTimer += elapsed;
        show = s.displayTimer >= s.displayFreq;
        if (show) {
            s.displayTimer -= s.displayFreq;
            // If the timer is still a whole period behind after subtracting one, it drops to 0, so
            // one long frame triggers one display and not several in a row. For example, 0.2 s at
            // 1/15 s leaves 0.133, which is reset to 0.
            if (s.displayTimer >= s.displayFreq)
                s.displayTimer = 0;
            if (s.sortTimer >= s.sortFreq) {
                sort = true;
                s.sortTimer = 0;
            }
            if (s.peekTimer >= s.peekResetFreq) {
                peeks = true;
                s.peekTimer = 0;
            }
        }
    }
    // Sort, Display and ResetPeeks each take the non-recursive lock themselves, so they run only
    // after it is released here.
    if (!show)
        return;
    if (sort)
        Sort();
    console.Clear();
    Display(console, maxLines);
    // Peaks are reset after the display, so the peaks shown still include this interval.
    if (peeks)
        ResetPeeks();
}

void Profile::LogDisplay()
{
    if (enabled.load() != 0)
        Sort();
}

} // namespace Qor
