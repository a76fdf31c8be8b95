// The exported TDB_ functions: TDBContainer handles for other programs. A
// handle crosses as a pointer to a TDBContainer from Qor::Alloc. No
// exception leaves a function; each failure becomes the function's answer
// for a missing tag.
#include "dapplex_tags.h"

#include "content/exports/ExportBoundary.h"
#include "content/kuids/KUIDGenerator.h"
#include "content/tags/TDBContainer.h"
#include "content/tags/TagNames.h"

#include "host/Paths.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

using namespace dapplex;

namespace {

// A handle is only cast back here, never looked up, so a null handle becomes a null container,
// which every caller below checks before use.
TDBContainer* container(TDBHandle handle)
{
    return static_cast<TDBContainer*>(handle);
}

// A null or empty name counts as no name: the named getters then answer as for a missing tag, and
// the setters do nothing.
bool hasText(const char* text)
{
    return text && *text;
}

// The tag at `index`: its name, and the first tag bearing that name, as the
// getters by that name find it; false when there is no such tag.
bool tagAt(const TDBContainer* c, int index, Qor::PString& name, Ref<MKBChunk>& tag)
{
    return c && index >= 0 && c->NamedAt(unsigned(index), name, tag);
}

// The name of the tag at `index`, or null when there is no such tag.
Qor::PString nameAt(const TDBContainer* c, int index)
{
    Qor::PString name;
    Ref<MKBChunk> tag;
    return tagAt(c, index, name, tag) ? name : Qor::PString();
}

// The first tag bearing the name of the tag at `index`, or null when there
// is no such tag.
Ref<MKBChunk> valueAt(const TDBContainer* c, int index)
{
    Qor::PString name;
    Ref<MKBChunk> tag;
    return tagAt(c, index, name, tag) ? tag : nullptr;
}

void copyText(char* out, const Qor::PString& text)
{
    // A null text is copied as empty text, so the caller's buffer is always written, even when
    // there is no tag.
    dapplex::copyToCallerBuffer(out, std::string_view(text.Text() ? text.Text() : "", text.Length()));
}

// A new handle sharing `child` when it holds a tag, else null.
TDBHandle handleOnChild(const TDBContainer& child)
{
    if (child.Count() == 0)
        return nullptr;
    return new TDBContainer(child);
}

// The files that open handles were read from in part, by handle: written
// back over that file, such a handle would lose what was not read, so that
// write is refused. Handles are opened, written and closed from any thread.
class PartReads {
public:
    void Remember(const TDBContainer* handle, const host::FileIdentity& file)
    {
        const std::lock_guard<std::mutex> hold(lock);
        files[handle] = file;
    }
    void Forget(const TDBContainer* handle)
    {
        const std::lock_guard<std::mutex> hold(lock);
        files.erase(handle);
    }
    // True when `handle` was read in part from the file that `path` names.
    bool ReadFrom(const TDBContainer* handle, const char* path)
    {
        // The remembered identity is copied out under the lock, and the file at `path` is looked
        // up after the lock is let go, so the lock is not held during that lookup on disk.
        std::optional<host::FileIdentity> file;
        {
            const std::lock_guard<std::mutex> hold(lock);
            const auto found = files.find(handle);
            if (found == files.end())
                return false;
            file = found->second;
        }
        // Files are compared by identity, not by path text, so another spelling of the same file
        // is refused too; a path where no file stands gives no identity and does not match.
        return dapplex::identityOfFileAt(path) == file;
    }

private:
    std::mutex lock;
    std::unordered_map<const TDBContainer*, host::FileIdentity> files;
};

PartReads& partReads()
{
    static PartReads* reads = new PartReads; // lives to the end of the process
    return *reads;
}

template <class Value, class Get>
void getNumberAt(TDBHandle handle, int index, Value* out, Get get, const char* function = __builtin_FUNCTION())
{
    // A null `out` is skipped; otherwise it is zeroed first, so a null handle, a negative or too
    // large index, or an exception from `get` leaves 0 behind.
    dapplex::guardedVoid([&] {
        if (!out)
            return;
        *out = 0;
        if (const Ref<MKBChunk> tag = valueAt(container(handle), index))
            *out = get(tag);
    }, function);
}

template <class Value, class Get>
void getNamedNumber(TDBHandle handle, const char* name, Value* out, Get get,
                    const char* function = __builtin_FUNCTION())
{
    // As with getNumberAt: a null handle or a null or empty name leaves `out` at 0.
    dapplex::guardedVoid([&] {
        if (!out)
            return;
        *out = 0;
        if (container(handle) && hasText(name))
            *out = get(*container(handle), dapplex::callerTagName(name));
    }, function);
}

template <class Set>
void setNamed(TDBHandle handle, const char* name, Set set, const char* function = __builtin_FUNCTION())
{
    dapplex::guardedVoid([&] {
        if (container(handle) && hasText(name))
            set(*container(handle), dapplex::callerTagName(name));
    }, function);
}

} // namespace

