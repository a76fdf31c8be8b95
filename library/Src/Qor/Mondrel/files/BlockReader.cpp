// The block reader's walk over lines, its skipping of blocks by counting
// braces (outside comments), and its value readers over the current line.
// Numbers are read without regard to the C library's locale.
#include "Qor/Mondrel/files/BlockReader.h"

#include "host/Numbers.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>

namespace Qor {

namespace {

bool IsDelimiter(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Whether the brace stands in the line before its comment, if any. A
// comment is "//" where a token would begin, as the readers take the line's
// tokens: the entry's name runs to the next blank or tab, and a later value
// in double quotes that close on the line is one token, so a "//" inside it
// is text. A brace counts wherever it stands outside the comment, inside
// quotes too: a block's opening and closing lines are known by their braces
// alone.
bool HoldsBrace(const char* at, char brace)
{
    bool named = false; // the entry's name is behind
    while (*at) {
        if (*at == ' ' || *at == '\t') {
            ++at;
            continue;
        }
        if (at[0] == '/' && at[1] == '/')
            return false;
        const char* end = named && *at == '"' ? std::strchr(at + 1, '"') : nullptr;
        if (end)
            ++end; // the next token may begin right behind the closing quote
        else
            for (end = at; *end && *end != ' ' && *end != '\t'; ++end) {
            }
        if (std::memchr(at, brace, std::size_t(end - at)))
            return true;
        at = end;
        named = true;
    }
    return false;
}

} // namespace

BlockReader::BlockReader()
{
    line = static_cast<char*>(Alloc::New(kBufferSize));
    token = static_cast<char*>(Alloc::New(kBufferSize));
    if (!line || !token) {
        Alloc::Delete(line);
        Alloc::Delete(token);
        line = token = nullptr;
    } else {
        line[0] = token[0] = 0;
        ownsBuffers = true;
    }
    cursor = line;
}

BlockReader::BlockReader(File& f) : BlockReader() { Init(f); }

BlockReader::BlockReader(BlockReader* up)
    : file(up->file), line(up->line), token(up->token), cursor(up->line), size(up->size), parent(up)
{
}

BlockReader::BlockReader(const BlockReader& other)
    : file(other.file), line(other.line), token(other.token), cursor(other.cursor), size(other.size),
      name(other.name), parent(other.parent), ended(other.ended), pending(other.pending)
{
}

BlockReader& BlockReader::operator=(const BlockReader& other)
{
    if (this == &other)
        return *this;
    delete child;
    child = nullptr;
    if (ownsBuffers) {
        Alloc::Delete(line);
        Alloc::Delete(token);
    }
    ownsBuffers = false;
    file = other.file;
    line = other.line;
    token = other.token;
    cursor = other.cursor;
    size = other.size;
    name = other.name;
    parent = other.parent;
    ended = other.ended;
    pending = other.pending;
    return *this;
}

BlockReader::~BlockReader()
{
    delete child;
    if (ownsBuffers) {
        Alloc::Delete(line);
        Alloc::Delete(token);
    }
}

bool BlockReader::ReadLine()
{
    if (!line)
        return false;
    // A UTF-16 line that does not convert whole keeps its braces and other
    // tokens, with stand-ins for what does not convert: a broken name is a
    // name that matches nothing, and the structure around it holds.
    return file->ReadTextLine(line, size, 0) != File::LineRead::End;
}

bool BlockReader::CursorInLine() const { return line && cursor >= line && cursor < line + size; }

bool BlockReader::SkipWhiteSpace(char*& at)
{
    while (*at == ' ' || *at == '\t')
        ++at;
    return true;
}

bool BlockReader::IsEol(const char* at) { return *at == '\n' || (at[0] == '\r' && at[1] == '\n'); }

bool BlockReader::IsComment(const char* at) { return at[0] == '/' && at[1] == '/'; }

bool BlockReader::SkipToToken(char*& at)
{
    SkipWhiteSpace(at);
    return !IsEol(at) && !IsComment(at);
}

bool BlockReader::SkipNonWhiteSpace(char*& at)
{
    if (*at == ' ')
        return true;
    for (; *at; ++at)
        if (*at == '\t' || *at == ' ')
            return true;
    return false;
}

bool BlockReader::ParseEntry()
{
    if (!CursorInLine() || *cursor == 0)
        return false;
    char* at = cursor;
    while (IsDelimiter(*at))
        ++at;
    if (*at == 0)
        return false;
    const char* start = at;
    while (*at && !IsDelimiter(*at))
        ++at;
    const std::size_t length = std::min<std::size_t>(std::size_t(at - start), size - 1);
    std::memcpy(token, start, length);
    token[length] = 0;
    cursor = at;
    return true;
}

bool BlockReader::ParseString()
{
    if (!CursorInLine())
        return false;
    if (*cursor == '"') {
        const char* close = std::strchr(cursor + 1, '"');
        if (!close)
            return false;
        const std::size_t length = std::min<std::size_t>(std::size_t(close - cursor - 1), size - 1);
        std::memcpy(token, cursor + 1, length);
        token[length] = 0;
        cursor = const_cast<char*>(close) + 1;
        return true;
    }
    if (*cursor == 0)
        return true;
    return ParseEntry();
}

bool BlockReader::Next(PString& entry)
{
    if (!file || !line || child || ended)
        return false;
    if (pending) {
        Begin();
        End();
        pending = false;
    }
    if (!ReadLine())
        return false;
    for (;;) {
        cursor = line;
        if (SkipToToken(cursor) && ParseEntry()) {
            if (token[0] != '{')
                break;
            // A block without an entry: passed over whole.
            pending = true;
            Begin();
            End();
            pending = false;
        }
        if (!ReadLine())
            return false;
    }
    if (HoldsBrace(line, '}')) {
        ended = true;
        return false;
    }
    pending = HoldsBrace(line, '{');
    name = PString(token);
    entry = name;
    return true;
}

bool BlockReader::IsBlockStart()
{
    if (!file || !line)
        return false;
    if (pending)
        return true;
    // The entry's line and cursor come back when no block follows, so that
    // its values can still be read.
    char saved[kBufferSize];
    std::memcpy(saved, line, size);
    const std::ptrdiff_t at = cursor - line;
    unsigned long before = file->Tell();
    for (;;) {
        before = file->Tell();
        if (!ReadLine()) {
            std::memcpy(line, saved, size);
            cursor = line + at;
            return false;
        }
        cursor = line;
        if (SkipToToken(cursor) && *cursor != 0)
            break;
    }
    if (*cursor == '{')
        return true;
    file->SeekSet(long(before));
    std::memcpy(line, saved, size);
    cursor = line + at;
    return false;
}

BlockReader* BlockReader::Begin()
{
    if (child || ended || !IsBlockStart())
        return nullptr;
    child = new (std::nothrow) BlockReader(this);
    return child;
}

bool BlockReader::End()
{
    if (!child)
        return false;
    child->End();
    const bool skipped = child->SkipBlock();
    delete child;
    child = nullptr;
    pending = false;
    return skipped;
}

bool BlockReader::SkipBlock()
{
    if (ended)
        return true;
    if (!file || !line || child)
        return false;
    if (!parent) {
        file->SeekEnd(0);
        pending = false;
        return true;
    }
    int depth = pending ? 2 : 1;
    pending = false;
    for (;;) {
        if (!ReadLine())
            return false;
        if (HoldsBrace(line, '{'))
            ++depth;
        else if (HoldsBrace(line, '}') && --depth < 1)
            break;
    }
    ended = true;
    return true;
}

bool BlockReader::ReadString(char* buffer, unsigned bufferSize)
{
    if (!buffer || bufferSize < 1 || !CursorInLine() || !SkipToToken(cursor))
        return false;
    // At the end of the line's text no value is left: the token parsed last
    // is not handed over again.
    if (*cursor == 0 || !ParseString())
        return false;
    const std::size_t length = std::min<std::size_t>(std::strlen(token), bufferSize - 1);
    std::memcpy(buffer, token, length);
    buffer[length] = 0;
    return true;
}

bool BlockReader::ReadString(PString& value)
{
    if (!CursorInLine() || !SkipToToken(cursor) || *cursor == 0 || !ParseString())
        return false;
    value = PString(token);
    return true;
}

bool BlockReader::ScanInt(long& value)
{
    if (!CursorInLine() || !SkipToToken(cursor))
        return false;
    std::size_t used = 0;
    const long scanned = host::scanLong(std::string_view(cursor), &used, 0);
    if (used == 0)
        return false;
    value = std::clamp<long>(scanned, INT_MIN, INT_MAX);
    SkipNonWhiteSpace(cursor);
    return true;
}

bool BlockReader::ReadInt(int& value)
{
    long v;
    if (!ScanInt(v))
        return false;
    value = int(v);
    return true;
}

bool BlockReader::ReadBool(bool& value)
{
    long v;
    if (!ScanInt(v))
        return false;
    value = v != 0;
    return true;
}

bool BlockReader::ReadFloat(float& value)
{
    if (!CursorInLine() || !SkipToToken(cursor))
        return false;
    std::size_t used = 0;
    const double scanned = host::scanDouble(std::string_view(cursor), &used);
    if (used == 0)
        return false;
    value = float(scanned);
    SkipNonWhiteSpace(cursor);
    return true;
}

int BlockReader::ReadStringv(PString* values, int n)
{
    int read = 0;
    while (read < n && ReadString(values[read]))
        ++read;
    return read;
}

int BlockReader::ReadIntv(int* values, int n)
{
    int read = 0;
    while (read < n && ReadInt(values[read]))
        ++read;
    return read;
}

int BlockReader::ReadFloatv(float* values, int n)
{
    int read = 0;
    while (read < n && ReadFloat(values[read]))
        ++read;
    return read;
}

} // namespace Qor
