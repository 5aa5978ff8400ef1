#include "StatusBar.h"

#include <commctrl.h>

TStatusBar::TStatusBar(TWindow& parent, TArgs args) {
    TCreateParams params;
    params.Style = WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN;
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateSubclassed(STATUSCLASSNAMEW, params);
    FPanelWidths = std::move(args.PanelWidths);
    SetParts();
}

void TStatusBar::SetParts() {
    std::vector<int> edges;
    int right = 0;
    for (int width : FPanelWidths)
        edges.push_back(Scale(right += width));
    if (!edges.empty())
        ::SendMessageW(Handle(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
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
    std::wstring text(static_cast<size_t>(LOWORD(info)) + 1, L'\0');
    ::SendMessageW(Handle(), SB_GETTEXTW, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(text.data()));
    text.resize(LOWORD(info));
    return text;
}

void TStatusBar::SetSimpleText(const std::wstring& text) {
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
