// The common-controls tab control with a page under each tab: selecting a tab shows its page.
// Pages are containers for controls (Tab moves into them). A page added with a maker gets its
// controls when it is first shown or first needed (Make): one nobody looks at costs nothing.
// The keys are a property sheet's: the tab strip is a tab stop just before the shown page's
// controls (arrow keys there change the page), Ctrl+Tab and Ctrl+PageDown go to the next page,
// Ctrl+Shift+Tab and Ctrl+PageUp to the one before, and the access key of a control on another
// page shows that page and acts.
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
    // The page keys for a key message of the form holding the control, taken before the dialog
    // keys (the form calls this). True when the key was taken; an access key of another page's
    // control shows that page and is left to the dialog keys, with its window set to one
    // that is shown.
    bool HandlePageKey(MSG& message);

  protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool HandleNotify(NMHDR* header, LRESULT& result) override;

  private:
    RECT PageBounds() const;
    void ShowActivePage();
    bool TabKey(const MSG& message, bool backward);
    void ShowPageOfAccessKey(MSG& message);
    std::vector<std::unique_ptr<TTabPage>> FPages;
};
