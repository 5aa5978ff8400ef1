#include "Form.h"

#include "Application.h"
#include "TabControl.h"
#include "ToolBar.h"

namespace {

// Releases a drop on every path out of the reader.
struct TDropGuard {
    HDROP Drop;
    ~TDropGuard() { ::DragFinish(Drop); }
};

BOOL CALLBACK SetFontProc(HWND child, LPARAM font) {
    // A control hands its font to its parts (a combo box's edit field, a list's header), which
    // come after it: a second one would lay them out again for nothing.
    if (::SendMessageW(child, WM_GETFONT, 0, 0) != font)
        ::SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return TRUE;
}

HFONT CreateFormFont(UINT dpi) {
    return ::CreateFontW(-ScaleDpi(11, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

BOOL CALLBACK CollectChildProc(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

// A value of one DPI at another, as an edge: neighbours that touch keep touching.
int Rescale(int value, UINT from, UINT to) {
    return ::MulDiv(value, static_cast<int>(to), static_cast<int>(from));
}

} // namespace

std::vector<std::wstring> ReadDroppedFiles(HDROP drop) {
    TDropGuard guard{drop};
    std::vector<std::wstring> paths;
    UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(static_cast<size_t>(length) + 1, L'\0');
        length = ::DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(length);
        paths.push_back(std::move(path));
    }
    return paths;
}

TForm::~TForm() = default;

void TForm::Create() {
    UINT dpi = SystemDpi();
    SetLayoutDpi(dpi);
    FFont.Reset(CreateFormFont(dpi));
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (!FArgs.FixedBorder)
        style |= WS_THICKFRAME;
    if (FArgs.MinimizeBox)
        style |= WS_MINIMIZEBOX;
    if (FArgs.MaximizeBox && !FArgs.FixedBorder)
        style |= WS_MAXIMIZEBOX;
    DWORD exStyle = WS_EX_CONTROLPARENT;
    if (FArgs.AcceptFiles)
        exStyle |= WS_EX_ACCEPTFILES;
    TForm* main = Application().MainForm();
    if (!main || main == this)
        exStyle |= WS_EX_APPWINDOW;
    RECT frame{0, 0, ScaleDpi(FArgs.ClientWidth, dpi), ScaleDpi(FArgs.ClientHeight, dpi)};
    ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    int left = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int top = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;

    TCreateParams params;
    params.ClassName = FArgs.ClassName;
    params.Caption = FArgs.Caption;
    params.Style = style;
    params.ExStyle = exStyle;
    params.Left = left;
    params.Top = top;
    params.Width = width;
    params.Height = height;
    CreateHandle(params);
    // On a monitor of another DPI than the system's, the window is laid out at its own.
    if (UINT own = WindowDpi(Handle()); own != dpi)
        ApplyDpi(own, nullptr);
    else
        LoadIcons(dpi);
    // Any other form is owned by the main one, so it has no task-bar button of its own.
    if (main && main != this && main->Handle())
        ::SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(main->Handle()));
    CreateControls();
    ::EnumChildWindows(Handle(), &SetFontProc, reinterpret_cast<LPARAM>(Font()));
    FormCreate();
}

void TForm::LoadIcons(UINT dpi) {
    // Drawn at the size the DPI asks for, chosen from the icon's own images.
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    auto load = [&](int size) {
        return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               ScaleDpi(size, dpi), ScaleDpi(size, dpi), 0));
    };
    TIconHandle small(load(16)), big(load(32));
    if (small)
        ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.Get()));
    if (big)
        ::SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.Get()));
    FSmallIcon = std::move(small);
    FBigIcon = std::move(big);
}

