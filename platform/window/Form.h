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
// The form object outlives its loads: unloading hides it and runs no
// destructor, so its variables keep their values for the next load.
#pragma once

#include "window/Control.h"

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

class QEventLoop;

namespace window {

enum class ShowMode { Modeless, Modal };

// Why an unload was asked for.
enum class UnloadMode { FormControlMenu = 0, FormCode = 1, AppWindows = 2, TaskManager = 3, FormOwner = 5 };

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
    // hidden or unloaded.
    void Show(ShowMode mode = ShowMode::Modeless);
    void Hide();
    // True when the form is unloaded afterwards (also when it was not loaded).
    bool Unload(UnloadMode mode = UnloadMode::FormCode);
    bool isShownModal() const { return modalLoop_ != nullptr; }

    void setKeyPreview(bool preview) { keyPreview_ = preview; }
    bool keyPreview() const { return keyPreview_; }

    // Controls in the order they were made; members of an array one by one.
    const std::vector<Control*>& controls() const { return controls_; }
    // The first control of that name (without case) and index (-1: not an array member).
    Control* control(const std::string& name, int index = -1) const;

    // Lets the user drag the window (a borderless window's title strip).
    void beginWindowDrag();

    // Every form loaded now, in load order.
    static std::vector<Form*> loadedForms();
    // Called when the last loaded form has been unloaded; by default it ends
    // the Qt event loop. Returns the previous handler.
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

    std::string name_;
    std::string tag_;
    bool loaded_ = false;
    bool loading_ = false;
    bool keyPreview_ = false;
    std::vector<Control*> controls_;
    QEventLoop* modalLoop_ = nullptr;
};

} // namespace window
