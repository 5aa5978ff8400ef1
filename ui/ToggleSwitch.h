// A toggle switch drawn by us: a rounded track with a round thumb, left for off and right for
// on, and the state's caption beside it. Space and a mouse click toggle it; a disabled switch
// is drawn grey and ignores both. The change event fires for the user's toggles only.
#pragma once

#include "Window.h"

#include <functional>
#include <string>

enum TToggleSwitchState { tssOff, tssOn };

class TToggleSwitch : public TControl {
  public:
    struct TArgs {
        int Left = 0, Top = 0, Width = 50, Height = 17;
        int SwitchWidth = 26, SwitchHeight = 17, ThumbWidth = 10;
        std::wstring StateCaptionOn = L"On";
        std::wstring StateCaptionOff = L"Off";
        TToggleSwitchState State = tssOff;
        bool Enabled = true;
        std::function<void(TToggleSwitch& sender)> OnClick;
    };
    TToggleSwitch(TWindow& parent, TArgs args);

    TToggleSwitchState State() const { return FState; }
    bool IsOn() const { return FState == tssOn; }
    // Changes the state without firing OnClick.
    void SetState(TToggleSwitchState state);
    // As a click does: toggles and fires OnClick (nothing when disabled).
    void Toggle();

    // Where the parts are drawn, in client coordinates.
    RECT SwitchRect() const;
    RECT ThumbRect() const;
    RECT CaptionRect() const;

  protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void Paint(HDC dc);
    TArgs FArgs;
    TToggleSwitchState FState;
    HFONT FFont = nullptr;
    bool FPressed = false;
};