void TForm::ApplyDpi(UINT dpi, const RECT* frame) {
    UINT old = Dpi();
    RECT client = ClientRect();
    // Every bound is read before any moves: a control that lays out its own children when
    // resized must not have them scaled twice.
    std::vector<HWND> children;
    ::EnumChildWindows(Handle(), &CollectChildProc, reinterpret_cast<LPARAM>(&children));
    std::vector<RECT> bounds;
    for (HWND child : children) {
        RECT rect{};
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
        bounds.push_back(rect);
    }
    SetLayoutDpi(dpi);
    TGdiObject oldFont = std::move(FFont);
    FFont.Reset(CreateFormFont(dpi));
    LoadIcons(dpi);
    for (size_t i = 0; i < children.size(); ++i) {
        const RECT& r = bounds[i];
        int left = Rescale(r.left, old, dpi), top = Rescale(r.top, old, dpi);
        ::SetWindowPos(children[i], nullptr, left, top, Rescale(r.right, old, dpi) - left,
                       Rescale(r.bottom, old, dpi) - top,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        if (reinterpret_cast<HGDIOBJ>(::SendMessageW(children[i], WM_GETFONT, 0, 0)) ==
            oldFont.Get())
            ApplyFont(children[i]);
    }
    for (HWND child : children) {
        if (TWindow* control = FromHandle(child))
            control->DpiChanged(old, dpi);
    }
    RECT target{};
    if (frame) {
        target = *frame;
    } else {
        ::GetWindowRect(Handle(), &target);
        RECT wanted{0, 0, Rescale(client.right, old, dpi), Rescale(client.bottom, old, dpi)};
        ::AdjustWindowRectEx(&wanted, static_cast<DWORD>(::GetWindowLongW(Handle(), GWL_STYLE)),
                             FALSE, static_cast<DWORD>(::GetWindowLongW(Handle(), GWL_EXSTYLE)));
        target.right = target.left + wanted.right - wanted.left;
        target.bottom = target.top + wanted.bottom - wanted.top;
    }
    // The resize sends WM_SIZE, so a form that arranges its controls does it at the new DPI.
    ::SetWindowPos(Handle(), nullptr, target.left, target.top, target.right - target.left,
                   target.bottom - target.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::RedrawWindow(Handle(), nullptr, nullptr,
                   RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TForm::ApplyFont(HWND child) const {
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
}

namespace {

// A control that can take the keyboard: ours, shown and enabled.
bool TakesFocus(HWND form, HWND control) {
    return control && ::IsChild(form, control) && ::IsWindowVisible(control) &&
           ::IsWindowEnabled(control);
}

} // namespace

HWND TForm::FocusedControl() const {
    HWND focus = ::GetFocus();
    if (focus && ::IsChild(Handle(), focus))
        return focus;
    return FLastFocus && ::IsChild(Handle(), FLastFocus) ? FLastFocus : nullptr;
}

void TForm::RestoreFocus(HWND control) {
    if (!Handle() || FClosed)
        return;
    HWND target = control;
    if (!TakesFocus(Handle(), target)) {
        HWND from = control && ::IsChild(Handle(), control) ? control : nullptr;
        target = ::GetNextDlgTabItem(Handle(), from, FALSE);
        if (!TakesFocus(Handle(), target))
            target = ::GetNextDlgTabItem(Handle(), nullptr, FALSE);
    }
    if (!TakesFocus(Handle(), target))
        return;
    if (::GetActiveWindow() == Handle()) {
        if (!TakesFocus(Handle(), ::GetFocus()))
            ::SetFocus(target);
    } else if (!TakesFocus(Handle(), FLastFocus)) {
        FLastFocus = target;
    }
}

bool TForm::PreviewDialogKey(MSG& message) {
    if (TToolBar::PreviewFormKey(Handle(), message))
        return true;
    bool pageKey =
        message.message == WM_CHAR || message.message == WM_SYSCHAR ||
        (message.message == WM_KEYDOWN &&
         (message.wParam == VK_TAB || message.wParam == VK_PRIOR || message.wParam == VK_NEXT));
    if (!pageKey)
        return false;
    std::vector<HWND> children;
    ::EnumChildWindows(Handle(), &CollectChildProc, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children)
        if (auto* tabs = dynamic_cast<TTabControl*>(FromHandle(child));
            tabs && tabs->HandlePageKey(message))
            return true;
    return false;
}

void TForm::Show() {
    ::ShowWindow(Handle(), SW_SHOWNORMAL);
    ::UpdateWindow(Handle());
}

void TForm::Close() {
    if (Handle())
        ::SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ACTIVATE:
        // As a dialog does: the keyboard goes back to the control that had it, or to the
        // first one that takes Tab.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = ::GetFocus();
            if (focus && ::IsChild(Handle(), focus))
                FLastFocus = focus;
        } else if (!HIWORD(wParam)) {
            HWND target = FLastFocus && ::IsChild(Handle(), FLastFocus) &&
                                  ::IsWindowVisible(FLastFocus) && ::IsWindowEnabled(FLastFocus)
                              ? FLastFocus
                              : ::GetNextDlgTabItem(Handle(), nullptr, FALSE);
            if (target) {
                ::SetFocus(target);
                return 0;
            }
        }
        break;
    case WM_NEXTDLGCTL: {
        // As a dialog answers it: the dialog manager sends it for a label's access key (the
        // label, then "the next one"), and a program may send it too.
        HWND target = lParam ? reinterpret_cast<HWND>(wParam)
                             : ::GetNextDlgTabItem(Handle(), ::GetFocus(), wParam != 0);
        if (target && (target == Handle() || ::IsChild(Handle(), target))) {
            if (::SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                ::SendMessageW(target, EM_SETSEL, 0, -1);
            ::SetFocus(target);
        }
        return 0;
    }
    case WM_COMMAND:
        // The dialog keys' Escape, which names no control.
        if (FArgs.EscapeCloses && LOWORD(wParam) == IDCANCEL && lParam == 0) {
            Close();
            return 0;
        }
        break;
    case KWmDpiChanged:
        ApplyDpi(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_DROPFILES:
        WMDropFiles(ReadDroppedFiles(reinterpret_cast<HDROP>(wParam)));
        return 0;
    case WM_DESTROY:
        FClosed = true;
        try {
            FormDestroy();
        } catch (...) {
            Application().ShowException(std::current_exception());
        }
        if (Application().MainForm() == this)
            Application().Terminate();
        break;
    }
    return TWindow::WndProc(message, wParam, lParam);
}
