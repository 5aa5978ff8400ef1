#include "TabControl.h"

#include "Form.h"
#include "Label.h"

#include <commctrl.h>

#include <algorithm>

namespace {

bool KeyHeld(int key) {
    return ::GetKeyState(key) < 0;
}

bool Shown(HWND window) {
    return (::GetWindowLongW(window, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE;
}

// A label or button shown and enabled inside `container` (which itself need not be shown) whose
// access key is `key`, as the dialog keys would find it; hidden windows and what they hold
// are passed over.
HWND FindAccessKey(HWND container, wchar_t key) {
    for (HWND child = ::GetWindow(container, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!Shown(child))
            continue;
        LRESULT code = ::SendMessageW(child, WM_GETDLGCODE, 0, 0);
        bool label = (code & DLGC_STATIC) && !(::GetWindowLongW(child, GWL_STYLE) & SS_NOPREFIX);
        if (label || (code & DLGC_BUTTON)) {
            wchar_t caption[256] = L"";
            ::GetWindowTextW(child, caption, 256);
            if (AccessKeyOf(caption) == key)
                return child;
        }
        if (HWND inner = FindAccessKey(child, key))
            return inner;
    }
    return nullptr;
}

} // namespace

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

bool TTabControl::HandlePageKey(MSG& message) {
    const int count = PageCount();
    if (!Handle() || !Shown(Handle()) || !::IsWindowVisible(Handle()) || count == 0)
        return false;
    HWND root = ::GetAncestor(Handle(), GA_ROOT);
    if (message.hwnd != root && !::IsChild(root, message.hwnd))
        return false;
    auto wants = [&](LRESULT what) {
        return (::SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam,
                               reinterpret_cast<LPARAM>(&message)) &
                what) != 0;
    };
    switch (message.message) {
    case WM_KEYDOWN: {
        if (KeyHeld(VK_MENU))
            return false;
        bool shift = KeyHeld(VK_SHIFT);
        if (!KeyHeld(VK_CONTROL))
            return message.wParam == VK_TAB && !wants(DLGC_WANTTAB | DLGC_WANTMESSAGE) &&
                   TabKey(message, shift);
        int step = 0;
        if (message.wParam == VK_TAB)
            step = shift ? -1 : 1;
        else if (message.wParam == VK_NEXT && !shift)
            step = 1;
        else if (message.wParam == VK_PRIOR && !shift)
            step = -1;
        if (step == 0 || wants(DLGC_WANTMESSAGE))
            return false;
        SetActivePageIndex((std::max(ActivePageIndex(), 0) + step + count) % count);
        return true;
    }
    case WM_CHAR:
        if (wants(DLGC_WANTCHARS | DLGC_WANTMESSAGE))
            return false;
        ShowPageOfAccessKey(message);
        return false;
    case WM_SYSCHAR:
        ShowPageOfAccessKey(message);
        return false;
    default:
        return false;
    }
}

// Tab and Shift+Tab stop at the tab strip on their way into or out of the shown page.
bool TTabControl::TabKey(const MSG& message, bool backward) {
    HWND root = ::GetAncestor(Handle(), GA_ROOT);
    HWND focus = message.hwnd == root ? nullptr : message.hwnd;
    HWND page = ActivePageIndex() >= 0 && ActivePageIndex() < PageCount()
                    ? Page(ActivePageIndex()).Handle()
                    : nullptr;
    auto onPage = [&](HWND window) { return window && page && ::IsChild(page, window); };
    if (focus == Handle()) {
        if (backward)
            return false;
        HWND first = page ? ::GetNextDlgTabItem(page, nullptr, FALSE) : nullptr;
        if (!onPage(first))
            return false;
        // As the dialog keys move: an edit's text comes selected.
        ::SendMessageW(root, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
        if (::GetFocus() != first)
            ::SetFocus(first);
        return true;
    }
    HWND next = ::GetNextDlgTabItem(root, focus, backward);
    if (backward ? !onPage(focus) || onPage(next) : onPage(focus) || !onPage(next))
        return false;
    ::SetFocus(Handle());
    return true;
}

// A shown control that takes the key keeps it; else a control of a hidden page whose access
// key it is brings its page up. The dialog keys then act on it, starting their search at a
// shown window (from a hidden one they would never come round again). A page not made yet is
// made here, hidden: its keys are known only then.
void TTabControl::ShowPageOfAccessKey(MSG& message) {
    wchar_t key = AccessKeyChar(message.wParam);
    HWND root = ::GetAncestor(Handle(), GA_ROOT);
    if (key == 0 || FindAccessKey(root, key))
        return;
    for (int i = 0; i < PageCount(); ++i) {
        if (i == ActivePageIndex())
            continue;
        Page(i).Make();
        if (!FindAccessKey(Page(i).Handle(), key))
            continue;
        SetActivePageIndex(i);
        HWND focus = ::GetFocus();
        message.hwnd = focus && ::IsChild(root, focus) && ::IsWindowVisible(focus) ? focus : root;
        return;
    }
}

bool TTabControl::HandleNotify(NMHDR* header, LRESULT&) {
    if (header->code != TCN_SELCHANGE)
        return false;
    ShowActivePage();
    return true;
}
