// The one Qt application of the program's test executable, made at first use
// (Qt allows one per process).
#pragma once

#include <QApplication>

namespace testing_support {

inline QApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}

} // namespace testing_support
