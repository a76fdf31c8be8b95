// An asset's "config.txt" comes from the game's content folders, where
// anyone's downloads land: any bytes must read without a crash, the lookup's
// KUID must come from the line that the one kuid-line rule takes, and every
// line must be handed on.
#include "FuzzScratch.h"

#include "frame/core/assetconfig/ConfigKuidLine.h"
#include "host/Text.h"
#include "skinprojects/core/AssetConfigLines.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = fuzz_support::scratchFolder("assetconfig") + "/";
    if (!fuzz_support::writeInput(folder + "config.txt", data, size))
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string kuid = skinprojects::GetKuidFromDirectory(folder);
    (void)skinprojects::GetUserNameFromDirectory(folder);
    const std::string name = skinprojects::GetTagFromDirectory(folder, "username");
    const auto lines = skinprojects::ReadConfigLines(folder);
    if (!lines)
        __builtin_trap();

    const std::string_view text = host::hasUtf8Bom(bytes) ? bytes.substr(3) : bytes;
    std::size_t count = 0;
    for (std::string_view rest = text; host::takeLine(rest);)
        ++count;
    if (lines->size() != count)
        __builtin_trap();
    if (kuid.empty() != frame::firstKuidLine(text).empty() || (!kuid.empty() && !frame::kuidLineValue("kuid " + kuid)))
        __builtin_trap();
    // The tag's value reads back as the value of a line of that tag.
    if (!name.empty() && frame::tagLineValue("username " + name, "username") != name)
        __builtin_trap();
    if (frame::isRenewedKuid(kuid, kuid))
        __builtin_trap();
    return 0;
}
