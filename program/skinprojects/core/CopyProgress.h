// The progress display that long file work of the skin projects reports to:
// the main window's percent bar in the program, nothing or a recorder in
// tests.
#pragma once

#include <string>

namespace skinprojects {

class CopyProgress {
public:
    virtual ~CopyProgress() = default;
    virtual void show(int maximum, const std::string& caption) = 0;
    virtual void update(int value) = 0;
    virtual void hide() = 0;
};

} // namespace skinprojects
