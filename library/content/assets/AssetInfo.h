// AssetInfo, one content item found by the asset search: where it was found,
// its "username", "kind" and KUID, and its whole configuration.
//
// The texts are NUL-terminated, each cut as a fixed field of its size would
// cut it (at most size - 1 bytes, ending on a whole UTF-8 character; see
// AssetInfo::CutLength). They live in the store of the list that holds the
// record (AssetList::SetText), where they stay until the list's Reset; a
// record of the list's search shares one copy of the root text. A new record
// has empty texts, the null KUID and an empty container handle; copies share
// the configuration tree.
#pragma once

#include "content/tags/TDBContainer.h"
#include "content/values/KUID.h"

#include <cstddef>
#include <string_view>

namespace dapplex {

struct AssetInfo {
    // The fields' sizes, their NUL included.
    static constexpr std::size_t kRootSize = 256;
    static constexpr std::size_t kFolderSize = 256;
    static constexpr std::size_t kUsernameSize = 128;
    static constexpr std::size_t kKindSize = 64;

    const char* root = "";     // the root folder given to the search
    const char* folder = "";   // the item's folder relative to the root
    const char* username = "";
    const char* kind = "";
    KUID kuid;
    TDBContainer config;

    // How many bytes of `text` a field of `size` bytes keeps: at most
    // size - 1, ending on a whole character.
    static std::size_t CutLength(std::string_view text, std::size_t size);
    // Copies `text` into a field of `size` bytes, cut by CutLength, and a
    // NUL.
    static void SetText(char* field, std::size_t size, std::string_view text);
    template <std::size_t N>
    static void SetText(char (&field)[N], std::string_view text)
    {
        SetText(field, N, text);
    }
};

} // namespace dapplex
