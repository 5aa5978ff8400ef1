// The common-controls tab control with a page under each tab: selecting a tab shows its page.
// Pages are containers for controls (Tab moves into them). A page added with a maker gets its
// controls when it is first shown or first needed (Make): one nobody looks at costs nothing.
#pragma once

#include "Window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTabPage : public TControl {
  public:
    using TMaker = std::function<void(TTabPage& page)>;
    TTabPage(HWND tabControl, const RECT& bounds, TMaker make = {});
    // Makes the page's controls, once, and gives them the form's font.
    void Make();
    bool Made() const { return !FMake; }

  private:
    TMaker FMake;
};

class TTabControl : public TControl {
  public:
    struct TArgs {
        int Left = 0, Top = 0, Width = 200, Height = 150;
    };
    TTabControl(TWindow& parent, TArgs args);
    ~TTabControl() override;

    TTabPage& AddPage(const std::wstring& caption, TTabPage::TMaker make = {});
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
