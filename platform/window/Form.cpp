// Loading, showing and unloading forms; the loaded-forms list that keeps the
// program alive; key preview, the dialog keys (Return, Escape, F1) through
// one application-wide key router; the start-up placement.
#include "window/Form.h"

#include "host/Text.h"
#include "window/InputCodes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QEventLoopLocker>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <map>
#include <memory>

namespace window {

namespace {

std::vector<Form*>& loaded()
{
    static std::vector<Form*> forms;
    return forms;
}

std::function<void()>& lastFormHandler()
{
    static std::function<void()> handler;
    return handler;
}

std::function<void()>& helpHandler()
{
    static std::function<void()> handler;
    return handler;
}

// `rect` moved to the centre of `area`, then back inside `bounds` as far as
// it fits, so that a dialog over an owner near the edge keeps its title.
QPoint centredTopLeft(const QRect& rect, const QRect& area, const QRect& bounds)
{
    QPoint topLeft = area.topLeft() + QPoint((area.width() - rect.width()) / 2, (area.height() - rect.height()) / 2);
    if (bounds.isValid()) {
        topLeft.setX(std::max(bounds.left(), std::min(topLeft.x(), bounds.right() + 1 - rect.width())));
        topLeft.setY(std::max(bounds.top(), std::min(topLeft.y(), bounds.bottom() + 1 - rect.height())));
    }
    return topLeft;
}

// Each loaded form (and each hand-over) holds the application's event loop
// open: with the last lock gone, the running event loop ends (and a start-up
// that has not reached the loop yet is not cut short). A lock released after
// the application is gone would call into it, so the locks are kept by an
// object the application owns: all of them go when its event loop has ended
// (quit, the last window closed) and, at the latest, with the application
// itself (a start-up that never reached the loop).
class LoopLocks : public QObject {
public:
    std::map<const void*, std::unique_ptr<QEventLoopLocker>> locks;
};

LoopLocks* loopLocks()
{
    static QPointer<LoopLocks> current;
    if (!current && QCoreApplication::instance()) {
        current = new LoopLocks;
        current->setParent(QCoreApplication::instance());
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, current.data(),
                         [locks = current.data()] { locks->locks.clear(); });
    }
    return current;
}

void lockLoop(const void* holder)
{
    if (LoopLocks* all = loopLocks())
        all->locks[holder] = std::make_unique<QEventLoopLocker>();
}

void unlockLoop(const void* holder)
{
    if (LoopLocks* all = loopLocks())
        all->locks.erase(holder);
}

int& handOversRunning()
{
    static int count = 0;
    return count;
}

// The program's end when nothing keeps it: no form loaded, no hand-over.
void endProgramWhenNothingIsLoaded()
{
    if (loaded().empty() && handOversRunning() == 0 && lastFormHandler())
        lastFormHandler()();
}

// Sends every key event to the form that owns its receiver first. A key event
// that no control accepts travels up to the parents with the same event
// object; only its first receiver counts, so a key reaches a form once.
class KeyRouter : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        if (event == lastEvent_ && event->type() == lastType_ && lastReceiver_ && receiver != lastReceiver_ &&
            receiver->isWidgetType() && lastReceiver_->isWidgetType() &&
            static_cast<QWidget*>(receiver)->isAncestorOf(static_cast<QWidget*>(lastReceiver_.data())))
            return false;
        lastEvent_ = event;
        lastType_ = event->type();
        lastReceiver_ = receiver;
        Form* form = Form::owningForm(receiver);
        return form && form->dispatchKey(receiver, event);
    }

private:
    const QEvent* lastEvent_ = nullptr;
    QEvent::Type lastType_ = QEvent::None;
    QPointer<QObject> lastReceiver_;
};

void installKeyRouter()
{
    static KeyRouter* router = nullptr;
    if (!router && qApp) {
        router = new KeyRouter;
        router->setParent(qApp);
        qApp->installEventFilter(router);
    }
}

} // namespace

Form::Form(std::string name, QWidget* parent) : QWidget(parent, parent ? Qt::Widget : Qt::Window), name_(std::move(name))
{
    setObjectName(QString::fromUtf8(name_.c_str()));
    installKeyRouter();
}

Form::~Form()
{
    // Controls unregister as they go, so they must go while the list lives.
    while (!children().isEmpty())
        delete children().first();
    std::erase(loaded(), this);
    unlockLoop(this);
}

std::string Form::caption() const
{
    return windowTitle().toUtf8().toStdString();
}

void Form::setCaption(const std::string& caption)
{
    setWindowTitle(displayText(caption));
}

void Form::Load()
{
    if (loaded_ || loading_)
        return;
    // A form counts as loaded while its load handler runs, as the handler may
    // show other forms or ask for this one's unload.
    loaded_ = true;
    loading_ = true;
    loaded().push_back(this);
    lockLoop(this);
    onLoad();
    loading_ = false;
}

void Form::Show(ShowMode mode, QWidget* owner)
{
    Load();
    if (!loaded_)
        return;
    if (!isVisible())
        placeForShow(owner);
    if (mode == ShowMode::Modeless || modalLoop_) {
        show();
        raise();
        return;
    }
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    modalLoop_ = &loop;
    QPointer<Form> self(this);
    if (isVisible())
        loop.exec();
    if (!self)
        return;
    modalLoop_ = nullptr;
    setWindowModality(Qt::NonModal);
}

void Form::Hide()
{
    hide();
    leaveModalLoop();
}

bool Form::Unload(UnloadMode mode)
{
    if (!loaded_)
        return true;
    bool cancel = false;
    onQueryUnload(cancel, mode);
    if (cancel)
        return false;
    onUnload(cancel);
    if (cancel)
        return false;
    loaded_ = false;
    std::erase(loaded(), this);
    hide();
    leaveModalLoop();
    endProgramWhenNothingIsLoaded();
    unlockLoop(this);
    return true;
}

