// The lookup chain of a database: alternatives, the table, the files through
// the variant folders, on-the-fly creation, the parents; placeholders for
// misses, redirects for what a parent gave, aliases.
//
// Every lookup that hands a resource out raises the external count of the
// resource at the end of its redirects once, under the lock of the database
// that owns it, and the caller gives it back. A parent is asked without this database's lock,
// and a database already asked in the same chain is not asked again, so a
// diamond of parents is walked once.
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
    // An entry of the table always names this database (a removal clears
    // the owner as it takes the entry out, under this lock); one without it
    // is never handed out, nor a redirect to a resource that has left its own
    // database (a lookup that held it when it left may have made one).
    const auto live = [this](Resource* e) {
        const Resource* t = Final(e);
        return e->GetOwner() == this && e->GetStatus() != Resource::Status::Delete && t && !t->IsRedir() &&
               (t == e || t->GetOwner()) && t->GetStatus() != Resource::Status::Delete;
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
        if (Resource* e = FindLive(resourceName); e && e->IsInvalid())
            return nullptr;
    }
    Visited visited;
    Resource* r = alternatives ? GetFromThis(resourceName, visited) : GetOneFromThis(resourceName, visited);
    if (r) {
        // r is the resource at the end of any redirects: the redirect itself
        // may be gone by now (its target's removal takes it out under the
        // lock the lookup has given up), the reference on r keeps r.
        if (r->IsInvalid())
            return nullptr;
        if (!visited.redirected && visited.foundIn != this) {
            // Found in a parent: remembered here as a redirect. Where it was
            // found is known from the lookup: asking the resource for its
            // owner would take one that a removal on another thread has just
            // taken out of this table (its owner cleared) for a parent's, and
            // make a redirect in this database to a resource being deleted.
            CreateResource(r);
        }
        if (!(flags & kNoCache) && !r->IsTemplate() && r->GetStatus() == Resource::Status::Ready)
            r->Cache(false);
        assert(r->GetStatus() != Resource::Status::Inactive && r->GetStatus() != Resource::Status::Delete);
        r->Touch();
        return r;
    }
    if (!(flags & kNoPlaceholder))
        CreateInvalidResource(resourceName);
    return nullptr;
}

bool ResourceDatabase::Exists(const std::string& resourceName) const
{
    if (resourceName.empty())
        return false;
    Visited visited;
    Resource* t = GetFromThis(resourceName, visited);
    if (!t || t->IsInvalid())
        return false;
    t->ReleaseReference();
    return true;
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
                visited.foundIn = fresh.foundIn;
                visited.redirected = fresh.redirected;
                return r;
            }
        if (end == std::string::npos)
            return nullptr;
        start = end + 1;
    }
}

bool ResourceDatabase::TakeHit(Resource* t) const
{
    // The bin's pass marks what it holds for deletion under its own lock,
    // not this one: the status is read once, so that a resource marked
    // between two reads is never handed out.
    const Resource::Status seen = t->GetStatus();
    if (seen == Resource::Status::Inactive) {
        ResourceSystemLink* rs = Resource::GetRS();
        ResourceBin* bin = rs ? rs->GetBin() : nullptr;
        if (bin && bin->TakeBack(t)) {
            t->AddReference();
            return true;
        }
        if (t->GetStatus() == Resource::Status::Delete)
            return false;
    } else if (seen == Resource::Status::Delete) {
        return false;
    }
    t->AddReference();
    return true;
}

bool ResourceDatabase::TakeThroughRedirect(Resource* t) const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return t->GetOwner() == this && TakeHit(t);
}

