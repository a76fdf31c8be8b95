// The one door through which windows ask the user something outside a form:
// message boxes (and, as the layer grows, the colour, font and file dialogs,
// the beep and the help viewer). The program installs the Qt implementation;
// tests install a scripted one that records what was asked and answers from a
// queue, so no test ever blocks on a real dialog.
#pragma once

#include <deque>
#include <memory>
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

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual MessageAnswer messageBox(const MessageRequest& request) = 0;
};

// The service in force; the Qt one until another is installed.
DialogService& dialogs();
// Installs `service` (null restores the Qt one); returns the previous one.
std::unique_ptr<DialogService> installDialogs(std::unique_ptr<DialogService> service);

// Shows message boxes with Qt.
class QtDialogService : public DialogService {
public:
    MessageAnswer messageBox(const MessageRequest& request) override;
};

// Records every request and answers from a queue; with the queue empty it
// gives the first button's answer (Ok, Yes, Retry, Abort).
class ScriptedDialogService : public DialogService {
public:
    MessageAnswer messageBox(const MessageRequest& request) override;

    std::deque<MessageAnswer> answers;
    std::vector<MessageRequest> shown;
};

} // namespace window
