// KUID, the identifier of one content item: an author's user number, the
// item's content number among that author's items, and a version (0-127).
// It is written into "config.txt" files as text, into KUID tags and binary
// tag files in a packed form of 8 bytes, and names folders of unpacked
// packages.
//
// Invariants:
// - the null KUID (user 33554431, content -1, version 127) stands for "no
//   KUID" and is recognised by equality of all three fields only;
// - a KUID made from text is either the null KUID or has a user within
//   -33554432..33554431 and a version within 0..127;
// - every text that GetText writes reads back as the KUID it was made from
//   ("<kuid2:-3:7:0>" included);
// - the packed form keeps 25 bits of the user: users from 16777216 upwards
//   come back from it lowered by 33554432, and users below -16777216 raised
//   by 33554432, and the null KUID comes back as user -1, content -1,
//   version 127. A KUID tag holds the packed form from the moment it is
//   made (set, read from text or converted), so a tag gives one value in
//   memory and in every file it is written to and read back from.
#pragma once

#include "Qor/Tarvik/text/PString.h"
#include "Qor/Tarvik/text/String.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dapplex {

class KUID {
public:
    static constexpr int kMinUser = -33554432;
    static constexpr int kMaxUser = 33554431;
    static constexpr int kLocalUser = -2;

    // The null KUID.
    constexpr KUID() = default;
    // Version 127 for a negative user, 0 otherwise; a user out of range
    // gives the null KUID.
    KUID(int user, int content);
    // Parses every text form; a text that fits none is the null KUID.
    explicit KUID(const char* text);
    // The same parse of `text`; `whole`, when given, tells whether the text
    // is a KUID written whole (IsWholeText).
    static KUID Parse(std::string_view text, bool* whole = nullptr);
    // True when `text` is a KUID written whole: every field of its form
    // holds a number, and a form opened with "<" has its ">" right behind
    // the last field ("<NULL>" is whole too). A text cut short ("<kuid:",
    // "<kuid:382021:5") or with a field that holds no number ("<kuid:abc>",
    // "<kuid2:1:2>") is not: the parse fills what it lacks from its
    // starting value, and such a text names no item.
    static bool IsWholeText(std::string_view text);
    // Exactly these fields, unchecked (what the packed form gives back).
    static constexpr KUID FromFields(int user, int content, int version)
    {
        KUID k;
        k.user = user;
        k.content = content;
        k.version = version;
        return k;
    }

    bool operator==(const KUID& other) const
    {
        return user == other.user && content == other.content && version == other.version;
    }
    bool operator!=(const KUID& other) const { return !(*this == other); }
    bool IsNull() const;
    // True also for the KUID that a KUID tag gives back for the null KUID,
    // user -1, content -1, version 127: packed, both are eight bytes 0xFF,
    // so read from a tag the two cannot be told apart.
    bool IsNullInTag() const { return IsNull() || *this == FromFields(-1, -1, 127); }
    bool IsLocal() const { return user == kLocalUser; }

    // "<NULL>", "<kuid:%d:%d>" or "<kuid2:%d:%d:%d>".
    Qor::PString GetText() const;
    // The same text written at `out` (at most kTextMax bytes, no NUL);
    // returns the end of it.
    static constexpr std::size_t kTextMax = 48;
    char* WriteText(char* out) const;
    // "NULLKUID", "kuid %d %d" or "kuid2 %d %d %d": names of folders.
    Qor::String GetString() const;

    // The two little-endian words of the packed form.
    void Pack(std::uint32_t words[2]) const;
    void Pack(unsigned char bytes[8]) const;
    static KUID Unpack(const std::uint32_t words[2]);
    static KUID Unpack(const unsigned char bytes[8]);

    // The data of a KUID tag: the packed form.
    static constexpr std::uint32_t kPackedBytes = 8;
    // Reads tag data; false for null data or data of another size.
    static bool FromTagData(const unsigned char* bytes, std::uint32_t size, KUID& out);

    int user = kMaxUser;
    int content = -1;
    int version = 127;

private:
    // True when the short text form says it all: the version that a KUID
    // made from this user and content alone would have.
    bool HasShortForm() const { return version == (user < 0 ? 127 : 0); }
};

inline constexpr KUID kNullKUID{};

} // namespace dapplex
