// dapplex-demo: writes the demo content.
//   dapplex-demo [--program-folder DIR]   the program folder (default: the
//                                         folder of this executable)
//   dapplex-demo --install [--game DIR]   the game folder (default: the
//                                         user's data folder) and its
//                                         registry entries
//   dapplex-demo --picture FILE.png       the README picture of the painted
//                                         locomotive
//   dapplex-demo --help                   what each of these writes, and where
// The exit status is 0 when everything was written.
#include "demo/core/DemoContent.h"
#include "demo/core/LiveryPicture.h"

#include "host/Paths.h"
#include "host/ProgramFolder.h"
#include "host/Registry.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kUsage = "usage: dapplex-demo [--program-folder DIR] | --install [--game DIR] | --picture FILE.png | --help\n";

int usage()
{
    std::fputs(kUsage, stderr);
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
                "      this text; writes nothing.\n");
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
    std::string programFolder = host::programFolder();
    std::string gameFolder;
    std::string picture;
    bool install = false;
    for (int i = 1; i < argc; ++i) {
        auto next = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            return help();
        } else if (!std::strcmp(argv[i], "--program-folder")) {
            if (!next(programFolder))
                return usage();
        } else if (!std::strcmp(argv[i], "--game")) {
            if (!next(gameFolder))
                return usage();
        } else if (!std::strcmp(argv[i], "--install")) {
            install = true;
        } else if (!std::strcmp(argv[i], "--picture")) {
            if (!next(picture))
                return usage();
        } else {
            return usage();
        }
    }

    if (!picture.empty()) {
        if (!demo::writeLiveryPicture(picture)) {
            std::fprintf(stderr, "dapplex-demo: could not write %s\n", picture.c_str());
            return 1;
        }
        std::printf("dapplex-demo: picture %s\n", picture.c_str());
        return 0;
    }
    if (!install)
        return finish("program folder", programFolder, demo::generateProgramFolder(programFolder));

    if (gameFolder.empty())
        gameFolder = demo::defaultGameFolder();
    gameFolder = host::withTrailingSlash(gameFolder);
    int status = finish("game folder", gameFolder, demo::installGameFolder(gameFolder));
    if (!demo::registerGame(gameFolder)) {
        std::fprintf(stderr, "dapplex-demo: could not write the registry\n");
        return 1;
    }
    std::printf("dapplex-demo: registered the game at %s\n", gameFolder.c_str());
    return status;
}
