/*
 * Reads the log's settings from an engine program's options, and lets Log::Init take the options
 * by passing these settings on.
 */
#include "Qor/Tarvik/settings/LogOptions.h"

#include "Qor/Tarvik/settings/Options.h"

namespace Qor {

LogSettings ReadLogSettings(Options& options)
{
    LogSettings settings;
    options.Get("LogFile", settings.fileName, "");
    options.Get("LogFlush", settings.flushEachLine, true);
    settings.off = options.Get("NoLog");
    // This also resets the "Log" cursor to the first item; without a "Log" entry, GetNext fails at
    // once.
    options.SetSeperators("Log", ",");
    String item;
    while (options.GetNext("Log", item))
        settings.channels.push_back(item);
    return settings;
}

void Log::Init(Options* options)
{
    Init(ReadLogSettings(*options));
}

} // namespace Qor
