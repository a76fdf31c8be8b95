// The lines the library's log writes while a LogLines stands, for the tests
// that check what a refusal names.
#pragma once

#include "Qor/Tarvik/base/Debugger.h"

#include <string>
#include <vector>

namespace logtest {

struct LogLines {
    LogLines()
    {
        Qor::Debugger::SetSink([](const char* line, void* into) { static_cast<LogLines*>(into)->lines.push_back(line); },
                               this);
    }
    ~LogLines() { Qor::Debugger::SetSink(nullptr, nullptr); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // True when a line holds `text`.
    bool Has(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> lines;
};

} // namespace logtest
