// dapplex-demo: writes the demo content.
//   dapplex-demo [--program-folder DIR]   the program folder (default: the
//                                         folder of this executable)
//   dapplex-demo --install [--game DIR]   the game folder (default: the
//                                         user's data folder) and its
//                                         registry entries
//   dapplex-demo --picture FILE.png       the README picture of the painted
//                                         locomotive
//   dapplex-demo --help                   what each of these writes, and where
// The exit status is 0 when everything was written, 2 when the arguments
// were refused (an option where it does nothing, too), 1 when a file could
// not be written.
#include "demo/core/CommandLine.h"
#include "demo/core/DemoContent.h"
#include "demo/core/LiveryPicture.h"

#include "host/Paths.h"
#include "host/ProgramFolder.h"
#include "host/Registry.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: dapplex-demo [--program-folder DIR] | --install [--game DIR] | --picture FILE.png | --help\n";

int usage(const std::string& why)
{
    std::fprintf(stderr, "dapplex-demo: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// What each option writes and where, with the folders this run would use.
int help()
{
    std::printf("%s\n", kUsage);
    std::printf("Writes the demo content of Brantel Dapplex, drawn by this program. Files already\n"
                "there with the same bytes are kept.\n\n");
    std::printf("  (no option), --program-folder DIR\n"
                "      the program folder: Interfaces/ (the splash, the chooser's pictures and\n"
                "      two interfaces), the language file \"Brantel Dapplex_US.lang\", the help\n"
                "      page \"Dapplex.html\", logos/, palettes/, skins/ (a base skin and its\n"
                "      template) and _inst/ (the content set that installing copies into a\n"
                "      game). Into DIR, by default the folder of this program: %s\n\n",
                host::programFolder().c_str());
    std::printf("  --install [--game DIR]\n"
                "      a demo game folder: settings/kuid.txt, World/Custom/Trains/, stand-ins of\n"
                "      the game's programs and the skin assets under World/Custom/Dapplex/; a file\n"
                "      already there is kept. Into DIR, by default %s\n"
                "      Then registers that game in the machine hive of the registry (its App Paths\n"
                "      and a product record) in %s\n"
                "      (DAPPLEX_REGISTRY_DIR chooses another registry folder).\n\n",
                demo::defaultGameFolder().c_str(), host::Registry::folder().c_str());
    std::printf("  --picture FILE.png\n"
                "      the README picture of the painted demo locomotive, as FILE.png.\n\n");
    std::printf("  --help\n"
                "      this text; writes nothing.\n\n");
    std::printf("An option where it does nothing (--game without --install, any other option\n"
                "with --picture, --program-folder with --install) is refused: nothing is\n"
                "written and the exit status is 2.\n");
    return 0;
}

int finish(const char* what, const std::string& where, const demo::GenerationReport& report)
{
    for (const std::string& failed : report.failures)
        std::fprintf(stderr, "dapplex-demo: could not write %s%s\n", where.c_str(), failed.c_str());
    std::printf("dapplex-demo: %s %s: %d files written, %d kept\n", what, where.c_str(), report.written, report.kept);
    return report.ok() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const demo::DemoCommand command = demo::parseDemoCommand(std::vector<std::string>(argv + 1, argv + argc));
    if (!command.error.empty())
        return usage(command.error);
    switch (command.action) {
    case demo::DemoAction::Help: return help();
    case demo::DemoAction::Picture:
        if (!demo::writeLiveryPicture(command.picture)) {
            std::fprintf(stderr, "dapplex-demo: could not write %s\n", command.picture.c_str());
            return 1;
        }
        std::printf("dapplex-demo: picture %s\n", command.picture.c_str());
        return 0;
    case demo::DemoAction::ProgramFolder: {
        const std::string folder = command.programFolder.empty() ? host::programFolder() : command.programFolder;
        return finish("program folder", folder, demo::generateProgramFolder(folder));
    }
    case demo::DemoAction::Install: break;
    }

    const std::string gameFolder =
        host::withTrailingSlash(command.gameFolder.empty() ? demo::defaultGameFolder() : command.gameFolder);
    int status = finish("game folder", gameFolder, demo::installGameFolder(gameFolder));
    if (!demo::registerGame(gameFolder)) {
        std::fprintf(stderr, "dapplex-demo: could not write the registry\n");
        return 1;
    }
    std::printf("dapplex-demo: registered the game at %s\n", gameFolder.c_str());
    return status;
}
