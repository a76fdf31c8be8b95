// The scripted dialog service answers every kind of question from its queues
// and records what was asked.
#include "window/Dialogs.h"

#include "QtTestApplication.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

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

// A question, and the colour, font and file dialogs, land on the centre of
// the window they are asked over, at the size they have when shown, whether
// a question's text is one short line or two long ones.
TEST(QtDialogs, DialogsAreCentredOnTheActiveWindow)
{
    testing_support::qtTestApplication();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.resize(800, 600);
    owner.move(screen.left() + 60, screen.top() + 40);
    owner.show();
    window::QtDialogService dialogs;
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"short question", [&] { dialogs.messageBox({"Saved.", "Brantel Dapplex"}); }},
        {"long question",
         [&] {
             dialogs.messageBox({"A fill paints every region of every view in one colour.\r\nIt cannot be undone. Fill now?",
                                 "Brantel Dapplex", window::MessageButtons::YesNo, window::MessageIcon::Question});
         }},
        {"colour", [&] { dialogs.chooseColour({0x0000FFu, "Colour"}); }},
        {"font", [&] { dialogs.chooseFont({}); }},
        {"file", [&] { dialogs.openFile({"Add", "Bitmaps (*.bmp)|*.bmp", "/"}); }},
    };
    for (const auto& [name, ask] : cases) {
        QApplication::setActiveWindow(&owner);
        QRect shown;
        QTimer::singleShot(200, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                shown = dialog->frameGeometry();
                dialog->close();
            }
        });
        ask();
        ASSERT_TRUE(shown.isValid()) << name;
        EXPECT_LE(std::abs(shown.center().x() - owner.frameGeometry().center().x()), 3) << name;
        EXPECT_LE(std::abs(shown.center().y() - owner.frameGeometry().center().y()), 3) << name;
    }
}

// A path on a line of its own is never parted, however long it is against
// the width at which the box wraps its sentences, also where it holds
// blanks, hyphens and dots.
TEST(QtDialogs, MessageBoxKeepsAPathLineWhole)
{
    testing_support::qtTestApplication();
    const std::string path = "/home/someone/Brantel Dapplex/build-of-the-week/normal/bin/help.pages/Dapplex.html";
    window::QtDialogService dialogs;
    int labelWidth = -1, pathWidth = 0;
    QTimer::singleShot(200, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                labelWidth = label->width();
                pathWidth = QFontMetrics(label->font()).horizontalAdvance(QString::fromStdString(path));
            }
            box->close();
        }
    });
    dialogs.messageBox({"The help page could not be opened here. It is the file\r\n" + path +
                            "\r\nOpen it with a web browser.",
                        "Brantel Dapplex", window::MessageButtons::Ok, window::MessageIcon::Information});
    ASSERT_GT(labelWidth, 0);
    EXPECT_GE(labelWidth, pathWidth);
}

// A path wider than the widest box the screen allows goes on to the next
// line only after a "/", and every line of the message shows: the path's
// pieces each fit the text's width, the label is as tall as its text at
// that width, and the box stays on the screen with its buttons.
TEST(QtDialogs, MessageBoxBreaksALongPathAfterItsSeparatorsAndShowsEveryLine)
{
    testing_support::qtTestApplication();
    const std::string path = "/home/someone/games/The game folder of the Brantel Demo Railway installed here/"
                             "with-a-second-long-folder.name and blanks in it/game";
    const std::pair<std::string, window::MessageButtons> cases[] = {
        {"The game in\r\n" + path + "\r\nhas not been prepared for Brantel Dapplex skins yet.\r\n"
             "Do you want to install the Brantel Dapplex content into it now?",
         window::MessageButtons::YesNo},
        {"The skin was not saved: the game in\r\n" + path + "\r\nhas not been prepared for Brantel Dapplex skins.",
         window::MessageButtons::Ok},
        {"The help page could not be opened here. It is the file\r\n" + path + "/Dapplex.html\r\nOpen it with a web browser.",
         window::MessageButtons::Ok},
    };
    window::QtDialogService dialogs;
    for (const auto& [text, buttons] : cases) {
        QString shown;
        QStringList tooWide;
        int labelHeight = 0, neededHeight = -1, buttonsShown = 0;
        QRect box, screen;
        QTimer::singleShot(200, [&] {
            auto* dialog = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->layout()->activate();
            if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                shown = label->text();
                const QFontMetrics metrics(label->font());
                for (const QString& line : shown.split(u'\n'))
                    if (line.contains(u'/') && metrics.horizontalAdvance(line) > label->contentsRect().width())
                        tooWide << line;
                labelHeight = label->height();
                neededHeight = label->heightForWidth(label->width());
            }
            for (QAbstractButton* button : dialog->buttons())
                buttonsShown += button->isVisible() ? 1 : 0;
            box = dialog->frameGeometry();
            screen = dialog->screen()->availableGeometry();
            dialog->close();
        });
        dialogs.messageBox({text, "Brantel Dapplex", buttons, window::MessageIcon::Question});
        ASSERT_FALSE(shown.isEmpty()) << text;
        // The text as the user reads it: the line breaks given, and others
        // only after a "/" of the path.
        QString read = shown;
        read.remove(QChar(0x2060)).remove(QChar(0x200B)).replace(QChar(0x00A0), u' ');
        EXPECT_EQ(read.replace(QStringLiteral("/\n"), QStringLiteral("/")).toStdString(),
                  QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString());
        EXPECT_NE(shown.count(u'\n'), QString::fromStdString(text).count(u'\n')) << "the path was not broken";
        EXPECT_TRUE(tooWide.isEmpty()) << tooWide.join(u'|').toStdString();
        EXPECT_LE(neededHeight, labelHeight) << text;
        EXPECT_EQ(buttonsShown, buttons == window::MessageButtons::YesNo ? 2 : 1) << text;
        EXPECT_TRUE(screen.contains(box)) << text;
    }
}

