#include "TabControl.h"

#include "Form.h"

#include <commctrl.h>

TTabPage::TTabPage(HWND tabControl, const RECT& bounds, TMaker make) : FMake(std::move(make)) {
    TCreateParams params;
    params.ClassName = L"VesmoTabPage";
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    params.ExStyle = WS_EX_CONTROLPARENT;
    params.DesignUnits = false; // measured from the tab control
    params.Left = bounds.left, params.Top = bounds.top;
    params.Width = bounds.right - bounds.left, params.Height = bounds.bottom - bounds.top;
    params.Parent = tabControl;
    params.Menu = NextId();
    CreateHandle(params);
}

void TTabPage::Make() {
    if (!FMake)
        return;
    TMaker make = std::move(FMake);
    FMake = nullptr;
    make(*this);
    // As the controls made with the form have it.
    if (auto* form = dynamic_cast<TForm*>(FromHandle(::GetAncestor(Handle(), GA_ROOT))))
        ::EnumChildWindows(
            Handle(),
            [](HWND child, LPARAM form) {
                reinterpret_cast<TForm*>(form)->ApplyFont(child);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(form));
}

TTabControl::~TTabControl() {
    // The pages' windows go with the control's, before the page objects.
    DestroyHandle();
}

TTabControl::TTabControl(TWindow& parent, TArgs args) {
    TCreateParams params;
    params.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    params.ExStyle = WS_EX_CONTROLPARENT;
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateSubclassed(WC_TABCONTROLW, params);
}

RECT TTabControl::PageBounds() const {
    RECT bounds = ClientRect();
    TabCtrl_AdjustRect(Handle(), FALSE, &bounds);
    return bounds;
}

TTabPage& TTabControl::AddPage(const std::wstring& caption, TTabPage::TMaker make) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(caption.c_str());
    TabCtrl_InsertItem(Handle(), PageCount(), &item);
    // The tab row exists now, so the page area is known.
    FPages.push_back(std::make_unique<TTabPage>(Handle(), PageBounds(), std::move(make)));
    if (PageCount() == 1)
        SetActivePageIndex(0);
    else
        ShowActivePage();
    return *FPages.back();
}

int TTabControl::ActivePageIndex() const {
    return TabCtrl_GetCurSel(Handle());
}

void TTabControl::SetActivePageIndex(int index) {
    TabCtrl_SetCurSel(Handle(), index);
    ShowActivePage();
}

std::wstring TTabControl::TabCaption(int index) const {
    wchar_t text[256] = L"";
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 256;
    TabCtrl_GetItem(Handle(), index, &item);
    return text;
}

void TTabControl::ShowActivePage() {
    int active = ActivePageIndex();
    HWND focus = ::GetFocus();
    bool focusLeaves = false;
    for (int i = 0; i < PageCount(); ++i) {
        HWND page = Page(i).Handle();
        if (i != active) {
            focusLeaves = focusLeaves || (focus && ::IsChild(page, focus));
            ::ShowWindow(page, SW_HIDE);
        }
    }
    if (active >= 0 && active < PageCount()) {
        Page(active).Make();
        ::ShowWindow(Page(active).Handle(), SW_SHOW);
    }
    // Keep the focus out of a page that is hidden now.
    if (focusLeaves)
        ::SetFocus(Handle());
}

LRESULT TTabControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = TControl::WndProc(message, wParam, lParam);
    if (message == WM_SIZE) {
        RECT bounds = PageBounds();
        for (auto& page : FPages)
            ::MoveWindow(page->Handle(), bounds.left, bounds.top, bounds.right - bounds.left,
                         bounds.bottom - bounds.top, TRUE);
    }
    return result;
}

bool TTabControl::HandleNotify(NMHDR* header, LRESULT&) {
    if (header->code != TCN_SELCHANGE)
        return false;
    ShowActivePage();
    return true;
}
