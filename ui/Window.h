// The base of every window object: one window procedure for all our classes, `this` attached
// at WM_NCCREATE, messages handed to the virtual WndProc. Existing control classes are
// subclassed (their window procedure replaced) and get the same treatment. A parent hands
// WM_COMMAND and WM_NOTIFY back to the child object that sent them. No exception leaves a window
// procedure: it is caught there and shown through TApplication::ShowException.
#pragma once

#include <windows.h>

#include <string>

// Display scaling. Sizes in our code are the layout at 96 DPI ("design units"); a window shows
// them multiplied by its DPI / 96.
constexpr UINT KDesignDpi = 96;
// WM_DPICHANGED; the SDK headers declare it only for newer target versions than ours.
constexpr UINT KWmDpiChanged = 0x02E0;
inline int ScaleDpi(int design, UINT dpi) {
    return ::MulDiv(design, static_cast<int>(dpi), static_cast<int>(KDesignDpi));
}
// The DPI of the system (the primary monitor at logon).
UINT SystemDpi();
// The window's DPI: GetDpiForWindow, looked up at run time (older systems lack it), else the
// system DPI.
UINT WindowDpi(HWND window);

class TWindow {
  public:
    TWindow() = default;
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;
    // Destroys the window if it still exists. A class whose object owns child objects calls
    // DestroyHandle at the start of its own destructor, so that no message reaches it while its
    // members go.
    virtual ~TWindow();

    HWND Handle() const { return FHandle; }
    // The object of a window created or subclassed by us; nullptr for any other window.
    static TWindow* FromHandle(HWND window);

    std::wstring Text() const;
    void SetText(const std::wstring& text);
    bool Enabled() const { return ::IsWindowEnabled(FHandle) != FALSE; }
    void SetEnabled(bool enabled) { ::EnableWindow(FHandle, enabled); }
    bool Visible() const { return ::IsWindowVisible(FHandle) != FALSE; }
    void SetVisible(bool visible) { ::ShowWindow(FHandle, visible ? SW_SHOW : SW_HIDE); }
    // Bounds in the parent's client coordinates.
    void SetBounds(int left, int top, int width, int height);
    // Keeps the place and the width.
    void SetHeight(int height);
    // Bounds in the parent's client coordinates (a top-level window's: on the screen).
    RECT Bounds() const;
    // Keeps the size (a combo box keeps the height of its list).
    void MoveTo(int left, int top);
    RECT ClientRect() const;
    // The DPI this window lays out at: the one its top-level form keeps (it follows
    // WM_DPICHANGED), else the window's own.
    UINT Dpi() const;
    // A size of the 96-DPI layout at this window's DPI.
    int Scale(int design) const { return ScaleDpi(design, Dpi()); }

  protected:
    struct TCreateParams {
        const wchar_t* ClassName = L"VesmoWindow"; // our own class, registered on first use
        std::wstring Caption;
        DWORD Style = WS_CHILD | WS_VISIBLE;
        DWORD ExStyle = 0;
        int Left = CW_USEDEFAULT, Top = CW_USEDEFAULT, Width = CW_USEDEFAULT,
            Height = CW_USEDEFAULT;
        HWND Parent = nullptr;
        HMENU Menu = nullptr; // child id for a child window
        HBRUSH Background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        UINT ClassStyle = 0; // CS_DBLCLKS for a class that handles double clicks
        // A child's bounds are in design units, scaled to the parent's DPI at creation; false
        // for bounds already in pixels (measured from a parent's client area).
        bool DesignUnits = true;
    };
    // Creates a window of one of our own classes; WndProc sees every message from
    // WM_NCCREATE on. Throws EVesmoError when the window cannot be created.
    void CreateHandle(const TCreateParams& design);
    // Creates a window of an existing class (a common control) and subclasses it.
    void CreateSubclassed(const wchar_t* className, const TCreateParams& design);
    // Detaches the object first, then destroys the window and its children: none of their
    // messages reaches this object any more (HandleDestroyed is not called).
    void DestroyHandle();

    // Every message of the window. The default calls DefaultHandler, after handing a
    // child's WM_COMMAND / WM_NOTIFY to that child's HandleCommand / HandleNotify.
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The class's own behaviour: DefWindowProc, or the subclassed control's procedure.
    LRESULT DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam);

    // A notification from this (child) window, handed back by its parent; true when handled.
    // `id` is WM_COMMAND's low word (the child id, or a tool bar's button command).
    virtual bool HandleCommand(WORD /*code*/, WORD /*id*/) { return false; }
    virtual bool HandleNotify(NMHDR* /*header*/, LRESULT& /*result*/) { return false; }
    // After WM_NCDESTROY; the handle is already cleared.
    virtual void HandleDestroyed() {}
    // The form moved from one DPI to another: sizes inside the control (columns, panels, rows,
    // images) follow. Bounds and the font are already done by the form.
    virtual void DpiChanged(UINT /*oldDpi*/, UINT /*newDpi*/) {}
    // The DPI a top-level window lays out at (0: ask the system).
    void SetLayoutDpi(UINT dpi) { FDpi = dpi; }

  private:
    static LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    static TCreateParams InPixels(const TCreateParams& params);
    void Attach(HWND window);
    void Detach();

    HWND FHandle = nullptr;
    bool FSubclassed = false;
    WNDPROC FOriginalProc = nullptr; // the subclassed control's own procedure
    UINT FDpi = 0;

    friend class TForm; // hands DPI changes to every control
};

// A window of an existing class that an object creates and owns without adding behaviour of
// its own (a tooltip, a list popup): destroyed with the object, or before it together with its
// parent or owner window, which the object notices.
class TOwnedWindow : public TWindow {
  public:
    using TWindow::TCreateParams;
    void Create(const wchar_t* className, const TCreateParams& params) {
        CreateSubclassed(className, params);
    }
};

// A tool tip with one tool over `owner`'s client area whose text the owner gives each time it is
// asked (TTN_GETDISPINFOW); the tip goes with its owner. `toolFlags` are the tool's TTF_ flags
// (TTF_SUBCLASS, or none when the owner relays its mouse messages).
void CreateAskingTip(TOwnedWindow& tip, HWND owner, UINT toolFlags, int maxWidth);
// Puts that tool over `area` of the owner's client area, or over all of it for an empty one.
void SetAskingTipArea(const TOwnedWindow& tip, HWND owner, const RECT& area);

// A child control object; the common controls and our own children derive from it.
class TControl : public TWindow {
  public:
    int Id() const { return ::GetDlgCtrlID(Handle()); }

  protected:
    // A fresh child id for each control created.
    static HMENU NextId();
};
