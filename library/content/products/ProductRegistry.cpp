// The product registry's records in the machine hive and the process-wide
// open record and query list. See ProductRegistry.h for why the open record
// is checked against its program file on every use.
#include "content/products/ProductRegistry.h"

#include "host/Numbers.h"
#include "host/Paths.h"
#include "host/Registry.h"
#include "host/RegularFile.h"
#include "host/Text.h"

#include <algorithm>
#include <climits>

namespace dapplex {

namespace {

constexpr std::string_view kProductsKey = "SOFTWARE\\Kelmor\\Products";

// A group text names one key below the products key, or a path of keys
// ("Brantel\Beta"), and nothing else: no control character (a line break
// would end a hive section's "[...]" line), no bracket (the hive's section
// marks) and no empty component, so that "", "\" or "a\\b" cannot name the
// products key itself or a key the caller did not spell out.
bool isUsableGroup(std::string_view group)
{
    if (group.empty())
        return false;
    bool componentEmpty = true;
    for (char ch : group) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '[' || c == ']')
            return false;
        if (c == '\\' || c == '/') {
            if (componentEmpty)
                return false;
            componentEmpty = true;
        } else {
            componentEmpty = false;
        }
    }
    return !componentEmpty;
}

std::string groupKey(std::string_view group)
{
    std::string key(kProductsKey);
    key += '\\';
    key += group;
    return key;
}

std::string recordKey(std::string_view group, std::string_view keyName)
{
    std::string key = groupKey(group);
    key += '\\';
    key += keyName;
    return key;
}

// A record's text value; a missing value, or one that is not text, reads as
// the empty text.
std::string textValue(const host::RegistryHive& hive, const std::string& key, std::string_view name)
{
    std::optional<host::RegistryValue> found = hive.value(key, name);
    return found && found->type == host::RegistryType::String ? found->text : std::string();
}

host::RegistryValue textOf(std::string_view text)
{
    host::RegistryValue value;
    value.text = text;
    return value;
}

// The smallest non-negative number that no key name of the group reads as.
// Only numbers up to the count of keys can be taken, so one pass over the
// names marks every candidate.
std::string VNLNewIndexName(const host::RegistryHive& hive, std::string_view group)
{
    std::vector<std::string> names = hive.subkeys(groupKey(group));
    std::vector<bool> taken(names.size() + 1, false);
    for (const std::string& name : names) {
        int n = leadingInteger(name);
        if (n >= 0 && std::size_t(n) < taken.size())
            taken[std::size_t(n)] = true;
    }
    std::size_t free = 0;
    while (taken[free])
        ++free;
    return host::formatC("%zu", free);
}

// The key name of the first record, in enumeration order, whose program
// file equals `path` and, when `productClass` is given, whose class equals
// it, both ignoring case. One program file may be registered under several
// classes; the class asked for decides which record is meant.
std::optional<std::string> recordByPath(const host::RegistryHive& hive, std::string_view group, std::string_view path,
                                        std::optional<std::string_view> productClass)
{
    for (const std::string& name : hive.subkeys(groupKey(group))) {
        const std::string key = recordKey(group, name);
        if (host::asciiEqualNoCase(textValue(hive, key, "ExePath"), path)
            && (!productClass || host::asciiEqualNoCase(textValue(hive, key, "ProductClass"), *productClass)))
            return name;
    }
    return std::nullopt;
}

} // namespace

int leadingInteger(std::string_view text)
{
    std::size_t consumed = 0;
    long n = host::scanLong(text, &consumed, 10);
    if (consumed == 0)
        return 0;
    return int(std::clamp<long>(n, INT_MIN, INT_MAX));
}

bool ProductRegistry::addProduct(std::string_view group, std::string_view productClass, std::string_view programPath,
                                 std::string_view installPath)
{
    std::lock_guard<std::mutex> hold(lock_);
    open_.reset();
    if (!isUsableGroup(group) || programPath.empty())
        return false;

    std::optional<OpenRecord> opened;
    bool written = host::Registry::update(host::Hive::LocalMachine, [&](host::RegistryHive& hive) {
        hive.createKey(groupKey(group));
        std::optional<std::string> found = recordByPath(hive, group, programPath, productClass);
        if (!found) {
            found = VNLNewIndexName(hive, group);
            const std::string key = recordKey(group, *found);
            hive.createKey(key);
            hive.setValue(key, "ProductClass", textOf(productClass));
            hive.setValue(key, "ExePath", textOf(programPath));
        }
        hive.setValue(recordKey(group, *found), "ProductInstallPath", textOf(installPath));
        opened = openRecordOf(hive, group, productClass, programPath, *found);
        return true;
    });
    if (written && opened)
        open_ = std::move(opened);
    return open_.has_value();
}

