// One registry hive in memory, and its REGEDIT4 text.
//
// Keys form a tree under the hive's root; each key holds its subkeys in a map
// ordered by the folded name (so enumeration is case-insensitive and a name
// exists once in whatever case) and its values in the order they were first
// set. Names keep the case they were created with. A hive copies by sharing
// its tree until one copy is changed (copy on write), so a snapshot handed
// out by Registry::read() never sees later edits.
//
// The text form: a "REGEDIT4" line, a blank line, then a section per key,
// "[ROOT\Key\Sub]", each followed by its values and a blank line:
//     "name"="text"          \\ and \" escaped; \n and \r for line breaks;
//                            a "\" before any other character is read as
//                            it stands, itself and the character
//     "name"=dword:0000002a
//     "name"=hex:01,02,...   long lists continue on the next line after ",\"
//     @=...                  the key's default value
// Key names cannot be escaped there: a name holding a control character is
// never stored. Parsing is lenient: a line that cannot be read is no value
// and no key of the hive, never fatal; but it is kept as it stands and
// written back, so that a rewrite loses nothing another writer put there
// (value kinds read nowhere here, such as "hex(2):", keys too deep to hold).
// A kept line stays with the key whose section held it, after that key's
// values; lines before the first section follow the "REGEDIT4" line; a
// section that names no key of the hive is kept whole with its lines, after
// every key. A section names a key of the hive only under the hive's own
// root: one of another root ("[HKEY_CLASSES_ROOT\.x]" in the machine's
// file) is such a kept section, never read as this hive's. Setting or
// deleting a value drops the kept lines of that name.
#include "host/Registry.h"

#include "host/Text.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace host {

namespace {
constexpr std::size_t kMaxKeyDepth = 512;
constexpr std::size_t kHexBytesPerLine = 25;
} // namespace

// A line of the text that is no value of its key, as it stood (with the
// lines it runs on over, ending in "\"), and the value name it starts
// with when it starts with one.
struct KeptLine {
    std::string text;
    std::optional<std::string> valueName;
};

struct RegistryHive::Key {
    std::string name;
    std::map<std::string, std::unique_ptr<Key>> subkeys; // by folded name
    std::vector<std::pair<std::string, RegistryValue>> values;
    std::vector<KeptLine> kept;

    std::unique_ptr<Key> clone() const
    {
        auto copy = std::make_unique<Key>();
        copy->name = name;
        copy->values = values;
        copy->kept = kept;
        for (const auto& [folded, sub] : subkeys)
            copy->subkeys.emplace(folded, sub->clone());
        return copy;
    }

    std::pair<std::string, RegistryValue>* findValue(std::string_view valueName)
    {
        for (auto& v : values)
            if (asciiEqualNoCase(v.first, valueName))
                return &v;
        return nullptr;
    }

    void dropKept(std::string_view valueName)
    {
        std::erase_if(kept, [valueName](const KeptLine& line) {
            return line.valueName && asciiEqualNoCase(*line.valueName, valueName);
        });
    }
};

struct RegistryHive::Store {
    std::string rootName = "HKEY_LOCAL_MACHINE";
    Key root;
    std::vector<std::string> keptBefore;   // lines before the first section
    std::vector<std::string> keptSections; // sections of no key, each with its lines
};

namespace {

std::vector<std::string_view> keyComponents(std::string_view key)
{
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < key.size()) {
        std::size_t end = key.find_first_of("\\/", at);
        if (end == std::string_view::npos)
            end = key.size();
        if (end > at)
            parts.push_back(key.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// A key name is written bare inside a section's "[...]" line, where the
// REGEDIT4 text has no escape: a control character (a line break above
// all) would end the line and start another section. Such a name is not
// stored.
bool isStorableKeyName(std::string_view name)
{
    for (char ch : name)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return false;
    return true;
}

} // namespace

namespace {

void appendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    // The runs between the characters to escape go in whole.
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::size_t escaped = std::min(text.find_first_of("\\\"\n\r", at), text.size());
        out.append(text.substr(at, escaped - at));
        at = escaped;
        if (at == text.size())
            break;
        switch (text[at]) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        default: out += "\\r"; break;
        }
    }
    out += '"';
}

