// A static text. An "&" marks its mnemonic: Alt with that letter moves the focus to the next
// control in tab order, so create a label just before the control it names.
#pragma once

#include "Window.h"

#include <string>

class TLabel : public TControl {
  public:
    struct TArgs {
        std::wstring Caption;
        int Left = 0, Top = 0, Width = 80, Height = 13;
    };
    TLabel(TWindow& parent, TArgs args);
};
