// The registry of the system: a machine hive (HKEY_LOCAL_MACHINE) and a user
// hive (HKEY_CURRENT_USER), each a REGEDIT4 text file in the folder named by
// DAPPLEX_REGISTRY_DIR, by default $XDG_DATA_HOME/brantel-dapplex/registry/.
//
// Key and value names keep their case and compare without it; subkeys list in
// case-insensitive name order. A change re-reads the hive and rewrites it
// atomically under an advisory lock, so two processes never lose each other's
// writes. A missing folder or file reads as an empty registry. A hive file
// is read only up to kMostHiveBytes: a larger one reads as empty, and a
// change to it fails with EFBIG rather than replace it; so does a change
// that would make the hive larger, which leaves the file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class Hive { LocalMachine, CurrentUser };

// The most bytes of a hive file that are read: 64 MiB, where the program's
// settings and a few hundred products take some KiB.
inline constexpr std::size_t kMostHiveBytes = std::size_t(64) << 20;

enum class RegistryType { String, Dword, Binary };

struct RegistryValue {
    RegistryType type = RegistryType::String;
    std::string text;                 // String
    std::uint32_t number = 0;         // Dword
    std::string bytes;                // Binary
};

struct RegistryHiveAccess;

// One hive held in memory while an update runs. Key paths are below the
// hive's root ("SOFTWARE\Brantel", no "HKEY_..." part) and use "\" or "/";
// the value name "" is the key's default value. Keys nest at most 512 deep;
// a deeper path, or one with a control character in a key name (which the
// text form cannot hold), is not created. Copies are independent.
class RegistryHive {
public:
    bool keyExists(std::string_view key) const;
    void createKey(std::string_view key);
    bool deleteKey(std::string_view key);           // with all its subkeys
    std::optional<RegistryValue> value(std::string_view key, std::string_view name) const;
    void setValue(std::string_view key, std::string_view name, RegistryValue value);
    bool deleteValue(std::string_view key, std::string_view name);
    std::vector<std::string> subkeys(std::string_view key) const;    // sorted without case
    std::vector<std::string> valueNames(std::string_view key) const; // in stored order

    // The root written before every section ("HKEY_CURRENT_USER"); the
    // Registry sets it from the hive it reads.
    void setRootName(std::string name);

    std::string serialise() const; // REGEDIT4 text
    // The hive of the root `rootName` ("HKEY_LOCAL_MACHINE") in `text`:
    // sections of other roots are kept as they stand, and written back.
    static RegistryHive parse(std::string_view text, std::string_view rootName);

private:
    struct Key;
    struct Store;
    Store& mutableStore(); // unshares a copied tree before a change
    std::shared_ptr<Store> store_;
    friend class Registry;
    friend struct RegistryHiveAccess;
};

class Registry {
public:
    // The registry folder, with a trailing "/".
    static std::string folder();

    // A snapshot of the hive for reading.
    static RegistryHive read(Hive hive);

    // Locks the hive file, reads it, lets `change` edit it and rewrites it
    // atomically when `change` returns true. False when the write fails
    // (a change that returns false writes nothing and fails nothing);
    // `cause` tells why (host/Cause.h): the registry folder, the lock file,
    // a hive that stands there but cannot be read, a changed hive whose
    // text would be larger than kMostHiveBytes (EFBIG), or its replacement.
    static bool update(Hive hive, const std::function<bool(RegistryHive&)>& change, int* cause = nullptr);

    // Conveniences over read() and update(). A value of another type reads
    // as missing; the deletions are true when something was deleted (with
    // `cause` 0 when nothing was there to delete). `cause` as for update().
    static std::optional<std::string> getString(Hive hive, std::string_view key, std::string_view name);
    static bool setString(Hive hive, std::string_view key, std::string_view name, std::string_view text,
                          int* cause = nullptr);
    static std::optional<std::uint32_t> getDword(Hive hive, std::string_view key, std::string_view name);
    static bool setDword(Hive hive, std::string_view key, std::string_view name, std::uint32_t number,
                         int* cause = nullptr);
    static bool deleteValue(Hive hive, std::string_view key, std::string_view name, int* cause = nullptr);
    static bool deleteKey(Hive hive, std::string_view key, int* cause = nullptr);
    static std::vector<std::string> subkeys(Hive hive, std::string_view key);
};

} // namespace host
