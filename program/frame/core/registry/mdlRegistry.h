// Single values read from the registry store, as the windows read the game
// folders under "App Paths". Nothing is reported: a missing key or value, or
// one of a type without a text form here, reads as an empty text.
#pragma once

#include "host/Registry.h"

#include <string>
#include <string_view>

namespace frame {

// The predefined roots; only the two hives of the store hold anything.
enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

// Opens `subkey` under `root` and reads the value `valueName` through
// QueryValueString.
std::string GetRegString(RegistryRoot root, std::string_view subkey, std::string_view valueName);

// A string value up to its first NUL; a binary value's first four bytes (at
// most) taken as a little-endian number, of which the low 16 bits are given
// as a signed decimal; anything else an empty text.
std::string QueryValueString(const host::RegistryHive& hive, std::string_view key, std::string_view valueName);

} // namespace frame
