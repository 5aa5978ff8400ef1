/*
 * Turns the keyboard's modifier keys, and the MK_ flags of a mouse message, into the TShiftState
 * bits that key and mouse handlers take.
 */
#include "Input.h"

namespace {

bool KeyDown(int key) {
    return ::GetKeyState(key) < 0;
}

} // namespace

TShiftState KeyboardShiftState() {
    TShiftState shift = 0;
    if (KeyDown(VK_SHIFT))
        shift |= ssShift;
    if (KeyDown(VK_CONTROL))
        shift |= ssCtrl;
    if (KeyDown(VK_MENU))
        shift |= ssAlt;
    return shift;
}

TShiftState ShiftStateFromMouseKeys(WPARAM keys) {
    TShiftState shift = 0;
    if (keys & MK_SHIFT)
        shift |= ssShift;
    if (keys & MK_CONTROL)
        shift |= ssCtrl;
    // Mouse messages carry no Alt flag, so Alt is read from the keyboard state.
    if (KeyDown(VK_MENU))
        shift |= ssAlt;
    if (keys & MK_LBUTTON)
        shift |= ssLeft;
    if (keys & MK_RBUTTON)
        shift |= ssRight;
    if (keys & MK_MBUTTON)
        shift |= ssMiddle;
    return shift;
}
