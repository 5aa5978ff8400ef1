#include "ToolBar.h"

#include "ImageList.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// Button command ids are the index in FActions plus this.
const int KFirstCommand = 100;

} // namespace

TToolBar::TToolBar(TWindow& parent, TArgs args) : FActions(std::move(args.Buttons)) {
    TCreateParams params;
    // The tool tip comes with the first mouse move over the bar (MakeToolTips).
    params.Style =
        WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN;
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateSubclassed(TOOLBARCLASSNAMEW, params);
    ::SendMessageW(Handle(), TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    if (TImageList* images = TImageList::FromHandle(args.Images))
        images->SetDpi(Dpi());
    ::SendMessageW(Handle(), TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(args.Images));
    for (auto& dropDown : args.DropDowns) {
        auto it = std::find(FActions.begin(), FActions.end(), dropDown.Button);
        if (dropDown.Button && it != FActions.end())
            FDropDowns[static_cast<size_t>(it - FActions.begin())] =
                std::make_unique<TPopupMenu>(std::move(dropDown.Items));
    }
    if (!FDropDowns.empty())
        ::SendMessageW(Handle(), TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    std::vector<TBBUTTON> buttons;
    for (size_t i = 0; i < FActions.size(); ++i) {
        TBBUTTON button{};
        button.idCommand = KFirstCommand + static_cast<int>(i);
        button.iString = -1;
        if (TAction* action = FActions[i]) {
            button.iBitmap = action->ImageIndex();
            button.fsStyle = BTNS_BUTTON;
            if (action->GroupIndex() > 0)
                button.fsStyle = BTNS_CHECKGROUP;
            if (FDropDowns.count(i))
                button.fsStyle = BTNS_DROPDOWN;
        } else {
            button.fsStyle = BTNS_SEP;
            button.iBitmap = 6;
        }
        buttons.push_back(button);
    }
    ::SendMessageW(Handle(), TB_ADDBUTTONSW, buttons.size(),
                   reinterpret_cast<LPARAM>(buttons.data()));
    for (size_t i = 0; i < FActions.size(); ++i) {
        if (TAction* action = FActions[i]) {
            FSubscriptions.push_back(action->Subscribe([this, i] { Sync(i); }));
            Sync(i);
        } else {
            FSubscriptions.push_back(0);
        }
    }
}

TToolBar::~TToolBar() {
    // The tip goes with this object; the bar must not reach it afterwards.
    if (Handle() && FToolTips.Handle())
        ::SendMessageW(Handle(), TB_SETTOOLTIPS, 0, 0);
    for (size_t i = 0; i < FActions.size(); ++i) {
        if (FActions[i])
            FActions[i]->Unsubscribe(FSubscriptions[i]);
    }
}

void TToolBar::Sync(size_t index) {
    const TAction& action = *FActions[index];
    BYTE state = 0;
    if (action.Enabled())
        state |= TBSTATE_ENABLED;
    if (action.Checked())
        state |= TBSTATE_CHECKED;
    if (!action.Visible())
        state |= TBSTATE_HIDDEN;
    ::SendMessageW(Handle(), TB_SETSTATE, KFirstCommand + index, MAKELONG(state, 0));
}

int TToolBar::ButtonCount() const {
    return static_cast<int>(::SendMessageW(Handle(), TB_BUTTONCOUNT, 0, 0));
}

RECT TToolBar::ButtonRect(int index) const {
    RECT rect{};
    ::SendMessageW(Handle(), TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
    return rect;
}

BYTE TToolBar::ButtonState(const TAction& action) const {
    for (size_t i = 0; i < FActions.size(); ++i) {
        if (FActions[i] == &action) {
            LRESULT state = ::SendMessageW(Handle(), TB_GETSTATE, KFirstCommand + i, 0);
            return state == -1 ? 0 : static_cast<BYTE>(state);
        }
    }
    return 0;
}

int TToolBar::ButtonAt(POINT client) const {
    auto index = static_cast<int>(
        ::SendMessageW(Handle(), TB_HITTEST, 0, reinterpret_cast<LPARAM>(&client)));
    if (index < 0 || index >= static_cast<int>(FActions.size()) || !FActions[index])
        return -1;
    return index;
}

TPopupMenu* TToolBar::DropDownOf(int index) const {
    auto it = FDropDowns.find(static_cast<size_t>(index));
    return it == FDropDowns.end() ? nullptr : it->second.get();
}

bool TToolBar::OpenDropDown(int index) {
    TPopupMenu* menu = DropDownOf(index);
    if (!menu)
        return false;
    RECT rect = ButtonRect(index);
    POINT below{rect.left, rect.bottom};
    ::ClientToScreen(Handle(), &below);
    ::SendMessageW(Handle(), TB_PRESSBUTTON, KFirstCommand + index, TRUE);
    menu->Popup(::GetAncestor(Handle(), GA_ROOT), below.x, below.y);
    // The action may have closed the window.
    if (Handle())
        ::SendMessageW(Handle(), TB_PRESSBUTTON, KFirstCommand + index, FALSE);
    return true;
}

void TToolBar::MakeToolTips() {
    TOwnedWindow::TCreateParams params;
    params.Style = WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX;
    params.ExStyle = WS_EX_TOPMOST;
    params.Parent = Handle();
    FToolTips.Create(TOOLTIPS_CLASSW, params);
    // Made with the bar, each button would be a tool asking the bar for its text: so it is.
    for (size_t i = 0; i < FActions.size(); ++i) {
        if (!FActions[i])
            continue;
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = Handle();
        tool.uId = KFirstCommand + i;
        tool.rect = ButtonRect(static_cast<int>(i));
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        ::SendMessageW(FToolTips.Handle(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    ::SendMessageW(Handle(), TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(FToolTips.Handle()), 0);
}

LRESULT TToolBar::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Most bars are never pointed at long enough for a tip: it costs nothing until they are.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && !FToolTips.Handle())
        MakeToolTips();
    return TControl::WndProc(message, wParam, lParam);
}

bool TToolBar::HandleCommand(WORD, WORD id) {
    size_t index = static_cast<size_t>(id - KFirstCommand);
    if (id < KFirstCommand || index >= FActions.size() || !FActions[index])
        return false;
    FActions[index]->Execute();
    // A check button toggles itself; the action decides.
    if (index < FActions.size())
        Sync(index);
    return true;
}

bool TToolBar::HandleNotify(NMHDR* header, LRESULT& result) {
    if (header->code == TBN_DROPDOWN) {
        int index = reinterpret_cast<NMTOOLBARW*>(header)->iItem - KFirstCommand;
        result = OpenDropDown(index) ? TBDDRET_DEFAULT : TBDDRET_NODEFAULT;
        return true;
    }
    if (header->code != TBN_GETINFOTIPW)
        return false;
    auto* tip = reinterpret_cast<NMTBGETINFOTIPW*>(header);
    size_t index = static_cast<size_t>(tip->iItem - KFirstCommand);
    if (tip->iItem >= KFirstCommand && index < FActions.size() && FActions[index]) {
        FTip = FActions[index]->ShortHint();
        if (FTip.empty())
            FTip = FActions[index]->Caption();
        lstrcpynW(tip->pszText, FTip.c_str(), tip->cchTextMax);
    }
    result = 0;
    return true;
}

void TToolBar::DpiChanged(UINT, UINT newDpi) {
    auto images = reinterpret_cast<HIMAGELIST>(::SendMessageW(Handle(), TB_GETIMAGELIST, 0, 0));
    TImageList* list = TImageList::FromHandle(images);
    if (!list)
        return;
    list->SetDpi(newDpi);
    int width = 0, height = 0;
    ::ImageList_GetIconSize(images, &width, &height);
    ::SendMessageW(Handle(), TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    ::SendMessageW(Handle(), TB_SETBITMAPSIZE, 0, MAKELPARAM(width, height));
    ::SendMessageW(Handle(), TB_AUTOSIZE, 0, 0);
    ::InvalidateRect(Handle(), nullptr, TRUE);
}
