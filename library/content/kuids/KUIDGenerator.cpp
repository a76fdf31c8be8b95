// The content root and the local KUID allocator.
//
// One in-process mutex keeps the state whole between threads; the flock()
// on the "settings" folder keeps allocations of several processes apart.
// The lock is taken on the folder, not on a lock file beside
// "settings/kuid.txt": a lock file would stay behind in the game's folder,
// and removing it would be racy (a process that opened it before the
// removal locks a file the next one no longer sees). The folder is never
// replaced, so every process locks the same one, while "settings/kuid.txt"
// itself is renamed over on every write and readers without the lock still
// see a whole file. Without a "settings" folder there is nothing to lock,
// and nothing could be recorded either.
//
// "settings/kuid.txt" holds the base of the local user now chosen only.
// How far each user that was ever the local user had counted is kept in
// "settings/kuid-users.txt" beside it, under the same lock: a text tag
// file of KUID tags named "0", "1", ... (the form of a KUID list), one per
// user, the last KUID handed out of that user. It is written with every
// new KUID and when a base gives way to one of another user, and read when
// a user is chosen and when a KUID is handed out, so that a user chosen
// again continues after its own last KUID instead of starting afresh and
// handing out its KUIDs a second time, also when "settings/kuid.txt" was
// damaged and replaced meanwhile, or cut short behind its user's count.
// Its writer puts a byte order mark in front and a line end behind every
// line: a file that does not begin and end so was cut short, and its
// counts are unknown.
#include "content/kuids/KUIDGenerator.h"

#include "content/kuids/KUIDList.h"
#include "content/tags/FlatDynamicArray.h"

#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/files/FilePath.h"
#include "Qor/Tarvik/memory/UntilUnload.h"
#include "Qor/Tarvik/random/Rand.h"

#include "host/BoundedRead.h"
#include "host/ExclusiveFileLock.h"
#include "host/Paths.h"
#include "host/SystemRandom.h"
#include "host/Text.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <vector>

namespace dapplex {

namespace {

constexpr std::string_view kKuidFile = "settings/kuid.txt";
constexpr std::string_view kUserBasesFile = "settings/kuid-users.txt";
constexpr std::string_view kSettingsFolder = "settings";
constexpr std::string_view kAliasFile = "settings/kuid-alias.txt";
// Not read: nothing here uses the caching settings. Its path is still held
// to the limit of the others, as the roots refused have always been.
constexpr std::string_view kCachingFile = "settings/caching.txt";
constexpr std::string_view kUnsetRoot = "-foobar-";
constexpr const char* kKuidFileNotWritten = "Unable to write 'settings/kuid.txt' file.";
constexpr const char* kKuidFileNotRead = "Unable to read 'settings/kuid.txt' file.";

struct GeneratorState {
    std::mutex lock;
    Qor::File::Path buildPath;
    bool buildPathSet = false;
    // The last root given was too long to be kept: no settings file is
    // read or written until a root that fits is set.
    bool rootRefused = false;
    KUID baseKUID;
    FlatDynamicArray<KUIDGenerator::KUIDAlias> aliases{1024};
    Qor::Rand* kuidRandom = nullptr;

    GeneratorState() = default;
    GeneratorState(const GeneratorState&) = delete;
    GeneratorState& operator=(const GeneratorState&) = delete;
    ~GeneratorState() { delete kuidRandom; }

