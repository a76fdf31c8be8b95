// Keyboard and mouse values as the windows' handlers receive them: key codes
// of the system's virtual-key numbering (65 "A", 112 F1, 37 Left ...), a shift
// mask (1 Shift, 2 Ctrl, 4 Alt), a button mask (1 left, 2 right, 4 middle) and
// 8-bit character codes for key presses.
#pragma once

#include <Qt>

class QKeyEvent;
class QMouseEvent;

namespace window {

// The key codes the handlers compare against. Letters and digits are their
// upper-case ASCII codes (kKeyA + n, kKey0 + n), the function keys follow
// one another from kKeyF1.
enum KeyCode : int {
    kKeyBack = 8,
    kKeyTab = 9,
    kKeyReturn = 13,
    kKeyShift = 16,
    kKeyControl = 17,
    kKeyMenu = 18,
    kKeyPause = 19,
    kKeyCapital = 20,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyInsert = 45,
    kKeyDelete = 46,
    kKey0 = 48,
    kKeyA = 65,
    kKeyY = 89,
    kKeyZ = 90,
    kKeyAdd = 107,
    kKeySubtract = 109,
    kKeyF1 = 112,
    kKeyF5 = 116,
    kKeyBrowserRefresh = 168,
};

enum ShiftMask { kShiftMask = 1, kCtrlMask = 2, kAltMask = 4 };
enum ButtonMask { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };

// The key code of a key event; 0 for keys without one.
int keyCodeOf(const QKeyEvent& event);
int shiftOf(Qt::KeyboardModifiers modifiers);
// The Windows-1252 character code of the text a key event types, 0 for none.
int keyAsciiOf(const QKeyEvent& event);

// The button that changed (press, release) or, for moves, the buttons held.
int buttonOf(const QMouseEvent& event);
int buttonsHeld(Qt::MouseButtons buttons);

} // namespace window