const char kHexDigits[] = "0123456789abcdef";

void appendValue(std::string& out, const std::string& name, const RegistryValue& value)
{
    if (name.empty())
        out += '@';
    else
        appendQuoted(out, name);
    out += '=';
    switch (value.type) {
    case RegistryType::String:
        appendQuoted(out, value.text);
        break;
    case RegistryType::Dword:
        out += "dword:";
        for (int shift = 28; shift >= 0; shift -= 4)
            out += kHexDigits[(value.number >> shift) & 0xF];
        break;
    case RegistryType::Binary:
        out += "hex:";
        for (std::size_t i = 0; i < value.bytes.size(); ++i) {
            if (i > 0) {
                out += ',';
                if (i % kHexBytesPerLine == 0)
                    out += "\\\n  ";
            }
            unsigned char b = static_cast<unsigned char>(value.bytes[i]);
            out += kHexDigits[b >> 4];
            out += kHexDigits[b & 0xF];
        }
        break;
    }
    out += '\n';
}

// Reads a quoted text at `at` (which holds the opening quote); advances past
// the closing quote. False when the text does not close.
bool readQuoted(std::string_view line, std::size_t& at, std::string& out)
{
    out.clear();
    for (++at; at < line.size(); ++at) {
        char c = line[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c == '\\' && at + 1 < line.size()) {
            const char next = line[++at];
            switch (next) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case '\\':
            case '"': out += next; break;
            default:
                // No escape the writer makes: the text keeps it as written.
                out += c;
                out += next;
                break;
            }
        } else {
            out += c;
        }
    }
    return false;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = asciiLower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool readDword(std::string_view text, std::uint32_t& number)
{
    if (text.empty() || text.size() > 8)
        return false;
    number = 0;
    for (char c : text) {
        int v = hexValue(c);
        if (v < 0)
            return false;
        number = (number << 4) | std::uint32_t(v);
    }
    return true;
}

bool readHexList(std::string_view text, std::string& bytes)
{
    bytes.clear();
    std::size_t at = 0;
    auto skipBlanks = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    };
    skipBlanks();
    if (at == text.size())
        return true;
    for (;;) {
        skipBlanks();
        if (at + 2 > text.size())
            return false;
        int high = hexValue(text[at]), low = hexValue(text[at + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += char(high * 16 + low);
        at += 2;
        skipBlanks();
        if (at == text.size())
            return true;
        if (text[at++] != ',')
            return false;
    }
}

bool readValue(std::string_view text, RegistryValue& value)
{
    if (!text.empty() && text.front() == '"') {
        std::size_t at = 0;
        value.type = RegistryType::String;
        return readQuoted(text, at, value.text) && at == text.size();
    }
    if (text.substr(0, 6) == "dword:") {
        value.type = RegistryType::Dword;
        return readDword(text.substr(6), value.number);
    }
    if (text.substr(0, 4) == "hex:") {
        value.type = RegistryType::Binary;
        return readHexList(text.substr(4), value.bytes);
    }
    return false;
}

} // namespace

// Helpers that reach the private key type.
struct RegistryHiveAccess {
    using Key = RegistryHive::Key;

    static const Key* find(const Key& root, std::string_view path)
    {
        const Key* key = &root;
        for (std::string_view part : keyComponents(path)) {
            auto it = key->subkeys.find(asciiLowered(part));
            if (it == key->subkeys.end())
                return nullptr;
            key = it->second.get();
        }
        return key;
    }

    static Key* create(Key& root, std::string_view path)
    {
        std::vector<std::string_view> parts = keyComponents(path);
        if (parts.size() > kMaxKeyDepth)
            return nullptr;
        for (std::string_view part : parts)
            if (!isStorableKeyName(part))
                return nullptr;
        Key* key = &root;
        for (std::string_view part : parts) {
            auto& slot = key->subkeys[asciiLowered(part)];
            if (!slot) {
                slot = std::make_unique<Key>();
                slot->name = std::string(part);
            }
            key = slot.get();
        }
        return key;
    }

