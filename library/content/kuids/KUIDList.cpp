// KUID lists and their container form.
#include "content/kuids/KUIDList.h"

#include "content/tags/TDBContainer.h"

namespace dapplex {

KUIDList::Iterator KUIDList::Find(const KUID& kuid) const
{
    for (Iterator it = entries.begin(); !it.AtEnd(); it.Next())
        if (*it == kuid)
            return it;
    return End();
}

void KUIDList::AddUnique(const KUID& kuid)
{
    if (Find(kuid).AtEnd())
        Append(kuid);
}

bool KUIDList::Remove(const KUID& kuid)
{
    Iterator at = Find(kuid);
    if (at.AtEnd())
        return false;
    entries.Remove(at);
    return true;
}

// Walks block to block: forward by Next(), backward one slot at a time, and both loops stop once
// the iterator is at the end, so stepping from End() returns End().
KUIDList::Iterator KUIDList::Step(Iterator at, long steps)
{
    for (; steps > 0 && !at.AtEnd(); --steps)
        at.Next();
    for (; steps < 0 && !at.AtEnd(); ++steps) {
        // Not yet at the first slot of its block: moving back stays within the block.
        if (at.position > at.current->Slot(0)) {
            --at.position;
        } else if (at.current == at.head) {
            // Stepping back past the first entry of the head block gives the empty iterator.
            return Iterator();
        } else {
            at.current = at.current->previous;
            // The previous block's last entry is at count - 1, since a block may hold fewer than
            // its 13 slots.
            at.position = at.current->Slot(at.current->count - 1);
        }
    }
    return at;
}

TDBContainer KUIDList::ToContainer(const KUIDList& list)
{
    TDBContainer container;
    // Created before appending, so an empty list still gives a created container.
    container.EnsureCreated();
    AppendToContainer(list.begin(), 0, container);
    return container;
}

void KUIDList::AppendToContainer(Iterator from, unsigned index, TDBContainer& container)
{
    // The names are new one by one: nothing to replace.
    for (; !from.AtEnd(); from.Next()) {
        Qor::PString name;
        // Names run on from `index`: with index 3 and two entries, "3" and "4".
        name.Setf("%u", index++);
        container.AddKUID(name, *from);
    }
}

void KUIDList::FromContainer(const TDBContainer& container, KUIDList& list)
{
    UniqueKUIDs held(list);
    ForEachIn(container, [&](const KUID& kuid) { held.AddTo(list, kuid); });
}

} // namespace dapplex
