// The kuid line of a "config.txt".
#include "frame/core/assetconfig/ConfigKuidLine.h"

#include "host/LinkFreeWrites.h"
#include "host/Paths.h"
#include "host/Text.h"

#include <cerrno>

namespace frame {

// The size test keeps line[name.size()] inside the line and refuses a bare name. For name "kuid",
// "kuid <kuid:1:2>" gives "<kuid:1:2>", while "kuid2 x" fails because the character after the name
// is '2', not a blank or tab.
std::optional<std::string> tagLineValue(std::string_view line, std::string_view name)
{
    line = host::trimSpaces(line);
    if (line.size() <= name.size() || !host::asciiStartsWithNoCase(line, name) ||
        (line[name.size()] != ' ' && line[name.size()] != '\t'))
        return std::nullopt;
    return std::string(host::trimSpaces(line.substr(name.size())));
}

std::optional<std::string> kuidLineValue(std::string_view line)
{
    std::optional<std::string> value = tagLineValue(line, "kuid");
    // The value is trimmed of blanks only for the "<kuid" test; the returned value keeps any
    // leading tabs.
    if (value && !host::asciiStartsWithNoCase(host::trimBlanks(*value), "<kuid"))
        return std::nullopt;
    return value;
}

std::string_view firstKuidLine(std::string_view configText)
{
    // A text saved as UTF-8 with its mark begins its first line after it.
    if (host::hasUtf8Bom(configText))
        configText.remove_prefix(3);
    // The line returned is a view into configText, so it is valid only while the caller's text
    // lives.
    while (const std::optional<std::string_view> line = host::takeLine(configText))
        if (kuidLineValue(*line))
            return *line;
    return {};
}

std::string KuidTextCore(std::string_view kuidText)
{
    return std::string(host::trimBlanks(kuidText));
}

bool isRenewedKuid(std::string_view renewed, std::string_view old)
{
    const std::string core = KuidTextCore(renewed);
    // An empty renewed text never counts as renewed, even when old is not empty.
    return !core.empty() && core != KuidTextCore(old);
}

int kuidRecordFailureCause(const std::string& gameFolder)
{
    return host::linkBelow(gameFolder, host::addToPath(gameFolder, "settings/kuid.txt")) ? ELOOP : 0;
}

} // namespace frame