    static void appendSections(std::string& out, const Key& key, const std::string& path, bool writeEmpty)
    {
        if (writeEmpty || !key.values.empty() || !key.kept.empty()) {
            out += '[';
            out += path;
            out += "]\n";
            for (const auto& [name, value] : key.values)
                appendValue(out, name, value);
            for (const KeptLine& line : key.kept) {
                out += line.text;
                out += '\n';
            }
            out += '\n';
        }
        for (const auto& [folded, sub] : key.subkeys)
            appendSections(out, *sub, path + "\\" + sub->name, true);
    }
};

RegistryHive::Store& RegistryHive::mutableStore()
{
    if (!store_) {
        store_ = std::make_shared<Store>();
    } else if (store_.use_count() > 1) {
        auto copy = std::make_shared<Store>();
        copy->rootName = store_->rootName;
        copy->keptBefore = store_->keptBefore;
        copy->keptSections = store_->keptSections;
        auto root = store_->root.clone();
        copy->root = std::move(*root);
        store_ = std::move(copy);
    }
    return *store_;
}

bool RegistryHive::keyExists(std::string_view key) const
{
    return store_ ? RegistryHiveAccess::find(store_->root, key) != nullptr : keyComponents(key).empty();
}

void RegistryHive::createKey(std::string_view key)
{
    RegistryHiveAccess::create(mutableStore().root, key);
}

bool RegistryHive::deleteKey(std::string_view key)
{
    std::vector<std::string_view> parts = keyComponents(key);
    if (parts.empty() || !keyExists(key))
        return false;
    std::string_view last = parts.back();
    std::string_view parentPath = key.substr(0, std::size_t(last.data() - key.data()));
    Key* parent = const_cast<Key*>(RegistryHiveAccess::find(mutableStore().root, parentPath));
    return parent && parent->subkeys.erase(asciiLowered(last)) == 1;
}

std::optional<RegistryValue> RegistryHive::value(std::string_view key, std::string_view name) const
{
    if (!store_)
        return std::nullopt;
    const Key* found = RegistryHiveAccess::find(store_->root, key);
    if (!found)
        return std::nullopt;
    for (const auto& v : found->values)
        if (asciiEqualNoCase(v.first, name))
            return v.second;
    return std::nullopt;
}

void RegistryHive::setValue(std::string_view key, std::string_view name, RegistryValue value)
{
    Key* target = RegistryHiveAccess::create(mutableStore().root, key);
    if (!target)
        return;
    target->dropKept(name);
    if (auto* existing = target->findValue(name))
        existing->second = std::move(value);
    else
        target->values.emplace_back(std::string(name), std::move(value));
}

