// The standard controls over their Qt widgets.
#include "window/StandardControls.h"

#include "window/Form.h"

#include <QMenu>
#include <QStandardItemModel>

namespace window {

namespace {

// A control created without a parent widget is placed directly on the form.
QWidget* parentOr(Form& form, QWidget* parent)
{
    return parent ? parent : &form;
}

} // namespace

Label::Label(Form& form, std::string name, QWidget* parent, int index)
    : QLabel(parentOr(form, parent)), Control(form, ControlKind::Label, std::move(name), index)
{
    attach(this);
    // With word wrap off, a caption breaks only where its text has line breaks.
    setWordWrap(false);
}

// Control keeps the caption as given, while the label shows its displayText form. With auto size
// on, the label is resized to that new text.
void Label::setCaption(const std::string& caption)
{
    Control::setCaption(caption);
    QLabel::setText(displayText(caption));
    if (autoSize_)
        adjustSize();
}

// Turning auto size on resizes the label at once; turning it off leaves the current size as it is.
void Label::setAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    if (autoSize_)
        adjustSize();
}

void Label::setTransparent(bool transparent)
{
    // A transparent label stops filling its own background, so what its parent draws shows
    // through.
    setAutoFillBackground(!transparent);
    setAttribute(Qt::WA_TranslucentBackground, transparent);
}

CommandButton::CommandButton(Form& form, std::string name, QWidget* parent, int index)
    : QPushButton(parentOr(form, parent)), Control(form, ControlKind::CommandButton, std::move(name), index)
{
    attach(this);
}

void CommandButton::setCaption(const std::string& caption)
{
    Control::setCaption(caption);
    QPushButton::setText(displayText(caption));
}

TextBox::TextBox(Form& form, std::string name, QWidget* parent, int index)
    : QLineEdit(parentOr(form, parent)), Control(form, ControlKind::TextBox, std::move(name), index)
{
    attach(this);
}

// The caption is the live edit text converted to UTF-8, so it includes whatever the user has
// typed.
std::string TextBox::caption() const
{
    return QLineEdit::text().toUtf8().toStdString();
}

void TextBox::setCaption(const std::string& caption)
{
    // The qualification is needed because QLineEdit's own displayText() member would otherwise
    // hide the free function. Control::setCaption is not called here, since the text box reads its
    // caption from the editor.
    QLineEdit::setText(window::displayText(caption));
}

CheckBox::CheckBox(Form& form, std::string name, QWidget* parent, int index)
    : QCheckBox(parentOr(form, parent)), Control(form, ControlKind::CheckBox, std::move(name), index)
{
    attach(this);
}

void CheckBox::setCaption(const std::string& caption)
{
    Control::setCaption(caption);
    QCheckBox::setText(displayText(caption));
}

