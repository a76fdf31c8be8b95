// The shared face of controls and their registration with the form.
#include "window/Control.h"

#include "window/Form.h"
#include "window/Surface.h"

#include <QPalette>
#include <QString>
#include <QWidget>

namespace window {

// Converts UTF-8 to a QString and turns each "\r\n" into "\n", so both line-break styles break the
// same way; a lone "\r" is left as it is.
QString displayText(const std::string& text)
{
    QString shown = QString::fromUtf8(text.c_str());
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

Control::Control(Form& form, ControlKind kind, std::string name, int index)
    : form_(form), kind_(kind), name_(std::move(name)), index_(index)
{
    // Registering here makes the form's control list follow creation order, and the destructor
    // removes the entry, so the form must outlive its controls.
    form_.registerControl(*this);
}

Control::~Control()
{
    form_.unregisterControl(*this);
}

void Control::attach(QWidget* widget)
{
    // A null widget is ignored, leaving the object name unset.
    if (widget)
        widget->setObjectName(QString::fromUtf8(name_.c_str()));
}

std::string Control::toolTipText() const
{
    return toolTipText_;
}

void Control::setToolTipText(const std::string& text)
{
    // The text is stored even without a widget, so toolTipText still answers it for kinds that
    // have none.
    toolTipText_ = text;
    if (QWidget* w = widget())
        w->setToolTip(displayText(text));
}

void Control::Move(int left, int top, int width, int height)
{
    if (QWidget* w = widget())
        w->setGeometry(left, top, width < 0 ? 0 : width, height < 0 ? 0 : height);
}

void Control::setFontSpec(const FontSpec& font)
{
    if (QWidget* w = widget())
        w->setFont(toQFont(font));
}

void Control::setBackColour(std::uint32_t colour)
{
    if (QWidget* w = widget()) {
        QPalette palette = w->palette();
        // One colour fills the Window, Base and Button roles, so plain, editing and button widgets
        // all show it; auto-fill makes the Window role actually paint.
        palette.setColor(QPalette::Window, qColourFromColourValue(colour));
        palette.setColor(QPalette::Base, qColourFromColourValue(colour));
        palette.setColor(QPalette::Button, qColourFromColourValue(colour));
        w->setPalette(palette);
        w->setAutoFillBackground(true);
    }
}

void Control::setForeColour(std::uint32_t colour)
{
    if (QWidget* w = widget()) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::WindowText, qColourFromColourValue(colour));
        palette.setColor(QPalette::Text, qColourFromColourValue(colour));
        palette.setColor(QPalette::ButtonText, qColourFromColourValue(colour));
        w->setPalette(palette);
    }
}

} // namespace window
