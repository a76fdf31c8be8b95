// The lookup chain of a database: alternatives, the table, the files through
// the variant folders, on-the-fly creation, the parents; placeholders for
// misses, redirects for what a parent gave, aliases.
//
// Every lookup that hands a resource out (Invalid ones included) raises the
// external count of the resource at the end of its redirects once, under the
// lock of the database whose entry it found and the state lock, and records
// the status it saw there; the caller hands that reference on or gives it
// back. A parent is asked without this database's lock and pinned, and a
// database already asked in the same chain is not asked again, so a diamond
// of parents is walked once. The files and the types' code are asked
// without the lock too: what they make enters the table only while its name
// is still free there.
#include "Qor/Mondrel/resources/ResourceDatabase.h"

#include "Qor/Mondrel/resources/Resource.h"
#include "Qor/Mondrel/resources/ResourceBin.h"
#include "Qor/Mondrel/resources/ResourceSystemLink.h"
#include "Qor/Mondrel/resources/ResourceType.h"
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/files/FilePath.h"

#include <cassert>
#include <cstring>

namespace Qor {

namespace {

// The resource at the end of a chain of redirects (bounded: a chain never
// loops, but a broken one must not hang a lookup).
Resource* Final(Resource* e)
{
    for (int i = 0; e && i < 64; ++i) {
        const Resource* next = e->GetRedirection();
        if (!next)
            return e;
        e = const_cast<Resource*>(next);
    }
    return e;
}

std::string Extension(const std::string& name)
{
    std::size_t dot = name.find_last_of('.');
    std::size_t slash = name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}

bool Join(std::string& out, const std::string& folder, const std::string& name)
{
    File::Path path(folder.c_str());
    if (!path.AddPath(name.c_str()))
        return false;
    out = path.Text();
    return true;
}

bool Present(const std::string& path)
{
    try {
        return File::Exists(path.c_str()).Succeeded();
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

Resource* ResourceDatabase::FindLive(const std::string& resourceName) const
{
    // Under this lock and the state lock. An entry of the table always names
    // this database; a redirect is followed only to a target that still
    // stands in its own database and is not being destroyed (one whose
    // deletion took the redirect off its list has no target any more).
    const auto live = [this](Resource* e) {
        const Resource* t = Final(e);
        return e->GetOwner() == this && e->GetStatus() != Resource::Status::Delete && t && !t->IsRedir() &&
               (t == e || (t->GetOwner() && !t->IsGone())) && t->GetStatus() != Resource::Status::Delete;
    };
    const Slot* slot = Lookup(resourceName);
    if (!slot)
        return nullptr;
    if (live(slot->front))
        return slot->front;
    // The first entry is going away: a later one of the name may stand.
    const auto it = table.find(resourceName);
    for (Resource* e : it->second)
        if (live(e))
            return e;
    return nullptr;
}

Resource* ResourceDatabase::Get(const std::string& resourceName, int flags) const
{
    if (resourceName.empty())
        return nullptr;
    bool alternatives = resourceName.find(';') != std::string::npos;
    if (alternatives) {
        // A miss of the whole name is remembered under the whole name.
        std::lock_guard<std::recursive_mutex> guard(lock);
        ResourceStateLock state;
        if (Resource* e = FindLive(resourceName); e && e->IsInvalid())
            return nullptr;
    }
    Visited visited;
    visited.cache = !(flags & kNoCache);
    Resource* r = alternatives ? GetFromThis(resourceName, visited) : GetOneFromThis(resourceName, visited);
    if (!r) {
        if (!(flags & kNoPlaceholder))
            CreateInvalidResource(resourceName);
        return nullptr;
    }
    // r is held: the resource at the end of any redirects, taken with the
    // status the lookup saw.
    if (visited.status == Resource::Status::Invalid) {
        r->ReleaseReference();
        return nullptr;
    }
    if (!visited.redirected && visited.foundIn != this) {
        // Found in a parent: remembered here as a redirect. Where it was
        // found is known from the lookup, not read from the resource's
        // owner, which a removal on another thread may have cleared.
        CreateResource(r);
    }
    assert(r->GetStatus() != Resource::Status::Inactive && r->GetStatus() != Resource::Status::Delete);
    r->Touch();
    return r;
}

bool ResourceDatabase::Exists(const std::string& resourceName) const
{
    if (resourceName.empty())
        return false;
    Visited visited;
    Resource* t = GetFromThis(resourceName, visited);
    if (!t)
        return false;
    t->ReleaseReference();
    return visited.status != Resource::Status::Invalid;
}

Resource* ResourceDatabase::GetFromThis(const std::string& resourceName, Visited& visited) const
{
    if (resourceName.find(';') == std::string::npos)
        return GetOneFromThis(resourceName, visited);
    std::size_t start = 0;
    for (;;) {
        std::size_t end = resourceName.find(';', start);
        std::string part = resourceName.substr(start, end == std::string::npos ? std::string::npos : end - start);
        Visited fresh = visited;
        if (!part.empty())
            if (Resource* r = GetOneFromThis(part, fresh)) {
                visited = std::move(fresh);
                return r;
            }
        if (end == std::string::npos)
            return nullptr;
        start = end + 1;
    }
}

bool ResourceDatabase::TakeFound(Resource* t, Visited& visited)
{
    // A binned resource is taken back before its count rises: the bin never
    // holds a referenced one. One the bin will not give back is being
    // deleted.
    if (t->GetStatus() == Resource::Status::Inactive) {
        ResourceSystemLink* rs = Resource::GetRS();
        ResourceBin* bin = rs ? rs->GetBin() : nullptr;
        if (!bin || !bin->TakeBack(t))
            return false;
    }
    if (!t->TakeForLookup())
        return false;
    visited.status = t->GetStatus();
    // Queued only when it is Ready, decided in this hold of the state lock.
    if (visited.cache && !t->IsTemplate())
        t->Cache(false);
    return true;
}

Resource* ResourceDatabase::TakeLive(const std::string& resourceName, Visited& visited) const
{
    ResourceStateLock state;
    Resource* e = FindLive(resourceName);
    if (!e)
        return nullptr;
    // The resource at the end of the redirects is taken here, under both
    // locks: a redirect's target is deleted only after the redirect left
    // this table under this lock.
    Resource* t = Final(e);
    if (!TakeFound(t, visited))
        return nullptr;
    visited.redirected = e != t;
    visited.foundIn = this;
    return t;
}

Resource* ResourceDatabase::GetOneFromThis(const std::string& resourceName, Visited& visited) const
{
    if (!visited.insert(this))
        return nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (Resource* t = TakeLive(resourceName, visited))
            return t;
    }
    // The types' code and the file search run without the lock; what they
    // made enters the table only while the name is still free there.
    Resource* made = GetFromFile(resourceName);
    if (!made)
        made = GetFromOnTheFly(resourceName);
    if (!made)
        return GetFromParents(resourceName, visited);
    Resource* taken;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        taken = TakeLive(resourceName, visited);
        if (!taken && Enter(made, int(Resource::Status::Ready))) {
            ResourceStateLock state;
            if (TakeFound(made, visited)) {
                visited.redirected = false;
                visited.foundIn = this;
                taken = made;
            }
            made = nullptr;
        }
    }
    if (made)
        made->DeleteThis(); // another lookup entered the name first, or the teardown began
    return taken;
}

void ResourceDatabase::AddVariant(const std::string& variant)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    variants.push_back(variant);
}

Resource* ResourceDatabase::GetFromFile(const std::string& resourceName) const
{
    if (!hasFiles)
        return nullptr;
    // The file search runs without the database lock, over the variants as
    // they stood when it began: AddVariant may grow the list meanwhile.
    std::vector<std::string> own;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        own = variants;
    }
    const std::vector<std::string>* list = &own;
    ResourceSystemLink* rs = Resource::GetRS();
    if (list->empty() && rs)
        list = &rs->SharedVariants();
    for (const std::string& v : *list)
        if (Resource* r = GetFromPath(resourceName, v))
            return r;
    return GetFromPath(resourceName, std::string());
}