    QOR_ALLOCATED_CLASS
};

// Made on first use and destroyed when the library is unloaded, so that
// loading and unloading it again and again keeps nothing of it; at the
// process's exit it stands to the end, for a thread of the host still
// calling in (Qor::UntilUnload).
GeneratorState& state()
{
    static Qor::UntilUnload<GeneratorState> s;
    return *s;
}

const Qor::PString& baseKuidName()
{
    static const Qor::PString* name = new Qor::PString("base-kuid");
    return *name;
}

std::string rootOf(const GeneratorState& s)
{
    return s.buildPathSet ? std::string(s.buildPath.Text()) : std::string(kUnsetRoot);
}

// The join of Qor::File::Path::AddPath, as text: a root with its settings
// name may be longer than a path holds, and is never cut.
std::string settingsPathUnder(const std::string& root, std::string_view name)
{
    return host::addToPath(root, name);
}

// True when every settings file under `root` lies where the file layer
// opens it: one that lay past its limit would be written and never read
// again, and the next load would draw a new base over the user's own.
bool settingsFitUnder(const std::string& root)
{
    for (const std::string_view name : {kKuidFile, kUserBasesFile, kAliasFile, kCachingFile})
        if (!Qor::File::OpensOnDisk(settingsPathUnder(root, name).c_str()))
            return false;
    return true;
}

Qor::Rand& kuidRandom(GeneratorState& s)
{
    if (!s.kuidRandom) {
        s.kuidRandom = new Qor::Rand();
        s.kuidRandom->SetSeed(std::uint32_t(host::randomSeed()));
    }
    return *s.kuidRandom;
}

// A base as a KUID tag gives it back: the KUID the null KUID packs to is
// the null base.
KUID baseFromTag(const KUID& read)
{
    return read.IsNullInTag() ? kNullKUID : read;
}

// The base of "settings/kuid.txt". One that names no item ("<NULL>", a text
// that is no KUID, or one not written whole, as in a file cut short inside
// it: "<kuid:", "<kuid:-", "<kuid:382021:5") is the null base, so that a
// local base is drawn at random: read as the parse fills it out, it would
// be -1:-1:0 on every machine that meets such a file, someone else's user,
// or a count behind the one handed out. No file is the null base too; a
// file that stands but cannot be read (one past the bound of outside text
// among them) gives none: its base is unknown, not absent, and a base
// drawn in its place would be written over the user's own.
std::optional<KUID> readBaseKUID(const std::string& path)
{
    TDBContainer file;
    if (!file.Load(nullptr, path.c_str(), nullptr))
        return host::nothingAt(path) ? std::optional<KUID>(kNullKUID) : std::nullopt;
    return file.GetWholeKUID(baseKuidName());
}

// The null base is written as "base-kuid" without a value: as a KUID tag it
// would be packed and read back as user -1, content -1, version 127, an
// ordinary KUID that the next allocation would count on from. The root's
// settings files, this one and "settings/kuid-users.txt", are written
// through no link below the root: a link there may lead to any file.
bool writeBaseKUID(const std::string& root, const KUID& base)
{
    TDBContainer file;
    if (base.IsNull())
        file.SetEmpty(baseKuidName());
    else
        file.SetKUID(baseKuidName(), base);
    return file.Save(nullptr, settingsPathUnder(root, kKuidFile).c_str(), root);
}

// True when content number `a` comes after `b` as the count goes on. The
// count wraps from the highest number to the lowest, so `a` is ahead when
// it lies less than half the range above `b`, wrapping included.
bool countsAhead(int a, int b)
{
    return int(unsigned(a) - unsigned(b)) > 0;
}

// The file's base when it is ahead of (or of another user than) the one
// held; the held one when the file has none or lags behind it.
KUID laterBase(const KUID& held, const KUID& onDisk)
{
    if (onDisk.IsNull())
        return held;
    if (!held.IsNull() && held.user == onDisk.user && countsAhead(held.content, onDisk.content))
        return held;
    return onDisk;
}

// The base "settings/kuid.txt" holds, read while `lock` is held; the null
// KUID without the lock (a refused root, or no "settings" folder). None
// when the file stands but cannot be read.
std::optional<KUID> baseOnDiskLocked(const std::string& root, const host::ExclusiveFileLock& lock)
{
    return lock.held() ? readBaseKUID(settingsPathUnder(root, kKuidFile)) : std::optional<KUID>(kNullKUID);
}

// The base as "settings/kuid.txt" gives it back: a KUID tag holds the
// packed form, so a user beyond its 25 bits is the user the packed form
// gives back from the start, and the KUID the null KUID packs to is the
// null base. The null base stays null (it is written without a value).
KUID storedBase(const KUID& base)
{
    if (base.IsNull())
        return base;
    unsigned char packed[KUID::kPackedBytes];
    base.Pack(packed);
    return baseFromTag(KUID::Unpack(packed));
}

int ownUserIdOf(const KUID& base)
{
    if (base.IsNull())
        return -1;
    return base.user > 0 || base.user < -9 ? base.user : -1;
}

// Writes the base under the lock; false when the lock or the write fails
// (and always under a refused root: no lock is taken there).
bool writeBaseLocked(const std::string& root, const KUID& base, const host::ExclusiveFileLock& lock)
{
    return lock.held() && writeBaseKUID(root, base);
}

bool sameUser(const KUID& a, const KUID& b)
{
    return !a.IsNull() && !b.IsNull() && a.user == b.user;
}

// True when the file at `path` begins with the byte order mark and ends
// with the line end that the text tag writer puts there; a file past the
// bound of outside text, which the tag file reader refuses, is not.
bool endsAsWritten(const std::string& path)
{
    std::string bytes;
    return host::readWholeFile(path, bytes, host::kMostTextFileBytes) && host::hasUtf8Bom(bytes) &&
           bytes.ends_with("\r\n");
}

// The last bases of the users that were ever the local user, from
// "settings/kuid-users.txt", read while `lock` is held (nothing without
// the lock). False when the file is there but cannot be read whole, or was
// cut short or emptied: its counts are unknown then, and rewritten it
// would lose them.
bool readUserBasesLocked(const std::string& root, const host::ExclusiveFileLock& lock, std::vector<KUID>& bases)
{
    if (!lock.held())
        return true;
    const std::string path = settingsPathUnder(root, kUserBasesFile);
    TDBContainer file;
    bool whole = false;
    if (!file.Load(nullptr, path.c_str(), nullptr, &whole))
        return host::nothingAt(path);
    // A line that names no KUID whole keeps no count.
    KUIDList::ForEachIn(file, [&bases](const KUID& base) { bases.push_back(base); });
    return whole && endsAsWritten(path);
}

// The kept base of `user`'s count, or the null KUID.
KUID userBaseIn(const std::vector<KUID>& bases, const KUID& ofUser)
{
    for (const KUID& base : bases)
        if (sameUser(base, ofUser))
            return base;
    return kNullKUID;
}

// Keeps `base` as its user's count unless one ahead of it is kept; true
// when that changed what is kept.
bool keepUserBase(std::vector<KUID>& bases, const KUID& base)
{
    if (base.IsNull())
        return false;
    for (KUID& kept : bases) {
        if (!sameUser(kept, base))
            continue;
        if (laterBase(kept, base) == kept)
            return false;
        kept = base;
        return true;
    }
    bases.push_back(base);
    return true;
}

bool writeUserBasesLocked(const std::string& root, const std::vector<KUID>& bases)
{
    KUIDList list;
    for (const KUID& base : bases)
        list.Append(base);
    return KUIDList::ToContainer(list).Save(nullptr, settingsPathUnder(root, kUserBasesFile).c_str(), root);
}

// Keeps in `bases` the bases in `outgoing` that belong to another user than
// `base`, and `base` itself, and records them in "settings/kuid-users.txt"
// when that changed what is kept (nothing without the lock). False only
// when an outgoing base could not be recorded: its count would be lost,
// and its user, chosen again, would hand out its KUIDs a second time.
// `base` itself stands in "settings/kuid.txt" as well.
bool keepUserBasesLocked(const std::string& root, const host::ExclusiveFileLock& lock, std::vector<KUID>& bases,
                         std::initializer_list<KUID> outgoing, const KUID& base)
{
    if (!lock.held())
        return true;
    bool outgoingKept = false;
    for (const KUID& each : outgoing)
        if (!sameUser(each, base))
            outgoingKept = keepUserBase(bases, each) || outgoingKept;
    const bool baseKept = keepUserBase(bases, base);
    if (!outgoingKept && !baseKept)
        return true;
    return writeUserBasesLocked(root, bases) || !outgoingKept;
}

// Writes `base` and then makes it the base. A base it replaces that belongs
// to another user (the one held here, or the one the file held, `onDisk`)
// is first kept in `bases` and "settings/kuid-users.txt"; when that or the
// base cannot be written, the base held stays as it was (false): the base
// held is the one "settings/kuid.txt" holds, so the user reported and the
// user whose KUIDs are handed out are one.
bool replaceBaseLocked(GeneratorState& s, const std::string& root, const host::ExclusiveFileLock& lock,
                       const KUID& onDisk, std::vector<KUID>& bases, const KUID& base)
{
    if (!keepUserBasesLocked(root, lock, bases, {s.baseKUID, onDisk}, base) || !writeBaseLocked(root, base, lock))
        return false;
    s.baseKUID = base;
    return true;
}

// The lock on the settings folder under the root; not held for a refused
// root or a root without that folder.
std::optional<std::string> settingsFolderUnder(const GeneratorState& s, const std::string& root)
{
    return s.rootRefused ? std::nullopt : host::resolvePath(settingsPathUnder(root, kSettingsFolder) + "/");
}

host::ExclusiveFileLock settingsLock(const GeneratorState& s, const std::string& root)
{
    const std::optional<std::string> folder = settingsFolderUnder(s, root);
    return host::ExclusiveFileLock(folder ? *folder : std::string(), host::ExclusiveFileLock::On::ExistingFolder);
}

// False when "settings/kuid.txt" stands but cannot be read: no base is held
// then.
bool loadSettingsLocked(GeneratorState& s)
{
    const std::string root = rootOf(s);
    // The aliases are the root's, as the base is: those of a root before
    // go, even where this one has no such file, and so does the base
    // before it is read, so a read that throws (memory that ran out)
    // leaves none.
    s.aliases.SetCapacity(0);
    s.baseKUID = kNullKUID;
    if (s.rootRefused) {
        s.baseKUID = kNullKUID;
        return true;
    }

    // The base is replaced whatever the file holds: no file, no base. A file
    // that cannot be read leaves none either, and is read again (and
    // refused again) by every call that would count on from it.
    const std::optional<KUID> base = readBaseKUID(settingsPathUnder(root, kKuidFile));
    s.baseKUID = base.value_or(kNullKUID);

    TDBContainer aliasFile;
    if (aliasFile.Load(nullptr, settingsPathUnder(root, kAliasFile).c_str(), nullptr))
        if (const Ref<MKBChunk> aliases = aliasFile.GetChunk())
            aliases->ForEachNamed([&s](const Qor::PString& name, const Ref<MKBChunk>& tag) {
                // An alias whose either side is not a KUID written whole names
                // no item, and is no alias.
                bool whole = false;
                const KUID alias = KUID::Parse(name.Text() ? name.Text() : "", &whole);
                const KUID target = TDBContainer::TagWholeKUID(tag);
                if (whole && !alias.IsNull() && !target.IsNull())
                    s.aliases.Append({alias, target});
                return true;
            });
    return base.has_value();
}

} // namespace

bool KUIDGenerator::SetBuildPath(std::string_view root)
{
    GeneratorState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    // Cut to what a path holds, a longer root would name another folder,
    // the one its first 259 characters name: it is refused instead, as is
    // a root whose settings files the file layer could not open.
    std::string kept = host::normalizeSeparators(root);
    s.rootRefused = root.size() > kMaxRootCharacters || !settingsFitUnder(kept);
    if (s.rootRefused)
        kept.clear();
    s.buildPath.Set(kept.c_str());
    s.buildPathSet = !s.rootRefused;
    const bool baseKnown = loadSettingsLocked(s);
    return !s.rootRefused && baseKnown;
}

std::string KUIDGenerator::GetBuildPath()
{
    GeneratorState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    return rootOf(s);
}

bool KUIDGenerator::IsBuildPathSet()
{
    GeneratorState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.buildPathSet;
}

std::string KUIDGenerator::SettingsFilePath(std::string_view name)
{
    return settingsPathUnder(GetBuildPath(), name);
}

void KUIDGenerator::LoadSettings()
{
    GeneratorState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    loadSettingsLocked(s);
}

int KUIDGenerator::GetOwnUserId()
{
    return ownUserIdOf(GetBaseKUID());
}

KUID KUIDGenerator::GetBaseKUID()
{
    GeneratorState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.baseKUID;
}

KUID KUIDGenerator::NewUniqueKUID(bool* written, const char** failure)
{
    GeneratorState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    const std::string root = rootOf(s);
    const host::ExclusiveFileLock fileLock = settingsLock(s, root);
    const auto report = [&](bool ok, const char* why) {
        if (!ok) {
            std::fputs(why, stdout);
            std::fputs("\n", stdout);
            std::fflush(stdout);
        }
        if (written)
            *written = ok;
        if (failure)
            *failure = ok ? nullptr : why;
    };

    // Another process may have allocated since this one last looked, and a
    // "settings/kuid.txt" cut short may lag behind the count its user kept.
    // One that cannot be read holds a base that is not known: no KUID is
    // handed out from it, and it is not written over.
    const std::optional<KUID> onDisk = baseOnDiskLocked(root, fileLock);
    if (!onDisk) {
        report(false, kKuidFileNotRead);
        return kNullKUID;
    }
    std::vector<KUID> bases;
    const bool basesKnown = readUserBasesLocked(root, fileLock, bases);
    s.baseKUID = laterBase(s.baseKUID, *onDisk);
    // Without a base (none yet, one that cannot be read, or a user that
    // gives none) the local user counts on after the count it kept, so that
    // a lost base hands out none of its KUIDs again; only a local user that
    // never counted starts from a base drawn at random.
    if (s.baseKUID.IsNull())
        s.baseKUID = userBaseIn(bases, KUID(KUID::kLocalUser, 0));
    s.baseKUID = laterBase(userBaseIn(bases, s.baseKUID), s.baseKUID);

    if (s.baseKUID.IsNull())
        s.baseKUID = KUID(KUID::kLocalUser, int((kuidRandom(s).GetRandom() >> 1) & 0x3FFFFFFFu));
    // Counting wraps rather than overflowing; the version is the one the
    // user alone gives.
    s.baseKUID = KUID(s.baseKUID.user, int(unsigned(s.baseKUID.content) + 1u));

    // The count is kept beside the base, so that it outlives a damaged
    // "settings/kuid.txt"; counts that cannot be read whole stay as they
    // are.
    if (basesKnown)
        keepUserBasesLocked(root, fileLock, bases, {}, s.baseKUID);
    report(writeBaseLocked(root, s.baseKUID, fileLock), kKuidFileNotWritten);
    return s.baseKUID;
}

bool KUIDGenerator::SaveBaseKUID(const KUID& base)
{
    GeneratorState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    const std::string root = rootOf(s);
    const host::ExclusiveFileLock fileLock = settingsLock(s, root);
    const std::optional<KUID> onDisk = baseOnDiskLocked(root, fileLock);
    std::vector<KUID> bases;
    if (!onDisk || !readUserBasesLocked(root, fileLock, bases))
        return false;
    return replaceBaseLocked(s, root, fileLock, *onDisk, bases, storedBase(base));
}

void KUIDGenerator::SetOwnUserId(int user, int firstContent)
{
    GeneratorState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    const std::string root = rootOf(s);
    const host::ExclusiveFileLock fileLock = settingsLock(s, root);

    // This mends a choice once made from the base this process last saw:
    // when another process had chosen the user and counted on meanwhile,
    // the user was started afresh and its KUIDs were handed out again. The
    // file decides now, and a base of the user is never moved back.
    // A base on disk that cannot be read is not known: the user stays.
    const KUID held = s.baseKUID;
    const std::optional<KUID> readOnDisk = baseOnDiskLocked(root, fileLock);
    if (!readOnDisk)
        return;
    const KUID onDisk = *readOnDisk;
    s.baseKUID = laterBase(held, onDisk);
    // A user outside the valid range gives the null base.
    KUID base = storedBase(KUID(user, firstContent));
    if (ownUserIdOf(s.baseKUID) == (base.IsNull() ? user : base.user))
        return;

    // A user whose count cannot be known keeps the base as it is.
    std::vector<KUID> bases;
    if (!readUserBasesLocked(root, fileLock, bases))
        return;
    // A user that was the local user before continues after its last KUID.
    if (!base.IsNull())
        base = laterBase(held, laterBase(onDisk, laterBase(userBaseIn(bases, base), base)));
    replaceBaseLocked(s, root, fileLock, onDisk, bases, base);
}

std::size_t KUIDGenerator::AliasCount()
{
    GeneratorState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.aliases.Count();
}

KUIDGenerator::KUIDAlias KUIDGenerator::GetAlias(std::size_t index)
{
    GeneratorState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    return index < s.aliases.Count() ? s.aliases[index] : KUIDAlias{};
}

} // namespace dapplex
