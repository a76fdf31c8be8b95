// Qor::FileSubArchive, the archive layer of a substitution: one disk file
// ("ARCH", an "INFO" chunk, then one "FIL " chunk per member) holding many
// members under path names, plain or compressed. Members are only ever
// appended; a name written twice is found in its first chunk.
//
// Invariants:
// - the archive's fields are outside data: a member chunk is taken only
//   when its chunk holds the whole entry, its name ends inside the entry,
//   its plain size fits its stored size (plain members) and its bytes lie
//   inside the file, and its length is 288 + the entry's stored size; any
//   other member chunk is skipped and reported, and a chunk reaching past
//   the end of the file (a torn append) ends the walk;
// - a member file never reads past its own stored bytes;
// - the cache holds the members read so far, in file order, each read from
//   the file once; `scanned_` is where the next unread chunk starts;
// - an append writes its chunk head with the final length: the member's
//   bytes are complete in the temporary first, so a process killed during
//   an append leaves a member chunk that reaches past the end with the
//   length its entry gives, which every reader ignores and which is cut off
//   when a writable layer opens the archive and before every append; an
//   archive whose end is damaged otherwise (its header or information
//   record above all, or a chunk whose length disagrees with its entry) is
//   left untouched and appended to by nobody: a writable layer over it
//   turns read-only and reads what lies before the damage;
// - a member whose writes failed is never appended, and its close fails;
// - appends of several processes never overlap, and none goes behind a
//   torn one: each holds the archive file's advisory lock from the look at
//   the end until its chunk is complete, through a descriptor opened for
//   that lock alone (so that a process forked from the layer's opener keeps
//   no lock of an opener killed while it held it), and takes the end from
//   the file under it;
// - a new archive appears whole at its path (its start is linked there
//   from a temporary); an empty file there is made an archive only under
//   the archive file's advisory lock, and a file shorter than the start of
//   an archive is looked at under it again before it counts as no archive;
// - every lookup, cursor change and append holds the archive lock, taken
//   inside the substitution lock when both are held.
#pragma once

#include "Qor/Tarvik/files/FileSub.h"
#include "Qor/Tarvik/threads/CriticalSection.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Qor {

class QOR_API FileSubArchive : public FileSub {
public:
    static constexpr std::uint32_t InfoMagic = 0x41524330;
    static constexpr int VersionShortHeader = 0xF101; // compressed members carry "CFIL" alone
    static constexpr int VersionCurrent = 0xF102;     // compressed members carry the 12-byte header
    static constexpr std::uint32_t HeadSize = 8;
    static constexpr std::uint32_t EntrySize = 288;
    static constexpr std::uint32_t InfoSize = 32; // the information record
    static constexpr std::uint32_t FirstChunk = 4;

    // Opens the archive at `path`, or creates it when it is missing and the
    // layer is writable; a writable layer that can create nothing throws
    // Qor::FileEx "Substitute() Open new archive failed". An archive that
    // another process creates at the same time is opened as that one made
    // it, and an empty file at `path` is a new archive to a writable layer.
    // A file that is not an archive leaves the layer closed. An archive
    // damaged where members would be appended, or one that cannot be
    // locked for the look at its end, makes a writable layer read-only: it
    // is left untouched, and the members before the damage read as in any
    // layer.
    FileSubArchive(const char* path, bool readOnly);
    ~FileSubArchive() override;

    bool IsReadOnly() const override { return readOnly_; }
    bool IsOpen() const override { return descriptor_ >= 0; }
    int Version() const override { return IsOpen() ? int(version_) : 0; }
    bool IsKind(int kind) const override { return kind == KindArchive; }
    bool OpenWrite(File& file, const char* name, int flags, int permission) override;
    // OpenRead, Exists and GetStamp take `name` as a wildcard pattern.
    // Exists and GetStamp answer with the first member in the file that it
    // matches, as a search would report it: a member whose path the name
    // matches only up to a separator answers for that folder, with its own
    // stamp. OpenRead opens no folder: it takes the first member that the
    // name matches whole, so for a name that also matches a folder before
    // it ("*" over "sub/a.txt" then "b.txt") the stamp is the folder's and
    // the bytes are the member's. A member's name is written as given, and
    // the name given to an open is a pattern, so a member whose name holds
    // '*', '?' or ';' may be shadowed by an earlier member or not be found
    // by its own name.
    bool OpenRead(File& file, const char* name, int flags, int permission) override;
    File::Result CloseFile(File& file) override;
    bool Exists(PString& substName, const char* name) override;
    bool GetStamp(File::Time& stamp, const char* name) override;
    void AddToFind(File::Find& find) override;
    void Lock() override;
    void Unlock() override;
    bool IsTarget(const char* text) const override;