std::string ResourceDatabase::ExtractTemplateName(const std::string& resourceName)
{
    std::size_t open = resourceName.find('<');
    if (open == std::string::npos)
        return resourceName;
    std::size_t close = resourceName.find('>', open + 1);
    if (close == std::string::npos)
        return resourceName;
    return resourceName.substr(0, open) + resourceName.substr(close + 1);
}

Resource* ResourceDatabase::GetFromPath(const std::string& resourceName, const std::string& variant) const
{
    std::string base, full;
    if (!Join(base, variant, ExtractTemplateName(resourceName)) || !Join(full, variant, resourceName))
        return nullptr;
    bool text;
    if (Present(FileNameOf(base)))
        text = false;
    else if (Present(FileNameOf(base + ".txt")))
        text = true;
    else
        return nullptr;
    return CreateResource(resourceName, full, text);
}

Resource* ResourceDatabase::CreateResource(const std::string& resourceName, const std::string& loadName,
                                           bool textFlag) const
{
    ResourceSystemLink* rs = Resource::GetRS();
    if (!rs)
        return nullptr;
    std::string ext = Extension(resourceName);
    if (textFlag)
        ext += ".txt";
    Resource* r = rs->CreateResource(ext, resourceName, this);
    if (!r)
        return nullptr;
    r->SetLoadName(loadName);
    r->SetTxt(textFlag);
    return r;
}

