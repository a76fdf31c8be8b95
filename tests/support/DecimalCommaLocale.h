// The whole process switched to a decimal-comma locale ("2,5"), as a Qt
// program switches it to the user's, generated into a temporary folder when
// the machine has none installed; back to the "C" locale at the end of the
// scope.
#pragma once

#include "TempFolder.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace testing_support {

class DecimalCommaLocale {
public:
    DecimalCommaLocale()
    {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            active_ = true;
            return;
        }
        const std::string command = "localedef -i de_DE -f UTF-8 '" + folder_.path() + "de_DE.UTF-8' >/dev/null 2>&1";
        status_ = std::system(command.c_str());
        ::setenv("LOCPATH", folder_.path().c_str(), 1);
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~DecimalCommaLocale()
    {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    // False when there is none and localedef could not generate one.
    bool active() const { return active_; }
    // What localedef returned, when it ran.
    int status() const { return status_; }

private:
    TempFolder folder_;
    bool active_ = false;
    int status_ = 0;
};

} // namespace testing_support
