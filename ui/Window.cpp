/*
 * Ties each window handle to its TWindow object and routes that window's messages to the object's
 * WndProc. Windows of our own classes find their object through the user data, which is set at
 * WM_NCCREATE from the create parameter; windows of system classes are subclassed and found
 * through a table. Dispatch runs every message, turns exceptions into error boxes, and detaches
 * the object at WM_NCDESTROY. Positions and sizes given in design units are scaled to the parent's
 * DPI before creation. Small helpers make a tool tip whose single tool asks its owner for the
 * text.
 */
#include "Window.h"

#include "Application.h"
#include "Errors.h"

#include <commctrl.h>

#include <unordered_map>

namespace {

// Every window of ours, with the procedure a subclassed control had before. Kept in the
// process: a window property or the common controls' subclass chain can cost a call to the
// window server per message on some systems, and a list of 10,000 rows takes tens of
// thousands of messages to fill.
class TWindowTable {
  public:
    // Object is null once the object has let go of a window whose procedure it could not restore;
    // Original is the procedure that messages are passed on to.
    struct TEntry {
        TWindow* Object = nullptr;
        WNDPROC Original = nullptr;
    };
    void Set(HWND window, TEntry entry) {
        ::AcquireSRWLockExclusive(&FLock);
        FEntries[window] = entry;
        ::ReleaseSRWLockExclusive(&FLock);
    }
    void Erase(HWND window) {
        ::AcquireSRWLockExclusive(&FLock);
        FEntries.erase(window);
        ::ReleaseSRWLockExclusive(&FLock);
    }
    // Returns a copy taken under the shared lock, so a caller never holds a reference into the map
    // while another thread changes it.
    TEntry Find(HWND window) {
        ::AcquireSRWLockShared(&FLock);
        auto found = FEntries.find(window);
        TEntry entry = found == FEntries.end() ? TEntry{} : found->second;
        ::ReleaseSRWLockShared(&FLock);
        return entry;
    }

  private:
    SRWLOCK FLock = SRWLOCK_INIT;
    std::unordered_map<HWND, TEntry> FEntries;
};

// Never destroyed: a window may still go while static objects are being destroyed.
TWindowTable& Windows() {
    static TWindowTable& table = *new TWindowTable;
    return table;
}

} // namespace

// Falls back to the design DPI when the screen cannot be asked or gives no value.
UINT SystemDpi() {
    HDC screen = ::GetDC(nullptr);
    int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : KDesignDpi;
}

// GetDpiForWindow is looked up once at run time. A user32 without it, or a null window, falls back
// to the system DPI.
UINT WindowDpi(HWND window) {
    using TGetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<TGetDpiForWindow>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    UINT dpi = window && getDpiForWindow ? getDpiForWindow(window) : 0;
    return dpi ? dpi : SystemDpi();
}

// Goes from the window's own recorded DPI, to that of its top-level window, to the system's
// answer.
UINT TWindow::Dpi() const {
    if (FDpi)
        return FDpi;
    HWND root = FHandle ? ::GetAncestor(FHandle, GA_ROOT) : nullptr;
    if (TWindow* top = FromHandle(root); top && top->FDpi)
        return top->FDpi;
    return WindowDpi(FHandle);
}

TWindow::~TWindow() {
    DestroyHandle();
}

// Detaching first means the messages sent while the window is destroyed no longer reach this
// object: its own class finds null user data and goes to DefWindowProc, and a subclassed control
// gets its original procedure back.
void TWindow::DestroyHandle() {
    if (!FHandle)
        return;
    HWND window = FHandle;
    Detach();
    ::DestroyWindow(window);
}

TWindow* TWindow::FromHandle(HWND window) {
    return window ? Windows().Find(window).Object : nullptr;
}

