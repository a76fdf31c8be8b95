// Qor::File::Path: a path text of at most 259 bytes, edited in place, and the
// library's wildcard match. '\' and '/' are both separators; a ':' ends a
// drive letter or a substitution name. The text is kept as given: separators
// are turned into '/' only where a path reaches the disk.
//
// Invariant: the text is NUL-terminated inside its 260 bytes. An operation
// whose result would not fit changes nothing and answers false; a text that
// does not fit a constructor or an assignment leaves the empty path.
#pragma once

#include "Qor/Tarvik/files/FileClass.h"

namespace Qor {

class QOR_API File::Path {
public:
    static constexpr unsigned kCapacity = 260;

    Path() = default;
    Path(const char* text) { Set(text); }
    Path& operator=(const char* text)
    {
        Set(text);
        return *this;
    }
    // False (and the empty path) when the text does not fit.
    bool Set(const char* text);

    operator const char*() const { return text_; }
    const char* Text() const { return text_; }
    unsigned Length() const;
    bool IsEmpty() const { return text_[0] == 0; }
    // The last character, 0 for the empty path.
    char Last() const;

    bool Add(const char* text);
    bool Add(const char* text, int n);
    // Appends `part` as a component: a "/" first unless the path is empty or
    // already ends in a separator, then the part without its leading
    // separators (each counting against n).
    bool AddPath(const char* part);
    bool AddPath(const char* part, int n);
    // Appends "/" unless the path ends with '/', '\' or ':'.
    bool AddSlash();
    void DelSlash();
    // Cuts the last component. At a separator the text ends before it when
    // withSeparator is true and after it otherwise; after a ':' (a prefix
    // stays); with neither the path becomes empty.
    void DelName(bool withSeparator);
    void DelPath();
    void DelFileName();
    void DelDrive();
    void Del(unsigned pos, unsigned count);
    // Replaces the extension of the last component; a null ext removes it.
    bool SetExt(const char* ext);
    // The extension equals ext without regard to ASCII case (a leading '.'
    // of ext ignored). A null ext asks whether the path has no extension.
    bool IsExt(const char* ext) const;

    const char* GetPath() const { return GetPath(text_); }
    static const char* GetPath(const char* text);
    const char* GetFileName() const { return GetFileName(text_); }
    static const char* GetFileName(const char* text);
    FileSubstitute* GetSubst() const { return GetSubst(text_); }
    static FileSubstitute* GetSubst(const char* text);

    bool IsMatch(const char* pattern, const char** matched = nullptr) const
    {
        return IsMatch(text_, pattern, matched);
    }
    // Wildcard match of name against pattern: '*' and '?' never cross a
    // separator, the last component may hold alternatives split by ';', and
    // ASCII letters match without regard to case. `matched`, when given,
    // starts as null and receives the separator of name at which a match of
    // the pattern's last component stopped short.
    static bool IsMatch(const char* name, const char* pattern, const char** matched = nullptr);

    // Builds dir and name: dir cut after its last separator, a bare word
    // taken as a substitution name ("data" gives "data:/"), then name
    // without one leading separator.
    bool Make(const char* dir, const char* name);
    void PrevDir();
    void RootDir();
    bool GetCwd();
    // ASCII only: the file layer never folds case by locale.
    void ToLower();
    // Takes the first component off this path (skipping a prefix before ':'
    // and leading separators) and returns it.
    Path ExtractFirstPath();

    // Agreement up to the end of the shorter text, '\' and '/' equal, case
    // counting; an empty a equals anything, a null a only a null b.
    static bool IsEqual(const char* a, const char* b);

private:
    bool Append(const char* text, unsigned n);
    char text_[kCapacity] = {};
};

} // namespace Qor
