// A group box holding radio buttons laid out in columns (items fill each column from the
// top before the next column starts), with the chosen item's index and a click event.
#pragma once

#include "Window.h"

#include <functional>
#include <string>
#include <vector>

class TRadioGroup : public TControl {
  public:
    struct TArgs {
        std::wstring Caption;
        std::vector<std::wstring> Items;
        int Left = 0, Top = 0, Width = 185, Height = 105;
        int Columns = 1;
        int ItemIndex = -1; // -1: none chosen
        std::function<void(TRadioGroup& sender)> OnClick;
    };
    TRadioGroup(TWindow& parent, TArgs args);

    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    int Count() const { return static_cast<int>(FButtons.size()); }
    HWND Button(int index) const { return FButtons.at(static_cast<size_t>(index)); }

  protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    std::vector<HWND> FButtons;
    int FItemIndex = -1;
    std::function<void(TRadioGroup&)> FOnClick;
};
