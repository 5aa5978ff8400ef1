/*
 * Draws an on/off switch and handles its input. FState holds the state, and the window text
 * mirrors the state's caption. Paint lays out the track, thumb and caption from the rects that
 * SwitchRect, ThumbRect and CaptionRect compute from FArgs and the client size. A mouse press is
 * captured until the button is released, and it toggles only if released inside the client area.
 * Toggle changes the state through SetState and then fires OnClick, so a call to SetState alone
 * fires nothing.
 */
#include "ToggleSwitch.h"

#include "GdiScope.h"
#include "Handles.h"

#include <windowsx.h>

#include <algorithm>

TToggleSwitch::TToggleSwitch(TWindow& parent, TArgs args)
    : FArgs(std::move(args)), FState(FArgs.State) {
    TCreateParams params;
    params.ClassName = L"VesmoToggleSwitch";
    params.Caption = IsOn() ? FArgs.StateCaptionOn : FArgs.StateCaptionOff;
    params.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (FArgs.Enabled ? 0 : WS_DISABLED);
    params.Left = FArgs.Left, params.Top = FArgs.Top;
    params.Width = FArgs.Width, params.Height = FArgs.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    params.Background = nullptr; // painted whole by Paint
    // CS_DBLCLKS makes a quick second click arrive as WM_LBUTTONDBLCLK, which WndProc treats as a
    // press, so two fast clicks toggle twice.
    params.ClassStyle = CS_DBLCLKS;
    CreateHandle(params);
}

void TToggleSwitch::SetState(TToggleSwitchState state) {
    // Setting the current state again does nothing: the text is not set and nothing is repainted.
    if (state == FState)
        return;
    FState = state;
    // The window text is the state caption, for screen readers and tests.
    SetText(IsOn() ? FArgs.StateCaptionOn : FArgs.StateCaptionOff);
    ::InvalidateRect(Handle(), nullptr, FALSE);
}

void TToggleSwitch::Toggle() {
    if (!Enabled())
        return;
    // SetState runs before OnClick, so the handler reads the new state.
    SetState(IsOn() ? tssOff : tssOn);
    if (FArgs.OnClick)
        FArgs.OnClick(*this);
}

RECT TToggleSwitch::SwitchRect() const {
    RECT client = ClientRect();
    // The track is SwitchHeight tall, capped at the client height, and centred: with a client 21
    // high and the default 17, top is (21-17)/2 = 2, giving {0, 2, 26, 19}.
    int height = std::min<int>(FArgs.SwitchHeight, client.bottom);
    int top = (client.bottom - height) / 2;
    return RECT{0, top, FArgs.SwitchWidth, top + height};
}

RECT TToggleSwitch::ThumbRect() const {
    RECT track = SwitchRect();
    int size = FArgs.ThumbWidth;
    // The thumb is a ThumbWidth square inset by the same margin from the track's edges. With the
    // defaults the margin is (17-10)/2 = 3, so off puts its left edge at 3 and on puts it at
    // 26-3-10 = 13.
    int margin = (track.bottom - track.top - size) / 2;
    int top = track.top + margin;
    int left = IsOn() ? track.right - margin - size : track.left + margin;
    return RECT{left, top, left + size, top + size};
}

RECT TToggleSwitch::CaptionRect() const {
    RECT client = ClientRect();
    return RECT{FArgs.SwitchWidth + 4, 0, client.right, client.bottom};
}

void TToggleSwitch::Paint(HDC target) {
    RECT client = ClientRect();
    // Drawn off screen first, so the switch never flickers.
    TGdiObject bitmap(::CreateCompatibleBitmap(target, client.right, client.bottom));
    TMemoryDC memory(target, bitmap.Get(), FFont);
    HDC dc = memory.DC();
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));

    const bool enabled = Enabled();
    const bool on = IsOn();
    COLORREF track, border, thumb;
    // A disabled switch swaps the grey-text and face colours between track and thumb, so on and
    // off still look different.
    if (!enabled) {
        border = ::GetSysColor(COLOR_GRAYTEXT);
        track = on ? border : ::GetSysColor(COLOR_BTNFACE);
        thumb = on ? ::GetSysColor(COLOR_BTNFACE) : border;
    } else if (on) {
        track = border = ::GetSysColor(COLOR_HIGHLIGHT);
        thumb = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else {
        track = ::GetSysColor(COLOR_WINDOW);
        border = thumb = ::GetSysColor(COLOR_WINDOWTEXT);
    }
    RECT switchRect = SwitchRect();
    // Rounding equal to the track height makes both ends half circles.
    int round = switchRect.bottom - switchRect.top;
    TGdiObject trackBrush(::CreateSolidBrush(track));
    TGdiObject borderPen(::CreatePen(PS_SOLID, 1, border));
    HGDIOBJ oldBrush = ::SelectObject(dc, trackBrush.Get());
    HGDIOBJ oldPen = ::SelectObject(dc, borderPen.Get());
    ::RoundRect(dc, switchRect.left, switchRect.top, switchRect.right, switchRect.bottom, round,
                round);
    TGdiObject thumbBrush(::CreateSolidBrush(thumb));
    TGdiObject thumbPen(::CreatePen(PS_SOLID, 1, thumb));
    ::SelectObject(dc, thumbBrush.Get());
    ::SelectObject(dc, thumbPen.Get());
    RECT thumbRect = ThumbRect();
    ::Ellipse(dc, thumbRect.left, thumbRect.top, thumbRect.right, thumbRect.bottom);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);

    const std::wstring& caption = on ? FArgs.StateCaptionOn : FArgs.StateCaptionOff;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    RECT text = CaptionRect();
    ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (::GetFocus() == Handle()) {
        RECT measured = text;
        ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &measured,
                    DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        // The focus rectangle wraps the measured caption one pixel outside it, centred like the
        // DT_VCENTER text and clipped to the client area. The DT_CALCRECT call only measures.
        RECT focus{text.left - 1, (client.bottom - (measured.bottom - measured.top)) / 2 - 1,
                   std::min<LONG>(text.left + (measured.right - measured.left) + 1, client.right),
                   0};
        focus.bottom =
            std::min<LONG>(focus.top + (measured.bottom - measured.top) + 2, client.bottom);
        ::DrawFocusRect(dc, &focus);
    }
    ::BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
}

LRESULT TToggleSwitch::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        TPaintScope paint(Handle());
        Paint(paint.DC());
        return 0;
    }
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so erasing is skipped.
        return 1;
    case WM_SETFONT:
        FFont = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            ::InvalidateRect(Handle(), nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(FFont);
    case WM_ENABLE:
    // Colours and the focus mark depend on these, so the switch is redrawn, and the message still
    // goes on to the base procedure.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        ::InvalidateRect(Handle(), nullptr, FALSE);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (Enabled()) {
            ::SetFocus(Handle());
            ::SetCapture(Handle());
            FPressed = true;
        }
        return 0;
    case WM_LBUTTONUP:
        if (FPressed) {
            FPressed = false;
            ::ReleaseCapture();
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            RECT client = ClientRect();
            // A release outside the client area cancels the click.
            if (::PtInRect(&client, point))
                Toggle();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Losing capture to another window cancels a pending click.
        FPressed = false;
        break;
    case WM_KEYDOWN:
        // Space is consumed even when it repeats, so it never reaches the base procedure.
        if (wParam == VK_SPACE) {
            if (!(lParam & (1 << 30))) // not for auto-repeat
                Toggle();
            return 0;
        }
        break;
    }
    return TControl::WndProc(message, wParam, lParam);
}
