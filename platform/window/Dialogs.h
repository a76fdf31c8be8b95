// The one door through which windows ask the user something outside a form:
// message boxes, the colour, font and open-file dialogs, the beep and the help
// viewer. The program installs the Qt implementation;
// tests install a scripted one that records what was asked and answers from a
// queue, so no test ever blocks on a real dialog.
#pragma once

#include "window/Fonts.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace window {

enum class MessageIcon { None, Critical, Question, Exclamation, Information };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MessageAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageRequest {
    std::string text;   // UTF-8; "\r\n" and "\n" both break lines
    std::string title;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
};

struct ColourRequest {
    std::uint32_t colour = 0; // colour value (0x00BBGGRR) to start from
    std::string title;
};

struct FontRequest {
    FontSpec font;
    std::uint32_t colour = 0; // colour value of the text
    std::string title;
};

struct FontChoice {
    FontSpec font;
    std::uint32_t colour = 0;
};

struct OpenFileRequest {
    std::string title;
    // Pairs of description and patterns separated by "|", as in
    // "Bitmaps (*.bmp)|*.bmp|All files (*.*)|*.*"; patterns split by ";".
    std::string filter;
    std::string initialFolder; // "/" separators
};

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual MessageAnswer messageBox(const MessageRequest& request) = 0;
    // Each chooser gives nothing when the user cancels.
    virtual std::optional<std::uint32_t> chooseColour(const ColourRequest& request) = 0;
    // The dialog offers the family, the style and the size; underline and
    // strikeout are answered as the request gave them. The chosen font keeps
    // the request's name while the user keeps the family that name stands
    // for on this machine.
    virtual std::optional<FontChoice> chooseFont(const FontRequest& request) = 0;
    virtual std::optional<std::string> openFile(const OpenFileRequest& request) = 0;
    virtual void beep() = 0;
    // Opens a help file with the desktop's own viewer; false when the file is
    // missing or the desktop has no viewer for it.
    virtual bool showHelp(const std::string& helpFile) = 0;
};

// The service in force; the Qt one until another is installed.
DialogService& dialogs();
// Installs `service` (null restores the Qt one); returns the previous one.
std::unique_ptr<DialogService> installDialogs(std::unique_ptr<DialogService> service);

// Shows message boxes with Qt.
class QtDialogService : public DialogService {
public:
    MessageAnswer messageBox(const MessageRequest& request) override;
    std::optional<std::uint32_t> chooseColour(const ColourRequest& request) override;
    std::optional<FontChoice> chooseFont(const FontRequest& request) override;
    std::optional<std::string> openFile(const OpenFileRequest& request) override;
    void beep() override;
    bool showHelp(const std::string& helpFile) override;
};

// Records every request and answers from queues. With its queue empty a
// message box gives the first button's answer (Ok, Yes, Retry, Abort) and a
// chooser is cancelled.
class ScriptedDialogService : public DialogService {
public:
    MessageAnswer messageBox(const MessageRequest& request) override;
    std::optional<std::uint32_t> chooseColour(const ColourRequest& request) override;
    std::optional<FontChoice> chooseFont(const FontRequest& request) override;
    std::optional<std::string> openFile(const OpenFileRequest& request) override;
    void beep() override { ++beeps; }
    bool showHelp(const std::string& helpFile) override
    {
        helpShown.push_back(helpFile);
        return helpOpens;
    }

    std::deque<MessageAnswer> answers;
    std::vector<MessageRequest> shown;
    std::deque<std::optional<std::uint32_t>> colourAnswers;
    std::vector<ColourRequest> colourRequests;
    std::deque<std::optional<FontChoice>> fontAnswers;
    std::vector<FontRequest> fontRequests;
    std::deque<std::optional<std::string>> fileAnswers;
    std::vector<OpenFileRequest> fileRequests;
    int beeps = 0;
    std::vector<std::string> helpShown;
    bool helpOpens = true; // what showHelp answers
};

} // namespace window
