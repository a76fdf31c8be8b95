// Qor::ResourceBin, the holding area for loaded resources that nobody
// references, with its two kinds: Qor::ResourceBinCache keeps a binned
// resource findable until its expiry time and deletes the expired ones a few
// at a time; Qor::ResourceBinInstant keeps nothing.
//
// Invariants:
// - the state lock (Resource.h) guards the list, the generator, the clock
//   and the statuses the bin sets: a resource is Inactive exactly while it
//   lies in the cache bin, and it goes there only unreferenced and while it
//   stands in its database; the lock is never held while resources are
//   destroyed (that takes database locks);
// - a resource that gained an external reference is never destroyed by the
//   bin: a lookup takes it back under the same lock first;
// - the expiry time lies in the resource's priority; the bin's clock is a
//   double of seconds.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/random/LCRand.h"

#include <cstdint>
#include <vector>

namespace Qor {

class Options;
class Resource;

class QOR_API ResourceBin {
public:
    ResourceBin() = default;
    virtual ~ResourceBin() = default;
    ResourceBin(const ResourceBin&) = delete;
    ResourceBin& operator=(const ResourceBin&) = delete;

    virtual void Init(const Options*) {}
    virtual bool TakeBack(Resource* resource);
    virtual void Forget(Resource*) {}
    virtual void Add(Resource* resource);
    virtual void Update(double) {}
    virtual void Dump() {}
    // Gives every held resource back as TakeBack does (out of the tally,
    // Loaded, into the load-complete list), for a bin about to be replaced:
    // finished again, an unreferenced one lands in the next bin.
    virtual void GiveBackAll() {}

protected:
    static void Expire(Resource* resource);
    static void Destroy(Resource* resource);
};

class QOR_API ResourceBinCache final : public ResourceBin {
public:
    explicit ResourceBinCache(std::uint32_t seed = 1) : random(seed) {}
    ~ResourceBinCache() override = default;

    void Init(const Options* options) override;
    bool TakeBack(Resource* resource) override;
    void Forget(Resource* resource) override;
    void Add(Resource* resource) override;
    void Update(double seconds) override;
    void GiveBackAll() override;
    void Empty();

    void SetSeed(std::uint32_t seed);
    std::size_t GetCount() const;
    bool Holds(const Resource* resource) const;
    double GetClock() const;

private:
    bool RemoveFromList(Resource* resource);
    // Under the state lock: takes the list's last resource into `taken`, with
    // a hold that Finish lets go of, and expires it.
    void TakeLast(std::vector<Resource*>& taken);
    static void Finish(const std::vector<Resource*>& taken);

    std::vector<Resource*> list;
    double clock = 0.0;
    double lastPass = 0.0;
    double processTime = 0.5;
    double oldest = 10.0;
    double randomSpan = 2.0;
    double deletionFraction = 0.1;
    int mostDeleted = 5;
    LCRand random;
};

class QOR_API ResourceBinInstant final : public ResourceBin {
public:
    bool TakeBack(Resource*) override { return false; }
    void Add(Resource*) override {}
};

} // namespace Qor
