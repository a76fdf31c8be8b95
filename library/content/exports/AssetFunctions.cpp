// The exported asset search functions, over the process-wide AssetList. No
// exception leaves a function: a failed search keeps what it had appended,
// and a failed getter writes the empty text.
#include "dapplex_assets.h"

#include "content/assets/AssetList.h"
#include "content/assets/AssetSearch.h"
#include "content/exports/ExportBoundary.h"

#include <string>

using namespace dapplex;

namespace {

// Every exported function in this file reaches the process-wide list only through this accessor.
AssetList& assets()
{
    return AssetList::Process();
}

// Writes the field of record `index` into `out`, or the empty text when
// there is no such record.
template <class Field>
void copyField(int index, char* out, Field field, const char* function = __builtin_FUNCTION())
{
    // The buffer is emptied before the guarded body runs, so a missing record or an exception
    // leaves the empty text rather than whatever the caller's buffer held.
    dapplex::copyToCallerBuffer(out, "");
    dapplex::guardedVoid([&] {
        if (const AssetInfo* record = assets().At(index))
            dapplex::copyToCallerBuffer(out, field(*record));
    }, function);
}

std::string_view textOf(const Qor::PString& text)
{
    // A PString without text gives the empty view rather than a view built from a null pointer.
    return text.Text() ? std::string_view(text.Text(), text.Length()) : std::string_view();
}

} // namespace

DAPPLEX_API void AssetReset(void)
{
    dapplex::guardedVoid([] { assets().Reset(); });
}

DAPPLEX_API void SetAssetFilter(const char* filter)
{
    dapplex::guardedVoid([&] { assets().SetFilter(dapplex::callerText(filter)); });
}

DAPPLEX_API void SearchFolderAssets(const char* root, const char* subfolder)
{
    // A null root reads as the empty text, which ends in no separator and so names an archive:
    // nothing is searched.
    dapplex::guardedVoid([&] { SearchFolderAssets(assets(), dapplex::callerText(root), dapplex::callerText(subfolder)); });
}

DAPPLEX_API int CountAssets(void)
{
    // An exception answers 0, as an empty list does.
    return dapplex::guarded(0, [] { return int(assets().Count()); });
}

DAPPLEX_API void GetAssetKind(int index, char* out)
{
    copyField(index, out, [](const AssetInfo& r) { return std::string_view(r.kind); });
}

DAPPLEX_API void GetAssetUsername(int index, char* out)
{
    copyField(index, out, [](const AssetInfo& r) { return std::string_view(r.username); });
}

DAPPLEX_API void GetAssetKUIDString(int index, char* out)
{
    copyField(index, out, [](const AssetInfo& r) {
        // The KUID's text is copied into a std::string before `text` goes out of scope, because
        // the view from textOf points into it.
        const Qor::PString text = r.kuid.GetText();
        return std::string(textOf(text));
    });
}

DAPPLEX_API void GetAssetFolderPath(int index, char* rootOut, char* folderOut)
{
    copyField(index, rootOut, [](const AssetInfo& r) { return std::string_view(r.root); });
    // Each field is copied under its own guard, so a failure on one still leaves the other buffer
    // written.
    copyField(index, folderOut, [](const AssetInfo& r) { return std::string_view(r.folder); });
}

DAPPLEX_API void GetAssetTagString(int index, const char* tag, char* out)
{
    copyField(index, out, [&](const AssetInfo& r) {
        // A null or empty tag answers the empty text without asking the configuration.
        if (!tag || !*tag)
            return std::string();
        // The tag is lower-cased as tags are stored; the copy outlives the PString that GetString
        // returns.
        return std::string(textOf(r.config.GetString(dapplex::callerTagName(tag))));
    });
}

DAPPLEX_API TDBHandle GetAssetTagContainer(int index, const char* tag)
{
    return dapplex::guarded<TDBHandle>(nullptr, [&]() -> TDBHandle {
        const AssetInfo* record = assets().At(index);
        if (!record || !tag || !*tag)
            return nullptr;
        const TDBContainer child = record->config.GetContainer(dapplex::callerTagName(tag));
        // A container with no entries answers null, as a missing tag does.
        if (child.Count() == 0)
            return nullptr;
        return new TDBContainer(child);
    });
}
