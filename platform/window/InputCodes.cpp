// Qt keys and buttons in the system's numbering.
#include "window/InputCodes.h"

#include "host/Text.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace window {

int keyCodeOf(const QKeyEvent& event)
{
    const int key = event.key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key; // the two numberings agree on letters and digits
    // Qt's F1 to F24 are consecutive, so F5 gives 112 + 4 = 116, which is kKeyF5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return kKeyF1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return kKeyBack;
    // Qt reports Shift+Tab as Backtab; both give the Tab code, and the Shift shows up only through
    // shiftOf.
    case Qt::Key_Tab: case Qt::Key_Backtab: return kKeyTab;
    case Qt::Key_Return: case Qt::Key_Enter: return kKeyReturn;
    case Qt::Key_Shift: return kKeyShift;
    case Qt::Key_Control: return kKeyControl;
    case Qt::Key_Alt: return kKeyMenu;
    case Qt::Key_Pause: return kKeyPause;
    case Qt::Key_CapsLock: return kKeyCapital;
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_Space: return kKeySpace;
    case Qt::Key_PageUp: return kKeyPageUp;
    case Qt::Key_PageDown: return kKeyPageDown;
    case Qt::Key_End: return kKeyEnd;
    case Qt::Key_Home: return kKeyHome;
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_Down: return kKeyDown;
    case Qt::Key_Insert: return kKeyInsert;
    case Qt::Key_Delete: return kKeyDelete;
    // Plus and Minus give kKeyAdd (107) and kKeySubtract (109) whether or not they come from the
    // keypad.
    case Qt::Key_Plus: return kKeyAdd;
    case Qt::Key_Minus: return kKeySubtract;
    // Keys not listed, such as Meta and the punctuation keys, give 0.
    default: return 0;
    }
}

int shiftOf(Qt::KeyboardModifiers modifiers)
{
    // Ctrl+Shift gives 1 | 2 = 3; Meta is not counted.
    int shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= kShiftMask;
    if (modifiers & Qt::ControlModifier) shift |= kCtrlMask;
    if (modifiers & Qt::AltModifier) shift |= kAltMask;
    return shift;
}

int keyAsciiOf(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.isEmpty())
        return 0;
    // Only the first character of the typed text is kept, and it is converted from UTF-8 to
    // Windows-1252.
    const std::string bytes = host::utf8ToCp1252(text.left(1).toUtf8().toStdString());
    // The cast to unsigned char makes bytes above 127 come out as 128 to 255, so é gives 233
    // rather than a negative number.
    return bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
}

namespace {

int maskOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return kLeftButton;
    case Qt::RightButton: return kRightButton;
    case Qt::MiddleButton: return kMiddleButton;
    default: return 0;
    }
}

} // namespace

int buttonsHeld(Qt::MouseButtons buttons)
{
    int mask = 0;
    // Left and middle held together give 1 | 4 = 5.
    if (buttons & Qt::LeftButton) mask |= kLeftButton;
    if (buttons & Qt::RightButton) mask |= kRightButton;
    if (buttons & Qt::MiddleButton) mask |= kMiddleButton;
    return mask;
}

int buttonOf(const QMouseEvent& event)
{
    // A move event has no changed button, so it reports the held buttons instead; a plain move
    // gives 0.
    if (event.type() == QEvent::MouseMove)
        return buttonsHeld(event.buttons());
    return maskOf(event.button());
}

} // namespace window
