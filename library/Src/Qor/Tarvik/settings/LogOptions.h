// The log's settings as an engine program's options give them; Log::Init
// with the options is defined beside this reading of them.
#pragma once

#include "Qor/Tarvik/diagnostics/Log.h"

namespace Qor {

class Options;

// "LogFile" (the file's name), "LogFlush" (commit every line, on by
// default), "NoLog" (logging off) and the items of "Log", separated by ",",
// one per channel. Walks the items of "Log" with the options' cursor.
LogSettings ReadLogSettings(Options& options);

} // namespace Qor
