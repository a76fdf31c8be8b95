// The option-text parser, the typed getters and the standard sources of
// Qor::Options.
//
// Blanks are the C library's white space in the "C" locale (space, tab,
// line feed, vertical tab, form feed, carriage return), tested here by hand
// because a program may have switched the C library to another locale.
#include "Qor/Tarvik/settings/Options.h"

#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/text/Utf16.h"
#include "host/BoundedRead.h"
#include "host/Paths.h"
#include "host/ProgramFolder.h"
#include "host/Text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace Qor {

namespace {

// Built-in option text in the syntax ProcessRaw parses. Here it is only handed out by DefaultText.
constexpr const char* kDefaultText =
    " +InputKeyboard=Default,Win32,DirectX +InputMouse=Default,Win32,DirectX"
    " +InputJoystick=Default,DirectX,Win32 +Input=Win32,DirectX +Render=OpenGL,DirectX"
    " -FrameRate=85 +Network=Native -Sound=DirectX,DirectX7 -Movie=DirectShow"
    " -ShowRenderAPI -ShowFPS -Disable3dfxSplash"
    " -aAllocIgnore=FastDynamicArray;FastDynamicArrayObj;Str;Bitmap;HashTable"
    " +Log=File:Err -StencilBits=8 -LogFlush-";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsPrefix(char c)
{
    // A "+" prefix makes Store append to an existing value instead of replacing it.
    return c == '/' || c == '-' || c == '+';
}

bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

// Names are stored and looked up lower-cased, so "LogFile" and "logfile" are one entry. A null
// name counts as "".
String Lowered(const char* name)
{
    String lowered(name ? name : "");
    lowered.ToLower();
    return lowered;
}

// The program file's name without folder and extension.
std::string ProgramBaseName(const char* programPath)
{
    std::string name = host::fileNameOf(host::normalizeSeparators(programPath ? programPath : ""));
    const std::size_t dot = name.rfind('.');
    // For example, ".../bin/game.exe" gives "game". A leading dot, as in ".cfg", keeps the name
    // whole.
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

std::string WorkingFolder()
{
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    // Without a working folder, ReadStandardSources skips that second round of files.
    if (error)
        return std::string();
    return host::withTrailingSlash(here.string());
}

// Whether two folders are the same folder on disk, however they are spelt
// (links, "..", a trailing "/"). Two spellings that differ only in case are
// two folders here.
bool SameFolder(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    std::error_code error;
    // Any error, such as a folder that does not exist, counts as different folders.
    return std::filesystem::equivalent(a, b, error) && !error;
}

} // namespace

const char* Options::DefaultText()
{
    return kDefaultText;
}

Options::~Options()
{
    // Entries are owned by the list and freed here.
    while (Entry* e = entries.PopFront())
        delete e;
}

Options::Entry* Options::Find(const char* name) const
{
    const String lowered = Lowered(name);
    for (Entry* e = entries.First(); e; e = e->Next())
        if (e->name == lowered)
            return e;
    return nullptr;
}

Options::Entry& Options::FindOrAdd(const String& loweredName)
{
    for (Entry* e = entries.First(); e; e = e->Next())
        if (e->name == loweredName)
            return *e;
    // New entries go at the end, so Dump lists names in the order they were first set.
    Entry* e = new Entry;
    e->name = loweredName;
    entries.Append(e);
    return *e;
}

void Options::Store(const String& name, const String& value, bool append)
{
    String lowered(name);
    lowered.ToLower();
    Entry& e = FindOrAdd(lowered);
    // "+Log=A" followed by "+Log=B" gives "A,B". A "+" onto an empty value simply sets it.
    if (append && e.value.Length() > 0) {
        e.value += ",";
        e.value += value;
    } else {
        e.value = value.Length() > 0 ? value : String("");
    }
    // The old cursor pointed into the old value.
    e.cursor = -1;
}

void Options::ProcessRaw(const char* text)
{
    if (!text)
        return;
    const char* p = text;
    while (*p) {
        while (IsBlank(*p))
            ++p;
        if (!*p)
            break;
        char prefix = 0;
        // At most one prefix is taken; text with no prefix is still read as a name.
        if (IsPrefix(*p))
            prefix = *p++;

        const char* nameStart = p;
        // A "-" or "+" also ends the name, so "-LogFlush-" gives the name "LogFlush".
        while (*p && !IsBlank(*p) && *p != '=' && *p != '-' && *p != '+')
            ++p;
        const String name(nameStart, unsigned(p - nameStart));

        const char* afterName = p;
        while (IsBlank(*p))
            ++p;

        String value;
        if (*p == '=') {
            ++p;
            while (IsBlank(*p))
                ++p;
            // A quoted value may hold blanks and prefixes. It ends at the next quote of either
            // kind, and an unclosed quote takes the rest of the text.
            if (IsQuote(*p)) {
                const char* start = ++p;
                while (*p && !IsQuote(*p))
                    ++p;
                value.Setn(start, unsigned(p - start));
                if (*p)
                    ++p;
            } else {
                const char* start = p;
                // An unquoted value runs until a blank followed by a prefix, so "Log=File Err -X"
                // gives "File Err"; trailing blanks are trimmed.
                while (*p && !(IsBlank(*p) && IsPrefix(p[1])))
                    ++p;
                const char* end = p;
                while (end > start && IsBlank(end[-1]))
                    --end;
                value.Setn(start, unsigned(end - start));
            }
        } else if ((*p == '-' || *p == '+') && p == afterName) {
            value.Setn(p, 1);
            ++p;
        }

        // A lone prefix has an empty name and is dropped. A name with no value is still stored and
        // found by Get(name).
        if (name.Length() > 0)
            Store(name, value, prefix == '+');
    }
}

void Options::ProcessEnv(const char* variable)
{
    if (!variable || !*variable)
        return;
    // An unset variable adds nothing.
    if (const char* text = std::getenv(variable))
        ProcessRaw(text);
}

void Options::ProcessFileBytes(const unsigned char* bytes, std::size_t size)
{
    if (!bytes || size == 0)
        return;
    String text;
    // A UTF-16 little-endian byte-order mark. An odd last byte is dropped by the halving.
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        const std::size_t units = (size - 2) / 2;
        std::vector<unsigned short> wide(units);
        for (std::size_t i = 0; i < units; ++i)
            wide[i] = static_cast<unsigned short>(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
        // A line that does not convert whole is left out, its line end kept
        // so that the lines around it stay apart: a setting read with a
        // stand-in would be a wrong value, taken as meant.
        std::string converted;
        for (std::size_t start = 0; start < units;) {
            std::size_t end = start;
            // Lines are split on line-feed code units, converted one by one.
            while (end < units && wide[end] != 0x000A)
                ++end;
            std::size_t standIns = 0;
            const std::string line = detail::Utf16ToUtf8WithStandIns(wide.data() + start, end - start, &standIns);
            if (standIns == 0)
                converted += line;
            if (end < units)
                converted += '\n';
            start = end + 1;
        }
        text.SetANSI(converted.c_str(), int(converted.size()));
    } else {
        std::size_t skip = 0;
        // A UTF-8 byte-order mark is skipped; any other bytes are passed on as they are.
        if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
            skip = 3;
        text.SetANSI(reinterpret_cast<const char*>(bytes) + skip, int(size - skip));
    }
    ProcessRaw(text);
}

void Options::ProcessFile(const char* path)
{
    if (!path || !*path)
        return;
    File file;
    if (file.Open(path, File::ReadDetect).Failed())
        return;
    const unsigned long size = file.Size();
    // A file larger than host::kMostTextFileBytes is skipped whole rather than read in part.
    if (size == 0 || size > host::kMostTextFileBytes)
        return;
    // The buffer is freed on every exit, including an exception thrown by Read.
    const std::unique_ptr<unsigned char, void (*)(void*) noexcept> held(
        static_cast<unsigned char*>(Alloc::NewOrThrow(size)), &Alloc::Delete);
    unsigned char* bytes = held.get();
    unsigned long got = 0;
    try {
        got = file.Read(bytes, size, 1);
    } catch (const Exception&) {
        // A file that fails while it is read (a folder, a damaged compressed
        // file) adds nothing, like one that cannot be opened.
        got = 0;
    }
    if (got > 0)
        ProcessFileBytes(bytes, got);
}

void Options::ProcessCmdLine(int argumentCount, const char* const* arguments)
{
    if (!arguments || argumentCount <= 0)
        return;
    // A blank follows each argument to keep neighbours apart. A null argument adds only its blank.
    String joined("");
    for (int i = 0; i < argumentCount; ++i) {
        if (arguments[i])
            joined += arguments[i];
        joined += " ";
    }
    ProcessRaw(joined);
}

void Options::ReadStandardSources(const char* application, const char* programPath)
{
    const std::string app = application ? application : "";
    const std::string exe = ProgramBaseName(programPath);
    const std::string appName = app + "Options";
    const std::string exeName = exe + "Options";
    // An empty name would read "Options" a second time (or a file without a
    // name), applying every "+" entry of it twice.
    const bool useApp = !app.empty();
    // With application "Game" and program "game.exe", "GameOptions" and "gameOptions" match
    // without regard to case, so only the application's sources are read.
    const bool useExe = !exe.empty() && !(useApp && host::asciiEqualNoCase(appName, exeName));

    // Sources are read in this order: environment, then files in the program folder, then files in
    // the working folder. A later plain entry replaces an earlier one, and a "+" entry appends to
    // it.
    ProcessEnv("Options");
    if (useApp)
        ProcessEnv(appName.c_str());
    if (useExe)
        ProcessEnv(exeName.c_str());

    const auto readFiles = [&](const std::string& folder) {
        if (useApp)
            ProcessFile((folder + appName + ".txt").c_str());
        if (useExe)
            ProcessFile((folder + exeName + ".txt").c_str());
    };
    const std::string programFolder = host::programFolder();
    readFiles(programFolder);
    const std::string workingFolder = WorkingFolder();
    // A working folder that is the program folder is not read again, so its "+" entries are not
    // appended twice.
    if (!workingFolder.empty() && !SameFolder(workingFolder, programFolder))
        readFiles(workingFolder);
}

void Options::Init(const char* application, int argumentCount, const char* const* arguments)
{
    // arguments[0] names the program for the file sources, and is also joined into the
    // command-line text below.
    const char* program = arguments && argumentCount > 0 ? arguments[0] : nullptr;
    ReadStandardSources(application, program);
    ProcessCmdLine(argumentCount, arguments);
}

void Options::Init(const char* application, const char* commandLine)
{
    // The whole path of the running program: Thread::GetProcessName gives
    // at most 255 bytes of it, which from a deeper folder would cut the
    // program's name away.
    ReadStandardSources(application, host::programFile().c_str());
    // The command line comes last, so its plain entries override every file and variable.
    ProcessRaw(commandLine ? commandLine : "");
}

bool Options::Get(const char* name) const
{
    // Presence only, so "-NoLog-" also returns true.
    return Find(name) != nullptr;
}

bool Options::Get(const char* name, String& out) const
{
    const Entry* e = Find(name);
    if (!e)
        return false;
    out = e->value;
    return true;
}

bool Options::Get(const char* name, PString& out) const
{
    const Entry* e = Find(name);
    if (!e)
        return false;
    out = PString(e->value.Length() ? static_cast<const char*>(e->value) : "");
    return true;
}

bool Options::Get(const char* name, String& out, const char* fallback) const
{
    if (Get(name, out))
        return true;
    // A false result tells the caller the fallback was used.
    out = fallback;
    return false;
}

bool Options::Get(const char* name, PString& out, const char* fallback) const
{
    if (Get(name, out))
        return true;
    out = PString(fallback);
    return false;
}

bool Options::Get(const char* name, bool& out, bool fallback) const
{
    const Entry* e = Find(name);
    if (!e) {
        out = fallback;
        return false;
    }
    const String& v = e->value;
    // A present flag with no value, or with a word not listed here, gives the opposite of the
    // fallback. With fallback true, "-LogFlush" gives false, and so does "-LogFlush-".
    if (v.Length() == 0)
        out = !fallback;
    else if (v[0] == '-' || v.EqualsIgnoreCase("false") || v.EqualsIgnoreCase("off"))
        out = false;
    else if (v[0] == '+' || v.EqualsIgnoreCase("true") || v.EqualsIgnoreCase("on"))
        out = true;
    else
        out = !fallback;
    return true;
}

namespace {

template <class T, class Convert>
bool GetNumber(const Options::Entry* e, T& out, T fallback, Convert convert)
{
    if (!e) {
        out = fallback;
        return false;
    }
    // A present entry always returns true, whatever its text converts to.
    out = static_cast<T>(convert(e->value));
    return true;
}

} // namespace

bool Options::Get(const char* name, int& out, int fallback) const
{
    return GetNumber(Find(name), out, fallback, [](const String& v) { return v.GetInt(); });
}

bool Options::Get(const char* name, unsigned& out, unsigned fallback) const
{
    return GetNumber(Find(name), out, fallback, [](const String& v) { return v.GetUInt(); });
}

bool Options::Get(const char* name, long& out, long fallback) const
{
    return GetNumber(Find(name), out, fallback, [](const String& v) { return v.GetInt(); });
}

bool Options::Get(const char* name, unsigned long& out, unsigned long fallback) const
{
    return GetNumber(Find(name), out, fallback, [](const String& v) { return v.GetUInt(); });
}

bool Options::Get(const char* name, float& out, float fallback) const
{
    return GetNumber(Find(name), out, fallback, [](const String& v) { return v.GetFloat(); });
}

namespace {

// The two halves of a value "lower:upper"; false without a ":" or with
// nothing after it.
bool SplitRange(const Options::Entry* e, String& lower, String& upper)
{
    if (!e)
        return false;
    const int colon = e->value.Find(':');
    // "1:" fails here, while ":5" passes with an empty lower half.
    if (colon < 0 || unsigned(colon) + 1 >= e->value.Length())
        return false;
    lower = String(e->value, 0, colon);
    upper = String(e->value, unsigned(colon) + 1, -1);
    return true;
}

} // namespace

bool Options::Get(const char* name, Range<float>& out) const
{
    String lower, upper;
    if (!SplitRange(Find(name), lower, upper))
        return false;
    // On failure, out is left unchanged.
    out.min = lower.GetFloat();
    out.max = upper.GetFloat();
    return true;
}

bool Options::Get(const char* name, Range<int>& out) const
{
    String lower, upper;
    if (!SplitRange(Find(name), lower, upper))
        return false;
    out.min = lower.GetInt();
    out.max = upper.GetInt();
    return true;
}

void Options::SetSeperators(const char* name, const char* separators)
{
    Entry* e = Find(name);
    if (!e)
        return;
    e->separators = separators ? separators : "";
    // Resetting the cursor to 0 restarts the walk at the first item.
    e->cursor = 0;
}

bool Options::GetNext(const char* name, String& out)
{
    Entry* e = Find(name);
    if (!e || e->cursor < 0)
        return false;
    const char* value = e->value.Length() ? static_cast<const char*>(e->value) : "";
    const unsigned length = e->value.Length();
    const char* separators = e->separators.Length() ? static_cast<const char*>(e->separators) : "";
    // NUL is excluded because strchr would match the separators' terminator.
    const auto isSeparator = [separators](char c) { return c != '\0' && std::strchr(separators, c) != nullptr; };

    // For "File:Err, Screen" with ",", the first call gives "File:Err" and leaves the cursor at
    // 10. The second gives "Screen" with the cursor at 16. The third finds end == start and
    // returns false.
    unsigned start = unsigned(e->cursor);
    if (start > length)
        start = length;
    unsigned end = start;
    while (end < length && !isSeparator(value[end]))
        ++end;
    if (end == start)
        return false;
    unsigned itemEnd = end;
    while (itemEnd > start && IsBlank(value[itemEnd - 1]))
        --itemEnd;
    out.Setn(value + start, itemEnd - start);

    // Separators and blanks after an item are skipped together, so "a,,b" gives "a" then "b".
    while (end < length && (IsBlank(value[end]) || isSeparator(value[end])))
        ++end;
    e->cursor = int(end);
    return true;
}

bool Options::GetNext(const char* name, PString& out)
{
    String item;
    if (!GetNext(name, item))
        return false;
    out = PString(item.Length() ? static_cast<const char*>(item) : "");
    return true;
}

bool Options::Get(const char* name, StringArray& out, const char* separators)
{
    if (Find(name)) {
        // Items are added after whatever out already holds, and the result is true if out is
        // non-empty, even when nothing was added.
        SetSeperators(name, separators);
        String item;
        while (GetNext(name, item))
            out.Add(item);
    }
    return !out.IsEmpty();
}

void Options::Dump() const
{
    const auto text = [](const String& s) { return s.Length() ? static_cast<const char*>(s) : ""; };
    // Lower-cased names and raw values, one line each, to standard output.
    for (const Entry* e = entries.First(); e; e = e->Next())
        std::printf("[%s] = [%s]\n", text(e->name), text(e->value));
}

} // namespace Qor