HandOver::HandOver()
{
    ++handOversRunning();
    lockLoop(this);
}

HandOver::~HandOver()
{
    --handOversRunning();
    endProgramWhenNothingIsLoaded();
    unlockLoop(this);
}

void Form::placeForShow(QWidget* owner)
{
    if (startUpPosition_ == StartUpPosition::Manual || !isWindow())
        return;
    // A window takes its final size at its first show (the size it was never
    // given, or the least its layout needs); take it now, so that the centre
    // is the centre of what is shown.
    ensurePolished();
    if (QLayout* own = layout())
        own->activate();
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    if (!owner)
        owner = parentWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    centreWindow(*this, startUpPosition_ == StartUpPosition::CenterOwner ? owner : nullptr);
}

void centreWindow(QWidget& window, QWidget* owner)
{
    if (owner)
        owner = owner->window();
    const bool onOwner = owner && owner != &window && owner->isVisible() && !owner->isMinimized();
    QScreen* screen = onOwner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect bounds = screen ? screen->availableGeometry() : QRect();
    const QRect area = onOwner ? owner->frameGeometry() : bounds;
    if (area.isValid())
        window.move(centredTopLeft(window.frameGeometry(), area, bounds));
}

void Form::setDefaultButton(QAbstractButton* button)
{
    defaultButton_ = button;
    if (auto* push = qobject_cast<QPushButton*>(button))
        push->setDefault(true);
}

void Form::setCancelButton(QAbstractButton* button)
{
    cancelButton_ = button;
}

QAbstractButton* Form::defaultButton() const
{
    return defaultButton_;
}

QAbstractButton* Form::cancelButton() const
{
    return cancelButton_;
}

std::function<void()> Form::setHelpHandler(std::function<void()> handler)
{
    std::function<void()> previous = std::move(helpHandler());
    helpHandler() = std::move(handler);
    return previous;
}

bool Form::showHelp()
{
    if (!helpHandler())
        return false;
    // A copy: the handler may install another while it runs.
    const std::function<void()> handler = helpHandler();
    handler();
    return true;
}

bool Form::pressDialogButton(QObject* receiver, int key)
{
    // An open drop-down list (a popup of a control) takes Return and Escape
    // itself: they choose its entry or close it, the dialog stays.
    if (auto* widget = qobject_cast<QWidget*>(receiver); widget && widget->window()->windowType() == Qt::Popup)
        return false;
    QAbstractButton* button = nullptr;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // As on the desktop, a focused command button takes Return itself.
        auto* focused = qobject_cast<QPushButton*>(receiver);
        button = focused && owningForm(focused) == this ? focused : defaultButton_.data();
    } else if (key == Qt::Key_Escape) {
        button = cancelButton_;
    }
    if (!button || !button->isEnabled() || !button->isVisibleTo(this))
        return false;
    button->click();
    return true;
}

void Form::leaveModalLoop()
{
    if (modalLoop_)
        modalLoop_->exit(0);
}

Control* Form::control(const std::string& name, int index) const
{
    for (Control* c : controls_)
        if (c->index() == index && host::asciiEqualNoCase(c->name(), name))
            return c;
    return nullptr;
}

void Form::beginWindowDrag()
{
    if (QWindow* handle = window()->windowHandle())
        handle->startSystemMove();
}

std::vector<Form*> Form::loadedForms()
{
    return loaded();
}

std::function<void()> Form::setLastFormUnloadedHandler(std::function<void()> handler)
{
    std::function<void()> previous = std::move(lastFormHandler());
    lastFormHandler() = std::move(handler);
    return previous;
}

void Form::registerControl(Control& control)
{
    controls_.push_back(&control);
}

void Form::unregisterControl(Control& control)
{
    std::erase(controls_, &control);
}

Form* Form::owningForm(QObject* object)
{
    for (QObject* o = object; o; o = o->parent())
        if (auto* form = dynamic_cast<Form*>(o))
            return form;
    return nullptr;
}

bool Form::dispatchKey(QObject* receiver, QEvent* event)
{
    auto* key = static_cast<QKeyEvent*>(event);
    const bool plainPress =
        event->type() == QEvent::KeyPress && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plainPress && pressDialogButton(receiver, key->key()))
        return true;
    if ((receiver == this || keyPreview_) && previewKey(event))
        return true;
    return plainPress && key->key() == Qt::Key_F1 && showHelp();
}

bool Form::previewKey(QEvent* event)
{
    auto* key = static_cast<QKeyEvent*>(event);
    int keyCode = keyCodeOf(*key);
    const int shift = shiftOf(key->modifiers());
    if (event->type() == QEvent::KeyRelease) {
        if (key->isAutoRepeat())
            return false;
        onKeyUp(keyCode, shift);
        return keyCode == 0 && keyCodeOf(*key) != 0;
    }
    bool swallow = false;
    if (keyCode != 0) {
        onKeyDown(keyCode, shift);
        swallow = keyCode == 0;
    }
    if (!swallow) {
        int keyAscii = keyAsciiOf(*key);
        if (keyAscii != 0) {
            onKeyPress(keyAscii);
            swallow = keyAscii == 0;
        }
    }
    return swallow;
}

void Form::closeEvent(QCloseEvent* event)
{
    if (loaded_ && !Unload(UnloadMode::FormControlMenu))
        event->ignore();
    else
        event->accept();
}

void Form::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        onActivate();
    QWidget::changeEvent(event);
}

void Form::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    leaveModalLoop();
}

} // namespace window
