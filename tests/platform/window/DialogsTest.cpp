// The scripted dialog service answers every kind of question from its queues
// and records what was asked.
#include "window/Dialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptedDialogs, AnswerFromQueuesAndCancelWhenEmpty)
{
    window::ScriptedDialogService dialogs;
    dialogs.colourAnswers.push_back(0x0000FFu);
    dialogs.fileAnswers.push_back(std::string("/logos/star.bmp"));

    EXPECT_EQ(dialogs.chooseColour({0x123456, "Colour"}), std::optional<std::uint32_t>(0x0000FFu));
    EXPECT_EQ(dialogs.chooseColour({}), std::nullopt);
    EXPECT_EQ(dialogs.openFile({"Add", "Bitmaps (*.bmp)|*.bmp", "/logos/"}), std::optional<std::string>("/logos/star.bmp"));
    EXPECT_FALSE(dialogs.chooseFont({}).has_value());
    EXPECT_EQ(dialogs.messageBox({"Save?", "t", window::MessageButtons::YesNoCancel}), window::MessageAnswer::Yes);
    dialogs.beep();
    dialogs.showHelp("/program/Dapplex.chm");

    ASSERT_EQ(dialogs.colourRequests.size(), 2u);
    EXPECT_EQ(dialogs.colourRequests[0].colour, 0x123456u);
    EXPECT_EQ(dialogs.fileRequests.at(0).filter, "Bitmaps (*.bmp)|*.bmp");
    EXPECT_EQ(dialogs.fontRequests.size(), 1u);
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(dialogs.helpShown, std::vector<std::string>{"/program/Dapplex.chm"});
}

} // namespace
