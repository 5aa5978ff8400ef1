// A plain container for controls, without a border; Tab moves into it.
#pragma once

#include "Window.h"

class TPanel : public TControl {
  public:
    struct TArgs {
        int Left = 0, Top = 0, Width = 100, Height = 100;
    };
    TPanel(TWindow& parent, TArgs args);
};
