// Qt and scripted implementations of the dialog service.
#include "window/Dialogs.h"

#include <QMessageBox>
#include <QString>

namespace window {

namespace {

std::unique_ptr<DialogService>& current()
{
    static std::unique_ptr<DialogService> service;
    return service;
}

MessageAnswer firstAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel: return MessageAnswer::Ok;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel: return MessageAnswer::Yes;
    case MessageButtons::RetryCancel: return MessageAnswer::Retry;
    case MessageButtons::AbortRetryIgnore: return MessageAnswer::Abort;
    }
    return MessageAnswer::Ok;
}

} // namespace

DialogService& dialogs()
{
    if (!current())
        current() = std::make_unique<QtDialogService>();
    return *current();
}

std::unique_ptr<DialogService> installDialogs(std::unique_ptr<DialogService> service)
{
    std::unique_ptr<DialogService> previous = std::move(current());
    current() = std::move(service);
    return previous;
}

MessageAnswer QtDialogService::messageBox(const MessageRequest& request)
{
    QMessageBox box;
    QString text = QString::fromUtf8(request.text.c_str());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(text);
    box.setWindowTitle(QString::fromUtf8(request.title.c_str()));
    switch (request.icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    using B = QMessageBox::StandardButton;
    switch (request.buttons) {
    case MessageButtons::Ok: box.setStandardButtons(B::Ok); break;
    case MessageButtons::OkCancel: box.setStandardButtons(B::Ok | B::Cancel); break;
    case MessageButtons::YesNo: box.setStandardButtons(B::Yes | B::No); break;
    case MessageButtons::YesNoCancel: box.setStandardButtons(B::Yes | B::No | B::Cancel); break;
    case MessageButtons::RetryCancel: box.setStandardButtons(B::Retry | B::Cancel); break;
    case MessageButtons::AbortRetryIgnore: box.setStandardButtons(B::Abort | B::Retry | B::Ignore); break;
    }
    switch (box.exec()) {
    case B::Ok: return MessageAnswer::Ok;
    case B::Yes: return MessageAnswer::Yes;
    case B::No: return MessageAnswer::No;
    case B::Retry: return MessageAnswer::Retry;
    case B::Abort: return MessageAnswer::Abort;
    case B::Ignore: return MessageAnswer::Ignore;
    default: return MessageAnswer::Cancel;
    }
}

MessageAnswer ScriptedDialogService::messageBox(const MessageRequest& request)
{
    shown.push_back(request);
    if (answers.empty())
        return firstAnswer(request.buttons);
    MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

} // namespace window
