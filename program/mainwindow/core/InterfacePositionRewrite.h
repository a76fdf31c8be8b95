// Writing a dragged element's place back into "Interface.txt".
//
// Every line whose first characters equal the element's tag without regard
// to case (the line is not stripped first, so indented and "//" lines never
// match) gets the new x and y as its first two value fields; a third field
// and what follows it stay. Every other line is copied byte for byte; each
// line is ended by CR LF.
//
// The file is rewritten through "~Interface.txt" in the same folder: the new
// text is written whole, flushed, read back and compared, and only then
// renamed over "Interface.txt" in one step. Until that rename the original
// is untouched, so any failure leaves it byte for byte.
#pragma once

#include "host/FaultPoint.h"

#include <string>
#include <string_view>

namespace mainwindow {

// The line with x and y put in, or the line itself when it is not the tag's.
std::string rewriteElementLine(std::string_view line, std::string_view tag, int x, int y);

// The whole file's bytes with every line of the tag rewritten.
std::string rewriteInterfaceText(std::string_view bytes, std::string_view tag, int x, int y);

enum class InterfaceRewriteResult { Written, NoInterfaceFile, CopyNotWritten, NotReplaced };

// Rewrites "Interface.txt" of `interfaceFolder` (found without regard to
// case); NoInterfaceFile also for a file that cannot be read, one larger
// than frame::kMostInterfaceFileBytes included.
InterfaceRewriteResult saveInterfacePosition(const std::string& interfaceFolder, std::string_view tag, int x, int y);

// The fault point before the finished copy is renamed over the original: a
// failure there leaves the original as it was (NotReplaced).
host::FaultPoint& interfaceRewriteFault();

} // namespace mainwindow
