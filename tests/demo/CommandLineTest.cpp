// The demo tool's arguments: each option is taken only with the action that
// uses it, and refused, with its reason, where it would do nothing.
#include "demo/core/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using demo::DemoAction;
using demo::parseDemoCommand;

// No arguments at all give ProgramFolder, and --install works without --game. --help yields Help
// even after --game; only the action is checked for that case.
TEST(DemoCommandLine, EachActionTakesItsOwnOptions)
{
    const auto programFolder = parseDemoCommand({"--program-folder", "out"});
    EXPECT_EQ(programFolder.error, "");
    EXPECT_EQ(programFolder.action, DemoAction::ProgramFolder);
    EXPECT_EQ(programFolder.programFolder, "out");
    EXPECT_EQ(parseDemoCommand({}).action, DemoAction::ProgramFolder);

    const auto install = parseDemoCommand({"--game", "g", "--install"});
    EXPECT_EQ(install.error, "");
    EXPECT_EQ(install.action, DemoAction::Install);
    EXPECT_EQ(install.gameFolder, "g");
    EXPECT_EQ(parseDemoCommand({"--install"}).action, DemoAction::Install);

    const auto picture = parseDemoCommand({"--picture", "p.png"});
    EXPECT_EQ(picture.action, DemoAction::Picture);
    EXPECT_EQ(picture.picture, "p.png");

    EXPECT_EQ(parseDemoCommand({"--game", "g", "--help"}).action, DemoAction::Help);
}

TEST(DemoCommandLine, AnOptionWhereItDoesNothingIsRefusedWithItsName)
{
    // Each case pairs arguments with the exact error. The message names the useless option and the
    // action it conflicts with, or the missing value or unknown word.
    const struct {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"--game", "g"}, "--game does nothing without --install"},
        {{"--program-folder", "p", "--game", "g"}, "--game does nothing without --install"},
        {{"--install", "--program-folder", "p"}, "--program-folder does nothing with --install"},
        {{"--picture", "p.png", "--install"}, "--install does nothing with --picture"},
        {{"--game", "g", "--picture", "p.png"}, "--game does nothing with --picture"},
        {{"--program-folder", "p", "--picture", "p.png"}, "--program-folder does nothing with --picture"},
        {{"--game"}, "--game needs a folder"},
        {{"--install", "extra"}, "unknown option extra"},
    };
    // The first argument labels a failing case.
    for (const auto& c : cases)
        EXPECT_EQ(parseDemoCommand(c.args).error, c.named) << c.args.front();
}

} // namespace
