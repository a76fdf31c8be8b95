// The "dsid" of a packaged asset: the total size and a 32-bit checksum of the
// raw data tags under its "files" container, as text "size:checksum" with both
// numbers printed as signed 32-bit values. Packages carry texts made by other
// writers, so every step of the sum is fixed: a block counts its whole 32-bit
// little-endian words only, a block of four bytes or less counts nothing, and
// every addition of two sums turns a checksum of 0 into 1.
#pragma once

#include "content/tags/TDBContainer.h"

#include "Qor/Tarvik/text/PString.h"

#include <cstdint>

namespace dapplex {

struct DsidChecksum {
    std::uint32_t checksum = 0;
    std::uint32_t size = 0;

    // Adds `other` into this sum and answers the result.
    DsidChecksum Add(const DsidChecksum& other);
};

DsidChecksum BlockChecksum(const void* data, std::uint32_t size);
// The sum over every raw data tag of the tree, containers descended into.
DsidChecksum ContainerChecksum(const TDBContainer& container);
DsidChecksum AssetFilesChecksum(const TDBContainer& asset);
Qor::PString DsidText(const DsidChecksum& sum);
// True when the asset's "dsid" is, character for character, the text of its
// files; an asset without "dsid" is never validated.
bool AssetIsValidated(const TDBContainer& asset);

} // namespace dapplex
