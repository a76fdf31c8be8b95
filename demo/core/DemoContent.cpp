// The program folder's layout, as the program reads it:
//   Interfaces/            splash.bmp, introscreen.bmp, listback.bmp and one
//                          folder per interface with its "Interface.txt"
//   Brantel Dapplex_US.lang, Dapplex.html
//   logos/, palettes/      the logo library and one palette file
//   skins/                 the base skin and its template
//   _inst/                 what installing copies into a game: the marker
//                          "World/Dapplex.qa" and the skin assets under
//                          "World/Custom/Dapplex/"
// The locomotive is drawn once and shared by everything that shows it.
#include "demo/core/DemoContent.h"

#include "demo/core/DemoIdentity.h"
#include "demo/core/FramePictures.h"
#include "demo/core/HelpPage.h"
#include "demo/core/InterfaceArt.h"
#include "demo/core/LanguageTexts.h"
#include "demo/core/Locomotive.h"
#include "demo/core/Logos.h"
#include "demo/core/PaletteFile.h"
#include "demo/core/SkinAssets.h"

#include "host/Numbers.h"
#include "host/Paths.h"
#include "host/Registry.h"
#include "host/Text.h"

#include <cstdlib>

namespace demo {

namespace {

constexpr const char* kAppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr const char* kProducts = "SOFTWARE\\Kelmor\\Products\\Brantel";

GenerationReport reportOf(const ContentWriter& out)
{
    return GenerationReport{out.filesWritten(), out.filesKept(), out.failures()};
}

// The settings file as the content library writes it: the byte order mark,
// a line break, and the one tag with its value at the writer's tab stop.
std::string kuidSettings()
{
    return std::string("\xEF\xBB\xBF\r\nbase-kuid\t\t\t\t\t\t") + kGameLocalBaseKuid + "\r\n";
}

// A record key's name read as a decimal number, the way the product
// registry numbers its records (a name without a number reads as 0).
long recordNumber(const std::string& name)
{
    std::size_t used = 0;
    return host::scanLong(name, &used);
}

} // namespace

GenerationReport generateProgramFolder(const std::string& folder)
{
    ContentWriter out(folder, ExistingFiles::ReplaceChanged);
    const LocomotiveArt loco = drawLocomotive();

    out.writeBitmap("Interfaces/splash.bmp", drawSplash());
    out.writeBitmap("Interfaces/introscreen.bmp", drawIntroScreen());
    out.writeBitmap("Interfaces/listback.bmp", drawListBack());
    for (const InterfaceLayout& layout : interfaceLayouts()) {
        const std::string base = "Interfaces/" + layout.name + "/";
        InterfaceArt art = drawInterface(layout, loco);
        out.writeText(base + "Interface.txt", art.interfaceText);
        for (const auto& [file, image] : art.bitmaps)
            out.writeBitmap(base + file, image);
    }

    out.writeText(kLanguageFile, languageFileLines());
    out.writeBytes(kHelpFile, helpPage());
    for (const auto& [file, image] : drawLogos())
        out.writeBitmap("logos/" + file, image);
    out.writeText(kPaletteFile, paletteFileLines(heritagePaletteCells()));

    writeSkinAssets(out, "skins/", loco);
    out.writeText(std::string("_inst/") + kProductMarker, {"Prepared for Brantel Dapplex skins."});
    writeSkinAssets(out, "_inst/World/Custom/Dapplex/", loco);
    return reportOf(out);
}

std::string defaultGameFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data && *data)
        base = data;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.local/share";
    else
        base = ".";
    return host::withoutTrailingSlashes(base) + "/brantel-dapplex/demo-game/";
}

GenerationReport installGameFolder(const std::string& gameFolder)
{
    ContentWriter out(gameFolder, ExistingFiles::Keep);
    out.writeBytes("settings/kuid.txt", kuidSettings());
    out.makeFolder("World/Custom/Trains/");
    for (const char* program : kGamePrograms)
        out.writeText(program, {std::string("Stand-in for the program of the ") + kGameName + " (demo content)."});
    writeSkinAssets(out, "World/Custom/Dapplex/", drawLocomotive());
    return reportOf(out);
}

bool registerGame(const std::string& gameFolder)
{
    const std::string folder = host::withoutTrailingSlashes(gameFolder);
    const std::string exePath = folder + "/" + kGamePrograms[0];
    return host::Registry::update(host::Hive::LocalMachine, [&](host::RegistryHive& hive) {
        for (const char* program : kGamePrograms)
            hive.setValue(std::string(kAppPaths) + program, "Path", host::RegistryValue{host::RegistryType::String, folder, 0, {}});

        std::string record;
        std::vector<std::string> records = hive.subkeys(kProducts);
        for (const std::string& name : records) {
            const std::string key = std::string(kProducts) + "\\" + name;
            auto path = hive.value(key, "ExePath");
            auto cls = hive.value(key, "ProductClass");
            if (path && cls && host::asciiEqualNoCase(path->text, exePath) && host::asciiEqualNoCase(cls->text, "Brantel")) {
                record = key;
                break;
            }
        }
        if (record.empty()) {
            long n = 0;
            for (bool taken = true; taken; ) {
                taken = false;
                for (const std::string& name : records)
                    if (recordNumber(name) == n) {
                        taken = true;
                        ++n;
                        break;
                    }
            }
            record = std::string(kProducts) + "\\" + std::to_string(n);
        }
        auto text = [](std::string v) { return host::RegistryValue{host::RegistryType::String, std::move(v), 0, {}}; };
        hive.setValue(record, "ProductClass", text("Brantel"));
        hive.setValue(record, "ExePath", text(exePath));
        hive.setValue(record, "ProductInstallPath", text(folder));
        hive.setValue(record, "ProductBuild", text(kGameBuild));
        hive.setValue(record, "ProductVersion", text(kGameVersion));
        hive.setValue(record, "ProductName", text(kGameName));
        hive.setValue(record, "ProductLanguage", text("US"));
        return true;
    });
}

} // namespace demo
