// MKBFile, a tag file loaded into memory whose tree is handed out from its
// root. The tree may point into the file's bytes, so every chunk of it
// holds a reference to the file: the file lives while any of them does.
#pragma once

#include "content/tags/MKBChunk.h"

namespace dapplex {

class TStream;

class MKBFile : public Qor::ReferenceCount {
public:
    // Reads the file from the stream's position. Never fails: what cannot
    // be read leaves an empty tree.
    virtual void Read(TStream& stream) = 0;
    // The root of the tree; the shared empty chunk when nothing was read.
    virtual Ref<MKBChunk> GetRoot() = 0;

protected:
    ~MKBFile() override = default;
};

} // namespace dapplex