// The font dialog, left with OK, answers the name it was given, not the
// family that name found on this machine; a family the user picks is
// answered as that family.
TEST(QtDialogs, TheFontKeepsItsNameUnlessTheUserPicksAnotherFamily)
{
    testing_support::qtTestApplication();
    window::QtDialogService dialogs;
    struct Case {
        const char* asked;
        const char* picked; // null: nothing changed
        const char* answered;
    };
    const Case cases[] = {
        {"Arial", nullptr, "Arial"},
        {"Times New Roman", nullptr, "Times New Roman"},
        {"Tahoma", nullptr, "Tahoma"},
        {"Arial", "Liberation Serif", "Liberation Serif"},
    };
    for (const Case& c : cases) {
        QTimer::singleShot(200, [&] {
            if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
                if (c.picked) {
                    QFont other = dialog->currentFont();
                    other.setFamily(QString::fromUtf8(c.picked));
                    dialog->setCurrentFont(other);
                }
                dialog->accept();
            }
        });
        const auto chosen = dialogs.chooseFont({window::FontSpec{c.asked, 12, true}, 0, ""});
        ASSERT_TRUE(chosen.has_value()) << c.asked;
        EXPECT_EQ(chosen->font.name, c.answered) << c.asked << " / " << (c.picked ? c.picked : "unchanged");
        EXPECT_EQ(chosen->font.points, 12) << c.asked;
        EXPECT_TRUE(chosen->font.bold) << c.asked;
    }
}

// The font dialog offers no effect: strikeout and underline are the
// caller's own buttons, and the choice answers them as they were asked.
TEST(QtDialogs, TheFontDialogOffersNoEffectsAndAnswersTheAskedOnes)
{
    testing_support::qtTestApplication();
    window::QtDialogService dialogs;
    // The height of the effects as the dialog itself lays them out.
    int effectsHeight = 0;
    {
        QFontDialog plain;
        plain.setOption(QFontDialog::DontUseNativeDialog);
        for (QCheckBox* box : plain.findChildren<QCheckBox*>())
            if (auto* group = qobject_cast<QGroupBox*>(box->parentWidget()))
                effectsHeight = std::max(effectsHeight, group->sizeHint().height());
    }
    ASSERT_GT(effectsHeight, 0);
    for (const bool underline : {false, true}) {
        QStringList offered;
        int sampleHeight = 0;
        QTimer::singleShot(200, [&] {
            if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
                for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                    if (box->isVisible()) {
                        offered << box->text();
                        box->setChecked(!box->isChecked());
                    }
                for (QGroupBox* group : dialog->findChildren<QGroupBox*>())
                    if (group->isVisible())
                        sampleHeight = std::max(sampleHeight, group->height());
                dialog->accept();
            }
        });
        window::FontSpec asked{"Arial", 12, true};
        asked.underline = underline;
        const auto chosen = dialogs.chooseFont({asked, 0, ""});
        EXPECT_TRUE(offered.isEmpty()) << offered.join(u'|').toStdString();
        EXPECT_GE(sampleHeight, effectsHeight) << "the sample lost the height it shared with the effects";
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->font.underline, underline);
        EXPECT_FALSE(chosen->font.strikeout);
    }
}

// The file dialog's filters read as the caller's descriptions, each with its
// patterns once, whether the description names them already or not.
TEST(QtDialogs, TheFileDialogShowsEachFilterWithItsPatternsOnce)
{
    testing_support::qtTestApplication();
    window::QtDialogService dialogs;
    const std::pair<const char*, QStringList> cases[] = {
        {"Bitmap Files (*.bmp)|*.bmp", {"Bitmap Files (*.bmp)"}},
        {"Bitmaps|*.bmp", {"Bitmaps (*.bmp)"}},
        {"Pictures (*.bmp;*.dib)|*.bmp;*.dib|All files (*.*)|*.*", {"Pictures (*.bmp *.dib)", "All files (*.*)"}},
    };
    for (const auto& [filter, shown] : cases) {
        QStringList filters;
        QTimer::singleShot(200, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                filters = dialog->nameFilters();
                dialog->reject();
            }
        });
        EXPECT_FALSE(dialogs.openFile({"Add", filter, "/"}).has_value());
        EXPECT_EQ(filters, shown) << filter << ": " << filters.join(QStringLiteral(" | ")).toStdString();
    }
}

} // namespace
