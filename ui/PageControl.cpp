/*
 * Builds the hidden-tab page control and its pages as custom-class child windows. Each page is
 * created to fill the control's client area, and the first page added becomes the active one.
 * Switching pages shows the new page, then hides the old one, and moves the keyboard focus into
 * the new page when it was inside the old one. WM_SIZE resizes every page to the control's new
 * client size.
 */
#include "PageControl.h"

TTabSheet::TTabSheet(HWND pageControl, const std::wstring& caption) {
    RECT client{};
    ::GetClientRect(pageControl, &client);
    TCreateParams params;
    params.ClassName = L"VesmoTabSheet";
    params.Caption = caption;
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    params.ExStyle = WS_EX_CONTROLPARENT;
    params.DesignUnits = false; // measured from the page control
    // The page starts at zero and takes the client's full size, so it covers the control exactly;
    // WM_SIZE keeps it that way afterwards.
    params.Left = 0, params.Top = 0, params.Width = client.right, params.Height = client.bottom;
    params.Parent = pageControl;
    params.Menu = NextId();
    CreateHandle(params);
}

TPageControl::~TPageControl() {
    // The pages' windows go with the control's, before the page objects.
    DestroyHandle();
}

TPageControl::TPageControl(TWindow& parent, TArgs args) {
    TCreateParams params;
    params.ClassName = L"VesmoPageControl";
    params.Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    params.ExStyle = WS_EX_CONTROLPARENT;
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateHandle(params);
}

TTabSheet& TPageControl::AddPage(const std::wstring& caption) {
    FPages.push_back(std::make_unique<TTabSheet>(Handle(), caption));
    // Only the first page added is made active and shown; later pages lack WS_VISIBLE and stay
    // hidden until chosen.
    if (!FActive)
        SetActivePage(*FPages.back());
    return *FPages.back();
}

void TPageControl::SetActivePage(TTabSheet& page) {
    if (FActive == &page)
        return;
    // Keep the focus out of a page that goes away.
    HWND focus = ::GetFocus();
    // This is checked before any page is hidden, while the focused window still lies inside the
    // old page.
    bool hadFocus = FActive && focus && ::IsChild(FActive->Handle(), focus);
    ::ShowWindow(page.Handle(), SW_SHOW);
    if (FActive)
        ::ShowWindow(FActive->Handle(), SW_HIDE);
    FActive = &page;
    if (hadFocus)
        ::SetFocus(::GetNextDlgTabItem(page.Handle(), nullptr, FALSE));
}

LRESULT TPageControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE) {
        for (auto& page : FPages)
            ::MoveWindow(page->Handle(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
    }
    return TControl::WndProc(message, wParam, lParam);
}