Resource* ResourceDatabase::GetFromOnTheFly(const std::string& resourceName) const
{
    ResourceSystemLink* rs = Resource::GetRS();
    if (!rs)
        return nullptr;
    return rs->CreateOnTheFly(Extension(resourceName), resourceName, this);
}

Resource* ResourceDatabase::GetFromParents(const std::string& resourceName, Visited& visited) const
{
    // Each parent is pinned under the state lock, which guards every
    // database's parents: its teardown takes it out of them under that lock
    // and then waits for the pins.
    // Every pin goes back on every way out, the thread's own end passing
    // through a parent's lookup included: the parent's teardown waits for it.
    struct Asked {
        std::vector<const ResourceDatabase*> pinned;
        ~Asked()
        {
            for (const ResourceDatabase* p : pinned)
                p->Unpin();
        }
    } asked;
    {
        ResourceStateLock state;
        if (parents.empty())
            return nullptr;
        // Room for every pin before the first is taken: a pin taken and not
        // kept would never go back.
        asked.pinned.reserve(parents.size());
        for (const ResourceDatabase* p : parents)
            if (p->PinAlive())
                asked.pinned.push_back(p);
    }
    for (const ResourceDatabase* p : asked.pinned)
        if (Resource* found = p->GetFromThis(resourceName, visited))
            return found;
    return nullptr;
}

bool ResourceDatabase::HasLive(const std::string& resourceName) const
{
    ResourceStateLock state;
    return FindLive(resourceName) != nullptr;
}

Resource* ResourceDatabase::CreateResource(const Resource* target) const
{
    return EnterRedirect(new RedirResource(target->GetName(), this, target), target);
}

void ResourceDatabase::CreateInvalidResource(const std::string& resourceName) const
{
    // One placeholder for a name, however many lookups missed it at once.
    Resource* placeholder;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (HasLive(resourceName))
            return;
        placeholder = new Resource(resourceName, this);
        if (Enter(placeholder, int(Resource::Status::Invalid)))
            return;
    }
    delete placeholder; // never entered, destroyed once the lock is given up
}

Resource* ResourceDatabase::GetFromAlias(const std::string& aliasFile, Visited& visited) const
{
    File file;
    std::string target;
    try {
        if (file.Open(FileNameOf(aliasFile).c_str(), File::ReadDetect).Failed())
            return nullptr;
        file.DetectEncoding();
        char line[1024];
        for (;;) {
            const File::LineRead read = file.ReadTextLine(line, sizeof line);
            if (read == File::LineRead::End)
                return nullptr;
            // A comment is known by its first character, which a UTF-16 line
            // that does not convert further on still gives.
            if (line[0] == ';')
                continue;
            if (read == File::LineRead::Unconverted)
                return nullptr;
            const char* p = line;
            while (*p == '\r' || *p == '\n')
                ++p;
            target.assign(p, std::strcspn(p, "\r\n"));
            break;
        }
        file.Close();
    } catch (const Exception&) {
        return nullptr;
    }
    if (target.empty())
        return nullptr;
    return GetFromThis(target, visited);
}

Resource* ResourceDatabase::CreateAliasResource(const std::string& aliasName, const std::string& aliasFile) const
{
    Visited visited;
    // Held from here: the lookup's reference goes back on every way out, the
    // thread's own end passing through the type's code included. The redirect
    // list ties the alias to its target, so the target can still be binned
    // and torn down.
    struct Held {
        Resource* target;
        ~Held()
        {
            if (target)
                target->ReleaseReference();
        }
    } held{GetFromAlias(aliasFile, visited)};
    Resource* const target = held.target;
    if (!target || visited.status == Resource::Status::Invalid)
        return nullptr;
    Resource* alias = nullptr;
    if (target->IsOrigTemplate()) {
        // The instance belongs to this database, which holds it; the type
        // makes it without the lock.
        const ResourceTypeBase* type = target->GetType();
        alias = type ? MadeByType([&] { return type->Create(aliasName, this); }) : nullptr;
        if (alias) {
            alias->SetLoadName(target->GetLoadName());
            alias->SetType(type);
            alias->SetTxt(target->IsTxt());
            std::unique_lock<std::recursive_mutex> guard(lock);
            if (!HasLive(aliasName) && Enter(alias, int(Resource::Status::Ready))) {
                alias->AddReference();
            } else {
                guard.unlock();
                alias->DeleteThis();
                alias = nullptr;
            }
        }
    } else {
        auto* redirect = new RedirResource(aliasName, this, target);
        redirect->SetAliased(true);
        std::lock_guard<std::recursive_mutex> guard(lock);
        alias = EnterRedirect(redirect, target);
        if (alias)
            alias->AddReference();
    }
    // The alias goes to the caller with a reference taken under the lock it
    // entered the table under, before a removal of its name can free it.
    return alias;
}

} // namespace Qor
