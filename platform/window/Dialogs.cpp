// Qt and scripted implementations of the dialog service.
#include "window/Dialogs.h"

#include "window/Form.h"
#include "window/PathText.h"
#include "window/Surface.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <utility>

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

// "Bitmaps|*.bmp" as Qt writes the same filter: "Bitmaps (*.bmp)"; Qt takes
// the patterns from the parentheses that end the text. A description that
// already ends with its patterns in parentheses, as "Bitmaps (*.bmp)" in
// "Bitmaps (*.bmp)|*.bmp", is not given them twice.
QString qtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromUtf8(filter.c_str()).split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        QString patterns = parts[i + 1];
        for (const QString& shown : {patterns, QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' '))})
            if (description.endsWith(QLatin1Char('(') + shown + QLatin1Char(')')))
                description.chop(shown.size() + 2);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << description.trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

// A dialog centred on the window that was active when it was asked for, as
// the forms are. Qt's own placement runs before the dialog has taken its
// final size, and without a window manager nothing corrects it, so the
// dialog sits off the centre; here it is placed once that size is known.
template <class Dialog>
class Centred : public Dialog {
public:
    template <class... Args>
    explicit Centred(Args&&... args) : Dialog(std::forward<Args>(args)...), owner_(QApplication::activeWindow())
    {
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        Dialog::showEvent(event);
        centreWindow(*this, owner_);
    }

private:
    QPointer<QWidget> owner_;
};

// A message box that keeps each path on a line of its own whole, widening
// for it up to the widest size the screen allows. A path wider than that
// Qt would wrap anywhere past that width and reckon the label's height for
// another wrapping, cutting the message's last lines off; once the box
// knows its width, such a path is parted after its "/"s into lines that fit.
class PathMessageBox : public QMessageBox {
public:
    void setMessage(const QString& message)
    {
        message_ = message;
        setText(withPathLinesKeptWhole(message));
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label || !layout())
            return;
        layout()->activate();
        const QString fitted = withPathLinesKeptWhole(message_, QFontMetrics(label->font()), label->contentsRect().width());
        if (fitted != text())
            setText(fitted);
    }

private:
    QString message_;
};

// Qt's colour and font dialogs have a title of their own; a request's title,
// when it has one, takes its place.
void setTitleWhenGiven(QDialog& dialog, const std::string& title)
{
    if (!title.empty())
        dialog.setWindowTitle(QString::fromUtf8(title.c_str()));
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
    Centred<PathMessageBox> box;
    QString text = QString::fromUtf8(request.text.c_str());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setMessage(text);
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
    Centred<QColorDialog> dialog(qColourFromColourValue(request.colour));
    setTitleWhenGiven(dialog, request.title);
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
        return std::nullopt;
    return colourValueFromQColour(dialog.selectedColor());
}

std::optional<FontChoice> QtDialogService::chooseFont(const FontRequest& request)
{
    QFont font = toQFont(request.font);
    font.setStyleStrategy(QFont::PreferDefault);
    Centred<QFontDialog> dialog(font);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    setTitleWhenGiven(dialog, request.title);
    // The dialog's effects (strikeout, underline) are the caller's own
    // buttons, which the choice does not carry: they are not offered here,
    // where ticking them would change the sample and nothing else. The
    // sample keeps the height it shared with them.
    // Each group is measured before anything in it is hidden, as hiding a
    // box shrinks its group's size at once.
    const QList<QCheckBox*> effects = dialog.findChildren<QCheckBox*>();
    int effectsHeight = 0;
    for (QCheckBox* effect : effects)
        if (auto* group = qobject_cast<QGroupBox*>(effect->parentWidget()))
            effectsHeight = std::max(effectsHeight, group->sizeHint().height());
    for (QCheckBox* effect : effects) {
        effect->hide();
        if (auto* group = qobject_cast<QGroupBox*>(effect->parentWidget()))
            group->hide();
    }
    for (QGroupBox* group : dialog.findChildren<QGroupBox*>())
        if (!group->isHidden())
            group->setMinimumHeight(std::max(group->minimumHeight(), effectsHeight));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QFont chosen = dialog.selectedFont();
    FontChoice choice;
    // The dialog answers the family it found on this machine for the name it
    // was given ("Liberation Sans" for "Arial"); unless the user picked
    // another family, the name stays the one the caller gave.
    const bool sameFamily = chosen.family().compare(font.family(), Qt::CaseInsensitive) == 0 ||
                            chosen.family().compare(QFontInfo(font).family(), Qt::CaseInsensitive) == 0;
    choice.font.name = sameFamily ? request.font.name : chosen.family().toUtf8().toStdString();
    const double pixels = chosen.pixelSize() > 0 ? chosen.pixelSize() : chosen.pointSizeF() * 96.0 / 72.0;
    choice.font.points = std::round(pixels * 72.0 / 96.0);
    choice.font.bold = chosen.bold();
    choice.font.italic = chosen.italic();
    choice.font.underline = request.font.underline;
    choice.font.strikeout = request.font.strikeout;
    choice.colour = request.colour;
    return choice;
}

std::optional<std::string> QtDialogService::openFile(const OpenFileRequest& request)
{
    Centred<QFileDialog> dialog(nullptr, QString::fromUtf8(request.title.c_str()),
                                QString::fromUtf8(request.initialFolder.c_str()), qtFilter(request.filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst().toUtf8().toStdString();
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
