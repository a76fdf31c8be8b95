// What the resource suites share: a resource's status under a short name, a
// resource class that counts its loads and reports a chosen size, its type,
// and a resource system installed for the length of a test with a cache bin
// of a fixed seed.
#pragma once

#include "Qor/Mondrel/resources/Resource.h"
#include "Qor/Mondrel/resources/ResourceBin.h"
#include "Qor/Mondrel/resources/ResourceDatabase.h"
#include "Qor/Mondrel/resources/ResourceSystem.h"
#include "Qor/Mondrel/resources/ResourceSystemLink.h"
#include "Qor/Mondrel/resources/ResourceType.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/text/PString.h"

#include <atomic>
#include <barrier>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace resource_kit {

using Status = Qor::Resource::Status;

class Counted : public Qor::Resource {
public:
    using Qor::Resource::Resource;
    int loads = 0;
    int unloads = 0;
    bool fail = false;
    static inline std::uint32_t defaultSize = 100;
    std::uint32_t size = defaultSize;
    std::string lastLoad;
    Results Load(const Qor::ResourceDatabase*, const std::string& n) override
    {
        ++loads;
        lastLoad = n;
        return fail ? RES_FAILED_TO_LOAD : RES_OK;
    }
    Results LoadTxt(const Qor::ResourceDatabase* db, const std::string& n) override { return Load(db, n); }
    bool Unload() override
    {
        ++unloads;
        return true;
    }
    std::uint32_t CalculateSize() const override { return size; }
};

class CountedType : public Qor::ResourceTypeBase {
public:
    explicit CountedType(std::string name, bool onTheFly = false)
        : Qor::ResourceTypeBase(std::move(name)), onTheFly(onTheFly)
    {
    }
    Qor::Resource* Create(const std::string& n, const Qor::ResourceDatabase* db) const override
    {
        auto* r = new Counted(n, db);
        Init(*r);
        return r;
    }
    Qor::Resource* CreateOnTheFly(const std::string& n, const Qor::ResourceDatabase* db) const override
    {
        ++asks;
        return onTheFly ? Create(n, db) : nullptr;
    }
    bool onTheFly;
    mutable std::atomic<int> asks{0}; // asked without the database's lock
};

// One resource system for a test: types "tex", "tex.txt", on-the-fly "fly",
// and "ask", which counts the on-the-fly requests it refuses.
struct System {
    CountedType tex{"tex"}, texTxt{"tex.txt"}, fly{"fly", true}, ask{"ask"};
    Qor::ResourceTypeTable types;
    Qor::ResourceBinCache* cache = nullptr;
    std::unique_ptr<Qor::ResourceSystemLocal> rs;

    explicit System(bool instant = false)
    {
        types.Register("tex", &tex);
        types.Register("tex.txt", &texTxt);
        types.Register("fly", &fly);
        types.Register("ask", &ask);
        std::unique_ptr<Qor::ResourceBin> bin;
        if (instant) {
            bin = std::make_unique<Qor::ResourceBinInstant>();
        } else {
            auto c = std::make_unique<Qor::ResourceBinCache>(7);
            cache = c.get();
            bin = std::move(c);
        }
        rs = std::make_unique<Qor::ResourceSystemLocal>(&types, std::move(bin));
        rs->Install();
    }
};

// A resource system with its loader thread over the types given by
// extension.
struct LoadedSystem {
    Qor::ResourceTypeTable types;
    std::unique_ptr<Qor::ResourceSystem> rs;
    explicit LoadedSystem(std::initializer_list<std::pair<const char*, const Qor::ResourceTypeBase*>> byExtension = {})
    {
        for (const auto& [extension, type] : byExtension)
            types.Register(extension, type);
        rs = std::make_unique<Qor::ResourceSystem>(&types);
        rs->Init(nullptr);
    }
};

// Waits until `done` holds, or the limit is over: whether it held.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs body(t, pass) on `count` threads, started together, pass after pass
// until the span is over, while the calling thread runs onMain again and
// again.
template <class Body, class Main> void RunForSpan(int count, std::chrono::milliseconds span, Body body, Main onMain)
{
    std::atomic<bool> stop{false};
    std::barrier start(count + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (long pass = 0; !stop.load(std::memory_order_relaxed); ++pass)
                body(t, pass);
        });
    start.arrive_and_wait();
    const auto end = std::chrono::steady_clock::now() + span;
    for (long pass = 0; std::chrono::steady_clock::now() < end; ++pass)
        onMain(pass);
    stop.store(true);
    for (auto& th : threads)
        th.join();
}

// The calling thread's part while the others run: nothing but waiting.
inline void Idle(long) { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Writes members into a new archive through a writable substitution.
inline void WriteArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Qor::PString subst("resource-kit-archive");
    Qor::File::Subst(subst, path.c_str(), false);
    for (auto& [name, text] : members) {
        Qor::File f;
        f.Open(("resource-kit-archive:" + name).c_str(), 0x101);
        f.Write(text.data(), 1, (unsigned long)text.size());
        f.Close();
    }
    Qor::File::Subst(subst, nullptr, false);
}

} // namespace resource_kit
