// The timed events' sorted insertion and their firing pass.
#include "Qor/Tarvik/jobs/Events.h"
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"

#include <exception>
#include <initializer_list>

namespace Qor {

Events::Event::~Event() = default;

bool Events::Event::Update()
{
    UpdateNext();
    return true;
}

Events::~Events()
{
    FreeAll(deferred);
    FreeAll(scheduled);
    FreeAll(reschedule);
}

void Events::FreeAll(DLList<Event>& list)
{
    while (Event* e = list.PopFront())
        delete e;
}

bool Events::Holds(const DLList<Event>& list, const Event* event)
{
    for (Event* e = list.First(); e; e = DLList<Event>::Next(e))
        if (e == event)
            return true;
    return false;
}

void Events::Insert(DLList<Event>& list, Event* event)
{
    // After the events due earlier and in front of those due at the same
    // time: of equal times the newest fires first.
    Event* before = list.First();
    while (before && before->GetNextTime() < event->GetNextTime())
        before = DLList<Event>::Next(before);
    list.InsertBefore(event, before);
}

void Events::Add(Event* event)
{
    Insert(scheduled, event);
}

void Events::Update(std::uint64_t now)
{
    FreeAll(deferred);
    // What fired goes back into the schedule on every way out, the thread's
    // own end inside an event included.
    struct PutBack {
        Events& events;
        ~PutBack()
        {
            while (Event* e = events.reschedule.PopFront())
                Insert(events.scheduled, e);
        }
    } putBack{*this};
    std::exception_ptr thrown;
    while (!scheduled.Empty() && scheduled.First()->GetNextTime() <= now) {
        Event* e = scheduled.First();
        bool finished;
        try {
            finished = e->Update();
        } catch (...) {
            // An event that throws is dropped as a finished one (kept, it
            // would stay due and throw on every pass); the pass goes on, and
            // the first throw reaches the caller once it is through. One
            // whose Update ends the thread is not freed while the end passes
            // on, as a job that does so is handed back: the next pass (or
            // the events' end) frees it.
            const bool dropped = RemoveEventSafely(e) && autoDelete;
            try {
                KeepFirstThrow(thrown);
            } catch (...) {
                if (dropped)
                    deferred.Append(e);
                throw;
            }
            if (dropped)
                delete e;
            continue;
        }
        // The event may have removed itself (or been removed) while firing.
        if (!RemoveEventSafely(e))
            continue;
        if (!finished)
            reschedule.Append(e);
        else if (autoDelete)
            delete e;
    }
    if (thrown)
        std::rethrow_exception(thrown);
}

bool Events::Remove(std::uint32_t id)
{
    for (DLList<Event>* list : {&scheduled, &reschedule}) {
        for (Event* e = list->First(); e; e = DLList<Event>::Next(e)) {
            if (e->GetId() == id) {
                list->Remove(e);
                if (autoDelete)
                    deferred.Append(e);
                return true;
            }
        }
    }
    return false;
}

void Events::Remove(Event* event)
{
    if (Holds(scheduled, event))
        scheduled.Remove(event);
    else if (Holds(reschedule, event))
        reschedule.Remove(event);
}

bool Events::RemoveEventSafely(Event* event)
{
    if (!Holds(scheduled, event))
        return false;
    scheduled.Remove(event);
    return true;
}

void Events::GenerateId(Event* event)
{
    idCounter = (idCounter + 1) & 0x7FFFFFFFu;
    event->SetId(idCounter);
}

} // namespace Qor
