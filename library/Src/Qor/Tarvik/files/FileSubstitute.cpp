// The walks of one substitution over its layers. Each walk asks the layers
// in chain order, under the substitution lock, and stops or goes on as its
// operation needs: reads and writes stop at the first layer that opens the
// file, deletions ask every writable layer, a search gathers them all.
#include "Qor/Tarvik/files/FileSubstitute.h"

#include "Qor/Tarvik/files/FileSub.h"
#include "Qor/Tarvik/files/FileSubstList.h"
#include "Qor/Tarvik/threads/SingleLock.h"

namespace Qor {

namespace {

FileSub* layerOf(ISingleListNode* node) { return static_cast<FileSub*>(node); }

// The layers that hold files now, and those of them that take changes.
bool isOpen(const FileSub* layer) { return layer->IsOpen(); }
bool isWritable(const FileSub* layer) { return !layer->IsReadOnly(); }
bool isOpenAndWritable(const FileSub* layer) { return layer->IsOpen() && !layer->IsReadOnly(); }

} // namespace

FileSubstitute::~FileSubstitute()
{
    while (layers) {
        FileSub* layer = layerOf(layers);
        layers = layers->next;
        layer->Discard();
    }
    count = 0;
}

long FileSubstitute::OpenFiles() const
{
    SingleLock hold(&FileSubstList::Lock(), true);
    long open = 0;
    for (ISingleListNode* node = layers; node; node = node->next)
        open += layerOf(node)->OpenFiles();
    return open;
}

void FileSubstitute::AddFront(FileSub* layer)
{
    SingleLock hold(&FileSubstList::Lock(), true);
    layer->next = layers;
    layers = layer;
    ++count;
}

void FileSubstitute::AddBack(FileSub* layer)
{
    SingleLock hold(&FileSubstList::Lock(), true);
    ISingleListNode** end = &layers;
    while (*end)
        end = &(*end)->next;
    layer->next = nullptr;
    *end = layer;
    ++count;
}

void FileSubstitute::ReleaseLinks(const PString& removed)
{
    SingleLock hold(&FileSubstList::Lock(), true);
    for (ISingleListNode* node = layers; node; node = node->next)
        layerOf(node)->ReleaseLink(removed);
}

bool FileSubstitute::HasTarget(const char* text) const
{
    SingleLock hold(&FileSubstList::Lock(), true);
    for (ISingleListNode* node = layers; node; node = node->next)
        if (layerOf(node)->IsTarget(text))
            return true;
    return false;
}

// Asks the layers that pass `eligible` until `ask` answers true.
template <class Eligible, class Ask>
static bool firstThat(ISingleListNode* layers, Eligible eligible, Ask ask)
{
    SingleLock hold(&FileSubstList::Lock(), true);
    for (ISingleListNode* node = layers; node; node = node->next) {
        FileSub* layer = layerOf(node);
        if (eligible(layer) && ask(layer))
            return true;
    }
    return false;
}

// Asks every layer that passes `eligible`; true when any answered true.
template <class Eligible, class Ask>
static bool everyOne(ISingleListNode* layers, Eligible eligible, Ask ask)
{
    SingleLock hold(&FileSubstList::Lock(), true);
    bool any = false;
    for (ISingleListNode* node = layers; node; node = node->next) {
        FileSub* layer = layerOf(node);
        if (eligible(layer) && ask(layer))
            any = true;
    }
    return any;
}

bool FileSubstitute::OpenRead(File& file, const char* name, int flags, int permission)
{
    return firstThat(layers, isOpen, [&](FileSub* l) { return l->OpenRead(file, name, flags, permission); });
}

bool FileSubstitute::OpenWrite(File& file, const char* name, int flags, int permission)
{
    // A writable folder whose folder is missing takes the write and makes it.
    return firstThat(layers, isWritable, [&](FileSub* l) { return l->OpenWrite(file, name, flags, permission); });
}

File::Result FileSubstitute::Exists(PString& substName, const char* name)
{
    PString asked = substName;
    bool found = firstThat(layers, isOpen, [&](FileSub* l) {
        substName = this->name;
        return l->Exists(substName, name);
    });
    if (found)
        return File::RES_OK;
    substName = asked;
    return File::RES_FILENOTFOUND;
}

bool FileSubstitute::Unlink(const char* name)
{
    return everyOne(layers, isOpenAndWritable, [&](FileSub* l) { return l->Unlink(name); });
}

bool FileSubstitute::Rename(const char* from, const char* to)
{
    return firstThat(layers, isOpenAndWritable, [&](FileSub* l) { return l->Rename(from, to); });
}

bool FileSubstitute::Md(const char* name)
{
    return firstThat(layers, isOpenAndWritable, [&](FileSub* l) { return l->Md(name); });
}

bool FileSubstitute::TrueName(char* path)
{
    return firstThat(layers, [](const FileSub*) { return true; }, [&](FileSub* l) { return l->TrueName(path); });
}

bool FileSubstitute::GetStamp(File::Time& stamp, const char* name)
{
    return firstThat(layers, isOpen, [&](FileSub* l) { return l->GetStamp(stamp, name); });
}

void FileSubstitute::SetReadonly(const char* name, bool readOnly)
{
    everyOne(layers, isOpen, [&](FileSub* l) {
        l->SetReadonly(name, readOnly);
        return true;
    });
}

void FileSubstitute::AddToFind(File::Find& find)
{
    everyOne(layers, isOpen, [&](FileSub* l) {
        l->AddToFind(find);
        return true;
    });
}

} // namespace Qor
