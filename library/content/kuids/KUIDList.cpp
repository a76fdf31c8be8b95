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

KUIDList::Iterator KUIDList::Step(Iterator at, long steps)
{
    for (; steps > 0 && !at.AtEnd(); --steps)
        at.Next();
    for (; steps < 0 && !at.AtEnd(); ++steps) {
        if (at.position > at.current->Slot(0)) {
            --at.position;
        } else if (at.current == at.head) {
            return Iterator();
        } else {
            at.current = at.current->previous;
            at.position = at.current->Slot(at.current->count - 1);
        }
    }
    return at;
}

TDBContainer KUIDList::ToContainer(const KUIDList& list)
{
    TDBContainer container;
    container.EnsureCreated();
    unsigned i = 0;
    for (const KUID& k : list.entries) {
        Qor::PString name;
        name.Setf("%u", i++);
        container.SetKUID(name, k);
    }
    return container;
}

void KUIDList::FromContainer(const TDBContainer& container, KUIDList& list)
{
    const unsigned n = container.Count();
    for (unsigned i = 0; i < n; ++i)
        list.AddUnique(container.GetKUID(container.GetName(i), kNullKUID));
}

} // namespace dapplex
