// Qor::BlockReader reads a line-oriented text of entries and nested blocks
// from an open Qor::File. An entry line begins with the entry's name and
// carries its values; an entry may open a block in braces holding further
// entries. The caller walks a level with Next, reads the current entry's
// values with the typed readers, enters the block after an entry with Begin
// (which hands back the reader of that level) and leaves it with End.
// Blocks that the caller does not enter are skipped.
//
// Invariants:
// - all levels of one reader share one line buffer, one token buffer and
//   the file position; the outermost reader owns the buffers, and every
//   write into them is bounded by their size (512 bytes): a line keeps at
//   most 510 bytes, the rest of a longer line is skipped;
// - a level has at most one nested reader open, which it owns and frees in
//   End or when it is destroyed; while it is open the level's Next, Begin
//   and skipping refuse;
// - a copy shares the source's buffers, file and parent but owns none of
//   them and has no nested reader: the source must outlive the copy.
//
// Not locked: one reader and its nested readers serve one thread.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/text/PString.h"

namespace Qor {

class QOR_API BlockReader : public Allocated {
public:
    static constexpr unsigned kBufferSize = 512;

    BlockReader();
    explicit BlockReader(File& file);
    BlockReader(const BlockReader& other);
    BlockReader& operator=(const BlockReader& other);
    ~BlockReader();

    void Init(File& file) { this->file = &file; }

    // The next entry of this level; false at the end of the level or file.
    bool Next(PString& entry);
    // The reader of the block that follows the current entry, or null.
    BlockReader* Begin();
    // Leaves the block entered at this level, skipping what was not read;
    // false when no block is open or its closing line is missing.
    bool End();

    // The next string value of the current line: a token, or a run in
    // double quotes. Cut to size - 1 characters and terminated.
    bool ReadString(char* buffer, unsigned bufferSize);
    bool ReadString(PString& value);
    // The next number of the current line (integers in any C base).
    bool ReadInt(int& value);
    bool ReadFloat(float& value);
    // A number; true when it is not 0.
    bool ReadBool(bool& value);
    // Up to n values in a row; stops at the first that fails and returns
    // how many were read.
    int ReadStringv(PString* values, int n);
    int ReadIntv(int* values, int n);
    int ReadFloatv(float* values, int n);

protected:
    explicit BlockReader(BlockReader* parent);

    bool SkipBlock();
    bool ParseEntry();
    bool ParseString();
    bool IsBlockStart();

    static bool SkipToToken(char*& at);
    static bool SkipWhiteSpace(char*& at);
    static bool SkipNonWhiteSpace(char*& at);
    static bool IsEol(const char* at);
    static bool IsComment(const char* at);

private:
    // The next line into the shared buffer; false only at the end of the
    // file. A UTF-16 line that does not convert whole reads with a '?' for
    // each unit that does not convert, its braces and tokens in place.
    bool ReadLine();
    bool CursorInLine() const;
    // The number at the cursor, as the C library's strtol with base 0
    // reads it where long has 32 bits: out of range saturates.
    bool ScanInt(long& value);

    File* file = nullptr;
    char* line = nullptr;
    char* token = nullptr;
    char* cursor = nullptr;
    unsigned size = kBufferSize;
    PString name;
    BlockReader* parent = nullptr;
    BlockReader* child = nullptr;
    bool ended = false;
    bool pending = false;
    bool ownsBuffers = false;
};

} // namespace Qor
