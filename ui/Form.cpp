#include "Form.h"

#include "Application.h"

namespace {

// Releases a drop on every path out of the reader.
struct TDropGuard {
    HDROP Drop;
    ~TDropGuard() { ::DragFinish(Drop); }
};

BOOL CALLBACK SetFontProc(HWND child, LPARAM font) {
    ::SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return TRUE;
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
    FFont.Reset(::CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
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
    RECT frame{0, 0, FArgs.ClientWidth, FArgs.ClientHeight};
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
    // Any other form is owned by the main one, so it has no task-bar button of its own.
    if (main && main != this && main->Handle())
        ::SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(main->Handle()));
    CreateControls();
    ::EnumChildWindows(Handle(), &SetFontProc, reinterpret_cast<LPARAM>(Font()));
    FormCreate();
}

void TForm::ApplyFont(HWND child) const {
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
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
