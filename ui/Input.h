// The keyboard's modifiers and the mouse buttons as the controls' key and mouse handlers see
// them.
#pragma once

#include <windows.h>

enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
};
using TShiftState = unsigned;

// The keyboard's modifier state now (GetKeyState), as a shift state.
TShiftState KeyboardShiftState();
// The MK_ flags of a mouse message (and Alt from the keyboard) as a shift state.
TShiftState ShiftStateFromMouseKeys(WPARAM keys);

enum TMouseButton { mbLeft, mbRight, mbMiddle };
