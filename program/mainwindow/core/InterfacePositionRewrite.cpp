// The position rewrite of "Interface.txt".
#include "mainwindow/core/InterfacePositionRewrite.h"

#include "frame/core/interfaceheader/InterfaceHeader.h"
#include "host/AtomicFile.h"
#include "host/BoundedRead.h"
#include "host/Paths.h"
#include "host/Text.h"

namespace mainwindow {

std::string rewriteElementLine(std::string_view line, std::string_view tag, int x, int y)
{
    if (tag.empty() || !host::asciiStartsWithNoCase(line, tag))
        return std::string(line);
    const std::size_t equals = line.find('=');
    const std::string_view key = equals == std::string_view::npos ? line : line.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? line : line.substr(equals + 1);
    std::string rewritten = std::string(key) + "=" + std::to_string(x) + "," + std::to_string(y);
    const std::size_t first = value.find(',');
    const std::size_t second = first == std::string_view::npos ? first : value.find(',', first + 1);
    if (second != std::string_view::npos && second + 1 < value.size())
        rewritten += "," + std::string(value.substr(second + 1));
    return rewritten;
}

std::string rewriteInterfaceText(std::string_view bytes, std::string_view tag, int x, int y)
{
    std::string out;
    out.reserve(bytes.size() + 64);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        out += rewriteElementLine(bytes.substr(start, end - start), tag, x, y);
        out += "\r\n";
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return out;
}

InterfaceRewriteResult saveInterfacePosition(const std::string& interfaceFolder, std::string_view tag, int x, int y)
{
    const auto folder = host::resolvePath(interfaceFolder);
    const auto original = folder ? host::resolvePath(host::joinPath(*folder, "Interface.txt")) : std::nullopt;
    std::string bytes;
    if (!original || !host::readWholeFile(*original, bytes, frame::kMostInterfaceFileBytes))
        return InterfaceRewriteResult::NoInterfaceFile;
    switch (host::replaceFileThroughNamedCopy(*original, "~Interface.txt", rewriteInterfaceText(bytes, tag, x, y),
                                              [](const std::string&) { return !interfaceRewriteFault().fails(); })) {
    case host::NamedCopyReplacement::Replaced: return InterfaceRewriteResult::Written;
    case host::NamedCopyReplacement::CopyNotWritten: return InterfaceRewriteResult::CopyNotWritten;
    case host::NamedCopyReplacement::NotRenamed: break;
    }
    return InterfaceRewriteResult::NotReplaced;
}

host::FaultPoint& interfaceRewriteFault()
{
    static host::FaultPoint point;
    return point;
}

} // namespace mainwindow
