/*
 * Creates a common status bar as a child of its creator and keeps its panel edges in step with the
 * bar's width and DPI. Panel widths are kept in design units. SetParts turns their running sums
 * into scaled right edges, caps each edge just past the client width, and sends the edges only
 * when they differ from the last ones sent. Panel text and simple-mode text go straight to the
 * control by message.
 */
#include "StatusBar.h"

#include <commctrl.h>

#include <algorithm>

TStatusBar::TStatusBar(TWindow& parent, TArgs args) {
    TCreateParams params;
    // CCS_NORESIZE and CCS_NOPARENTALIGN keep the control at the bounds it is given, so it does
    // not dock itself to the parent's bottom edge.
    params.Style = WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN;
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateSubclassed(STATUSCLASSNAMEW, params);
    // The widths are stored once the handle exists, because SetParts reads the bar's client
    // rectangle.
    FPanelWidths = std::move(args.PanelWidths);
    SetParts();
}

// A panel reaching past the bar ends a little beyond its right side, where no edge shows: the
// themed bar draws a panel's whole width with every paint, and one of thousands of pixels costs
// more than the rest of the window.
void TStatusBar::SetParts() {
    const int KHiddenMargin = 8;
    const int limit = static_cast<int>(ClientRect().right) + Scale(KHiddenMargin);
    std::vector<int> edges;
    int right = 0;
    // Each edge is the scaled running sum, capped at the limit. If Scale gives 75 for 50 and 225
    // for 150, widths {50, 100} give edges 75 and 225. With a 120-pixel client and a margin scaled
    // to 12, they become 75 and 132.
    for (int width : FPanelWidths)
        edges.push_back(std::min(Scale(right += width), limit));
    // With no panels nothing is sent. When the edges are unchanged, a repeated WM_SIZE at the same
    // width sends no message either.
    if (edges.empty() || edges == FEdges)
        return;
    FEdges = edges;
    ::SendMessageW(Handle(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

LRESULT TStatusBar::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base handles the message first, so on WM_SIZE the control already has its new size when
    // SetParts reads ClientRect.
    LRESULT result = TControl::WndProc(message, wParam, lParam);
    if (message == WM_SIZE)
        SetParts();
    return result;
}

void TStatusBar::DpiChanged(UINT, UINT) {
    SetParts();
}

void TStatusBar::SetPanelText(int index, const std::wstring& text) {
    ::SendMessageW(Handle(), SB_SETTEXTW, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring TStatusBar::PanelText(int index) const {
    LRESULT info = ::SendMessageW(Handle(), SB_GETTEXTLENGTHW, static_cast<WPARAM>(index), 0);
    // LOWORD holds the text length. The buffer gets one extra character for the terminator and is
    // trimmed back to the length afterwards.
    std::wstring text(static_cast<size_t>(LOWORD(info)) + 1, L'\0');
    ::SendMessageW(Handle(), SB_GETTEXTW, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(text.data()));
    text.resize(LOWORD(info));
    return text;
}

void TStatusBar::SetSimpleText(const std::wstring& text) {
    // Switches into simple mode only when the bar is not already in it; EndSimpleText likewise
    // leaves it only when it is in it.
    if (!Simple())
        ::SendMessageW(Handle(), SB_SIMPLE, TRUE, 0);
    ::SendMessageW(Handle(), SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(text.c_str()));
}

void TStatusBar::EndSimpleText() {
    if (Simple())
        ::SendMessageW(Handle(), SB_SIMPLE, FALSE, 0);
}

bool TStatusBar::Simple() const {
    return ::SendMessageW(Handle(), SB_ISSIMPLE, 0, 0) != FALSE;
}
