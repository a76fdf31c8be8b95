// Reading single registry values for the windows.
#include "frame/core/registry/mdlRegistry.h"

#include <cstdint>
#include <optional>

namespace frame {

std::string QueryValueString(const host::RegistryHive& hive, std::string_view key, std::string_view valueName)
{
    const std::optional<host::RegistryValue> value = hive.value(key, valueName);
    if (!value)
        return {};
    switch (value->type) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    case host::RegistryType::String: return value->text.substr(0, value->text.find('\0'));
    case host::RegistryType::Binary: {
        // Fewer than four bytes take only those present; no bytes give "0". Bytes 34 12 give
        // 0x1234, "4660"; bytes FF FF give 0xFFFF, which as int16 is "-1".
        std::uint32_t number = 0;
        for (std::size_t i = 0; i < value->bytes.size() && i < 4; ++i)
            number |= static_cast<std::uint32_t>(static_cast<unsigned char>(value->bytes[i])) << (8 * i);
        return std::to_string(static_cast<std::int16_t>(number & 0xFFFFu));
    }
    default: return {};
    }
}

std::string GetRegString(RegistryRoot root, std::string_view subkey, std::string_view valueName)
{
    host::Hive hive;
    switch (root) {
    case RegistryRoot::LocalMachine: hive = host::Hive::LocalMachine; break;
    case RegistryRoot::CurrentUser: hive = host::Hive::CurrentUser; break;
    // The other roots have no hive in the store and read as empty.
    default: return {};
    }
    // The hive is read afresh on each call.
    const host::RegistryHive snapshot = host::Registry::read(hive);
    if (!snapshot.keyExists(subkey))
        return {};
    return QueryValueString(snapshot, subkey, valueName);
}

} // namespace frame
