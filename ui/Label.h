// A static text. An "&" marks its mnemonic: Alt with that letter moves the focus to the next
// control in tab order, so create a label just before the control it names.
#pragma once

#include "Window.h"

#include <string>
#include <vector>

// The size of a caption drawn on one line in a window's font, an "&" taken as the access-key
// mark (not drawn).
SIZE CaptionSize(HWND window, const std::wstring& caption);
// The same in a given font, before any window shows the caption.
SIZE CaptionSizeInFont(HFONT font, const std::wstring& caption);
// The character after a caption's single "&" ("&&" is a plain "&"), upper-cased; 0 for none.
wchar_t AccessKeyOf(const std::wstring& caption);
// A typed character as access keys are compared: upper-cased.
wchar_t AccessKeyChar(WPARAM typed);
// A text shown where "&" marks an access key, every "&" shown as itself.
std::wstring EscapeAccessKeys(const std::wstring& text);

// Makes a control as wide as its caption plus `before` pixels (a check box's box) and at least
// as high as the caption, keeping its place.
void FitToCaption(TWindow& control, int before);

// Moves `controls` (which stand right of `captions`, left edges in a column) so that they start
// after the widest caption, or at `column` (the layout's place, in 96-DPI units) where the
// captions fit: a caption longer in the window's font and DPI than the layout allows is not
// cut. Gives how far they moved, in pixels.
int FitCaptionColumn(const std::vector<TWindow*>& captions, int column,
                     const std::vector<TWindow*>& controls);

class TLabel : public TControl {
  public:
    struct TArgs {
        std::wstring Caption;
        int Left = 0, Top = 0, Width = 80, Height = 13;
        // As wide as the caption in the label's font (whatever the font and DPI), and at least
        // as high; it follows changes of either. Width and Height are the size until the font
        // comes.
        bool AutoSize = false;
    };
    TLabel(TWindow& parent, TArgs args);

  protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void FitCaption();
    bool FAutoSize;
};
