// The typed getters over binary tag data: a tree read from any bytes is
// asked for every tag it holds as text, whole number, number, KUID, data and
// container, by index and by name, through the content system's handle and
// through the exported TDB_ functions. Nothing may read past the data, and
// no text may pass the caller's 512-character buffer. The walk is bounded
// in depth and in tags so that a deep or wide tree stays quick.
#include "dapplex_tags.h"

#include "content/streams/TBuffer.h"
#include "content/tagfiles/TDBBinaryFile.h"
#include "content/tags/TDBContainer.h"

#include "Qor/Tarvik/text/DynamicBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

using namespace dapplex;

namespace {

constexpr int kMostDepth = 24;
constexpr int kMostTags = 4000;
constexpr std::size_t kBuffer = 512;
constexpr char kCanary = '\x5A';

struct Out {
    char bytes[kBuffer + 64];
    Out() { std::memset(bytes, kCanary, sizeof bytes); }
    // The text ends inside the buffer and nothing after it was touched.
    void check() const
    {
        if (std::memchr(bytes, 0, kBuffer) == nullptr)
            __builtin_trap();
        for (std::size_t i = kBuffer; i < sizeof bytes; ++i)
            if (bytes[i] != kCanary)
                __builtin_trap();
    }
};

void exported(TDBHandle handle, int count)
{
    for (int i = -1; i <= count; ++i) {
        Out name, text, kuid;
        TDB_GetTagName(handle, i, name.bytes);
        TDB_GetTagAsString(handle, i, text.bytes);
        TDB_GetTagAsKUIDString(handle, i, kuid.bytes);
        name.check();
        text.check();
        kuid.check();
        float f = 1;
        int n = 1;
        TDB_GetTagAsFloat(handle, i, &f);
        TDB_GetTagAsInt(handle, i, &n);
        if (TDBHandle child = TDB_GetTagAsTagContainer(handle, i))
            TDB_CloseTagContainer(child);
        if (name.bytes[0] == 0)
            continue;
        Out byName, kuidByName;
        TDB_GetNamedTagAsString(handle, name.bytes, byName.bytes);
        TDB_GetNamedTagAsKUIDString(handle, name.bytes, kuidByName.bytes);
        byName.check();
        kuidByName.check();
        TDB_GetNamedTagAsFloat(handle, name.bytes, &f);
        TDB_GetNamedTagAsInt(handle, name.bytes, &n);
        if (TDB_FindTagByName(handle, name.bytes) > i)
            __builtin_trap(); // the first tag of the name comes no later
        if (TDBHandle child = TDB_GetNamedTagAsTagContainer(handle, name.bytes))
            TDB_CloseTagContainer(child);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Qor::DynamicBuffer in(const_cast<std::uint8_t*>(data), size, true);
    TBuffer reader(&in, false);
    const Ref<TDBBinaryFile> file = MakeRef<TDBBinaryFile>();
    file->Read(reader);

    std::vector<std::pair<TDBContainer, int>> pending{{TDBContainer(file->GetRoot()), 0}};
    int tags = 0;
    while (!pending.empty() && tags < kMostTags) {
        auto [container, depth] = std::move(pending.back());
        pending.pop_back();
        const unsigned count = container.Count();
        for (unsigned i = 0; i < count && tags < kMostTags; ++i, ++tags) {
            const Qor::PString name = container.GetName(i);
            (void)container.Has(name);
            const Qor::PString text = container.GetString(name);
            if (text.Text() && std::strlen(text.Text()) > text.Length())
                __builtin_trap();
            (void)container.GetInt(name, 7);
            (void)container.GetFloat(name, 1.5f);
            (void)container.GetKUID(name, KUID()).GetText();
            (void)container.GetData(name);
            (void)container.GetContainer(name).Count();
            const TDBContainer child = container.GetContainerAt(i);
            if (depth < kMostDepth && child.Count() > 0)
                pending.emplace_back(child, depth + 1);
        }
        auto* handle = new TDBContainer(container);
        exported(handle, int(std::min(count, 64u)));
        TDB_CloseTagContainer(handle);
    }
    return 0;
}
