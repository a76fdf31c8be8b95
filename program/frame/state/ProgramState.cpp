// The program-wide state.
#include "frame/state/ProgramState.h"

#include "window/Form.h"

namespace frame {

namespace {
// The table is held behind a function-local static, so resetProgramState can drop it and
// Localisation can build a fresh one.
std::unique_ptr<colLocalisationVariables>& localisationTable()
{
    static std::unique_ptr<colLocalisationVariables> table;
    return table;
}
} // namespace

colLocalisationVariables& Localisation()
{
    // After a reset, the next call creates a new, empty table.
    if (!localisationTable())
        localisationTable() = std::make_unique<colLocalisationVariables>();
    return *localisationTable();
}

void resetProgramState()
{
    localisationTable().reset();
    FolderKuids.reset();
    InterfaceDesignMode = false;
    StartupGameFolder.clear();
    HelpFile.clear();
    // The help handler is kept by Form, outside these variables, so it has to be cleared here as
    // well.
    window::Form::setHelpHandler(nullptr);
}

} // namespace frame
