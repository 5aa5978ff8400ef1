/*
 * Measures captions and sizes controls to them, finds and escapes the "&" access-key marks, and
 * wraps a static control as a label. CaptionSize and CaptionSizeInFont share one measuring helper
 * that draws nothing. FitToCaption and FitCaptionColumn use the measured size or the current
 * bounds to resize or shift controls. A label made with AutoSize refits itself after the control
 * has handled each new font or text.
 */
#include "Label.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// Measures with DT_CALCRECT, so nothing is drawn; a null window gives the screen's DC. Without
// DT_NOPREFIX an "&" counts as the access-key mark and adds no width.
SIZE CaptionSizeOn(HWND window, HGDIOBJ font, const std::wstring& caption) {
    HDC dc = ::GetDC(window);
    HGDIOBJ old = ::SelectObject(dc, font);
    RECT rect{0, 0, 0, 0};
    ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &rect,
                DT_CALCRECT | DT_SINGLELINE);
    ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace

wchar_t AccessKeyChar(WPARAM typed) {
    return static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(
        ::CharUpperW(reinterpret_cast<wchar_t*>(static_cast<UINT_PTR>(typed & 0xFFFF)))));
}

wchar_t AccessKeyOf(const std::wstring& caption) {
    // Stops one short of the end, so a trailing "&" marks nothing; for "&&A&b" the pair is skipped
    // and the result is 'B'.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != L'&')
            continue;
        if (caption[i + 1] != L'&')
            return AccessKeyChar(caption[i + 1]);
        ++i;
    }
    return 0;
}

std::wstring EscapeAccessKeys(const std::wstring& text) {
    std::wstring escaped;
    for (wchar_t c : text) {
        escaped += c;
        if (c == L'&')
            escaped += L'&';
    }
    return escaped;
}

SIZE CaptionSize(HWND window, const std::wstring& caption) {
    return CaptionSizeOn(
        window, reinterpret_cast<HGDIOBJ>(::SendMessageW(window, WM_GETFONT, 0, 0)), caption);
}

SIZE CaptionSizeInFont(HFONT font, const std::wstring& caption) {
    return CaptionSizeOn(nullptr, font, caption);
}

int FitCaptionColumn(const std::vector<TWindow*>& captions, int column,
                     const std::vector<TWindow*>& controls) {
    if (captions.empty() || controls.empty())
        return 0;
    int target = captions.front()->Scale(column);
    for (const TWindow* caption : captions)
        target = std::max<int>(target, caption->Bounds().right);
    // The controls' left edges are taken to be one column, so the first control's edge stands for
    // all; a negative shift moves them left.
    int shift = target - controls.front()->Bounds().left;
    if (shift != 0)
        for (TWindow* control : controls) {
            RECT bounds = control->Bounds();
            control->MoveTo(bounds.left + shift, bounds.top);
        }
    return shift;
}

TLabel::TLabel(TWindow& parent, TArgs args) : FAutoSize(args.AutoSize) {
    TCreateParams params;
    params.Caption = args.Caption;
    params.Style = WS_CHILD | WS_VISIBLE | SS_LEFT;
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateSubclassed(WC_STATICW, params);
}

void FitToCaption(TWindow& control, int before) {
    SIZE size = CaptionSize(control.Handle(), control.Text());
    RECT bounds = control.Bounds();
    ::SetWindowPos(control.Handle(), nullptr, 0, 0, before + size.cx,
                   std::max<int>(size.cy, bounds.bottom - bounds.top),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TLabel::FitCaption() {
    FitToCaption(*this, 0);
}

LRESULT TLabel::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = TControl::WndProc(message, wParam, lParam);
    if (FAutoSize && (message == WM_SETFONT || message == WM_SETTEXT))
        FitCaption();
    return result;
}
