// Qt and scripted implementations of the dialog service.
#include "window/Dialogs.h"

#include "window/Form.h"
#include "window/Surface.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cmath>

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

template <class Answer, class Request>
Answer nextAnswer(std::deque<Answer>& answers, std::vector<Request>& requests, const Request& request)
{
    requests.push_back(request);
    if (answers.empty())
        return Answer{};
    Answer answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

std::uint32_t colourValueOf(const QColor& colour)
{
    return static_cast<std::uint32_t>(colour.red()) | (static_cast<std::uint32_t>(colour.green()) << 8) |
           (static_cast<std::uint32_t>(colour.blue()) << 16);
}

// "Bitmaps (*.bmp)|*.bmp" as Qt writes the same filter: "Bitmaps (*.bmp)".
QString qtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromUtf8(filter.c_str()).split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

// A message box centred on the window that was active when it was asked
// for, as the forms are. Qt's own placement runs before the box has taken its
// final size, and without a window manager nothing corrects it, so the box
// sits off the centre; here it is placed once that size is known.
class CentredMessageBox : public QMessageBox {
public:
    CentredMessageBox() : owner_(QApplication::activeWindow()) {}

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        centreWindow(*this, owner_);
    }

private:
    QPointer<QWidget> owner_;
};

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
    CentredMessageBox box;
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

std::optional<std::uint32_t> QtDialogService::chooseColour(const ColourRequest& request)
{
    const QColor chosen = QColorDialog::getColor(qColourFromColourValue(request.colour), nullptr,
                                                 QString::fromUtf8(request.title.c_str()));
    if (!chosen.isValid())
        return std::nullopt;
    return colourValueOf(chosen);
}

std::optional<FontChoice> QtDialogService::chooseFont(const FontRequest& request)
{
    bool accepted = false;
    QFont font = toQFont(request.font);
    font.setStyleStrategy(QFont::PreferDefault);
    const QFont chosen = QFontDialog::getFont(&accepted, font, nullptr, QString::fromUtf8(request.title.c_str()));
    if (!accepted)
        return std::nullopt;
    FontChoice choice;
    choice.font.name = chosen.family().toUtf8().toStdString();
    const double pixels = chosen.pixelSize() > 0 ? chosen.pixelSize() : chosen.pointSizeF() * 96.0 / 72.0;
    choice.font.points = std::round(pixels * 72.0 / 96.0);
    choice.font.bold = chosen.bold();
    choice.font.italic = chosen.italic();
    choice.font.underline = chosen.underline();
    choice.font.strikeout = chosen.strikeOut();
    choice.colour = request.colour;
    return choice;
}

std::optional<std::string> QtDialogService::openFile(const OpenFileRequest& request)
{
    const QString chosen = QFileDialog::getOpenFileName(nullptr, QString::fromUtf8(request.title.c_str()),
                                                        QString::fromUtf8(request.initialFolder.c_str()),
                                                        qtFilter(request.filter));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toUtf8().toStdString();
}

void QtDialogService::beep()
{
    QApplication::beep();
}

bool QtDialogService::showHelp(const std::string& helpFile)
{
    const QString path = QString::fromUtf8(helpFile.c_str());
    return QFileInfo::exists(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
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

std::optional<std::uint32_t> ScriptedDialogService::chooseColour(const ColourRequest& request)
{
    return nextAnswer(colourAnswers, colourRequests, request);
}

std::optional<FontChoice> ScriptedDialogService::chooseFont(const FontRequest& request)
{
    return nextAnswer(fontAnswers, fontRequests, request);
}

std::optional<std::string> ScriptedDialogService::openFile(const OpenFileRequest& request)
{
    return nextAnswer(fileAnswers, fileRequests, request);
}

} // namespace window
