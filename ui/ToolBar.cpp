/*
 * Builds a common-controls tool bar from a list of actions. A null entry becomes a separator, and
 * each button's command id is its index plus KFirstCommand. Each action reaches the bar through a
 * subscription that calls Sync, which copies enabled, checked and visible into the button state
 * and reports changes to screen readers. In keyboard mode, entered through F10, Alt alone or
 * TakeKeyboard and left through ReturnKeyboard, a mark (FFocus) is drawn through custom draw, and
 * the bar remembers where focus came from. Tool tips are created on the first mouse message and
 * the accessible object on the first WM_GETOBJECT.
 */
#include "ToolBar.h"

#include "Handles.h"
#include "ImageList.h"
#include "Label.h"
#include "ToolBarAccessible.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

namespace {

// Button command ids are the index in FActions plus this.
const int KFirstCommand = 100;

// A press posted to the bar (PressLater), wParam the button's index.
UINT PressMessage() {
    // The id is registered on the first call and then kept in the static.
    static const UINT message = ::RegisterWindowMessageW(L"Vesmo.ToolBar.Press");
    return message;
}

// Alt went down and nothing else since: its release alone is for the bar.
thread_local bool GAltAlone = false;

bool KeyHeld(int key) {
    return ::GetKeyState(key) < 0;
}

struct TBarSearch {
    TToolBar* Found = nullptr;
};

// The form's first tool bar that is shown and enabled.
TToolBar* FormToolBar(HWND form) {
    // The callback returns FALSE at the first match, which ends the walk; EnumChildWindows also
    // visits grandchildren.
    TBarSearch search;
    ::EnumChildWindows(
        form,
        [](HWND child, LPARAM param) -> BOOL {
            auto* bar = dynamic_cast<TToolBar*>(TWindow::FromHandle(child));
            if (!bar || !::IsWindowVisible(child) || !::IsWindowEnabled(child))
                return TRUE;
            reinterpret_cast<TBarSearch*>(param)->Found = bar;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// F10 and Alt alone: to the bar, or back from it.
bool ToggleKeyboard(HWND form) {
    TToolBar* bar = FormToolBar(form);
    if (!bar)
        return false;
    // With focus elsewhere, the bar tries to take the keyboard and reports whether it did. On the
    // bar, the key hands focus back and counts as taken.
    if (::GetFocus() != bar->Handle())
        return bar->TakeKeyboard();
    bar->ReturnKeyboard();
    return true;
}

} // namespace

TToolBar::TToolBar(TWindow& parent, TArgs args)
    : FActions(std::move(args.Buttons)), FCaptions(std::move(args.Captions)) {
    // Captions may be fewer than buttons. Padding with empty strings keeps FCaptions indexable by
    // button index, and an empty caption means the action's own.
    FCaptions.resize(FActions.size());
    TCreateParams params;
    // The tool tip comes with the first mouse move over the bar (MakeToolTips).
    params.Style =
        WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN;
    if (args.TabStop)
        params.Style |= WS_TABSTOP;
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
        // A drop-down goes to the first button holding the same action pointer; a null or
        // unmatched Button is skipped.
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
            // The drop-down style overrides the check-group style.
            if (FDropDowns.count(i))
                button.fsStyle = BTNS_DROPDOWN;
        } else {
            button.fsStyle = BTNS_SEP;
            // For a separator, iBitmap is its width in pixels.
            button.iBitmap = 6;
        }
        buttons.push_back(button);
    }
    ::SendMessageW(Handle(), TB_ADDBUTTONSW, buttons.size(),
                   reinterpret_cast<LPARAM>(buttons.data()));
    FStates.resize(FActions.size());
    // FSubscriptions stays parallel to FActions, with 0 for separators, so the destructor can
    // unsubscribe by index. The first Sync sets each button's initial state.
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
    // A reader holding the bar's object learns that it is gone.
    if (FAccessible)
        FAccessible->Disconnect();
    // The tip goes with this object; the bar must not reach it afterwards.
    if (Handle() && FToolTips.Handle())
        ::SendMessageW(Handle(), TB_SETTOOLTIPS, 0, 0);
    // The subscriptions capture this, so they are dropped before the bar goes away.
    for (size_t i = 0; i < FActions.size(); ++i) {
        if (FActions[i])
            FActions[i]->Unsubscribe(FSubscriptions[i]);
    }
}

void TToolBar::Sync(size_t index) {
    if (!Handle())
        return;
    const TAction& action = *FActions[index];
    BYTE state = 0;
    if (action.Enabled())
        state |= TBSTATE_ENABLED;
    if (action.Checked())
        state |= TBSTATE_CHECKED;
    if (!action.Visible())
        state |= TBSTATE_HIDDEN;
    ::SendMessageW(Handle(), TB_SETSTATE, KFirstCommand + index, MAKELONG(state, 0));
    // Child ids for screen readers are the index plus one, since 0 is the bar itself.
    BYTE shown = std::exchange(FStates[index], static_cast<BYTE>(state | 0x80));
    // 0x80 marks a state shown before: the first one is no change.
    if (shown != 0 && shown != FStates[index])
        ::NotifyWinEvent(EVENT_OBJECT_STATECHANGE, Handle(), OBJID_CLIENT,
                         static_cast<LONG>(index) + 1);
    // A button the keyboard was on that can no longer be pressed hands the mark on.
    if (static_cast<int>(index) == FFocus && !Usable(FFocus))
        SetFocusIndex(NextUsable(FFocus, 1));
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
        // The action is looked up by pointer. An unknown action, or -1 from TB_GETSTATE, gives 0.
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
    // A negative hit-test result means no button was hit; a separator also gives -1.
    if (index < 0 || index >= static_cast<int>(FActions.size()) || !FActions[index])
        return -1;
    return index;
}

TAction* TToolBar::ButtonAction(int index) const {
    if (index < 0 || index >= static_cast<int>(FActions.size()))
        return nullptr;
    return FActions[static_cast<size_t>(index)];
}

std::wstring TToolBar::ButtonCaption(int index) const {
    TAction* action = ButtonAction(index);
    if (!action)
        return {};
    const std::wstring& declared = FCaptions[static_cast<size_t>(index)];
    // A caption given in TArgs wins over the action's caption.
    return declared.empty() ? action->Caption() : declared;
}

bool TToolBar::Usable(int index) const {
    TAction* action = ButtonAction(index);
    return action && action->Visible() && action->Enabled();
}

TPopupMenu* TToolBar::DropDownOf(int index) const {
    auto it = FDropDowns.find(static_cast<size_t>(index));
    return it == FDropDowns.end() ? nullptr : it->second.get();
}

bool TToolBar::OpenDropDown(int index, bool byKeyboard) {
    TPopupMenu* menu = DropDownOf(index);
    if (!menu)
        return false;
    RECT rect = ButtonRect(index);
    // The menu opens at the button's bottom-left corner in screen coordinates, and the button is
    // shown pressed while it is open.
    POINT below{rect.left, rect.bottom};
    ::ClientToScreen(Handle(), &below);
    ::SendMessageW(Handle(), TB_PRESSBUTTON, KFirstCommand + index, TRUE);
    TAction* picked = menu->Popup(::GetAncestor(Handle(), GA_ROOT), below.x, below.y,
                                  TPM_LEFTALIGN | TPM_TOPALIGN, byKeyboard);
    // The action may have closed the window.
    if (!Handle())
        return true;
    ::SendMessageW(Handle(), TB_PRESSBUTTON, KFirstCommand + index, FALSE);
    // A dismissed list leaves the keyboard on its button, a picked item gives it back.
    if (picked && FEntered && ::GetFocus() == Handle())
        ReturnKeyboard();
    return true;
}

void TToolBar::Press(int index, bool byKeyboard) {
    if (!Usable(index))
        return;
    // In keyboard mode the mark moves to the pressed button first.
    if (FEntered && ::GetFocus() == Handle())
        SetFocusIndex(index);
    // A drop-down button opens its menu instead of running its action.
    if (OpenDropDown(index, byKeyboard))
        return;
    // As a menu command: the keyboard goes back before the action runs (which may open a
    // box that gives it back to the control it found).
    if (FEntered && ::GetFocus() == Handle())
        ReturnKeyboard();
    FActions[static_cast<size_t>(index)]->Execute();
    // Syncing after Execute picks up whatever the action changed.
    Sync(static_cast<size_t>(index));
}

void TToolBar::PressLater(int index) {
    ::PostMessageW(Handle(), PressMessage(), static_cast<WPARAM>(index), 0);
}

int TToolBar::NextUsable(int from, int step) const {
    int count = static_cast<int>(FActions.size());
    for (int i = 1; i <= count; ++i) {
        // Each index is visited at most once, wrapping both ways, and `from` itself comes last.
        // With 5 buttons, from 4 with step 1 tries 0, 1, 2, 3, 4, and from 0 with step -1 tries 4,
        // 3, 2, 1, 0. Starting at -1 with step 1 begins at 0, and starting at the count with step
        // -1 begins at the last button. The result is -1 when no button is usable.
        int index = ((from + step * i) % count + count) % count;
        if (Usable(index))
            return index;
    }
    return -1;
}

void TToolBar::SetFocusIndex(int index) {
    if (index == FFocus)
        return;
    // Both the old and the new button are repainted so the custom-drawn mark moves; index -1
    // removes the mark and the hot item.
    auto invalidate = [this](int button) {
        if (button >= 0) {
            RECT rect = ButtonRect(button);
            ::InvalidateRect(Handle(), &rect, TRUE);
        }
    };
    invalidate(FFocus);
    FFocus = index;
    // FLastFocus keeps the last real button so WM_SETFOCUS can return to it.
    if (index >= 0)
        FLastFocus = index;
    invalidate(FFocus);
    ::SendMessageW(Handle(), TB_SETHOTITEM, index, 0);
    if (index >= 0)
        ::NotifyWinEvent(EVENT_OBJECT_FOCUS, Handle(), OBJID_CLIENT, index + 1);
}

bool TToolBar::TakeKeyboard(int index) {
    // An unusable index falls back to the first usable button, and with none usable the bar is not
    // entered.
    int target = Usable(index) ? index : NextUsable(-1, 1);
    if (target < 0 || !Handle())
        return false;
    HWND focus = ::GetFocus();
    if (focus != Handle()) {
        // During SetFocus, the WM_SETFOCUS handler reads FPendingFocus to choose the marked
        // button, and then it is cleared. FReturnTo is where ReturnKeyboard goes back to.
        FReturnTo = focus;
        FPendingFocus = target;
        ::SetFocus(Handle());
        FPendingFocus = -1;
    } else {
        SetFocusIndex(target);
    }
    // SetFocus may fail or be redirected, so keyboard mode counts only if focus really arrived.
    FEntered = ::GetFocus() == Handle();
    return FEntered;
}

void TToolBar::ReturnKeyboard() {
    HWND root = ::GetAncestor(Handle(), GA_ROOT);
    HWND target = std::exchange(FReturnTo, nullptr);
    FEntered = false;
    // The remembered window is used only if it still exists under the same top-level window, is
    // visible and enabled, and is not the bar. Otherwise focus goes to the next tab stop after the
    // bar.
    bool takes = target && ::IsWindow(target) && (target == root || ::IsChild(root, target)) &&
                 ::IsWindowVisible(target) && ::IsWindowEnabled(target) && target != Handle();
    if (!takes)
        target = ::GetNextDlgTabItem(root, Handle(), FALSE);
    if (target && target != Handle())
        ::SetFocus(target);
}

bool TToolBar::HandleAccessKey(wchar_t key) {
    if (key == 0)
        return false;
    // The first visible button whose caption has the key decides the outcome.
    for (size_t i = 0; i < FActions.size(); ++i) {
        if (!FActions[i] || !FActions[i]->Visible() ||
            AccessKeyOf(ButtonCaption(static_cast<int>(i))) != key)
            continue;
        // An enabled button's key only; a greyed one's is left to the dialog keys.
        if (!Usable(static_cast<int>(i)))
            return false;
        Press(static_cast<int>(i), true);
        return true;
    }
    return false;
}

bool TToolBar::PreviewFormKey(HWND form, const MSG& message) {
    WPARAM key = message.wParam;
    switch (message.message) {
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN:
        // Alt counts as alone from its first press until its release, as long as no other message
        // comes in between; any other key, character or message clears it.
        if (key == VK_MENU) {
            // A key held repeats; only its first press starts.
            if (!(message.lParam & (1 << 30)))
                GAltAlone = true;
            return false;
        }
        GAltAlone = false;
        // F10 toggles only when Shift, Ctrl and Alt are all up.
        if (key == VK_F10 && !KeyHeld(VK_SHIFT) && !KeyHeld(VK_CONTROL) && !KeyHeld(VK_MENU))
            return ToggleKeyboard(form);
        return false;
    case WM_SYSKEYUP:
    case WM_KEYUP:
        if (key == VK_MENU && std::exchange(GAltAlone, false))
            return ToggleKeyboard(form);
        return false;
    case WM_SYSCHAR: {
        GAltAlone = false;
        // Alt with a letter goes to the form's first shown and enabled bar.
        TToolBar* bar = FormToolBar(form);
        return bar && bar->HandleAccessKey(AccessKeyChar(key));
    }
    default:
        GAltAlone = false;
        return false;
    }
}

bool TToolBar::KeyDown(WPARAM key) {
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT: {
        // Arrows move the mark with wrap-around, and they are consumed even when nothing is
        // usable.
        int next = NextUsable(FFocus, key == VK_LEFT ? -1 : 1);
        if (next >= 0)
            SetFocusIndex(next);
        return true;
    }
    case VK_HOME:
    case VK_END: {
        int next =
            key == VK_HOME ? NextUsable(-1, 1) : NextUsable(static_cast<int>(FActions.size()), -1);
        if (next >= 0)
            SetFocusIndex(next);
        return true;
    }
    case VK_UP:
        return true;
    case VK_DOWN:
        // Down only opens the marked button's drop-down, if it has one.
        if (DropDownOf(FFocus))
            Press(FFocus, true);
        return true;
    case VK_RETURN:
    case VK_SPACE: {
        // The key's character is not for whatever the press opens (a menu would take it).
        MSG typed;
        // Only a waiting CR or space character is removed; any other character stays queued.
        if (::PeekMessageW(&typed, Handle(), WM_CHAR, WM_CHAR, PM_NOREMOVE | PM_NOYIELD) &&
            (typed.wParam == L'\r' || typed.wParam == L' '))
            ::PeekMessageW(&typed, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE | PM_NOYIELD);
        Press(FFocus, true);
        return true;
    }
    case VK_ESCAPE:
        // Outside keyboard mode, Escape is left for the form.
        if (!FEntered)
            return false;
        ReturnKeyboard();
        return true;
    }
    return false;
}

