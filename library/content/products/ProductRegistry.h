// The product registry behind the VNL_ functions: records of installed
// programs under "SOFTWARE\Kelmor\Products\" + group + "\" + decimal index of
// the machine hive, and the process-wide state of one open record and the
// last query's list of program files.
//
// The registry store has no handles, so the open record is remembered by its
// group and key name together with the program file it was opened by and the
// class the record held then. Every read and write checks that the key still
// holds that program file and that class: a record deleted meanwhile (and
// perhaps its index reused by another program, or by the same program under
// another class) reads as empty and takes no writes, as a handle to a
// deleted key would. A record that takes the key with the same program file
// and class is the same registration again, and is taken as the one opened. Every
// change is one locked update of the hive, so a new record's index is chosen
// and taken in one step even when processes register at once.
//
// A group is a caller's text that becomes a key path. One that is empty,
// holds a control character or a bracket, or has an empty component
// ("\", "a\", "a\\b") names no group: nothing registers under it, a query
// of it lists nothing and nothing is opened in it, rather than reaching the
// products key itself, another group, or a section line of the hive file.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {
class RegistryHive;
}

namespace dapplex {

// A text read as the C library's atoi reads it: leading blanks, a sign and
// digits, clamped to an int; a text without a leading number reads as 0.
// Key names of records and "ProductBuild" are read so.
int leadingInteger(std::string_view text);

class ProductRegistry {
public:
    // Registers `programPath` under (group, productClass) unless a record of
    // that class and file exists, opens the first record of that class and
    // file and writes its "ProductInstallPath". True when the record was
    // written and is open; false (none open) when the group names none, the
    // path is empty or the write failed.
    bool addProduct(std::string_view group, std::string_view productClass, std::string_view programPath,
                    std::string_view installPath);

    // Writes one text value of the open record; false when none is open,
    // its key is gone, or the write failed (one that would make the hive
    // larger than its reader takes among them).
    bool setValue(std::string_view name, std::string_view text);

    // One text value of the open record ("" when the value is missing);
    // nullopt when no record is open.
    std::optional<std::string> value(std::string_view name) const;

    int query(std::string_view group, std::string_view productClass);
    // Opens the first record of the index-th listed program file that is of
    // the last query's class (of any class when the query's was empty).
    void openIndexed(int index);
    void close();
    bool validate() const;
    bool deleteOpen();
    void shutdown();

private:
    struct OpenRecord {
        std::string group;
        std::string productClass;
        std::string programPath;
        std::string keyName;
        // The record's "ProductClass" when it was opened.
        std::string recordClass;
    };

    // The record of `keyName` in `hive` as the open record.
    static OpenRecord openRecordOf(const host::RegistryHive& hive, std::string_view group, std::string_view productClass,
                                   std::string_view programPath, const std::string& keyName);
    // The open record's key in `hive` while it still holds the program file
    // and the class it was opened with; the caller holds lock_.
    std::optional<std::string> openKeyIn(const host::RegistryHive& hive) const;
    void openByPathLocked(const std::string& group, const std::string& productClass, const std::string& path);

    mutable std::mutex lock_;
    std::optional<OpenRecord> open_;
    std::vector<std::string> listedPaths_;
    std::string queryGroup_;
    std::string queryClass_;
};

} // namespace dapplex
