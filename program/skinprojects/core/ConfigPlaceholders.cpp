// The texts of the new item's "config.txt".
#include "skinprojects/core/ConfigPlaceholders.h"

#include "skinprojects/core/TrainAssetCopy.h"

#include "host/Text.h"

namespace skinprojects {

std::string ConfigSafeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // For example, `say "hi"` followed by a line break becomes `say 'hi'`. Tabs, other bytes
        // below 0x20 and 0x7F are dropped. Bytes of 0x80 and above stay, so UTF-8 sequences
        // survive.
        if (c == '"')
            out += '\'';
        else if (u >= 0x20 && u != 0x7F)
            out += c;
    }
    return out;
}

std::string ReplaceConfigPlaceholders(const std::string& bytes, const std::string& company, const std::string& origin)
{
    const bool utf8 = host::hasUtf8Bom(bytes);
    auto encoded = [utf8](const std::string& text) {
        // The text is made safe while still in UTF-8, and only then converted for a file without
        // the mark.
        const std::string safe = ConfigSafeText(text);
        return utf8 ? safe : host::utf8ToCp1252(safe);
    };
    std::string out = ReplaceAll(bytes, kCompanyPlaceholder, encoded(company));
    out = ReplaceAll(std::move(out), kOriginPlaceholder, encoded(origin));
    // CR LF is added whatever the file already ends with.
    out += "\r\n";
    return out;
}

std::vector<std::string> SplitEras(std::string eras)
{
    std::vector<std::string> pieces;
    while (!eras.empty()) {
        const std::size_t comma = eras.find(',');
        if (comma == std::string::npos) {
            pieces.push_back(std::move(eras));
            break;
        }
        pieces.push_back(eras.substr(0, comma));
        // For example, "a,,b," gives "a", "", "b": the trailing comma leaves an empty rest, which
        // ends the loop.
        eras.erase(0, comma + 1);
    }
    return pieces;
}

std::string RegionOfOrigin(std::string_view origin)
{
    std::size_t end = 0;
    for (int characters = 0; characters < 2 && end < origin.size(); ++characters) {
        ++end;
        // UTF-8 continuation bytes (10xxxxxx) are skipped, so a character counts once. For
        // "Österreich", "Ö" is two bytes, so three bytes come back.
        while (end < origin.size() && (static_cast<unsigned char>(origin[end]) & 0xC0) == 0x80)
            ++end;
    }
    return std::string(origin.substr(0, end));
}

} // namespace skinprojects
