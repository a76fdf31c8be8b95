// An array of like controls under one name, grown and shrunk at run time by
// index (the index is the control's `index()`). The array owns no control:
// each belongs to its parent widget like any other, and a member destroyed
// elsewhere simply leaves the array.
#pragma once

#include <functional>
#include <map>

#include <QPointer>

namespace window {

template <class T> class ControlArray {
public:
    // `make` builds the member of an index, with its parent and its name.
    explicit ControlArray(std::function<T*(int index)> make) : make_(std::move(make)) {}

    // The member of `index`, made when it does not exist yet.
    T& Load(int index)
    {
        if (T* existing = at(index))
            return *existing;
        T* made = make_(index);
        members_[index] = made;
        return *made;
    }
    void Unload(int index)
    {
        if (T* existing = at(index))
            delete existing;
        members_.erase(index);
    }

    T* at(int index) const
    {
        auto found = members_.find(index);
        return found == members_.end() ? nullptr : found->second.data();
    }
    T& operator()(int index) const { return *at(index); }
    bool exists(int index) const { return at(index) != nullptr; }

    // Members in index order.
    std::vector<T*> members() const
    {
        std::vector<T*> out;
        for (const auto& [index, member] : members_)
            if (member)
                out.push_back(member.data());
        return out;
    }
    int count() const { return static_cast<int>(members().size()); }
    int uBound() const { return members_.empty() ? -1 : members_.rbegin()->first; }

private:
    std::function<T*(int)> make_;
    std::map<int, QPointer<T>> members_;
};

} // namespace window
