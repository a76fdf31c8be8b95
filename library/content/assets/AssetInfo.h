// AssetInfo, one content item found by the asset search: where it was found,
// its "username", "kind" and KUID, and its whole configuration.
//
// The texts are fixed fields, NUL-terminated and cut to fit by
// AssetInfo::SetText, which never splits a UTF-8 character. A new record has
// empty texts, the null KUID and an empty container handle; copies share the
// configuration tree.
#pragma once

#include "content/tags/TDBContainer.h"
#include "content/values/KUID.h"

#include <cstddef>
#include <string_view>

namespace dapplex {

struct AssetInfo {
    char root[256] = {};     // the root folder given to the search
    char folder[256] = {};   // the item's folder relative to the root
    char username[128] = {};
    char kind[64] = {};
    KUID kuid;
    TDBContainer config;

    // Copies `text` into a field of `size` bytes: at most size - 1 bytes,
    // ending on a whole character, and a NUL.
    static void SetText(char* field, std::size_t size, std::string_view text);
    template <std::size_t N>
    static void SetText(char (&field)[N], std::string_view text)
    {
        SetText(field, N, text);
    }
};

} // namespace dapplex
