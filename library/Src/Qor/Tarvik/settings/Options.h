// Qor::Options, the named settings of an engine program, filled from one text
// syntax read from several sources and read back by typed getters.
//
// Invariants:
// - entries keep the order in which their names first appeared; none is ever
//   removed, and names are stored in lower case (ASCII), so every lookup,
//   which lowers a copy of the asked name, ignores case;
// - the prefix an entry was written with is not stored: "+" only decides,
//   while parsing, whether a value is appended (after a ",") to a non-empty
//   earlier value or replaces it;
// - an entry's cursor (for GetNext) is set only by SetSeperators and is
//   forgotten whenever a later parse changes the entry's value.
// The list takes no lock: it is filled on one thread before others read it,
// and two threads must not walk one entry's items at once.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/base/Range.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/memory/DynamicArray.h"
#include "Qor/Tarvik/memory/ListNode.h"
#include "Qor/Tarvik/text/PString.h"
#include "Qor/Tarvik/text/String.h"

#include <cstddef>

namespace Qor {

class QOR_API Options {
public:
    struct Entry : DLListNode {
        // The entry after this one, null for the last.
        const Entry* Next() const { return DLList<Entry>::Next(this); }
        Entry* Next() { return DLList<Entry>::Next(this); }

        String name;
        String value;
        String separators;
        int cursor = -1; // where the next item starts; -1: none

        QOR_ALLOCATED_CLASS
    };

    using StringArray = DynamicArray<String, 41>;

    Options() = default;
    ~Options();
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    // The standard sources (environment, option files beside the program and
    // in the working folder) and then the command line. The first form takes
    // the program's name from the first argument, the second from the
    // running executable.
    void Init(const char* application, int argumentCount, const char* const* arguments);
    void Init(const char* application, const char* commandLine);

    void ProcessEnv(const char* variable);
    // An option file larger than host::kMostTextFileBytes (16 MiB) adds
    // nothing, as one that cannot be opened: it is refused by its size
    // before any of it is read.
    void ProcessFile(const char* path);
    // Every argument, the first included, each followed by one blank.
    void ProcessCmdLine(int argumentCount, const char* const* arguments);
    void ProcessRaw(const char* text);
    // The text of an option file's bytes: UTF-16LE after the byte-order mark
    // FF FE becomes UTF-8, less the lines that do not convert whole (an
    // unpaired surrogate); other bytes are used unchanged, less a UTF-8
    // byte-order mark. Parsed with ProcessRaw.
    void ProcessFileBytes(const unsigned char* bytes, std::size_t size);

    bool Get(const char* name) const;
    bool Get(const char* name, String& out) const;
    bool Get(const char* name, PString& out) const;
    bool Get(const char* name, String& out, const char* fallback) const;
    bool Get(const char* name, PString& out, const char* fallback) const;
    bool Get(const char* name, bool& out, bool fallback) const;
    bool Get(const char* name, int& out, int fallback) const;
    bool Get(const char* name, unsigned& out, unsigned fallback) const;
    bool Get(const char* name, long& out, long fallback) const;
    bool Get(const char* name, unsigned long& out, unsigned long fallback) const;
    bool Get(const char* name, float& out, float fallback) const;
    bool Get(const char* name, Range<float>& out) const;
    bool Get(const char* name, Range<int>& out) const;
    // Appends every item of the option to `out` (not cleared first); answers
    // whether `out` holds anything afterwards.
    bool Get(const char* name, StringArray& out, const char* separators);

    void SetSeperators(const char* name, const char* separators);
    bool GetNext(const char* name, String& out);
    bool GetNext(const char* name, PString& out);

    // Every entry as "[name] = [value]" lines on standard output.
    void Dump() const;

    const Entry* First() const { return entries.First(); }
    unsigned Count() const { return entries.Count(); }

    // The built-in default option text that an engine program parses first.
    static const char* DefaultText();

    QOR_ALLOCATED_CLASS

private:
    Entry* Find(const char* name) const;
    Entry& FindOrAdd(const String& loweredName);
    void Store(const String& name, const String& value, bool append);
    void ReadStandardSources(const char* application, const char* programPath);

    DLList<Entry> entries;
};

} // namespace Qor
