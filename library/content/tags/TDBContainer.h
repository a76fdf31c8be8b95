// TDBContainer, the handle through which the content system reads and edits
// a tag tree by name. It holds one counted reference to a container tag (or
// to the root of a loaded binary tag file), or nothing; copies share the
// tree. Getters convert whatever a tag holds into the type asked for;
// setters replace the first tag of the name by a new one appended last, so
// a tag that is set moves to the end of the list.
//
// Names given to the setters, to Remove and to GetData are compared as the
// pooled node given (callers pass lower case); the getters by name
// lower-case first. A handle is used by one thread at a time.
//
// A tree never holds itself: a container is not added where it would become
// its own descendant, so every walk over a tree ends.
#pragma once

#include "content/tags/MKBChunk.h"
#include "content/values/KUID.h"

#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/text/PString.h"

#include <string_view>

namespace dapplex {

template <class T>
class FlatDynamicArray;

class TDBContainer {
public:
    TDBContainer() = default;
    // A handle on `root` (shared).
    explicit TDBContainer(Ref<MKBChunk> root) : root(std::move(root)) {}

    void EnsureCreated();
    void Clear() { root.Reset(); }
    void Assign(const TDBContainer& other) { root = other.root; }
    // The tree, made first when the handle is empty.
    Ref<MKBChunk> GetRoot();
    // The tree, or null when the handle is empty.
    Ref<MKBChunk> GetChunk() const { return root; }
    // A deep copy of other's tags into a new container of this handle's own.
    void CopyFrom(const TDBContainer& other);
    bool IsNull() const { return !root; }

    unsigned Count() const;
    // The name of the tag at `index`; the empty text past the end.
    Qor::PString GetName(unsigned index) const;
    // The first tag bearing the name of the tag at `index`, when it is a
    // container; an empty handle otherwise.
    TDBContainer GetContainerAt(unsigned index) const;
    // The name of the tag at `index` and the first tag bearing that name,
    // as a lookup by the name finds it; false past the end. Asked for each
    // index in turn (and so are Count and GetName), a list in memory or in
    // a loaded binary file is walked once in all.
    bool NamedAt(unsigned index, Qor::PString& name, Ref<MKBChunk>& first) const;

    // True when the tag exists with a value or as a container.
    bool Has(const Qor::PString& name) const;
    void Remove(const Qor::PString& name);

    Qor::PString GetString(const Qor::PString& name) const;
    // The same text without a pooled-string entry made for it: the bytes
    // of the converted value, valid while `holder` keeps their block.
    std::string_view GetText(const Qor::PString& name, Ref<MKBRawDataCore>& holder) const;
    int GetInt(const Qor::PString& name, int defaultValue) const;
    float GetFloat(const Qor::PString& name, float defaultValue) const;
    KUID GetKUID(const Qor::PString& name, const KUID& defaultValue) const;
    TDBContainer GetContainer(const Qor::PString& name) const;
    Ref<MKBRawDataCore> GetData(const Qor::PString& name) const;

