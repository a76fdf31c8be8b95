// The text tag file ("config.txt" syntax): one tag per line, a name and a
// value; a container opens a block with "{" that ends with "}". The reader
// never fails: it reads what it can. The writer's bytes are fixed, because
// other programs read some of its lines themselves: a UTF-8 byte order mark
// and CR LF, values at column 56 by tabs, texts in double quotes.
#pragma once

namespace dapplex {

class TDBContainer;
class TStream;

// The deepest nesting of blocks the reader follows. A block opened deeper
// is kept as an empty container and reading stops there, so no file can
// exhaust the stack.
inline constexpr unsigned kTextTagMaxDepth = 1000;
// The longest name the reader keeps, in bytes; the rest of a longer one is
// read and dropped.
inline constexpr unsigned kTextTagMaxName = 511;
// The longest float list the reader keeps, in bytes of its text (blanks
// behind it left out); the rest of a longer one is read and dropped. The
// values of an integer tag of more than one value are written as such a
// list.
inline constexpr unsigned kTextTagMaxList = 256;

// Replaces `target`'s content with the tags read from the stream's position.
// `utf8` tells that the byte order mark has been seen already; without it,
// texts holding bytes of 0x80 and above are taken as Windows-1252.
// True when the whole stream was read and the tree holds all of it: false
// when the reading stopped before the end (a stray "}" at the top level
// with more than braces, blanks and line ends behind it, a block nested
// deeper than kTextTagMaxDepth), met a NUL byte (a file in UTF-16 among
// others), or cut a name, number or list at its limit (the blanks behind
// a value are none of it). What
// was read stays in `target` either way; an edit must not write it back.
bool ReadTextTagFile(TDBContainer& target, TStream& stream, bool utf8);

// What the writer does with a data tag holding bytes that the text form
// has no value for: raw data, text of type 5, data of a type above 7.
enum class TextlessData {
    // Written as the bare name, which reads back as an empty tag: the
    // configuration of an asset that an extraction writes, whose data go
    // to files of their own.
    AsBareName,
    // The tree is refused, as one the reader could not read back whole.
    Refused,
};

// Writes the source's tree at the stream's position; nothing at all for a
// handle without a tree. False, with nothing written, for a tree that the
// reader could not read back whole: one holding a container at a depth of
// kTextTagMaxDepth or more (the root's children are at depth 0), a tag
// whose name is empty or longer than kTextTagMaxName, a tag whose values
// make a list longer than kTextTagMaxList, as `textless` says a tag
// holding data the form has no value for, or a tree whose file would be
// larger than host::kMostTextFileBytes (16 MiB), which no reader of the
// library reads; a file of exactly that size is written. A float list that
// is longer as "%g" writes its values is written without the "0" in front
// of each dot (".5" for 0.5), as files of the games write it, which reads
// as the same values; only a list longer than that is refused. A refusal
// names the tag and its cause in a warning of the "TagFile" log channel; a
// file too large also leaves errno EFBIG, so a replacement that the writer
// feeds (host::replaceFileAtomicallyWith) fails with that cause.
bool WriteTextTagFile(const TDBContainer& source, TStream& stream,
                      TextlessData textless = TextlessData::AsBareName);
// True when WriteTextTagFile would write the tree, by the same checks and
// with the same warnings; nothing is written anywhere. For a caller that
// must know before it writes anything else (an extraction).
bool TextTagFileWritable(const TDBContainer& source, TextlessData textless = TextlessData::AsBareName);
// The same into an open file descriptor; false also when a write fails.
bool WriteTextTagFileTo(const TDBContainer& source, int fd, TextlessData textless = TextlessData::AsBareName);

// What the reader makes of a value, from the bytes after a name.
enum class TextValueKind { Empty, Container, Float, Integer, FloatList, Text };

// The reader's classifier: leaves the stream where it was, except behind the
// "{" of a container.
TextValueKind ReadValueKind(TStream& stream);

} // namespace dapplex
