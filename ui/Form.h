// A top-level window of a tool: class "TMainForm", a caption, a client area of the given size,
// the font "Tahoma" at height -11 for every control, centred on the screen. Every size is the
// 96-DPI layout, scaled to the window's DPI; on WM_DPICHANGED the form takes the suggested
// rectangle and scales its controls, font and images to the new DPI.
// Lifecycle: Create() makes the window, then CreateControls(), then FormCreate(); Show() shows
// it. FormDestroy() runs when the window is destroyed (Close, or the user closing it); closing
// the main form ends the program. Destroying the object of a form that is still open destroys
// its window without FormDestroy: the derived parts are gone by then.
#pragma once

#include "Window.h"

#include "Handles.h"

#include <shellapi.h>

#include <string>
#include <vector>

// Every path of a drop, each read whole (its length asked first, so no length limit), in the
// drop's order. DragFinish is called on every path out, also when reading fails.
std::vector<std::wstring> ReadDroppedFiles(HDROP drop);

class TForm : public TWindow {
  public:
    struct TArgs {
        std::wstring Caption;
        int ClientWidth = 400;
        int ClientHeight = 300;
        bool FixedBorder = false; // single fixed border: no sizing, no maximise box
        bool MinimizeBox = true;
        bool MaximizeBox = true;
        bool AcceptFiles = false; // WS_EX_ACCEPTFILES: dropped files reach WMDropFiles
        bool EscapeCloses = false; // Escape closes the window (one with no Cancel button)
        const wchar_t* ClassName = L"TMainForm";
    };

    explicit TForm(TArgs args) : FArgs(std::move(args)) {}
    ~TForm() override;

    // Creates the window (hidden), its controls, and runs FormCreate. Throws when the window
    // cannot be created.
    void Create();
    void Show();
    // Closes the window as the close button does (WM_CLOSE).
    void Close();
    // True once the window has been destroyed.
    bool Closed() const { return FClosed; }
    HFONT Font() const { return static_cast<HFONT>(FFont.Get()); }
    // Gives the font of the form to a child window.
    void ApplyFont(HWND child) const;
    // The control that has the keyboard, or had it when the form was last active; nullptr for
    // none.
    HWND FocusedControl() const;
    // Gives the keyboard back to `control` after work that switched controls off: to the
    // control itself, or when it cannot take it (gone, hidden, disabled) to the next one in tab
    // order that can. At once when the form is active, else when it is activated next. A
    // control the user moved to meanwhile keeps the keyboard.
    void RestoreFocus(HWND control);
    // The loop's first look at a key of this form, before the dialog keys (Tab, Enter, access
    // keys): its tool bar takes its keys (F10, Alt alone, its access keys) and the form's tab
    // controls their page keys here. True when the key was taken; the message may be changed
    // for the dialog keys (see TTabControl::HandlePageKey).
    virtual bool PreviewDialogKey(MSG& message);

  protected:
    virtual void CreateControls() {}
    virtual void FormCreate() {}
    virtual void FormDestroy() {}
    // The paths dropped on the window (with AcceptFiles); the drop is already released.
    virtual void WMDropFiles(const std::vector<std::wstring>& /*paths*/) {}

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const TArgs& Args() const { return FArgs; }

  private:
    // Lays the form out at the DPI: font, icons, every control's bounds; then the window takes
    // `frame` (screen coordinates), or keeps its place with the client area scaled.
    void ApplyDpi(UINT dpi, const RECT* frame);
    void LoadIcons(UINT dpi);

    TArgs FArgs;
    TGdiObject FFont;
    TIconHandle FSmallIcon, FBigIcon;
    bool FClosed = false;
    HWND FLastFocus = nullptr;
};

// Long work that switches controls off (the focused one too, which then loses the keyboard):
// made before the first control goes off, it gives the keyboard back when it goes, after the
// controls are on again. See TForm::RestoreFocus.
class TFocusKeeper {
  public:
    explicit TFocusKeeper(TForm& form) : FForm(form), FFocus(form.FocusedControl()) {}
    ~TFocusKeeper() { FForm.RestoreFocus(FFocus); }
    TFocusKeeper(const TFocusKeeper&) = delete;
    TFocusKeeper& operator=(const TFocusKeeper&) = delete;

  private:
    TForm& FForm;
    HWND FFocus;
};