DAPPLEX_API TDBHandle TDB_CreateTagContainer(void)
{
    return dapplex::guarded<TDBHandle>(nullptr, [] {
        // The caller owns the new handle until TDB_CloseTagContainer.
        auto* c = new TDBContainer;
        c->EnsureCreated();
        return c;
    });
}

DAPPLEX_API TDBHandle TDB_OpenTagContainer(const char* path)
{
    return dapplex::guarded<TDBHandle>(nullptr, [&]() -> TDBHandle {
        if (!hasText(path))
            return nullptr;
        // The file is loaded into a local container and copied to the heap only after the load
        // succeeds, so a failed load or a file with no tags returns null and leaves nothing
        // allocated.
        TDBContainer loaded;
        bool whole = false;
        if (!loaded.Load(nullptr, path, "txt", &whole) || loaded.Count() == 0)
            return nullptr;
        // The unique_ptr frees the copy if Remember throws, and is released only when the handle
        // is handed out.
        std::unique_ptr<TDBContainer> opened(new TDBContainer(loaded));
        // A file read only in part is remembered by its identity, so a later TDB_WriteTagContainer
        // to that same file is refused; when no identity can be had, nothing is remembered and the
        // write is not blocked.
        if (!whole)
            if (const std::optional<host::FileIdentity> file = dapplex::identityOfFileAt(path))
                partReads().Remember(opened.get(), *file);
        return opened.release();
    });
}

DAPPLEX_API bool TDB_WriteTagContainer(TDBHandle handle, const char* path)
{
    return dapplex::guarded(false, [&] {
        // The write is refused for a handle read in part from this same file; writing it to any
        // other path is allowed, and the content root passed to Save is the one KUIDGenerator
        // holds at this call.
        return container(handle) && hasText(path) && !partReads().ReadFrom(container(handle), path)
            && container(handle)->Save(nullptr, path, KUIDGenerator::GetBuildPath());
    });
}

DAPPLEX_API void TDB_CloseTagContainer(TDBHandle handle)
{
    dapplex::guardedVoid([&] {
        // The entry is forgotten before the container is deleted, so a handle created later at the
        // same address is not refused writes; a null handle forgets nothing, and deleting null
        // does nothing.
        partReads().Forget(container(handle));
        delete container(handle);
    });
}

DAPPLEX_API int TDB_CountTags(TDBHandle handle)
{
    return dapplex::guarded(0, [&] { return container(handle) ? int(container(handle)->Count()) : 0; });
}

DAPPLEX_API int TDB_FindTagByName(TDBHandle handle, const char* name)
{
    // Answers -1 for a null handle, a null or empty name, or no match.
    return dapplex::guarded(-1, [&] {
        const TDBContainer* c = container(handle);
        if (!c || !hasText(name))
            return -1;
        // The name is compared as given. Indexes count tags in the order ForEachNamed visits them,
        // and the first match wins: with tags a, b, a, the name "a" gives 0 and "b" gives 1.
        const Qor::PString wanted(name);
        int index = 0, found = -1;
        if (const Ref<MKBChunk> root = c->GetChunk())
            root->ForEachNamed([&](const Qor::PString& each, const Ref<MKBChunk>&) {
                if (each == wanted) {
                    found = index;
                    // Returning false ends the walk at the first match.
                    return false;
                }
                ++index;
                return true;
            });
        return found;
    });
}

DAPPLEX_API void TDB_GetTagName(TDBHandle handle, int index, char* out)
{
    dapplex::guardedVoid([&] { copyText(out, nameAt(container(handle), index)); });
}

DAPPLEX_API void TDB_GetTagAsString(TDBHandle handle, int index, char* out)
{
    dapplex::guardedVoid([&] {
        const Ref<MKBChunk> tag = valueAt(container(handle), index);
        copyText(out, tag ? TDBContainer::TagString(tag) : Qor::PString());
    });
}

