// Builds content trees for the asset search tests: item folders with their
// tag files, in whatever case the test spells them.
#pragma once

#include "content/tags/TDBContainer.h"
#include "content/tags/TagNames.h"

#include "FileBytes.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace assettest {

using testing_support::writeFile;

// A "config.txt" body with the usual facts of an item; an empty kuid
// leaves the tag out.
inline std::string configText(const std::string& kuid, const std::string& username, const std::string& kind = "traincar")
{
    std::string text;
    if (!kuid.empty())
        text += "kuid " + kuid + "\r\n";
    text += "username \"" + username + "\"\r\n";
    text += "kind \"" + kind + "\"\r\n";
    return text;
}

// A "config.chump" (binary) with the same facts; false when it could not
// be written.
inline bool writeChump(const std::string& path, const dapplex::KUID& kuid, const std::string& username, const std::string& kind = "traincar")
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    dapplex::TDBContainer config;
    config.EnsureCreated();
    config.SetKUID(dapplex::tagNames().kuid, kuid);
    config.SetString(dapplex::tagNames().username, Qor::PString(username.c_str()));
    config.SetString(dapplex::tagNames().kind, Qor::PString(kind.c_str()));
    return config.Save(nullptr, path.c_str());
}

} // namespace assettest
