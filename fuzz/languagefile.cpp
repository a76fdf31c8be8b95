// Language files come with the program but are edited by translators: any
// bytes must decode into lines and every line must cut into pieces that are
// parts of it.
#include "frame/core/language/LanguageFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : frame::decodeLanguageFile(bytes)) {
        if (line.empty())
            continue;
        const frame::LanguageFileLine raw = frame::cutLanguageFileLine(line, false);
        if (line.compare(0, raw.windowName.size(), raw.windowName) != 0)
            __builtin_trap();
        if (raw.value.size() > line.size() || line.compare(line.size() - raw.value.size(), raw.value.size(), raw.value) != 0)
            __builtin_trap();
        (void)frame::cutLanguageFileLine(line, true);
    }
    return 0;
}