Resource* ResourceDatabase::GetOneFromThis(const std::string& resourceName, Visited& visited) const
{
    if (!visited.insert(this))
        return nullptr;
    std::unique_lock<std::recursive_mutex> guard(lock);
    if (Resource* e = FindLive(resourceName)) {
        // What the lookup gives is the resource at the end of the redirects,
        // read under the lock: its caller must not follow a redirect that a
        // removal on another thread may delete as soon as the lock is given
        // up.
        Resource* t = Final(e);
        visited.redirected = e != t;
        if (t->IsInvalid())
            return t;
        const ResourceDatabase* home = t->GetOwner();
        if (home == this) {
            if (TakeHit(t)) {
                visited.foundIn = this;
                return t;
            }
        } else if (home) {
            // A redirect into a parent: the reference is taken under the
            // parent's lock, as the parent's own lookups take theirs, so that
            // the parent never gives to the bin, or deletes, a resource that
            // a lookup here has just taken (raising it under this lock alone
            // would let the parent bin it with a holder, and hand it out in
            // status Inactive). This lock goes first: a database never holds
            // it while it takes a parent's. Meanwhile the internal hold keeps
            // the resource, which the redirect stood for under this lock.
            t->InternalAddReference();
            guard.unlock();
            const bool taken = home->TakeThroughRedirect(t);
            t->InternalReleaseReference();
            if (taken) {
                visited.foundIn = this;
                return t;
            }
            guard.lock();
        }
        visited.redirected = false;
    }
    Resource* r = GetFromFile(resourceName);
    if (!r)
        r = GetFromOnTheFly(resourceName);
    if (r) {
        if (!r->IsRedir())
            r->AddReference();
        visited.foundIn = this;
        return r;
    }
    guard.unlock();
    return GetFromParents(resourceName, visited);
}

Resource* ResourceDatabase::GetFromFile(const std::string& resourceName) const
{
    if (!hasFiles)
        return nullptr;
    const std::vector<std::string>* list = &variants;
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
    if (Present(GetFileName(base)))
        text = false;
    else if (Present(GetFileName(base + ".txt")))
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
    Enter(r, int(Resource::Status::Ready));
    return r;
}

Resource* ResourceDatabase::GetFromOnTheFly(const std::string& resourceName) const
{
    ResourceSystemLink* rs = Resource::GetRS();
    if (!rs)
        return nullptr;
    Resource* r = rs->CreateOnTheFly(Extension(resourceName), resourceName, this);
    if (r)
        Enter(r, int(Resource::Status::Ready));
    return r;
}

Resource* ResourceDatabase::GetFromParents(const std::string& resourceName, Visited& visited) const
{
    for (const ResourceDatabase* p : parents)
        if (Resource* r = p->GetFromThis(resourceName, visited))
            return r;
    return nullptr;
}

Resource* ResourceDatabase::CreateResource(const Resource* target) const
{
    return EnterRedirect(new RedirResource(target->GetName(), this, target), target);
}

Resource* ResourceDatabase::CreateInvalidResource(const std::string& resourceName) const
{
    auto* placeholder = new Resource(resourceName, this);
    Enter(placeholder, int(Resource::Status::Invalid));
    return placeholder;
}

Resource* ResourceDatabase::GetFromAlias(const std::string& aliasFile) const
{
    File file;
    std::string target;
    try {
        if (file.Open(GetFileName(aliasFile).c_str(), File::ReadDetect).Failed())
            return nullptr;
        file.DetectEncoding();
        char line[1024];
        for (;;) {
            if (file.ReadLine(line, sizeof line) == 0)
                return nullptr;
            if (line[0] == ';')
                continue;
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
    Visited visited;
    return GetFromThis(target, visited);
}

Resource* ResourceDatabase::CreateAliasResource(const std::string& aliasName, const std::string& aliasFile) const
{
    Resource* target = GetFromAlias(aliasFile);
    if (!target)
        return nullptr;
    if (target->IsInvalid())
        return nullptr;
    Resource* alias = nullptr;
    if (target->IsOrigTemplate()) {
        // The instance belongs to this database, which holds it.
        const ResourceTypeBase* type = target->GetType();
        alias = type ? type->Create(aliasName, this) : nullptr;
        if (alias) {
            alias->SetLoadName(target->GetLoadName());
            alias->SetType(type);
            alias->SetTxt(target->IsTxt());
            Enter(alias, int(Resource::Status::Ready));
        }
    } else {
        auto* redirect = new RedirResource(aliasName, this, target);
        redirect->SetAliased(true);
        alias = EnterRedirect(redirect, target);
    }
    // The redirect list ties the alias to its target; the lookup's reference
    // goes back, so the target can still be binned and torn down.
    target->ReleaseReference();
    return alias;
}

} // namespace Qor
