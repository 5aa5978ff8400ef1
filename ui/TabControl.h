// The common-controls tab control with a page under each tab: selecting a tab shows its page.
// Pages are containers for controls (Tab moves into them).
#pragma once

#include "Window.h"

#include <memory>
#include <string>
#include <vector>

class TTabPage : public TControl {
  public:
    TTabPage(HWND tabControl, const RECT& bounds);
};

class TTabControl : public TControl {
  public:
    struct TArgs {
        int Left = 0, Top = 0, Width = 200, Height = 150;
    };
    TTabControl(TWindow& parent, TArgs args);
    ~TTabControl() override;

    TTabPage& AddPage(const std::wstring& caption);
    int PageCount() const { return static_cast<int>(FPages.size()); }
    TTabPage& Page(int index) const { return *FPages.at(static_cast<size_t>(index)); }
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    std::wstring TabCaption(int index) const;

  protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool HandleNotify(NMHDR* header, LRESULT& result) override;

  private:
    RECT PageBounds() const;
    void ShowActivePage();
    std::vector<std::unique_ptr<TTabPage>> FPages;
};
