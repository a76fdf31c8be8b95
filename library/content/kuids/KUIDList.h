// KUIDList, a list of KUIDs in insertion order (the package tables' asset,
// dependency and obsolete lists), kept in the kernel's block list of 13
// entries per block, and its form as a container of KUID tags named "0",
// "1", "2", ...
#pragma once

#include "content/values/KUID.h"

#include "Qor/Tarvik/memory/DynamicArray.h"

namespace dapplex {

class TDBContainer;

class KUIDList {
public:
    struct Order {
        bool operator()(const KUID& a, const KUID& b) const
        {
            return a.user != b.user ? a.user < b.user : a.content != b.content ? a.content < b.content : a.version < b.version;
        }
    };
    using Array = Qor::DynamicArray<KUID, 13, Order>;
    using Iterator = Array::Iterator;

    void Append(const KUID& kuid) { entries.Add(kuid); }
    // The first equal entry, or End().
    Iterator Find(const KUID& kuid) const;
    void AddUnique(const KUID& kuid);
    // Removes the first equal entry; false when there is none.
    bool Remove(const KUID& kuid);

    std::size_t Count() const { return entries.Count(); }
    Iterator Begin() const { return entries.begin(); }
    Iterator End() const { return entries.end(); }
    Iterator begin() const { return entries.begin(); }
    Iterator end() const { return entries.end(); }
    // `steps` entries on (negative: back) from `at`; End() beyond either end
    // and from End().
    static Iterator Step(Iterator at, long steps);

    // A new container holding entry i as the KUID tag named i in decimal.
    static TDBContainer ToContainer(const KUIDList& list);
    // Adds, unless present, the KUID of each tag of `container` in order
    // (the null KUID for a tag that holds none).
    static void FromContainer(const TDBContainer& container, KUIDList& list);

private:
    Array entries;
};

} // namespace dapplex