ProductRegistry::OpenRecord ProductRegistry::openRecordOf(const host::RegistryHive& hive, std::string_view group,
                                                          std::string_view productClass, std::string_view programPath,
                                                          const std::string& keyName)
{
    return OpenRecord{std::string(group), std::string(productClass), std::string(programPath), keyName,
                      textValue(hive, recordKey(group, keyName), "ProductClass")};
}

std::optional<std::string> ProductRegistry::openKeyIn(const host::RegistryHive& hive) const
{
    if (!open_)
        return std::nullopt;
    std::string key = recordKey(open_->group, open_->keyName);
    if (!hive.keyExists(key) || !host::asciiEqualNoCase(textValue(hive, key, "ExePath"), open_->programPath)
        || !host::asciiEqualNoCase(textValue(hive, key, "ProductClass"), open_->recordClass))
        return std::nullopt;
    return key;
}

bool ProductRegistry::setValue(std::string_view name, std::string_view text)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (!open_)
        return false;
    bool found = false;
    const bool written = host::Registry::update(host::Hive::LocalMachine, [&](host::RegistryHive& hive) {
        std::optional<std::string> key = openKeyIn(hive);
        if (!key)
            return false;
        hive.setValue(*key, name, textOf(text));
        return found = true;
    });
    return written && found;
}

std::optional<std::string> ProductRegistry::value(std::string_view name) const
{
    std::lock_guard<std::mutex> hold(lock_);
    if (!open_)
        return std::nullopt;
    host::RegistryHive hive = host::Registry::read(host::Hive::LocalMachine);
    std::optional<std::string> key = openKeyIn(hive);
    return key ? textValue(hive, *key, name) : std::string();
}

int ProductRegistry::query(std::string_view group, std::string_view productClass)
{
    std::lock_guard<std::mutex> hold(lock_);
    listedPaths_.clear();
    queryGroup_ = group;
    queryClass_ = productClass;
    if (!isUsableGroup(group))
        return 0;

    host::RegistryHive hive = host::Registry::read(host::Hive::LocalMachine);
    if (!hive.keyExists(groupKey(group)))
        return 0;
    std::vector<std::string> names = hive.subkeys(groupKey(group));
    listedPaths_.reserve(names.size());
    for (const std::string& name : names) {
        std::string key = recordKey(group, name);
        if (!productClass.empty() && !host::asciiEqualNoCase(textValue(hive, key, "ProductClass"), productClass))
            continue;
        listedPaths_.push_back(textValue(hive, key, "ExePath"));
    }
    return int(std::min<std::size_t>(listedPaths_.size(), INT_MAX));
}

void ProductRegistry::openIndexed(int index)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (index < 0 || std::size_t(index) >= listedPaths_.size()) {
        open_.reset();
        return;
    }
    openByPathLocked(queryGroup_, queryClass_, listedPaths_[std::size_t(index)]);
}

void ProductRegistry::openByPathLocked(const std::string& group, const std::string& productClass,
                                       const std::string& path)
{
    open_.reset();
    if (!isUsableGroup(group))
        return;
    host::RegistryHive hive = host::Registry::read(host::Hive::LocalMachine);
    // A query of every class (an empty class) lists paths of any class.
    const std::optional<std::string_view> wanted =
        productClass.empty() ? std::nullopt : std::optional<std::string_view>(productClass);
    if (std::optional<std::string> found = recordByPath(hive, group, path, wanted))
        open_ = openRecordOf(hive, group, productClass, path, *found);
}

void ProductRegistry::close()
{
    std::lock_guard<std::mutex> hold(lock_);
    open_.reset();
}

bool ProductRegistry::validate() const
{
    std::lock_guard<std::mutex> hold(lock_);
    if (!open_ || open_->programPath.empty())
        return false;
    // The program file must open for reading, and be a file: a folder opens
    // too on this system, but is no program file.
    const std::optional<std::string> onDisk = host::resolvePath(host::normalizeSeparators(open_->programPath));
    return onDisk && host::isReadableRegularFile(onDisk->c_str());
}

bool ProductRegistry::deleteOpen()
{
    std::lock_guard<std::mutex> hold(lock_);
    if (!open_)
        return false;
    bool deleted = false;
    bool written = host::Registry::update(host::Hive::LocalMachine, [&](host::RegistryHive& hive) {
        std::optional<std::string> key = openKeyIn(hive);
        if (!key)
            return false;
        deleted = hive.deleteKey(*key);
        return deleted;
    });
    if (!written || !deleted)
        return false;
    open_.reset();
    return true;
}

void ProductRegistry::shutdown()
{
    std::lock_guard<std::mutex> hold(lock_);
    listedPaths_.clear();
    listedPaths_.shrink_to_fit();
    open_.reset();
}

} // namespace dapplex