DAPPLEX_API void TDB_GetNamedTagAsString(TDBHandle handle, const char* name, char* out)
{
    dapplex::guardedVoid([&] {
        const bool known = container(handle) && hasText(name);
        copyText(out, known ? container(handle)->GetString(dapplex::callerTagName(name)) : Qor::PString());
    });
}

DAPPLEX_API void TDB_GetTagAsKUIDString(TDBHandle handle, int index, char* out)
{
    dapplex::guardedVoid([&] {
        const Ref<MKBChunk> tag = valueAt(container(handle), index);
        copyText(out, tag ? TDBContainer::TagKUID(tag, kNullKUID).GetText() : Qor::PString());
    });
}

DAPPLEX_API void TDB_GetNamedTagAsKUIDString(TDBHandle handle, const char* name, char* out)
{
    dapplex::guardedVoid([&] {
        // `kuid` is tested with IsNull below, so a missing tag and a tag holding the null KUID
        // both copy empty text.
        KUID kuid;
        if (container(handle) && hasText(name))
            kuid = container(handle)->GetKUID(dapplex::callerTagName(name), kNullKUID);
        copyText(out, kuid.IsNull() ? Qor::PString() : kuid.GetText());
    });
}

DAPPLEX_API void TDB_GetTagAsFloat(TDBHandle handle, int index, float* out)
{
    getNumberAt(handle, index, out, [](const Ref<MKBChunk>& tag) { return TDBContainer::TagFloat(tag, 0.0f); });
}

DAPPLEX_API void TDB_GetNamedTagAsFloat(TDBHandle handle, const char* name, float* out)
{
    getNamedNumber(handle, name, out, [](const TDBContainer& c, const Qor::PString& n) { return c.GetFloat(n, 0.0f); });
}

DAPPLEX_API void TDB_GetTagAsInt(TDBHandle handle, int index, int* out)
{
    getNumberAt(handle, index, out, [](const Ref<MKBChunk>& tag) { return TDBContainer::TagInt(tag, 0); });
}

DAPPLEX_API void TDB_GetNamedTagAsInt(TDBHandle handle, const char* name, int* out)
{
    getNamedNumber(handle, name, out, [](const TDBContainer& c, const Qor::PString& n) { return c.GetInt(n, 0); });
}

DAPPLEX_API TDBHandle TDB_GetTagAsTagContainer(TDBHandle handle, int index)
{
    return dapplex::guarded<TDBHandle>(nullptr, [&]() -> TDBHandle {
        const Ref<MKBChunk> tag = valueAt(container(handle), index);
        // Only a tag of container type gives a handle; any other type, or a missing tag, gives
        // null.
        if (!tag || tag->GetDataType() != kMKBContainer)
            return nullptr;
        // The new handle must be closed on its own with TDB_CloseTagContainer. It is not entered
        // in partReads, so its writes are never refused; a child with no tags gives null.
        return handleOnChild(TDBContainer(tag));
    });
}

DAPPLEX_API TDBHandle TDB_GetNamedTagAsTagContainer(TDBHandle handle, const char* name)
{
    return dapplex::guarded<TDBHandle>(nullptr, [&]() -> TDBHandle {
        if (!container(handle) || !hasText(name))
            return nullptr;
        return handleOnChild(container(handle)->GetContainer(dapplex::callerTagName(name)));
    });
}

DAPPLEX_API void TDB_SetNamedTagAsInt(TDBHandle handle, const char* name, int value)
{
    setNamed(handle, name, [&](TDBContainer& c, const Qor::PString& n) { c.SetInt(n, value); });
}

DAPPLEX_API void TDB_SetNamedTagAsFloat(TDBHandle handle, const char* name, float value)
{
    setNamed(handle, name, [&](TDBContainer& c, const Qor::PString& n) { c.SetFloat(n, value); });
}

DAPPLEX_API void TDB_SetNamedTagAsString(TDBHandle handle, const char* name, const char* text)
{
    // A null text stores an empty string under the name.
    setNamed(handle, name, [&](TDBContainer& c, const Qor::PString& n) { c.SetString(n, text ? Qor::PString(text) : Qor::PString()); });
}

DAPPLEX_API void TDB_SetNamedTagAsTagContainer(TDBHandle handle, const char* name, TDBHandle child)
{
    // A null child is dropped before the guard, so no tag is set.
    if (!child)
        return;
    setNamed(handle, name, [&](TDBContainer& c, const Qor::PString& n) { c.SetContainer(n, *container(child)); });
}
