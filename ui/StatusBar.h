// A status bar with panels of fixed widths (design units), placed by its creator.
#pragma once

#include "Window.h"

#include <string>
#include <vector>

class TStatusBar : public TControl {
  public:
    struct TArgs {
        int Left = 0, Top = 0, Width = 200, Height = 19;
        std::vector<int> PanelWidths;
    };
    TStatusBar(TWindow& parent, TArgs args);

    void SetPanelText(int index, const std::wstring& text);
    std::wstring PanelText(int index) const;
    // One text across the whole bar in place of the panels (for progress), until EndSimpleText
    // shows the panels again as they were.
    void SetSimpleText(const std::wstring& text);
    void EndSimpleText();
    bool Simple() const;

  protected:
    void DpiChanged(UINT oldDpi, UINT newDpi) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void SetParts();
    std::vector<int> FPanelWidths; // design units
    std::vector<int> FEdges;       // pixels, as the bar has them
};