int CheckBox::value() const
{
    // Qt's three check states map to 1 (checked), 2 (partially checked) and 0 (anything else).
    switch (checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void CheckBox::setValue(int value)
{
    // Any value other than 1 or 2 unticks the box. For example, 3 and -1 both give Unchecked.
    setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

OptionButton::OptionButton(Form& form, std::string name, QWidget* parent, int index)
    : QRadioButton(parentOr(form, parent)), Control(form, ControlKind::OptionButton, std::move(name), index)
{
    attach(this);
}

void OptionButton::setCaption(const std::string& caption)
{
    Control::setCaption(caption);
    QRadioButton::setText(displayText(caption));
}

Frame::Frame(Form& form, std::string name, QWidget* parent, int index)
    : QGroupBox(parentOr(form, parent)), Control(form, ControlKind::Frame, std::move(name), index)
{
    attach(this);
}

void Frame::setCaption(const std::string& caption)
{
    Control::setCaption(caption);
    setTitle(displayText(caption));
}

ListBox::ListBox(Form& form, std::string name, QWidget* parent, int index)
    : QListWidget(parentOr(form, parent)), Control(form, ControlKind::ListBox, std::move(name), index)
{
    attach(this);
}

void ListBox::addEntry(const std::string& text)
{
    addItem(QString::fromUtf8(text.c_str()));
}

std::string ListBox::entry(int position) const
{
    // When the position is out of range, item() returns null and the result is an empty string.
    const QListWidgetItem* it = item(position);
    return it ? it->text().toUtf8().toStdString() : std::string();
}

ComboBox::ComboBox(Form& form, std::string name, QWidget* parent, int index)
    : QComboBox(parentOr(form, parent)), Control(form, ControlKind::ComboBox, std::move(name), index)
{
    attach(this);
}

void ComboBox::addEntry(const std::string& text)
{
    addItem(QString::fromUtf8(text.c_str()));
}

void ComboBox::setEntryEnabled(int position, bool enabled)
{
    // This works only when the model is a QStandardItemModel, which is QComboBox's default. With
    // another model, or when no item exists at that position, nothing changes.
    if (auto* entries = qobject_cast<QStandardItemModel*>(model()))
        if (QStandardItem* item = entries->item(position))
            item->setEnabled(enabled);
}

std::string ComboBox::entry(int position) const
{
    // An out-of-range position gives an empty string, because itemText returns an empty QString.
    return itemText(position).toUtf8().toStdString();
}

std::string ComboBox::text() const
{
    return currentText().toUtf8().toStdString();
}

void ComboBox::setText(const std::string& text)
{
    const QString shown = QString::fromUtf8(text.c_str());
    // An editable box takes the text directly into its edit field. Otherwise findText looks for an
    // exact, case-sensitive match; with no match it returns -1, and setting -1 clears the
    // selection.
    if (isEditable())
        setEditText(shown);
    else
        setCurrentIndex(findText(shown));
}

// The orientation selects the control kind: Horizontal gives HScrollBar, and any other value gives
// VScrollBar.
ScrollBar::ScrollBar(Form& form, std::string name, Qt::Orientation orientation, QWidget* parent, int index)
    : QScrollBar(orientation, parentOr(form, parent)),
      Control(form, orientation == Qt::Horizontal ? ControlKind::HScrollBar : ControlKind::VScrollBar, std::move(name), index)
{
    attach(this);
}

ProgressBar::ProgressBar(Form& form, std::string name, QWidget* parent, int index)
    : QProgressBar(parentOr(form, parent)), Control(form, ControlKind::ProgressBar, std::move(name), index)
{
    attach(this);
    // Hiding the text leaves only the bar, without the percentage label.
    setTextVisible(false);
}

// A timer has no widget, so its QObject parent is the form. It is given an interval but not
// started; it stays stopped until setEnabled(true) is called.
Timer::Timer(Form& form, std::string name, int intervalMs, int index)
    : QTimer(&form), Control(form, ControlKind::Timer, std::move(name), index)
{
    setObjectName(QString::fromUtf8(this->name().c_str()));
    QTimer::setInterval(intervalMs);
}

void Timer::setEnabled(bool enabled)
{
    // enabled_ records the requested state separately from whether the timer is running. A timer
    // enabled with interval 0 therefore starts later, when setIntervalMs gives it a positive
    // interval. Calling start() on a running timer restarts its countdown.
    enabled_ = enabled;
    if (enabled_ && interval() > 0)
        start();
    else
        stop();
}

void Timer::setIntervalMs(int intervalMs)
{
    // Reapplying the stored enabled state starts or stops the timer for the new interval. An
    // enabled timer begins a fresh countdown.
    QTimer::setInterval(intervalMs);
    setEnabled(enabled_);
}

// The action is parented to this item, so it is deleted with the item. With a parent item, the
// action joins that item's submenu, which is created on first use. Triggering the action emits
// Click.
MenuItem::MenuItem(Form& form, std::string name, MenuItem* parentItem, int index)
    : QObject(&form), Control(form, ControlKind::Menu, std::move(name), index), parentItem_(parentItem),
      action_(new QAction(this))
{
    setObjectName(QString::fromUtf8(this->name().c_str()));
    if (parentItem_)
        parentItem_->submenu().addAction(action_);
    connect(action_, &QAction::triggered, this, &MenuItem::Click);
}

MenuItem::~MenuItem() = default;

QMenu& MenuItem::submenu()
{
    // The menu is created lazily and is owned by submenu_ rather than a Qt parent. The action is
    // pointed at it on every call.
    if (!submenu_)
        submenu_ = std::make_unique<QMenu>();
    action_->setMenu(submenu_.get());
    return *submenu_;
}

void MenuItem::setCaption(const std::string& caption)
{
    // Control still stores "-" as the caption, even though the action shows no text.
    Control::setCaption(caption);
    // A separator keeps no text: styles draw a separator's text as a heading.
    const bool separator = caption == "-";
    action_->setSeparator(separator);
    action_->setText(separator ? QString() : displayText(caption));
}

void MenuItem::setEnabled(bool enabled)
{
    action_->setEnabled(enabled);
}

void MenuItem::setVisible(bool visible)
{
    action_->setVisible(visible);
}

bool MenuItem::isVisible() const
{
    return action_->isVisible();
}

bool MenuItem::checked() const
{
    return action_->isChecked();
}

void MenuItem::setChecked(bool checked)
{
    // The action is made checkable first, because QAction ignores setChecked on an action that is
    // not checkable. Once set, it stays checkable after being unchecked.
    action_->setCheckable(true);
    action_->setChecked(checked);
}

void MenuItem::popup(const QPoint& globalPosition)
{
    // exec blocks until the menu closes. If no child item has created the submenu yet, it is
    // created here, and an empty menu is shown.
    submenu().exec(globalPosition);
}

} // namespace window
