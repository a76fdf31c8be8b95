// The arguments of dapplex-demo.
#include "demo/core/CommandLine.h"

#include <initializer_list>
#include <utility>

namespace demo {

namespace {

// Builds a command that carries only the refusal reason. Its action is left at ProgramFolder, so a
// caller must check error before it acts on action.
DemoCommand refused(std::string why)
{
    DemoCommand command;
    command.error = std::move(why);
    return command;
}

} // namespace

// Reads the options from left to right and records which ones were given. It chooses the action
// only after the last argument, from that set of flags. A repeated option simply overwrites the
// value it set before.
DemoCommand parseDemoCommand(const std::vector<std::string>& args)
{
    DemoCommand command;
    bool install = false, programFolderGiven = false, gameGiven = false, pictureGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it a second time. Whatever comes next is taken, even another option; only a missing
        // argument makes this fail.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        // Help returns at once, so no argument after it is checked, not even an unknown one.
        if (option == "--help" || option == "-h") {
            command.action = DemoAction::Help;
            return command;
        } else if (option == "--program-folder") {
            if (!value(command.programFolder))
                return refused("--program-folder needs a folder");
            programFolderGiven = true;
        } else if (option == "--game") {
            if (!value(command.gameFolder))
                return refused("--game needs a folder");
            gameGiven = true;
        } else if (option == "--install") {
            install = true;
        } else if (option == "--picture") {
            if (!value(command.picture))
                return refused("--picture needs a file");
            pictureGiven = true;
        } else {
            return refused("unknown option " + option);
        }
    }
    // The picture action uses none of the other options, so each one that was given is refused by
    // name. The first one found in this list is the one reported.
    if (pictureGiven) {
        for (const auto& [given, name] : {std::pair{programFolderGiven, "--program-folder"},
                                          std::pair{install, "--install"}, std::pair{gameGiven, "--game"}})
            if (given)
                return refused(std::string(name) + " does nothing with --picture");
        command.action = DemoAction::Picture;
    } else if (install) {
        if (programFolderGiven)
            return refused("--program-folder does nothing with --install");
        command.action = DemoAction::Install;
    } else if (gameGiven) {
        return refused("--game does nothing without --install");
    }
    return command;
}

} // namespace demo