// The buffer has room for the terminator, and it is cut to the count GetWindowTextW actually
// copied, which may be less than the length first reported.
std::wstring TWindow::Text() const {
    int length = ::GetWindowTextLengthW(FHandle);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    length = ::GetWindowTextW(FHandle, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

void TWindow::SetText(const std::wstring& text) {
    ::SetWindowTextW(FHandle, text.c_str());
}

void TWindow::SetBounds(int left, int top, int width, int height) {
    ::SetWindowPos(FHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWindow::SetHeight(int height) {
    RECT rect{};
    ::GetWindowRect(FHandle, &rect);
    ::SetWindowPos(FHandle, nullptr, 0, 0, rect.right - rect.left, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Relative to the parent's client area for a child, and in screen coordinates for a top-level
// window.
RECT TWindow::Bounds() const {
    RECT rect{};
    ::GetWindowRect(FHandle, &rect);
    if (HWND parent = ::GetAncestor(FHandle, GA_PARENT); parent && parent != ::GetDesktopWindow())
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void TWindow::MoveTo(int left, int top) {
    ::SetWindowPos(FHandle, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT TWindow::ClientRect() const {
    RECT rect{};
    ::GetClientRect(FHandle, &rect);
    return rect;
}

// Only children given in design units are scaled. A control at Left 10, Width 15 ends at 25, and
// its width becomes the scaled 25 minus the scaled 10, so a neighbour starting at 25 begins
// exactly where it ends, whatever the rounding.
TWindow::TCreateParams TWindow::InPixels(const TCreateParams& params) {
    TCreateParams result = params;
    if (!params.DesignUnits || !params.Parent || !(params.Style & WS_CHILD))
        return result;
    TWindow* parent = FromHandle(params.Parent);
    UINT dpi = parent ? parent->Dpi() : WindowDpi(params.Parent);
    if (dpi == KDesignDpi)
        return result;
    // Edges are scaled, not sizes, so neighbours that touch at 96 DPI still touch.
    auto scale = [dpi](int start, int extent, int& pixelStart, int& pixelExtent) {
        if (start == CW_USEDEFAULT) {
            pixelExtent = extent == CW_USEDEFAULT ? extent : ScaleDpi(extent, dpi);
            return;
        }
        pixelStart = ScaleDpi(start, dpi);
        if (extent != CW_USEDEFAULT)
            pixelExtent = ScaleDpi(start + extent, dpi) - pixelStart;
    };
    scale(params.Left, params.Width, result.Left, result.Width);
    scale(params.Top, params.Height, result.Top, result.Height);
    return result;
}

// The class is registered at its first use only, so ClassStyle, Background and the icon of later
// windows of the same class name are ignored. Passing this as the create parameter lets
// StaticWndProc attach the object at WM_NCCREATE.
void TWindow::CreateHandle(const TCreateParams& design) {
    TCreateParams params = InPixels(design);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{sizeof(existing)};
    if (!::GetClassInfoExW(instance, params.ClassName, &existing)) {
        WNDCLASSEXW wc{sizeof(wc)};
        wc.style = params.ClassStyle;
        wc.lpfnWndProc = &StaticWndProc;
        wc.hInstance = instance;
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = params.Background;
        // A child never shows its class's icon; a class icon also costs a second, small
        // copy made from the resource when the class is registered.
        if (!(params.Style & WS_CHILD))
            wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
        wc.lpszClassName = params.ClassName;
        if (!::RegisterClassExW(&wc))
            throw EVesmoError(SysErrorMessage(::GetLastError()));
    }
    HWND window = ::CreateWindowExW(params.ExStyle, params.ClassName, params.Caption.c_str(),
                                    params.Style, params.Left, params.Top, params.Width,
                                    params.Height, params.Parent, params.Menu, instance, this);
    // WM_NCCREATE may already have attached this object before creation failed, so it is detached
    // again before the throw; ERROR_CANNOT_MAKE stands in when the system gave no error code.
    if (!window) {
        DWORD error = ::GetLastError();
        Detach();
        throw EVesmoError(SysErrorMessage(error ? error : ERROR_CANNOT_MAKE));
    }
}

// The control is made with its own class's procedure, so the messages of its creation never reach
// this object. The original procedure is read before Attach so the table entry records it, and
// FSubclassed is set first so Attach leaves the control's user data alone.
void TWindow::CreateSubclassed(const wchar_t* className, const TCreateParams& design) {
    TCreateParams params = InPixels(design);
    HWND window =
        ::CreateWindowExW(params.ExStyle, className, params.Caption.c_str(), params.Style,
                          params.Left, params.Top, params.Width, params.Height, params.Parent,
                          params.Menu, ::GetModuleHandleW(nullptr), nullptr);
    if (!window)
        throw EVesmoError(SysErrorMessage(::GetLastError()));
    FSubclassed = true;
    FOriginalProc = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window, GWLP_WNDPROC));
    Attach(window);
    ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc));
}

void TWindow::Attach(HWND window) {
    FHandle = window;
    // The table lets a parent find any of our children; our own classes also keep `this` in
    // the user data, which their window procedure reads on every message.
    Windows().Set(window, {this, FOriginalProc});
    if (!FSubclassed)
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// The procedure is restored only when ours is still on top. Otherwise the entry is kept with no
// object, so SubclassProc passes messages to the original procedure and erases the entry at
// WM_NCDESTROY.
void TWindow::Detach() {
    if (!FHandle)
        return;
    if (!FSubclassed) {
        ::SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
        Windows().Erase(FHandle);
    } else if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(FHandle, GWLP_WNDPROC)) ==
               &SubclassProc) {
        ::SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FOriginalProc));
        Windows().Erase(FHandle);
    } else {
        // Another procedure went on top of ours: ours stays in the chain and passes every
        // message on until the window goes.
        Windows().Set(FHandle, {nullptr, FOriginalProc});
    }
    FHandle = nullptr;
}

// Commands and notifications are handed to the child object that sent them; a command with lParam
// 0 comes from a menu or accelerator and has no child.
LRESULT TWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (lParam) {
            if (auto* child = FromHandle(reinterpret_cast<HWND>(lParam));
                child && child->HandleCommand(HIWORD(wParam), LOWORD(wParam)))
                return 0;
        }
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        LRESULT result = 0;
        if (auto* child = FromHandle(header->hwndFrom);
            child && child->HandleNotify(header, result))
            return result;
        break;
    }
    }
    return DefaultHandler(message, wParam, lParam);
}