    // Cursors of searches: a taken cursor starts at the first member; an
    // index outside the table is ignored.
    int TakeCursor();
    void ReleaseCursor(int cursor);
    // The next member from the cursor on whose path matches the wildcard
    // pattern; a member whose path matches only up to a separator comes
    // back as a folder entry of that name (attributes 0x11).
    bool NextMatch(int cursor, const char* pattern, File::Entry& entry);

    const char* Path() const { return path_; }
    // Member chunks skipped as damaged so far.
    unsigned SkippedMembers() const { return skipped_; }

private:
    struct Member {
        std::uint64_t dataOffset;
        std::uint32_t storedSize;
        File::Entry entry;
    };
    struct Pending {
        std::string temporary; // disk path of the temporary holding the member
        char name[File::kNameSize];
    };
    enum class Chunk { Member, Skipped, End };

    // The creates a constructor tries while it finds the archive's name
    // taken by a create and then nothing at the path when it opens it.
    static constexpr int CreateTries = 3;
    // "ARCH" and the information record's chunk.
    static constexpr std::uint32_t StartSize = FirstChunk + HeadSize + InfoSize;

    // What openExisting found at the path.
    enum class Look {
        Nothing,     // nothing stands there (or it went before it opened)
        Found,       // something does, archive or not
        CannotStart, // an empty file, which this writable layer could not make an archive
    };
    // Opens the archive at the path; an empty file there is taken as a new
    // archive by a writable layer, under the archive file's lock.
    Look openExisting();
    // Whether the file holds "ARCH" and a sound information record (its
    // version and end noted); `size` is the file's.
    bool readInformation(std::uint64_t size);
    // Writes the start of a new archive to `fd`; false, and the file empty,
    // when it cannot.
    bool startArchive(int fd);
    // Makes the archive at the path, whole in one step, for openExisting to
    // open; true when something stands at the path now, made by this layer
    // or by another (another process making the archive at the same time).
    bool create();
    // With the archive file's advisory lock held: walks on from the last
    // whole chunk known and cuts off a torn append at the end, so that the
    // file ends at `wholeEnd_`; false (nothing cut) when the end is damaged
    // otherwise, so that nothing may be appended.
    bool cutTornTail();
    // Whether the chunk at `at`, reaching past the end `size`, is what an
    // append killed half way leaves: part of a chunk head, or a member chunk
    // whose entry is cut short or gives the chunk's length.
    bool isTornAppend(std::uint64_t at, std::uint64_t size);
    static bool claimsItsEntry(std::uint32_t length, const File::Entry& entry);
    // The `count` bytes (at most a block) at `offset` of the archive,
    // through a window of one block; nullptr when the file ends first.
    const std::uint8_t* windowAt(std::uint64_t offset, std::size_t count);
    bool windowHolds(std::uint64_t offset, std::size_t count) const;
    void dropWindow();
    // Reads the chunk at `scanned_` of an archive of `size` bytes,
    // appending a sound member to the cache.
    Chunk readChunk(std::uint64_t size);
    // Walks on until the cache holds at least one more member, reading on
    // to the end of the block in hand; false when the walk ends first.
    bool readMore();
    void report(std::uint64_t offset, const char* why);
    // The first member at or after cache index `from` whose path matches
    // the wildcard pattern, or whose path the pattern matches up to a
    // separator; `entry` receives the member's entry, in the latter case
    // made that folder's (the path cut at the separator, attributes 0x11).
    // Reads further chunks as needed; `from` ends past the member. Holds
    // the archive lock.
    const Member* findMatch(std::size_t& from, const char* pattern, File::Entry& entry);
    // The member a single lookup of `name` answers with, from the first
    // member on: a folder too, unless only a whole member will do.
    enum class Answer { MemberOrFolder, WholeMember };
    const Member* findFirst(const char* name, File::Entry& entry, Answer answer = Answer::MemberOrFolder);
    // Writes the chunk of one member from its temporary to the end of the
    // archive; false (and the archive as it was) when any step fails.
    bool append(const Pending& pending, int temporary, std::uint32_t plainLength, unsigned writeBits);

    char path_[File::kNameSize] = {};
    std::string diskPath_; // the archive on disk, as the resolver found or made it
    bool readOnly_;
    int descriptor_ = -1;
    std::uint32_t version_ = 0;
    CriticalSection lock_;
    std::vector<Member> cache_;
    std::uint64_t scanned_ = FirstChunk;
    std::uint64_t infoEnd_ = 0; // where the information record's chunk ends
    std::uint64_t wholeEnd_ = FirstChunk; // the chunks before it are whole; appends walk on from it
    std::vector<std::uint8_t> window_;
    std::uint64_t windowBase_ = 0;
    std::size_t windowHeld_ = 0;
    std::uint64_t sizeAfterRead_ = 0; // the file's size just after the window was read
    std::uint64_t reportedUpTo_ = 0;
    unsigned skipped_ = 0;
    std::vector<long> cursors_; // next cache index, -1 when free
    std::map<const File*, Pending> pending_;
};

} // namespace Qor
