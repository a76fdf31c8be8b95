// The one Qt application object of a test program, made at first use. Every
// test file of a program that needs Qt calls this, so they share it. It is
// never destroyed: Qt's own global objects are gone by the time static
// objects are, and the application must not outlive them.
#pragma once

#include <QApplication>

namespace testing_support {

inline QApplication& qtTestApplication()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "dapplex-test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

} // namespace testing_support
