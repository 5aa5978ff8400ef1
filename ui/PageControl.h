// A page control whose tabs are hidden: a container of pages, one shown at a time; the program
// switches pages (by actions, say). Pages are containers for controls (Tab moves into them).
#pragma once

#include "Window.h"

#include <memory>
#include <string>
#include <vector>

class TTabSheet : public TControl {
  public:
    // The caption is the page's name; with hidden tabs it is not shown.
    TTabSheet(HWND pageControl, const std::wstring& caption);
};

class TPageControl : public TControl {
  public:
    struct TArgs {
        int Left = 0, Top = 0, Width = 200, Height = 150;
    };
    TPageControl(TWindow& parent, TArgs args);
    ~TPageControl() override;

    TTabSheet& AddPage(const std::wstring& caption);
    TTabSheet* ActivePage() const { return FActive; }
    void SetActivePage(TTabSheet& page);
    int PageCount() const { return static_cast<int>(FPages.size()); }
    TTabSheet& Page(int index) const { return *FPages.at(static_cast<size_t>(index)); }

  protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    std::vector<std::unique_ptr<TTabSheet>> FPages;
    TTabSheet* FActive = nullptr;
};
