// The registry's files: where the hives live, and changing one safely.
//
// A change takes an exclusive flock() on a lock file beside the hive
// ("machine.reg.lock"), re-reads the hive under the lock, applies the change
// and replaces the file atomically before the lock is let go. The lock file
// is never replaced, so every writer locks the same inode; the hive itself is
// renamed over on each change, so readers need no lock and always see a
// whole file.
#include "host/Registry.h"

#include "host/AtomicFile.h"
#include "host/BoundedRead.h"
#include "host/Cause.h"
#include "host/ExclusiveFileLock.h"
#include "host/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace host {

namespace {

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return ".";
}

std::string hiveFile(Hive hive)
{
    return Registry::folder() + (hive == Hive::LocalMachine ? "machine.reg" : "user.reg");
}

const char* rootNameOf(Hive hive)
{
    return hive == Hive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// The hive in `path`; a missing file reads as an empty hive. `readable`,
// when given, is false for a file that stands there but could not be read
// (no permission, not a plain file, a read error), and `cause` then tells
// why.
RegistryHive readHiveFile(Hive hive, const std::string& path, bool* readable = nullptr, int* cause = nullptr)
{
    std::string text;
    int why = 0;
    const bool read = readWholeFile(path, text, kMostHiveBytes, &why);
    if (readable)
        *readable = read || !resolvePath(path);
    if (cause)
        *cause = readable && !*readable ? why : 0;
    RegistryHive parsed = read ? RegistryHive::parse(text, rootNameOf(hive)) : RegistryHive();
    parsed.setRootName(rootNameOf(hive));
    return parsed;
}

} // namespace

std::string Registry::folder()
{
    if (const char* dir = std::getenv("DAPPLEX_REGISTRY_DIR"); dir && *dir)
        return withTrailingSlashUnlessEmpty(normalizeSeparators(dir));
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and is ignored, as the convention asks.
    std::string base = data && data[0] == '/' ? std::string(data) : homeFolder() + "/.local/share";
    return withTrailingSlashUnlessEmpty(base) + "brantel-dapplex/registry/";
}

RegistryHive Registry::read(Hive hive)
{
    return readHiveFile(hive, hiveFile(hive));
}

bool Registry::update(Hive hive, const std::function<bool(RegistryHive&)>& change, int* cause)
{
    const auto fail = [cause](int why) {
        if (cause)
            *cause = why;
        return false;
    };
    int why = 0;
    std::string folderPath = folder();
    if (!createFolders(folderPath, nullptr, nullptr, &why))
        return fail(why);
    std::string path = resolveForCreate(hiveFile(hive));
    const ExclusiveFileLock lock(path + ".lock");
    if (!lock.held())
        return fail(lock.cause());
    // A hive that stands there but cannot be read is not replaced by one
    // that holds only this change.
    bool readable = true;
    RegistryHive current = readHiveFile(hive, path, &readable, &why);
    if (!readable)
        return fail(why);
    if (cause)
        *cause = 0;
    if (!change(current))
        return true;
    // A hive its reader would refuse is not written: every key of it would
    // read as gone, and every later change would fail.
    const std::string text = current.serialise();
    if (text.size() > kMostHiveBytes)
        return fail(EFBIG);
    return replaceFileAtomically(path, text, cause);
}

namespace {

// The value when it is of `type`; a value of another type reads as missing.
std::optional<RegistryValue> valueOfType(Hive hive, std::string_view key, std::string_view name, RegistryType type)
{
    std::optional<RegistryValue> v = Registry::read(hive).value(key, name);
    if (!v || v->type != type)
        return std::nullopt;
    return v;
}

bool storeValue(Hive hive, std::string_view key, std::string_view name, RegistryValue value, int* cause)
{
    return Registry::update(
        hive,
        [&](RegistryHive& h) {
            h.setValue(key, name, std::move(value));
            return true;
        },
        cause);
}

// Runs a deletion; true when it found something and the hive was rewritten.
bool deleteWritten(Hive hive, const std::function<bool(RegistryHive&)>& deletion, int* cause)
{
    bool existed = false;
    bool written = Registry::update(hive, [&](RegistryHive& h) { return existed = deletion(h); }, cause);
    return written && existed;
}

} // namespace

std::optional<std::string> Registry::getString(Hive hive, std::string_view key, std::string_view name)
{
    std::optional<RegistryValue> v = valueOfType(hive, key, name, RegistryType::String);
    return v ? std::optional<std::string>(std::move(v->text)) : std::nullopt;
}

bool Registry::setString(Hive hive, std::string_view key, std::string_view name, std::string_view text, int* cause)
{
    RegistryValue v;
    v.type = RegistryType::String;
    v.text = std::string(text);
    return storeValue(hive, key, name, std::move(v), cause);
}

std::optional<std::uint32_t> Registry::getDword(Hive hive, std::string_view key, std::string_view name)
{
    std::optional<RegistryValue> v = valueOfType(hive, key, name, RegistryType::Dword);
    return v ? std::optional<std::uint32_t>(v->number) : std::nullopt;
}

bool Registry::setDword(Hive hive, std::string_view key, std::string_view name, std::uint32_t number, int* cause)
{
    RegistryValue v;
    v.type = RegistryType::Dword;
    v.number = number;
    return storeValue(hive, key, name, std::move(v), cause);
}

bool Registry::deleteValue(Hive hive, std::string_view key, std::string_view name, int* cause)
{
    return deleteWritten(hive, [&](RegistryHive& h) { return h.deleteValue(key, name); }, cause);
}

bool Registry::deleteKey(Hive hive, std::string_view key, int* cause)
{
    return deleteWritten(hive, [&](RegistryHive& h) { return h.deleteKey(key); }, cause);
}

std::vector<std::string> Registry::subkeys(Hive hive, std::string_view key)
{
    return read(hive).subkeys(key);
}

} // namespace host
