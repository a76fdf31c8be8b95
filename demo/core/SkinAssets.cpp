// The configuration files are written in the text tag syntax with one blank
// between a name and its value: the content library reads that form, and so
// do the program's own line readers, which take the value after the tag name
// trimmed of blanks only. The template marker line is exactly the text that a
// save removes from the copied train asset.
#include "demo/core/SkinAssets.h"

#include "demo/core/DemoIdentity.h"

namespace demo {

namespace {

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

} // namespace

std::vector<std::string> baseSkinConfig()
{
    return {std::string("kuid ") + kBaseSkinKuid, "username " + quoted(kBaseSkinName), "kind \"dapplex-skin\""};
}

std::vector<std::string> templateConfig()
{
    return {std::string("kuid ") + kTemplateKuid, "username " + quoted(kTemplateName), "kind \"dapplex-template\"",
            std::string("dapplex-skin ") + kBaseSkinKuid};
}

std::vector<std::string> trainConfig()
{
    return {std::string("kuid ") + kTrainKuid,
            "username " + quoted(kBaseSkinName),
            "kind \"traincar\"",
            "kelmor-product \"dapplex 1.3 template\"",
            "description \"Six-axle diesel locomotive\"",
            "company \"painted_company\"",
            "origin \"painted_origin\"",
            "mass 112000"};
}

std::vector<std::string> placementLines(const ViewPlacement& p)
{
    std::vector<std::string> lines = {"// Where the " + p.view + " view lies in main.bmp, in pixels",
                                      "x=" + std::to_string(p.x), "y=" + std::to_string(p.y)};
    if (p.flipped)
        lines.push_back("flipped");
    return lines;
}

void writeSkinAssets(ContentWriter& out, const std::string& parent, const LocomotiveArt& art)
{
    const std::string base = parent + kBaseSkinFolder + "/";
    const std::string templ = parent + kTemplateFolder + "/";
    const std::string train = base + "train/";
    const std::string artFolder = train + kBaseSkinFolder + "_art/";

    out.writeText(base + "config.txt", baseSkinConfig());
    for (const ViewPicture& v : art.views) {
        out.writeBitmap(base + v.name + ".bmp", v.shading);
        out.writeBitmap(templ + v.name + "_mask.bmp", v.mask);
    }
    for (const ViewPicture& v : art.exports) {
        out.writeBitmap(base + v.name + ".bmp", v.shading);
        out.writeBitmap(templ + v.name + "_mask.bmp", v.mask);
    }
    for (const ViewPlacement& p : art.placements)
        out.writeText(base + p.view + ".txt", placementLines(p));

    out.writeText(train + "config.txt", trainConfig());
    out.writeText(train + "main.texture.txt", {"Primary=main.bmp", "Tile=st"});
    for (const ViewPicture& v : art.exports) {
        if (v.name == "main")
            out.writeBitmap(train + "main.bmp", v.shading);
        else
            out.writeBitmap(artFolder + v.name + ".bmp", v.shading);
    }

    out.writeText(templ + "config.txt", templateConfig());
}

} // namespace demo