    void SetEmpty(const Qor::PString& name);
    void SetInt(const Qor::PString& name, int value);
    void SetFloat(const Qor::PString& name, float value);
    // An empty array only removes the tag of that name.
    void SetFloatArray(const Qor::PString& name, const FlatDynamicArray<float>& values);
    // An empty or null text gives a text tag without data.
    void SetString(const Qor::PString& name, const Qor::PString& text);
    // The same for a text not pooled (a reader's bytes): no entry in the
    // pooled-string table is made for it.
    void SetText(const Qor::PString& name, std::string_view text);
    void SetKUID(const Qor::PString& name, const KUID& kuid);
    // Appends a KUID tag without looking for one of the name to replace:
    // for a name the container does not hold yet.
    void AddKUID(const Qor::PString& name, const KUID& kuid);
    // The KUID that GetKUID reads from a tag found by name (null, or a tag
    // of type 0, gives the default).
    static KUID TagKUID(const Ref<MKBChunk>& tag, const KUID& defaultValue);
    // The same for GetString, GetInt and GetFloat.
    static Qor::PString TagString(const Ref<MKBChunk>& tag);
    static int TagInt(const Ref<MKBChunk>& tag, int defaultValue);
    static float TagFloat(const Ref<MKBChunk>& tag, float defaultValue);
    // The KUID an item is known by, for where a base or an item's own KUID
    // is read or two items are told apart: what TagKUID reads from a KUID
    // tag, or from a tag whose text is a KUID written whole
    // (KUID::IsWholeText); the null KUID for any other tag, a missing one,
    // and a tag that gives the KUID the null KUID packs to (-1:-1:127: in
    // a tag the two are one).
    static KUID TagWholeKUID(const Ref<MKBChunk>& tag);
    KUID GetWholeKUID(const Qor::PString& name) const;
    // A tag of raw bytes sharing `data`.
    void SetData(const Qor::PString& name, const Ref<MKBRawDataCore>& data);
    // Adds the child's tree itself (shared, made first when the child handle
    // is empty). Nothing happens when the child's tree is this tree or holds
    // it. A child that keeps this tree alive otherwise (a view of a loaded
    // file whose tree holds this one) is added as a copy of what it reads
    // now, by the container's own Add.
    void SetContainer(const Qor::PString& name, TDBContainer& child);

    // Tag files by extension: "txt" is the text form, "chump" and "cdp" the
    // binary form. False only for a file that cannot be opened or written
    // (a disk path too long for Qor::File among them: Save writes no file
    // that Load could not open again), for an extension not handled, and
    // for a tree that the form cannot
    // hold whole (WriteTextTagFile, WriteBinaryTagFile: among them a name
    // of 255 bytes or more in the binary form, an empty one or one of more
    // than 511 in the text form, and in the text form data it has no value
    // for: raw data with bytes, as a stored file or a thumbnail, and a file
    // larger than host::kMostTextFileBytes, which Load would not read); a
    // plain disk path then keeps its old file. `readWhole`, when given, tells
    // whether the tree holds all of the file (ReadTextTagFile,
    // TDBBinaryFile::ReadWhole): a tree read in part may be looked at, but
    // written back it would lose the rest of the file. A binary file of an
    // empty tree loads as an empty handle, so that tags can be set on it.
    // A text file larger than host::kMostTextFileBytes (16 MiB) is not read
    // (false), as one that cannot be opened: its size is taken before any of
    // it is read or any memory is reserved for it.
    bool Load(const char* substitution, const char* path, const char* extension, bool* readWhole = nullptr);
    // Load of a disk path by its extension, for a tree that must be all of
    // its file (one to be written back, or packed): true when the file was
    // read whole, and when nothing at all stands at the path (the handle is
    // then empty); false for a file that is there but cannot be read, or
    // cannot be read whole.
    bool LoadWhole(const char* path);
    // A disk path below `linkFreeRoot` (a game folder, the content root) is
    // written through no symbolic link below it: a link on the way or at
    // the file fails the save and stays (host/LinkFreeWrites.h).
    bool Save(const char* substitution, const char* path, std::string_view linkFreeRoot = {}) const;

    QOR_ALLOCATED_CLASS

private:
    // The tag of `name` through MKBChunk::Find, or null when the handle is
    // empty or the tag missing or of type 0.
    Ref<MKBChunk> FindValue(const Qor::PString& name) const;
    Ref<MKBRawDataCore> ConvertedValue(const Qor::PString& name, MKBDataType to) const;
    static Ref<MKBRawDataCore> ConvertedTag(const Ref<MKBChunk>& tag, MKBDataType to);
    void Replace(const Qor::PString& name, MKBDataType type, const Ref<MKBRawDataCore>& data);

    Ref<MKBChunk> root;
};

} // namespace dapplex
