// Qor::BucketTable, a hash table of pointers with a fixed number of buckets,
// each a Qor::FastDynamicArray of N slots per block. The caller hashes: a
// key's bucket is the key modulo the number of buckets, and what counts as
// a match inside a bucket is the caller's to say.
//
// Invariants:
// - the number of buckets is fixed when the table is made (at least one);
// - the count is the sum of the buckets' entries;
// - iteration runs bucket by bucket in index order, and inside a bucket in
//   its list's order; an iterator is at the end once it passes the last
//   entry of the last bucket that holds one;
// - Remove at an iterator hands back an iterator at the entry that now
//   follows in that order, so a walk may remove as it goes.
#pragma once

#include "Qor/Tarvik/memory/FastDynamicArray.h"

#include <cstdint>
#include <memory>

namespace Qor {

template <class T, unsigned N = 13>
class BucketTable {
public:
    using Bucket = FastDynamicArray<T, N>;

    // {table, bucket, place in the bucket}; at the end when the place is.
    class Iterator {
    public:
        Iterator() = default;
        // The next entry in bucket order, crossing into the next bucket
        // that holds one.
        void Next()
        {
            at.Next();
            if (at.AtEnd() && table)
                *this = table->SeekBucket(bucket + 1);
        }
        bool AtEnd() const { return at.AtEnd(); }
        T* Get() const { return Bucket::At(at); }
        unsigned BucketIndex() const { return bucket; }

    private:
        friend class BucketTable;
        Iterator(const BucketTable* table, unsigned bucket, PointerBlockList::Iterator at)
            : table(table), bucket(bucket), at(at)
        {
        }

        const BucketTable* table = nullptr;
        unsigned bucket = 0;
        PointerBlockList::Iterator at;
    };

    explicit BucketTable(unsigned buckets) : buckets(buckets ? buckets : 1), lists(new Bucket[this->buckets]) {}
    BucketTable(const BucketTable&) = delete;
    BucketTable& operator=(const BucketTable&) = delete;

    unsigned BucketCount() const { return buckets; }
    unsigned BucketOf(std::uintptr_t key) const { return unsigned(key % buckets); }
    unsigned Count() const { return count; }

    // The first entry of bucket `index`, or of the first bucket after it
    // that holds one; at the end when none does.
    Iterator SeekBucket(unsigned index) const
    {
        for (; index < buckets; ++index)
            if (!lists[index].IsEmpty())
                return Iterator(this, index, lists[index].Begin());
        return Iterator(this, buckets, PointerBlockList::Iterator());
    }
    Iterator Begin() const { return SeekBucket(0); }

    void Append(std::uintptr_t key, T* item)
    {
        lists[BucketOf(key)].Add(item);
        ++count;
    }
    // In front of the first entry of the key's bucket that `same` accepts,
    // appended when none does.
    template <class Same>
    void InsertGrouped(std::uintptr_t key, T* item, Same same)
    {
        Bucket& bucket = lists[BucketOf(key)];
        PointerBlockList::Iterator at = bucket.Begin();
        while (!at.AtEnd() && !same(Bucket::At(at)))
            at.Next();
        bucket.Insert(at, item);
        ++count;
    }
    // Removes the entry `at` is at; the answer is at the entry that now
    // follows in bucket order.
    Iterator Remove(const Iterator& at)
    {
        if (at.AtEnd())
            return at;
        PointerBlockList::Iterator following;
        lists[at.bucket].Remove(following, at.at);
        --count;
        return following.AtEnd() ? SeekBucket(at.bucket + 1) : Iterator(this, at.bucket, following);
    }
    // Removes the first entry of the key's bucket that is `item`.
    void Remove(std::uintptr_t key, const T* item)
    {
        Bucket& bucket = lists[BucketOf(key)];
        const PointerBlockList::Iterator at = bucket.Find(item);
        if (at.AtEnd())
            return;
        PointerBlockList::Iterator following;
        bucket.Remove(following, at);
        --count;
    }
    // The first entry of the key's bucket that `match` accepts, or null.
    template <class Match>
    T* Find(std::uintptr_t key, Match match) const
    {
        for (T* item : lists[BucketOf(key)])
            if (match(item))
                return item;
        return nullptr;
    }
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (Iterator it = Begin(); !it.AtEnd(); it.Next())
            visit(it.Get());
    }
    // Frees every bucket's blocks; the entries themselves are not touched.
    void FreeAll()
    {
        for (unsigned i = 0; i < buckets; ++i)
            lists[i].FreeAll();
        count = 0;
    }

private:
    unsigned buckets;
    std::unique_ptr<Bucket[]> lists;
    unsigned count = 0;
};

} // namespace Qor
