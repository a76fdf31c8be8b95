// The engine program's description: its options and the objects it makes.
#include "Qor/Tarvik/OS.h"
#include "Qor/Tarvik/DynamicLibrary.h"
#include "Qor/Tarvik/Exception.h"
#include "Qor/Tarvik/Options.h"
#include "Qor/Tarvik/Window.h"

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
    // A failure while reading the options is reported, not carried out of
    // the set-up.
    try {
        options->ProcessRaw(GetDefaultOptions());
        options->Init(GetAppName(), GetCmdLine());
        return true;
    } catch (const Exception&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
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
