// Opening the help page, with the message that stands in for it.
#include "frame/help/ProgramHelp.h"

#include "frame/localisation/LocalisedText.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "frame/state/ProgramState.h"

#include "host/ProgramFolder.h"
#include "window/Dialogs.h"
#include "window/Form.h"

#include <string>

namespace frame {

namespace {

std::string helpNotOpenedText(const std::string& file)
{
    // The file stands on a line of its own, which the message box keeps whole.
    std::string text = localisedText("HelpNotOpened", "global",
                                     "The help page could not be opened here. It is the file\r\n%s\r\nOpen it "
                                     "with a web browser.");
    if (const std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, file);
    return text;
}

} // namespace

std::string ProgramHelpFile()
{
    return host::programFolder() + "Dapplex.html";
}

void ShowProgramHelp()
{
    const std::string file = HelpFile.empty() ? ProgramHelpFile() : HelpFile;
    if (window::dialogs().showHelp(file))
        return;
    window::dialogs().messageBox(
        {helpNotOpenedText(file), kProgramTitle, window::MessageButtons::Ok, window::MessageIcon::Information});
}

void InstallProgramHelp()
{
    window::Form::setHelpHandler(ShowProgramHelp);
}

} // namespace frame
