// Interface files are written by interface authors: any bytes must decode
// into lines, every line that a key takes must give a value that is part of
// it, the fields of a value must join back into it, and the version gate and
// the palette value must read every text without failing.
#include "mainwindow/core/InterfaceFile.h"
#include "mainwindow/core/PaletteModel.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = mainwindow::decodeInterfaceText(bytes);
    (void)mainwindow::interfaceVersionAccepted(mainwindow::interfaceVersionText(lines));
    for (const std::string& text : lines) {
        const auto line = mainwindow::classifyInterfaceLine(text);
        if (!line)
            continue;
        if (text.find(line->value) == std::string::npos)
            __builtin_trap();
        const std::vector<std::string> fields = mainwindow::splitFields(line->value);
        std::string joined;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            joined += fields[i];
            if (i + 1 < fields.size())
                joined += ',';
            (void)mainwindow::numberField(fields[i]);
            (void)mainwindow::visibilityField(fields[i]);
        }
        if (joined != line->value)
            __builtin_trap();
        (void)mainwindow::resolutionValue(line->value);
        const mainwindow::PaletteSpec palette = mainwindow::parsePaletteSpec(line->value);
        (void)palette;
    }
    return 0;
}
