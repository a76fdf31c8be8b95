// The configuration and KUID family of the exported functions. Each edit
// reads the whole tag file, changes it in memory and replaces the file in
// one rename (TDBContainer::Save), so a failed write keeps the old file.
//
// An edit never turns an unreadable file into a new one: only a file that
// is really absent is started from nothing. Nor does it write back a file
// it read only in part (a stray "}", a NUL byte, a file in UTF-16, nesting
// deeper than the readers follow, a damaged binary header or body): such a
// file is left as it is.
//
// An edit holds an exclusive lock on the folder that holds its file from
// its read to its write, so that edits of one file by several threads and
// processes take turns and none is lost. The folder is locked, as the KUID
// allocation locks "settings", because the file is replaced by a rename on
// every write while the folder stays: every editor locks the same folder,
// and no lock file is left beside the asset's files. A KUID is never
// allocated under that lock (the allocation takes the "settings" lock,
// which is this one for a file that lies there). A file below the content
// root is written through no link below the root (host/LinkFreeWrites.h):
// such a link is left, and so is what it leads to.
#include "dapplex_config.h"

#include "content/exports/ExportBoundary.h"
#include "content/kuids/KUIDGenerator.h"
#include "content/tags/TDBContainer.h"
#include "content/tags/TagNames.h"

#include "Qor/Tarvik/files/File.h"

#include "host/ExclusiveFileLock.h"
#include "host/Paths.h"

#include <optional>
#include <string>

using namespace dapplex;

namespace {

constexpr char kTestReply[] = "test successfull";

// The lock of an edit of the tag file at `path`, held while it lives.
class EditLock {
public:
    explicit EditLock(const char* path)
    {
        std::string file;
        if (Qor::File::Path::GetSubst(path)) {
            // The substitution's layers tell where the file lies; a file
            // they are to make has no place yet, and is made unlocked.
            Qor::File opened;
            if (opened.Open(path, Qor::File::ReadStored).Failed())
                return;
            file = opened.Name();
        } else {
            file = host::resolveForCreate(host::normalizeSeparators(path));
        }
        const std::string folder = host::parentFolderOf(file);
        lock.emplace(folder.empty() ? std::string("./") : folder, host::ExclusiveFileLock::On::ExistingFolder);
    }
    // False when the folder could not be locked (one that cannot be
    // opened, or none): the edit is not made.
    bool Permits() const { return !lock || lock->held(); }

private:
    std::optional<host::ExclusiveFileLock> lock;
};

} // namespace

DAPPLEX_API void SetConfigValue(const char* configPath, const char* tag, const char* text)
{
    dapplex::guardedVoid([&] {
        const std::string_view name = dapplex::callerText(tag);
        if (!configPath || name.empty())
            return;
        // The root is asked before the edit's lock is taken: the generator
        // takes its own lock first and the settings folder's after it, and
        // an edit of a file in that folder must not take them the other way.
        const std::string root = KUIDGenerator::GetBuildPath();
        const EditLock lock(configPath);
        TDBContainer tags;
        if (!lock.Permits() || !tags.LoadWhole(configPath))
            return;
        tags.SetString(dapplex::callerTagName(tag), Qor::PString(text ? text : ""));
        tags.Save(nullptr, configPath, root);
    });
}

DAPPLEX_API void SaveNewAssetKUID(const char* configPath)
{
    dapplex::guardedVoid([&] {
        // No KUID is spent on a file that cannot be read; the edit itself
        // reads the file again under its lock, after the allocation, and one
        // that then fails (a file grown past what the writer writes, a link)
        // leaves the KUID recorded and unused.
        if (!configPath || !TDBContainer().LoadWhole(configPath))
            return;
        bool recorded = false;
        const KUID fresh = KUIDGenerator::NewUniqueKUID(&recorded);
        // A KUID that "settings/kuid.txt" does not hold could be handed out
        // again; the asset keeps its old one instead.
        if (!recorded)
            return;
        const std::string root = KUIDGenerator::GetBuildPath();
        const EditLock lock(configPath);
        TDBContainer tags;
        if (!lock.Permits() || !tags.LoadWhole(configPath))
            return;
        const TagNames& names = tagNames();
        // An old "kuid" that names no KUID whole is kept as the null alias,
        // as a missing one is.
        tags.SetKUID(names.alias, tags.GetWholeKUID(names.kuid));
        tags.SetKUID(names.kuid, fresh);
        tags.Save(nullptr, configPath, root);
    });
}

DAPPLEX_API int GetNewUniqueKUID(void)
{
    // A KUID that "settings/kuid.txt" does not hold could be handed out
    // again by the next process: -1 instead.
    return dapplex::guarded(-1, [] {
        bool recorded = false;
        const KUID fresh = KUIDGenerator::NewUniqueKUID(&recorded);
        return recorded ? fresh.content : -1;
    });
}

DAPPLEX_API int GetMyKUID(void)
{
    return dapplex::guarded(-1, [] { return KUIDGenerator::GetOwnUserId(); });
}

DAPPLEX_API void SetMyKUID(int user)
{
    dapplex::guardedVoid([&] {
        KUIDGenerator::SetOwnUserId(user, 100000);
    });
}

DAPPLEX_API int TestReturnValue(char* out)
{
    dapplex::copyToCallerBuffer(out, kTestReply);
    return int(sizeof kTestReply);
}