bool TToolBar::DrawFocusMark(NMTBCUSTOMDRAW& draw, LRESULT& result) const {
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        // Per-item notifications are requested only while a mark is shown.
        result = FFocus >= 0 ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
        return true;
    case CDDS_ITEMPREPAINT:
        // Only the marked button gets a post-paint call.
        result = static_cast<int>(draw.nmcd.dwItemSpec) == KFirstCommand + FFocus
                     ? CDRF_NOTIFYPOSTPAINT
                     : CDRF_DODEFAULT;
        return true;
    case CDDS_ITEMPOSTPAINT:
        if (static_cast<int>(draw.nmcd.dwItemSpec) == KFirstCommand + FFocus) {
            RECT mark = draw.nmcd.rc;
            int inset = Scale(3);
            ::InflateRect(&mark, -inset, -inset);
            ::DrawFocusRect(draw.nmcd.hdc, &mark);
        }
        result = CDRF_DODEFAULT;
        return true;
    }
    return false;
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
        // Each tool's rectangle is taken from its button at this moment.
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
    // Only a reader's object posts presses: no bar asks for the message before that.
    if (FAccessible && message == PressMessage()) {
        // The posted press runs with byKeyboard false.
        Press(static_cast<int>(wParam), false);
        return 0;
    }
    switch (message) {
    case WM_GETOBJECT:
        // Only the client object is answered; a zero result goes on to the base procedure.
        if (static_cast<LONG>(lParam) == OBJID_CLIENT)
            if (LRESULT result = AccessibleResult(wParam))
                return result;
        break;
    case WM_GETDLGCODE: {
        // Arrows and characters always stay with the bar. Return is always wanted as a message,
        // but Escape only in keyboard mode, so otherwise the dialog keeps Escape.
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        if (auto* key = reinterpret_cast<const MSG*>(lParam);
            key && key->message == WM_KEYDOWN &&
            (key->wParam == VK_RETURN || (key->wParam == VK_ESCAPE && FEntered)))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETFOCUS: {
        // The base procedure runs first. Then the mark goes to the pending button, else the last
        // marked one, else the first usable button.
        LRESULT result = TControl::WndProc(message, wParam, lParam);
        int index = FPendingFocus;
        if (!Usable(index))
            index = Usable(FLastFocus) ? FLastFocus : NextUsable(-1, 1);
        SetFocusIndex(index);
        return result;
    }
    case WM_KILLFOCUS:
        // Losing focus ends keyboard mode and forgets the return target, whatever took the focus.
        FEntered = false;
        FReturnTo = nullptr;
        SetFocusIndex(-1);
        break;
    case WM_KEYDOWN:
        if (KeyDown(wParam))
            return 0;
        break;
    case WM_KEYUP:
        // KeyDown already consumes the presses of these keys, so their releases are kept from the
        // control as well.
        if (wParam == VK_SPACE || wParam == VK_RETURN)
            return 0;
        break;
    case WM_CHAR:
        // A letter on the bar is an access key, as on a menu bar.
        HandleAccessKey(AccessKeyChar(wParam));
        return 0;
    }
    return TControl::WndProc(message, wParam, lParam);
}

