// KUIDList, a list of KUIDs in insertion order (the package tables' asset,
// dependency and obsolete lists), kept in the kernel's block list of 13
// entries per block, and its form as a container of KUID tags named "0",
// "1", "2", ...
#pragma once

#include "content/tags/TDBContainer.h"
#include "content/values/KUID.h"

#include "Qor/Tarvik/memory/DynamicArray.h"

namespace dapplex {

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
    // Appends the entries from `from` on to `container` as ToContainer
    // names them, the first as `index`; the container holds none of those
    // names yet.
    static void AppendToContainer(Iterator from, unsigned index, TDBContainer& container);
    // Adds, unless present, the KUID of each tag of `container` in order,
    // as ForEachIn gives them.
    static void FromContainer(const TDBContainer& container, KUIDList& list);
    // Calls `each(kuid)` for the KUID of each tag of `container` in order,
    // repeats included. The tags are items' KUIDs (a package's tables, the
    // counts kept per user): a tag that names none
    // (TDBContainer::TagWholeKUID gives the null KUID: "<NULL>", a text cut
    // short or holding no number, a tag of another kind) is passed over.
    template <class Each>
    static void ForEachIn(const TDBContainer& container, Each&& each)
    {
        if (const Ref<MKBChunk> root = container.GetChunk())
            root->ForEachNamed([&each](const Qor::PString&, const Ref<MKBChunk>& tag) {
                const KUID kuid = TDBContainer::TagWholeKUID(tag);
                if (!kuid.IsNull())
                    each(kuid);
                return true;
            });
    }

private:
    Array entries;
};

} // namespace dapplex
