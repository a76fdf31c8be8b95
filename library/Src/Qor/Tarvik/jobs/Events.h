// Qor::Events, a list of timed events kept in the order they fall due; the
// owner calls `Update` with its current time and the due events fire.
//
// Invariants:
// - the scheduled list is sorted by next time, earliest first; an event
//   added (or scheduled again) goes in front of the events of equal time,
//   so those fire newest first;
// - an event is in at most one of the three lists (scheduled, re-schedule,
//   deferred deletion), and the lists free only what they hold;
// - times are 64-bit in the owner's unit, so a millisecond clock never
//   wraps;
// - events fired in one `Update` are scheduled again only after the pass,
//   so an event whose time does not move fires at most once per call;
// - an event whose `Update` throws is dropped as a finished one (freed with
//   auto-delete); the pass goes on, what fired is scheduled again, and the
//   first throw of the pass then reaches the caller of `Update`; one whose
//   `Update` ends the thread is not freed while that end passes on, but
//   deferred to the next `Update` (or the list's end).
// One thread owns an events list; nothing is locked.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/memory/ListNode.h"

#include <cstdint>

namespace Qor {

class QOR_API Events {
public:
    class QOR_API Event : public DLListNode {
    public:
        explicit Event(std::uint64_t nextTime = 0, std::uint32_t period = 0) : period(period), nextTime(nextTime) {}
        virtual ~Event();
        Event(const Event&) = delete;
        Event& operator=(const Event&) = delete;

        // Runs when the event fires: true when it is finished, false to stay
        // scheduled. The default moves the time on by one period and
        // answers true.
        virtual bool Update();
        virtual std::uint32_t GetId() const { return id; }

        void SetId(std::uint32_t value) { id = value; }
        std::uint64_t GetNextTime() const { return nextTime; }
        void SetNextTime(std::uint64_t value) { nextTime = value; }
        std::uint32_t GetPeriod() const { return period; }
        void SetPeriod(std::uint32_t value) { period = value; }
        void UpdateNext() { nextTime += period; }
        bool operator<(const Event& other) const { return nextTime < other.nextTime; }

        QOR_ALLOCATED_CLASS

    private:
        std::uint32_t period;
        std::uint32_t id = 0;
        std::uint64_t nextTime;
    };

    explicit Events(bool autoDelete = true) : autoDelete(autoDelete) {}
    ~Events();
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;

    void Add(Event* event);
    void Update(std::uint64_t now);
    // Unlinks the event with that id; with auto-delete it is freed at the
    // next `Update`. False when no scheduled event has the id.
    bool Remove(std::uint32_t id);
    // Unlinks the event; it is never freed.
    void Remove(Event* event);
    // Unlinks the event when it is scheduled.
    bool RemoveEventSafely(Event* event);
    // Gives the event the next id, in 1 to 0x7FFFFFFF, wrapping to 0.
    void GenerateId(Event* event);

    unsigned Count() const { return scheduled.Count() + reschedule.Count(); }

    QOR_ALLOCATED_CLASS

private:
    static bool Holds(const DLList<Event>& list, const Event* event);
    static void Insert(DLList<Event>& list, Event* event);
    static void FreeAll(DLList<Event>& list);

    bool autoDelete;
    std::uint32_t idCounter = 0;
    DLList<Event> deferred;
    DLList<Event> scheduled;
    DLList<Event> reschedule;
};

} // namespace Qor
