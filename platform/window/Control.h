// The common face of every control on a form: a kind, a name, an index when it
// belongs to a control array, and the texts that the language file sets by
// name (caption, tool-tip text, text). A control registers with its form when
// it is made and leaves the form's list when it is destroyed, so a form can
// visit its controls by name in the order they were made.
//
// Controls are Qt objects: their events are Qt signals (clicked, toggled,
// valueChanged ...) besides the mouse events of MouseEvents; this face only
// carries what every kind shares.
#pragma once

#include <cstdint>
#include <string>

#include "window/Fonts.h"

class QString;
class QWidget;

namespace window {

class Form;

enum class ControlKind {
    Label, CommandButton, TextBox, CheckBox, OptionButton, Frame, ListBox, ComboBox,
    PictureBox, Image, Timer, HScrollBar, VScrollBar, Menu, ListView, TreeView,
    TabStrip, Toolbar, Slider, ProgressBar, FileListBox, FolderListBox, StatusBar,
    ImageList, ImageCombo, CommonDialog, Shape, UserControl
};

class Control {
public:
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    ControlKind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    // The array index, -1 for a control that is not a member of an array.
    int index() const { return index_; }
    Form& form() const { return form_; }

    // The control's own window; none for timers and menu items.
    virtual QWidget* widget() = 0;

    // Texts are UTF-8; "\r\n" and "\n" both break lines where a kind shows
    // more than one. Kinds without the property keep the text and show nothing.
    virtual std::string caption() const { return caption_; }
    virtual void setCaption(const std::string& caption) { caption_ = caption; }
    virtual std::string toolTipText() const;
    virtual void setToolTipText(const std::string& text);
    virtual std::string text() const { return caption(); }
    virtual void setText(const std::string& text) { setCaption(text); }

    const std::string& tag() const { return tag_; }
    void setTag(const std::string& tag) { tag_ = tag; }

    // Place and size in pixels, within the control's parent. Visibility,
    // enabling and fonts are those of the control's widget.
    virtual void Move(int left, int top, int width, int height);
    void setFontSpec(const FontSpec& font);
    // Colour values (0x00BBGGRR).
    void setBackColour(std::uint32_t colour);
    void setForeColour(std::uint32_t colour);

protected:
    Control(Form& form, ControlKind kind, std::string name, int index);
    // The control's window once made; called by every kind with a window.
    void attach(QWidget* widget);

    std::string caption_;

private:
    Form& form_;
    ControlKind kind_;
    std::string name_;
    int index_;
    std::string tag_;
    std::string toolTipText_;
};

// A text with "\r\n" as Qt shows line breaks.
QString displayText(const std::string& text);

} // namespace window
