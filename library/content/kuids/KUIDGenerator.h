// KUIDGenerator: the process-wide content root (the game folder) and the
// allocator of new KUIDs for items made on this machine.
//
// Setting the root loads its settings files: the local base KUID of
// "settings/kuid.txt" and the alias pairs of "settings/kuid-alias.txt". The
// caching settings ("settings/caching.txt") are not read: nothing here uses
// them, and a tree of them kept would only hold memory. A new KUID counts
// up from the base and is written back before it is handed out.
//
// Invariants:
// - a KUID is never handed out twice from one "settings/kuid.txt", also by
//   processes that allocate at the same time: allocation takes an exclusive
//   lock on the "settings" folder itself (leaving no lock file behind),
//   re-reads the base from the file, and replaces the file (temporary and
//   rename) before letting the lock go;
// - a base never moves backwards: a file base of the same user that lags
//   behind the one held (because a write failed, or the file was cut
//   short) does not replace it, and choosing a user never starts the count
//   of that user afresh, also when other users were chosen in between or
//   "settings/kuid.txt" was damaged and replaced: how far each local user
//   had counted is kept in "settings/kuid-users.txt" beside
//   "settings/kuid.txt" (which holds the base of the user now chosen
//   only), written with every new KUID and before a base of another user
//   replaces its own. A "settings/kuid-users.txt" that cannot be read
//   whole, or that does not begin and end as its writer wrote it, is left
//   alone, and no user is chosen while it is so;
// - without a base, the local user -2 counts on after the count it kept;
//   the first base of a root where it kept none is drawn from a generator
//   seeded from the system's random source.
//
// All members are static; the state is guarded by one lock, so any thread
// may call. The state is destroyed when the library is unloaded by
// dlclose, and stands to the end at the process's exit.
#pragma once

#include "content/tags/TDBContainer.h"
#include "content/values/KUID.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace dapplex {

class KUIDGenerator {
public:
    struct KUIDAlias {
        KUID alias;
        KUID target;
    };

    // The longest root a path holds, in bytes.
    static constexpr std::size_t kMaxRootCharacters = 259;

    KUIDGenerator() = delete;

    // Stores the root ("\" read as "/") and reloads the settings from it.
    // A longer root than kMaxRootCharacters is refused (false): cut, it would
    // name another folder. So is a root under which a settings file would
    // have a path that the file layer does not open (Qor::File::OpensOnDisk:
    // 260 bytes or more), which is any root of more than 235 bytes, or of
    // more than 236 ending in a separator: its base would be written and
    // never read back. Until a root that fits is set, no base is
    // held, nothing is read, and no settings file is written (a new KUID is
    // then never recorded). False also for a root whose "settings/kuid.txt"
    // stands but cannot be read (one past the bound of outside text among
    // them): the root is kept without a base, and the file is left as it
    // is; while it stays so, no KUID is handed out and no user chosen.
    static bool SetBuildPath(std::string_view root);
    // The root; "-foobar-" (a folder not expected to exist, relative to the
    // working folder) while none was ever set.
    static std::string GetBuildPath();
    static bool IsBuildPathSet();
    // A settings file's path: the root and `name` with one "/" between,
    // none added when the root is empty or ends in a separator.
    static std::string SettingsFilePath(std::string_view name);

    static void LoadSettings();

    // The base's user when it is above 0 or below -9; -1 otherwise (the null
    // base and the local user -2 included).
    static int GetOwnUserId();
    static KUID GetBaseKUID();

    // The next KUID of the local base (after the count its user keeps in
    // "settings/kuid-users.txt", when that is ahead). It is returned even when
    // "settings/kuid.txt" could not be rewritten (the message
    // "Unable to write 'settings/kuid.txt' file." goes to the standard
    // output then); `written`, when given, tells which happened. A
    // "settings/kuid.txt" that stands but cannot be read (one past the bound
    // of outside text among them) holds a base that is not known: nothing is
    // handed out, counted or written then (the null KUID comes back, and the
    // message "Unable to read 'settings/kuid.txt' file."). `failure`, when
    // given, receives the message of a KUID not recorded, or null.
    static KUID NewUniqueKUID(bool* written = nullptr, const char** failure = nullptr);
    // Makes `base` the base and writes "settings/kuid.txt"; true when written.
    // A base that could not be written is not taken up: the base held stays
    // the one the file holds.
    // A "settings/kuid.txt" that stands but cannot be read is left as it is
    // (false).
    // A user beyond the 25 bits of the packed form is taken as the packed
    // form gives it back, as "settings/kuid.txt" does (here and below).
    // A base of another user that it replaces is kept as that user's count
    // first; when that cannot be recorded, nothing changes (false).
    static bool SaveBaseKUID(const KUID& base);
    // Makes `user` the local user with the base (user, firstContent), unless
    // it is the local user already. Decided under the lock from what
    // "settings/kuid.txt" holds then, not from the base this process last
    // saw: another process may have chosen that user and counted on since.
    // A base of that user held here, in the file, or kept from the time it
    // was the local user before, that is ahead of firstContent is kept, so
    // no KUID of the user is handed out again. When the kept counts or
    // "settings/kuid.txt" cannot be read, or the counts or the new base not
    // recorded, the local user stays as it is.
    static void SetOwnUserId(int user, int firstContent);

    // The alias pairs the settings loads kept; nothing in the library looks
    // them up.
    static std::size_t AliasCount();
    static KUIDAlias GetAlias(std::size_t index);
};

} // namespace dapplex