bool RegistryHive::deleteValue(std::string_view key, std::string_view name)
{
    if (!value(key, name))
        return false;
    Key* target = const_cast<Key*>(RegistryHiveAccess::find(mutableStore().root, key));
    target->dropKept(name);
    for (auto it = target->values.begin(); it != target->values.end(); ++it) {
        if (asciiEqualNoCase(it->first, name)) {
            target->values.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::string> RegistryHive::subkeys(std::string_view key) const
{
    std::vector<std::string> names;
    if (const Key* found = store_ ? RegistryHiveAccess::find(store_->root, key) : nullptr)
        for (const auto& [folded, sub] : found->subkeys)
            names.push_back(sub->name);
    return names;
}

std::vector<std::string> RegistryHive::valueNames(std::string_view key) const
{
    std::vector<std::string> names;
    if (const Key* found = store_ ? RegistryHiveAccess::find(store_->root, key) : nullptr)
        for (const auto& v : found->values)
            names.push_back(v.first);
    return names;
}

void RegistryHive::setRootName(std::string name)
{
    if (!store_ || store_->rootName != name)
        mutableStore().rootName = std::move(name);
}

std::string RegistryHive::serialise() const
{
    std::string out = "REGEDIT4\n\n";
    if (!store_)
        return out;
    for (const std::string& line : store_->keptBefore) {
        out += line;
        out += '\n';
    }
    if (!store_->keptBefore.empty())
        out += '\n';
    RegistryHiveAccess::appendSections(out, store_->root, store_->rootName, false);
    for (const std::string& section : store_->keptSections) {
        out += section;
        out += "\n\n";
    }
    return out;
}

RegistryHive RegistryHive::parse(std::string_view text, std::string_view rootName)
{
    RegistryHive hive;
    Store& store = hive.mutableStore();
    store.rootName = std::string(rootName);
    bool headerSeen = false;
    bool inSection = false;
    Key* current = nullptr;
    std::string* keptSection = nullptr; // the section of no key being read

    std::size_t at = 0;
    // The next line, without its line break (and any "\r" before it);
    // `line` drops the blanks around it as well.
    auto nextLine = [&](std::string_view& raw, std::string_view& line) {
        if (at >= text.size())
            return false;
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        raw = text.substr(at, end - at);
        while (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        line = trimLine(raw);
        at = end + 1;
        return true;
    };
    // A line that is no value and no key, where it belongs. One that ends
    // with "\" takes a blank line after it, so that it never runs on over
    // the line written after it.
    auto keep = [&](std::string kept, std::optional<std::string> valueName) {
        if (std::string_view t = trimLine(kept); !t.empty() && t.back() == '\\')
            kept += '\n';
        if (keptSection) {
            *keptSection += '\n';
            *keptSection += kept;
        } else if (current) {
            current->kept.push_back({std::move(kept), std::move(valueName)});
        } else {
            store.keptBefore.push_back(std::move(kept));
        }
    };

    std::string_view raw, line;
    std::string name;
    while (nextLine(raw, line)) {
        if (line.empty())
            continue;
        if (!headerSeen && !inSection && line == "REGEDIT4") {
            headerSeen = true;
            continue;
        }
        headerSeen = true;
        if (line.front() == '[') {
            inSection = true;
            current = nullptr;
            keptSection = nullptr;
            if (line.back() == ']' && line.size() >= 2) {
                std::string_view path = line.substr(1, line.size() - 2);
                std::size_t slash = path.find('\\');
                // Not a key of this hive (a deletion "[-...]" included)
                // unless the root is the hive's own.
                if (asciiEqualNoCase(path.substr(0, slash), rootName))
                    current = RegistryHiveAccess::create(
                        store.root, slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1));
            }
            if (!current) {
                store.keptSections.emplace_back(raw);
                keptSection = &store.keptSections.back();
            }
            continue;
        }

        // A value line, running on over lines that end with "\" when it
        // is a list of bytes of any kind, up to a blank line.
        std::string whole(raw);
        std::string valueText;
        bool named = false;
        std::size_t pos = 0;
        if (line.front() == '@') {
            name.clear();
            pos = 1;
            named = true;
        } else if (line.front() == '"') {
            named = readQuoted(line, pos, name);
        }
        named = named && pos < line.size() && line[pos] == '=';
        if (named) {
            valueText = std::string(line.substr(pos + 1));
            if (valueText.rfind("hex", 0) == 0) {
                while (!valueText.empty() && valueText.back() == '\\') {
                    valueText.pop_back();
                    // A blank line ends the value all the same (the writer
                    // ends each section with one).
                    const std::size_t next = at;
                    std::string_view moreRaw, more;
                    if (!nextLine(moreRaw, more))
                        break;
                    if (more.empty()) {
                        at = next;
                        break;
                    }
                    valueText += more;
                    whole += '\n';
                    whole += moreRaw;
                }
            }
        }
        RegistryValue value;
        if (!current || !named || !readValue(valueText, value)) {
            keep(std::move(whole), named ? std::optional<std::string>(name) : std::nullopt);
            continue;
        }
        if (auto* existing = current->findValue(name))
            existing->second = std::move(value);
        else
            current->values.emplace_back(name, std::move(value));
    }
    return hive;
}

} // namespace host
