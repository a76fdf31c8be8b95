// The engine program's description: its options and the objects it makes.
#include "Qor/Tarvik/tasks/OS.h"
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/plugins/DynamicLibrary.h"
#include "Qor/Tarvik/settings/Options.h"
#include "Qor/Tarvik/window/Window.h"

#include <exception>

namespace Qor {

OS::OS(const char* appName, const char* cmdLine, void* instance, void* parent)
    : instance(instance), cmdLine(cmdLine ? cmdLine : ""), options(new Options), parent(parent),
      appName(appName ? appName : "")
{
}

OS::~OS()
{
    delete options;
}

const char* OS::GetCmdLine() const
{
    const char* t = cmdLine;
    return t ? t : "";
}

const char* OS::GetAppName() const
{
    const char* t = appName;
    return t ? t : "";
}

const char* OS::GetDefaultOptions()
{
    return Options::DefaultText();
}

bool OS::Init()
{
    // The option set-up runs under the fatal-error handler: a failure while
    // reading the options is reported there, not carried out of the set-up.
    const int ranToItsEnd = ExceptionHandler::Main(
        [](void* argument) -> int {
            OS& os = *static_cast<OS*>(argument);
            os.options->ProcessRaw(os.GetDefaultOptions());
            os.options->Init(os.GetAppName(), os.GetCmdLine());
            return 1;
        },
        this);
    return ranToItsEnd == 1;
}

Window* OS::CreateNewWindow()
{
    return new Window(parent);
}

DynamicLibrary* OS::CreateDynamicLibrary()
{
    return new DynamicLibrary;
}

} // namespace Qor
