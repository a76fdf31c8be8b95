// The plug-in system's life, its tables and the reading of "plugins.ini".
//
// The file uses the option syntax: each of "PluginGroup", "Plugin" and
// "PluginRemap" is one option whose value holds items separated by ",", each
// item's fields separated by ":" (empty fields collapse). A malformed item,
// or one naming a group that is not listed before it, is dropped.
#include "Qor/Tarvik/plugins/PluginRegistry.h"

#include "Qor/Tarvik/settings/Options.h"
#include "Qor/Tarvik/text/PlainFileName.h"
#include "Qor/Tarvik/threads/SingleLock.h"
#include "host/Paths.h"
#include "host/ProgramFolder.h"

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace Qor {

namespace {

// Guards making and deleting the system; constant-initialised, so usable
// from any static initialiser or at the first call after a late load.
std::mutex systemLock;
PluginSystem* live = nullptr;

// Cuts text at each separator and drops empty fields, so runs of separators collapse and a null or
// empty text gives no fields; for example "a::b:" with ':' gives {"a", "b"}.
std::vector<std::string> Split(const char* text, char separator)
{
    std::vector<std::string> out;
    std::string field;
    for (const char* p = text; p && *p; ++p) {
        if (*p == separator) {
            if (!field.empty())
                out.push_back(field);
            field.clear();
        } else
            field += *p;
    }
    if (!field.empty())
        out.push_back(field);
    return out;
}

// Items of an option value, each cut of surrounding blanks.
std::vector<std::string> Items(const char* value)
{
    std::vector<std::string> out;
    for (std::string item : Split(value, ',')) {
        // Blanks and tabs are trimmed from both ends; an item made only of blanks has no first
        // non-blank character and is dropped.
        const auto first = item.find_first_not_of(" \t"), last = item.find_last_not_of(" \t");
        if (first != std::string::npos)
            out.push_back(item.substr(first, last - first + 1));
    }
    return out;
}

// Works like Items but splits at ':'. A blank field is dropped rather than kept empty, so the
// fields after it move down one place: "lib: :Name:id" gives {"lib", "Name", "id"}.
std::vector<std::string> Fields(const std::string& item)
{
    std::vector<std::string> out;
    for (std::string field : Split(item.c_str(), ':')) {
        const auto first = field.find_first_not_of(" \t"), last = field.find_last_not_of(" \t");
        if (first != std::string::npos)
            out.push_back(field.substr(first, last - first + 1));
    }
    return out;
}

// weakly_canonical resolves the part of the path that exists. On any error the folder is returned
// as given, so the comparison falls back to the raw strings.
std::string Canonical(const std::string& folder)
{
    std::error_code error;
    const auto path = std::filesystem::weakly_canonical(folder, error);
    return error ? folder : path.string();
}

// Gives dladdr an address inside this module, so it can name the file that holds this code.
void ModuleMarker() {}

} // namespace

PluginSystem::PluginSystem() = default;

PluginSystem::~PluginSystem()
{
    // The system owns every entry and remap that the parse created, and deletes each one here.
    entriesById.ForEach([](PluginConfig* entry) { delete entry; });
    remaps.ForEach([](Remap* remap) { delete remap; });
    // Library records only: a library with live types keeps the system held.
    for (PluginLibrary* library : libraries)
        delete library;
}

std::vector<std::string> PluginSystem::CodeFolders()
{
    std::vector<std::string> folders;
    Dl_info info{};
    // Only an absolute module path is used. The folder is cut just after its last '/', so
    // "/opt/app/lib/libqor.so" gives "/opt/app/lib/".
    if (::dladdr(reinterpret_cast<void*>(&ModuleMarker), &info) && info.dli_fname && info.dli_fname[0] == '/') {
        const std::string path = info.dli_fname;
        folders.push_back(path.substr(0, path.rfind('/') + 1));
    }
    const std::string program = host::programFolder();
    // The program's folder is added only when it is absolute and, once canonicalised, differs from
    // the module's folder, so one folder is never searched twice.
    if (!program.empty() && program.front() == '/'
        && (folders.empty() || Canonical(folders.front()) != Canonical(program)))
        folders.push_back(program);
    return folders;
}

void PluginSystem::ReadConfiguration()
{
    Options options;
    // Every "plugins.ini" that is found is processed into the same Options, one folder after
    // another in CodeFolders() order.
    for (const std::string& folder : CodeFolders()) {
        const auto found = host::resolvePath(host::joinPath(folder, "plugins.ini"));
        if (found && std::filesystem::is_regular_file(*found))
            options.ProcessFile(found->c_str());
    }
    String value;
    // The order matters. Groups are parsed before plug-ins, so a plug-in can name any group as its
    // parent.
    if (options.Get("PluginGroup", value))
        ParseGroups(value);
    if (options.Get("Plugin", value))
        ParsePlugins(value);
    if (options.Get("PluginRemap", value))
        ParseRemaps(value);
}

void PluginSystem::ParseGroups(const char* value)
{
    for (const std::string& item : Items(value)) {
        const auto fields = Fields(item);
        // Fields are name, id and an optional parent id. A parent must be a group already added,
        // so it must be listed before its child in the value. An unknown parent drops the item.
        if (fields.size() < 2)
            continue;
        PluginConfig* parent = nullptr;
        if (fields.size() > 2 && !(parent = GroupById(UId(fields[2].c_str()))))
            continue;
        AddEntry(new PluginConfig(PString(fields[0].c_str()), UId(fields[1].c_str()), parent, nullptr, true));
    }
}

void PluginSystem::ParsePlugins(const char* value)
{
    PluginLibrary* previous = nullptr;
    for (const std::string& item : Items(value)) {
        const auto fields = Fields(item);
        // Fields are library, name, id and an optional group id. Fewer than three fields, or a
        // group id that names no group, drops the item.
        if (fields.size() < 3)
            continue;
        PluginConfig* parent = nullptr;
        if (fields.size() > 3 && !(parent = GroupById(UId(fields[3].c_str()))))
            continue;
        const PString libraryName(fields[0].c_str());
        // The previous item's library is checked first, so a run of items from one library skips
        // the linear search. Either way each library name gets a single record, shared by all of
        // its entries.
        PluginLibrary* library = previous && previous->GetName() == libraryName ? previous : nullptr;
        for (std::size_t i = 0; !library && i < libraries.size(); ++i)
            if (libraries[i]->GetName() == libraryName)
                library = libraries[i];
        if (!library) {
            library = new PluginLibrary(libraryName);
            libraries.push_back(library);
        }
        previous = library;
        AddEntry(new PluginConfig(PString(fields[1].c_str()), UId(fields[2].c_str()), parent, library, false));
    }
}

void PluginSystem::ParseRemaps(const char* value)
{
    for (const std::string& item : Items(value)) {
        const auto fields = Fields(item);
        if (fields.size() < 2)
            continue;
        const UId from(fields[0].c_str());
        // Fields are the old id and the new id. No check for duplicates is made: a second remap of
        // the same id is appended as well.
        remaps.Append(from.GetHashID(), new Remap{from, UId(fields[1].c_str())});
    }
}

void PluginSystem::AddEntry(PluginConfig* entry)
{
    // The entry is filed under its parent group before it goes into both lookup tables.
    if (entry->GetParent())
        entry->GetParent()->Add(entry);
    entriesById.Append(entry->GetId().GetHashID(), entry);
    // The key is the address of the name's node, so the predicate compares the names themselves to
    // keep entries of one name together.
    entriesByName.InsertGrouped(NameKey(entry->GetName()), entry,
                                [&](PluginConfig* other) { return other->GetName() == entry->GetName(); });
}

PluginType* PluginSystem::TypeById(const UId& id) const
{
    // The hash only picks the bucket. The full id comparison is what tells apart ids that share a
    // hash.
    return typesById.Find(id.GetHashID(), [&](PluginType* type) { return type->GetId() == id; });
}

PluginConfig* PluginSystem::EntryById(const UId& id) const
{
    return entriesById.Find(id.GetHashID(), [&](PluginConfig* entry) { return entry->GetId() == id; });
}

PluginConfig* PluginSystem::GroupById(const UId& id) const
{
    // This differs from EntryById in one way: a plug-in entry with the same id is skipped.
    return entriesById.Find(id.GetHashID(),
                            [&](PluginConfig* entry) { return entry->IsGroup() && entry->GetId() == id; });
}

const PluginSystem::Remap* PluginSystem::FindRemap(const UId& id) const
{
    return remaps.Find(id.GetHashID(), [&](Remap* remap) { return remap->from == id; });
}

void PluginSystem::RegisterType(PluginType* type)
{
    typesByName.InsertGrouped(NameKey(type->GetName()), type,
                              [&](PluginType* other) { return other->GetName() == type->GetName(); });
    typesById.Append(type->GetId().GetHashID(), type);
}

void PluginSystem::UnregisterType(PluginType* type)
{
    // The type is removed by pointer from both tables, the inverse of RegisterType.
    typesById.Remove(type->GetId().GetHashID(), type);
    typesByName.Remove(NameKey(type->GetName()), type);
}

void PluginBase::AcquireSystem()
{
    std::lock_guard<std::mutex> hold(systemLock);
    // An existing system only gains a holder. The first holder's count of 1 comes from the
    // constructor.
    if (live) {
        ++live->count;
        return;
    }
    live = new PluginSystem;
    // The configuration is read while systemLock is held, so a concurrent first holder waits until
    // the tables are filled.
    live->ReadConfiguration();
}

void PluginBase::ReleaseSystem()
{
    PluginSystem* gone = nullptr;
    {
        std::lock_guard<std::mutex> hold(systemLock);
        // A release when no system is live is ignored. At zero the system is detached under the
        // lock but deleted only after the lock is released, because std::mutex cannot be locked
        // again by the same thread.
        if (live && --live->count == 0) {
            gone = live;
            live = nullptr;
        }
    }
    delete gone;
}

PluginSystem* PluginBase::System()
{
    std::lock_guard<std::mutex> hold(systemLock);
    // Returns the pointer without taking a hold. It stays valid only while the caller holds the
    // system.
    return live;
}

} // namespace Qor