bool TToolBar::HandleCommand(WORD, WORD id) {
    size_t index = static_cast<size_t>(id - KFirstCommand);
    // id minus KFirstCommand can go below zero, but ids under KFirstCommand are rejected before
    // index is used.
    if (id < KFirstCommand || index >= FActions.size() || !FActions[index])
        return false;
    // As in Press, the keyboard goes back before the action runs.
    if (FEntered && ::GetFocus() == Handle())
        ReturnKeyboard();
    FActions[index]->Execute();
    // A check button toggles itself; the action decides.
    if (index < FActions.size())
        Sync(index);
    return true;
}

bool TToolBar::HandleNotify(NMHDR* header, LRESULT& result) {
    if (header->code == NM_CUSTOMDRAW)
        return DrawFocusMark(*reinterpret_cast<NMTBCUSTOMDRAW*>(header), result);
    if (header->code == TBN_HOTITEMCHANGE && FFocus >= 0) {
        // With the keyboard on the bar the mark follows the mouse, and stays when it leaves.
        auto* change = reinterpret_cast<NMTBHOTITEM*>(header);
        int index = change->idNew - KFirstCommand;
        if (change->dwFlags & HICF_LEAVING) {
            // A nonzero result refuses the hot-item change, so the mark stays when the mouse
            // leaves.
            result = 1;
        } else {
            // Only a mouse move onto a usable button moves the mark.
            if ((change->dwFlags & HICF_MOUSE) && Usable(index))
                SetFocusIndex(index);
            result = 0;
        }
        return true;
    }
    if (header->code == TBN_DROPDOWN) {
        int index = reinterpret_cast<NMTOOLBARW*>(header)->iItem - KFirstCommand;
        // A button without a menu refuses the default drop-down handling.
        result = OpenDropDown(index) ? TBDDRET_DEFAULT : TBDDRET_NODEFAULT;
        return true;
    }
    if (header->code != TBN_GETINFOTIPW)
        return false;
    auto* tip = reinterpret_cast<NMTBGETINFOTIPW*>(header);
    size_t index = static_cast<size_t>(tip->iItem - KFirstCommand);
    if (tip->iItem >= KFirstCommand && index < FActions.size() && FActions[index]) {
        // The short hint comes first and the caption is the fallback; lstrcpynW cuts the text to
        // cchTextMax, counting the terminator.
        FTip = FActions[index]->ShortHint();
        if (FTip.empty())
            FTip = FActions[index]->Caption();
        lstrcpynW(tip->pszText, FTip.c_str(), tip->cchTextMax);
    }
    result = 0;
    return true;
}