LRESULT TWindow::DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam) {
    return FSubclassed ? ::CallWindowProcW(FOriginalProc, FHandle, message, wParam, lParam)
                       : ::DefWindowProcW(FHandle, message, wParam, lParam);
}

namespace {

// Where a modal error box would run a message loop inside painting or inside the handling of
// an edit's change, and the failure may repeat with every paint or change.
bool IsReentrantPlace(UINT message, WPARAM wParam) {
    switch (message) {
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
        return true;
    case WM_COMMAND:
        return HIWORD(wParam) == EN_CHANGE || HIWORD(wParam) == EN_UPDATE;
    default:
        return false;
    }
}

} // namespace

// The handle is saved first because WndProc may detach this object or give it a new window;
// detaching at WM_NCDESTROY happens only when it still holds the same one.
LRESULT TWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = FHandle;
    LRESULT result = 0;
    try {
        result = WndProc(message, wParam, lParam);
    } catch (...) {
        if (IsReentrantPlace(message, wParam)) {
            // A paint that failed must not be asked for again at once.
            if (message == WM_PAINT)
                ::ValidateRect(window, nullptr);
            Application().ShowExceptionLater(std::current_exception());
        } else {
            Application().ShowException(std::current_exception());
        }
        result = 0;
    }
    if (message == WM_NCDESTROY && FHandle == window) {
        Detach();
        HandleDestroyed();
    }
    return result;
}

// Messages that come before WM_NCCREATE, and any message for a window that was detached, go to
// DefWindowProc.
LRESULT CALLBACK TWindow::StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self && message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<TWindow*>(create->lpCreateParams);
        if (self)
            self->Attach(window);
    }
    if (!self)
        return ::DefWindowProcW(window, message, wParam, lParam);
    return self->Dispatch(message, wParam, lParam);
}

// The object is used only while it still holds this handle, so a detached object or a reused
// handle never receives a message.
LRESULT CALLBACK TWindow::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TWindowTable::TEntry entry = Windows().Find(window);
    if (entry.Object && entry.Object->FHandle == window)
        return entry.Object->Dispatch(message, wParam, lParam);
    if (message == WM_NCDESTROY)
        Windows().Erase(window);
    return entry.Original ? ::CallWindowProcW(entry.Original, window, message, wParam, lParam)
                          : ::DefWindowProcW(window, message, wParam, lParam);
}

// One tool, id 1, covers the owner's client area; LPSTR_TEXTCALLBACKW makes the tool tip ask the
// owner for the text each time it shows.
void CreateAskingTip(TOwnedWindow& tip, HWND owner, UINT toolFlags, int maxWidth) {
    TOwnedWindow::TCreateParams params;
    params.Style = WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP;
    params.ExStyle = WS_EX_TOPMOST;
    params.Parent = owner;
    tip.Create(TOOLTIPS_CLASSW, params);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = toolFlags;
    tool.hwnd = owner;
    tool.uId = 1;
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    ::GetClientRect(owner, &tool.rect);
    ::SendMessageW(tip.Handle(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(tip.Handle(), TTM_SETMAXTIPWIDTH, 0, maxWidth);
}

// An empty area gives the tool the whole client area back.
void SetAskingTipArea(const TOwnedWindow& tip, HWND owner, const RECT& area) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = owner;
    tool.uId = 1;
    tool.rect = area;
    if (::IsRectEmpty(&area))
        ::GetClientRect(owner, &tool.rect);
    ::SendMessageW(tip.Handle(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Each call gives the next id, counting up from 1000 across the whole process, so no two controls
// made here share an id.
HMENU TControl::NextId() {
    static UINT_PTR next = 1000;
    return reinterpret_cast<HMENU>(next++);
}
