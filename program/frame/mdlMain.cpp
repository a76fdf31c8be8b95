// Start-up of the painting program. Every failing library call before the
// library check is ignored; only the library's absence is reported.
#include "frame/mdlMain.h"

#include "frame/DapplexLibrary.h"
#include "window/Dialogs.h"

namespace frame {

std::string libraryMissingMessage()
{
    return std::string("Unable to load required component '") + DapplexLibrary::kFileName + "'\r\nClick ok to close";
}

StartupOutcome Main(const std::string& commandLine)
{
    (void)commandLine;
    DapplexLibrary& library = DapplexLibrary::instance();
    library.clearFailure();
    library.InitMKB();
    if (library.lastFailure() == LibraryFailure::LibraryMissing) {
        window::MessageRequest request;
        request.text = libraryMissingMessage();
        request.icon = window::MessageIcon::Critical;
        request.buttons = window::MessageButtons::Ok;
        window::dialogs().messageBox(request);
        return StartupOutcome::LibraryMissing;
    }
    return StartupOutcome::Ended;
}

} // namespace frame