IAccessible* TToolBar::Accessible() const {
    return FAccessible.Get();
}

LRESULT TToolBar::AccessibleResult(WPARAM flags) {
    // COM setup and the object are created once, on the first request, and kept with the bar until
    // the destructor disconnects the object.
    if (!FAccessible) {
        // The hand-over to the reader goes through COM, on this thread.
        FAccessCom = std::make_unique<TComInit>();
        FAccessible = TToolBarAccessible::Make(*this);
    }
    // __uuidof: the tool chain's oleacc and uuid libraries both define IID_IAccessible.
    LRESULT result = ::LresultFromObject(__uuidof(IAccessible), flags, FAccessible.Get());
    // A negative result is an error, and 0 lets WndProc fall through to the default handling.
    return result > 0 ? result : 0;
}

void TToolBar::DpiChanged(UINT, UINT newDpi) {
    auto images = reinterpret_cast<HIMAGELIST>(::SendMessageW(Handle(), TB_GETIMAGELIST, 0, 0));
    TImageList* list = TImageList::FromHandle(images);
    if (!list)
        return;
    list->SetDpi(newDpi);
    // Once the list has its new size, it is set again with the new image size, and the bar is
    // resized and repainted.
    int width = 0, height = 0;
    ::ImageList_GetIconSize(images, &width, &height);
    ::SendMessageW(Handle(), TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    ::SendMessageW(Handle(), TB_SETBITMAPSIZE, 0, MAKELPARAM(width, height));
    ::SendMessageW(Handle(), TB_AUTOSIZE, 0, 0);
    ::InvalidateRect(Handle(), nullptr, TRUE);
}
