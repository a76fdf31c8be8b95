// The shared path and text functions. The folder functions go through the
// host's case-insensitive resolver, so a folder that exists in another case
// is reused rather than made a second time.
#include "frame/core/paths/mdlPublicTypes.h"

#include "host/Paths.h"

namespace frame {

std::string GetFileName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    return std::string(path.substr(slash + 1));
}

std::string GetParentFolder(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    return host::withTrailingSlash(path.substr(0, slash));
}

std::string SplitToken(std::string& text, std::string_view separator)
{
    const std::size_t at = separator.empty() ? std::string::npos : text.find(separator);
    if (at == std::string::npos) {
        std::string whole = std::move(text);
        text.clear();
        return whole;
    }
    std::string before = text.substr(0, at);
    text.erase(0, at + separator.size());
    return before;
}

void MakeFolderPath(std::string path)
{
    (void)host::createFolders(host::withTrailingSlash(path));
}

void MakeFolderTree(std::string path)
{
    // Every folder along a rooted path is made the same way; a root that
    // cannot be made (it always exists) is simply passed over.
    MakeFolderPath(std::move(path));
}

std::string TrimAtNull(std::string& text)
{
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

std::string TextAfterPrefix(std::string_view prefix, std::string_view text)
{
    if (prefix.size() >= text.size())
        return {};
    return std::string(text.substr(prefix.size()));
}

bool IsInDevelopmentEnvironment()
{
    return false;
}

} // namespace frame
