// A window of the program. A form is loaded before it is first shown (its
// onLoad runs once per load), shown modal or modeless, hidden without being
// unloaded, and unloaded with a chance to refuse (onQueryUnload, then
// onUnload, either may cancel). The program ends when the last loaded form is
// unloaded: hidden forms that stay loaded keep it alive.
//
// A form knows its controls by name (for the language file) and, with key
// preview on, sees every key of its own controls before they do; setting the
// key code or character to 0 in a handler swallows the key. Keys of another
// form hosted inside this one (a child form) stay that form's.
//
// A form behaves as a desktop dialog: Return presses its default button (a
// command button that has the focus presses itself), Escape its cancel
// button, from whichever of its controls has the focus; F1 in any form runs
// the program's help handler. Each show of a form that is not visible places
// it where its start-up position says, centred on its owner or on the
// screen, at the size it has then (a dialog that changed its size since it
// was last shown lands centred all the same), by itself, so that it lands
// there with or without a window manager.
//
// The program's event loop runs while a form is loaded (or a HandOver
// lives); no lock on it outlives the application object, whichever way the
// program ends.
//
// The form object outlives its loads: unloading hides it and runs no
// destructor, so its variables keep their values for the next load.
#pragma once

#include "window/Control.h"

#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QEventLoop;

namespace window {

enum class ShowMode { Modeless, Modal };

// Why an unload was asked for.
enum class UnloadMode { FormControlMenu = 0, FormCode = 1, AppWindows = 2, TaskManager = 3, FormOwner = 5 };

// Where a form's show puts it. Manual keeps the place the form has;
// CenterOwner falls back to the screen when there is no owner to be seen.
enum class StartUpPosition { Manual, CenterOwner, CenterScreen };

// Moves the window `window`, at the size it has now, to the centre of
// `owner`'s window when that is shown, else of the screen; either way it is
// kept on the screen as far as it fits.
void centreWindow(QWidget& window, QWidget* owner);

class Form : public QWidget {
    Q_OBJECT
public:
    // `name` is the form's name in the language file (compared without case).
    explicit Form(std::string name, QWidget* parent = nullptr);
    ~Form() override;

    const std::string& formName() const { return name_; }

    std::string caption() const;
    void setCaption(const std::string& caption);
    const std::string& tag() const { return tag_; }
    void setTag(const std::string& tag) { tag_ = tag; }

    bool isLoaded() const { return loaded_; }
    // Runs onLoad when the form is not loaded.
    void Load();
    // Loads when needed, then shows; a modal show returns when the form is
    // hidden or unloaded. `owner` is the window a CenterOwner form is centred
    // on; without one, its parent window or else the active window.
    void Show(ShowMode mode = ShowMode::Modeless, QWidget* owner = nullptr);
    void Hide();
    // True when the form is unloaded afterwards (also when it was not loaded).
    bool Unload(UnloadMode mode = UnloadMode::FormCode);
    bool isShownModal() const { return modalLoop_ != nullptr; }

    void setKeyPreview(bool preview) { keyPreview_ = preview; }
    bool keyPreview() const { return keyPreview_; }

    // The buttons that Return and Escape press; null for none. A disabled
    // button is not pressed and its key goes on to the focused control.
    void setDefaultButton(QAbstractButton* button);
    void setCancelButton(QAbstractButton* button);
    QAbstractButton* defaultButton() const;
    QAbstractButton* cancelButton() const;

    void setStartUpPosition(StartUpPosition position) { startUpPosition_ = position; }
    StartUpPosition startUpPosition() const { return startUpPosition_; }

    // What F1 runs in every form; returns the previous handler.
    static std::function<void()> setHelpHandler(std::function<void()> handler);
    // Runs the help handler; false when none is installed.
    static bool showHelp();

    // Controls in the order they were made; members of an array one by one.
    const std::vector<Control*>& controls() const { return controls_; }
    // The first control of that name (without case) and index (-1: not an array member).
    Control* control(const std::string& name, int index = -1) const;

    // Lets the user drag the window (a borderless window's title strip).
    void beginWindowDrag();

    // Every form loaded now, in load order.
    static std::vector<Form*> loadedForms();
    // Called when the last loaded form has been unloaded (during a HandOver,
    // when the last one ends with none loaded); by default it ends the Qt
    // event loop. Returns the previous handler.
    static std::function<void()> setLastFormUnloadedHandler(std::function<void()> handler);

    // Called by controls as they are made and destroyed.
    void registerControl(Control& control);
    void unregisterControl(Control& control);

    // The form that owns `widget`: its nearest form ancestor, itself included.
    static Form* owningForm(QObject* object);

    // Key routing of key preview; called by the application-wide key router.
    bool dispatchKey(QObject* receiver, QEvent* event);

protected:
    virtual void onLoad() {}
    virtual void onQueryUnload(bool& cancel, UnloadMode mode) { (void)cancel; (void)mode; }
    virtual void onUnload(bool& cancel) { (void)cancel; }
    virtual void onActivate() {}
    virtual void onKeyDown(int& keyCode, int shift) { (void)keyCode; (void)shift; }
    virtual void onKeyUp(int& keyCode, int shift) { (void)keyCode; (void)shift; }
    virtual void onKeyPress(int& keyAscii) { (void)keyAscii; }

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void leaveModalLoop();
    void placeForShow(QWidget* owner);
    bool pressDialogButton(QObject* receiver, int key);
    // The form's own key handlers; true when one swallowed the key.
    bool previewKey(QEvent* event);

    std::string name_;
    std::string tag_;
    bool loaded_ = false;
    bool loading_ = false;
    bool keyPreview_ = false;
    StartUpPosition startUpPosition_ = StartUpPosition::Manual;
    QPointer<QAbstractButton> defaultButton_;
    QPointer<QAbstractButton> cancelButton_;
    std::vector<Control*> controls_;
    QEventLoop* modalLoop_ = nullptr;
};

// Keeps the program running while it lives, though for a moment no form may
// be loaded: a window that hands over to another by unloading itself (and
// the others) before the next one is loaded. When the last hand-over ends
// with no form loaded, the program ends then, as the last unload would have.
class HandOver {
public:
    HandOver();
    ~HandOver();
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;
};

} // namespace window
