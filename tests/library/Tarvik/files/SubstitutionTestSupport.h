// What the substitution tests share: a substitution removed when the test
// ends (the list is process-wide), and files written and read whole.
#pragma once

#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/text/PString.h"
#include "FileBytes.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace substitution_test {

class ScopedSubst {
public:
    explicit ScopedSubst(const char* name) : name(name) {}
    ~ScopedSubst() { Qor::File::Subst(name, nullptr, false); }
    ScopedSubst(const ScopedSubst&) = delete;
    ScopedSubst& operator=(const ScopedSubst&) = delete;

    void Add(const std::string& folder, bool readOnly = false) const
    {
        Qor::File::Subst(name, folder.c_str(), readOnly);
    }
    // name + ":" + rest
    std::string operator()(const char* rest) const { return std::string(name.Text()) + ":" + rest; }

    Qor::PString name;
};

inline void writeDisk(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

using testing_support::fileBytes;

// The whole content of `name` read through Qor::File, or "<none>".
inline std::string readThrough(const std::string& name, unsigned long mode = 0x10)
{
    Qor::File f;
    if (f.Open(name.c_str(), mode).Failed())
        return "<none>";
    std::string content(f.Size(), '\0');
    content.resize(f.Read(content.data(), content.size(), 1));
    f.Close();
    return content;
}

inline bool writeThrough(const std::string& name, const std::string& bytes, unsigned long mode = 0x101)
{
    Qor::File f;
    if (f.Open(name.c_str(), mode).Failed())
        return false;
    f.Write(bytes.data(), bytes.size(), 1);
    return f.Close().Succeeded();
}

} // namespace substitution_test
