// The standard controls of the forms, each a Qt widget with the control face:
// labels, command buttons, text boxes, check boxes, option buttons, frames,
// list and combo boxes, scroll bars, timers and menu items. Their events are
// the Qt signals of the widget they are (clicked, toggled, textChanged,
// valueChanged, timeout, triggered).
#pragma once

#include "window/Control.h"

#include <memory>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

class QMenu;

namespace window {

class Label : public QLabel, public Control {
    Q_OBJECT
public:
    Label(Form& form, std::string name, QWidget* parent = nullptr, int index = -1);
    QWidget* widget() override { return this; }
    void setCaption(const std::string& caption) override;
    // Sized to its text whenever the caption changes.
    void setAutoSize(bool autoSize);
    // A transparent label shows its parent's background.
    void setTransparent(bool transparent);

private:
    bool autoSize_ = false;
};

class CommandButton : public QPushButton, public Control {
    Q_OBJECT
public:
    CommandButton(Form& form, std::string name, QWidget* parent = nullptr, int index = -1);
    QWidget* widget() override { return this; }
    void setCaption(const std::string& caption) override;
};

// A one-line text box; its text is also its caption.
class TextBox : public QLineEdit, public Control {
    Q_OBJECT
public:
    TextBox(Form& form, std::string name, QWidget* parent = nullptr, int index = -1);
    QWidget* widget() override { return this; }
    std::string caption() const override;
    void setCaption(const std::string& caption) override;
};

class CheckBox : public QCheckBox, public Control {
    Q_OBJECT
public:
    CheckBox(Form& form, std::string name, QWidget* parent = nullptr, int index = -1);
    QWidget* widget() override { return this; }
    void setCaption(const std::string& caption) override;
    // 0 unticked, 1 ticked, 2 greyed.
    int value() const;
    void setValue(int value);
};

class OptionButton : public QRadioButton, public Control {
    Q_OBJECT
public:
    OptionButton(Form& form, std::string name, QWidget* parent = nullptr, int index = -1);
    QWidget* widget() override { return this; }
    void setCaption(const std::string& caption) override;
};

class Frame : public QGroupBox, public Control {
    Q_OBJECT
public:
    Frame(Form& form, std::string name, QWidget* parent = nullptr, int index = -1);
    QWidget* widget() override { return this; }
    void setCaption(const std::string& caption) override;
};

class ListBox : public QListWidget, public Control {
    Q_OBJECT
public:
    ListBox(Form& form, std::string name, QWidget* parent = nullptr, int index = -1);
    QWidget* widget() override { return this; }
    void addEntry(const std::string& text);
    std::string entry(int position) const;
    int entryCount() const { return count(); }
    // -1 when nothing is selected.
    int listIndex() const { return currentRow(); }
    void setListIndex(int position) { setCurrentRow(position); }
};

class ComboBox : public QComboBox, public Control {
    Q_OBJECT
public:
    ComboBox(Form& form, std::string name, QWidget* parent = nullptr, int index = -1);
    QWidget* widget() override { return this; }
    void addEntry(const std::string& text);
    std::string entry(int position) const;
    int entryCount() const { return count(); }
    int listIndex() const { return currentIndex(); }
    void setListIndex(int position) { setCurrentIndex(position); }
    // An entry that cannot be chosen (a separator line): the keys, the wheel,
    // type-ahead and the list pass over it in the direction they move; only
    // setListIndex still reaches it.
    void setEntryEnabled(int position, bool enabled);
    // The text shown (the edit text of an editable box).
    std::string text() const override;
    void setText(const std::string& text) override;
};

// A horizontal or vertical scroll bar; valueChanged is its Change event.
class ScrollBar : public QScrollBar, public Control {
    Q_OBJECT
public:
    ScrollBar(Form& form, std::string name, Qt::Orientation orientation, QWidget* parent = nullptr, int index = -1);
    QWidget* widget() override { return this; }
};

// A progress bar from `minimum` to `maximum` (0 to 100 until set).
class ProgressBar : public QProgressBar, public Control {
    Q_OBJECT
public:
    ProgressBar(Form& form, std::string name, QWidget* parent = nullptr, int index = -1);
    QWidget* widget() override { return this; }
};

// A timer: raises timeout every interval while enabled; an interval of 0
// never fires.
class Timer : public QTimer, public Control {
    Q_OBJECT
public:
    Timer(Form& form, std::string name, int intervalMs = 0, int index = -1);
    QWidget* widget() override { return nullptr; }
    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }
    void setIntervalMs(int intervalMs);

private:
    bool enabled_ = false;
};

// A menu item; a caption of "-" makes it a separator. Items made with a
// parent item form that item's popup menu.
class MenuItem : public QObject, public Control {
    Q_OBJECT
public:
    MenuItem(Form& form, std::string name, MenuItem* parentItem = nullptr, int index = -1);
    ~MenuItem() override;
    QWidget* widget() override { return nullptr; }
    void setCaption(const std::string& caption) override;
    void setEnabled(bool enabled);
    void setVisible(bool visible);
    bool isVisible() const;
    bool checked() const;
    void setChecked(bool checked);
    QAction& action() { return *action_; }
    // Shows the items below this one as a popup menu at a screen position and
    // returns when it closes.
    void popup(const QPoint& globalPosition);

signals:
    void Click();

private:
    QMenu& submenu();

    MenuItem* parentItem_;
    QAction* action_;
    std::unique_ptr<QMenu> submenu_;
};

} // namespace window
