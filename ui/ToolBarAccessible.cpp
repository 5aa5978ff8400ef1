/*
 * Serves a tool bar's buttons to screen readers. Child ids are turned into button indexes in one
 * place, Child, and every answer is then read from the live bar (ButtonAction, ButtonState,
 * DropDownOf, FocusIndex, Usable), so nothing is cached here. Questions about the bar itself go
 * partly to the system's own object for the window, FWindowObject, which supplies its parent and
 * its place among sibling windows. Once the bar calls Disconnect, every call that goes through
 * Child or checks FBar returns RPC_E_DISCONNECTED instead of touching a bar that is gone.
 */
#include "ToolBarAccessible.h"

#include "Actions.h"
#include "Errors.h"
#include "Label.h"
#include "ToolBar.h"
#include "UiStrings.h"

#include <string>

namespace {

// An empty text gives S_FALSE with a null string, so a reader sees "none" rather than an empty
// name; the out pointer is cleared first so a failure never leaves garbage in it.
HRESULT GiveText(const std::wstring& text, BSTR* out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (text.empty())
        return S_FALSE;
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The caller must have initialized the VARIANT; only its type and long value are set.
void GiveChild(VARIANT* out, long child) {
    out->vt = VT_I4;
    out->lVal = child;
}

std::wstring UiStr(UINT id) {
    return LoadStr(::GetModuleHandleW(nullptr), id);
}

} // namespace

// The object is born with one reference (FRefs starts at 1), so Attach takes that reference
// without an AddRef; the returned pointer is then its only owner.
Microsoft::WRL::ComPtr<TToolBarAccessible> TToolBarAccessible::Make(TToolBar& bar) {
    Microsoft::WRL::ComPtr<TToolBarAccessible> object;
    object.Attach(new TToolBarAccessible(bar));
    return object;
}

// If the system object cannot be made, FWindowObject stays empty and the methods that rely on it
// answer S_FALSE instead.
TToolBarAccessible::TToolBarAccessible(TToolBar& bar) : FBar(&bar) {
    ::CreateStdAccessibleObject(bar.Handle(), OBJID_CLIENT, IID_PPV_ARGS(&FWindowObject));
}

// Called by the bar as it goes; from then on Child fails, so no later call from a reader reaches
// the freed bar.
void TToolBarAccessible::Disconnect() {
    FBar = nullptr;
    FWindowObject.Reset();
}

// Child 0 is the bar itself and gives index -1; buttons are 1 to ButtonCount. For example, lVal 3
// gives index 2, and lVal equal to ButtonCount + 1 is refused.
bool TToolBarAccessible::Child(const VARIANT& child, int& index, HRESULT& result) const {
    if (!FBar || !FBar->Handle()) {
        result = RPC_E_DISCONNECTED;
        return false;
    }
    if (child.vt != VT_I4 || child.lVal < 0 || child.lVal > FBar->ButtonCount()) {
        result = E_INVALIDARG;
        return false;
    }
    index = child.lVal - 1;
    return true;
}

// IDispatch is answered with the same pointer, as IAccessible derives from it.
HRESULT TToolBarAccessible::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IAccessible)) {
        *object = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG TToolBarAccessible::AddRef() {
    return ++FRefs;
}

// The count is read into a local before the delete, so the object is never touched after it frees
// itself.
ULONG TToolBarAccessible::Release() {
    ULONG refs = --FRefs;
    if (refs == 0)
        delete this;
    return refs;
}

HRESULT TToolBarAccessible::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT TToolBarAccessible::GetTypeInfo(UINT, LCID, ITypeInfo**) {
    return E_NOTIMPL;
}

HRESULT TToolBarAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT TToolBarAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) {
    return E_NOTIMPL;
}

HRESULT TToolBarAccessible::get_accParent(IDispatch** parent) {
    if (!parent)
        return E_POINTER;
    *parent = nullptr;
    if (!FBar)
        return RPC_E_DISCONNECTED;
    return FWindowObject ? FWindowObject->get_accParent(parent) : S_FALSE;
}

HRESULT TToolBarAccessible::get_accChildCount(long* count) {
    if (!count)
        return E_POINTER;
    if (!FBar || !FBar->Handle())
        return RPC_E_DISCONNECTED;
    *count = FBar->ButtonCount();
    return S_OK;
}

// A valid button child gives S_FALSE with a null pointer. Child 0 is refused because the bar is
// this object, not a child of it.
HRESULT TToolBarAccessible::get_accChild(VARIANT child, IDispatch** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    int index = -1;
    HRESULT result = S_OK;
    if (!Child(child, index, result))
        return result;
    // Buttons are simple elements of the bar, not objects of their own.
    return index < 0 ? E_INVALIDARG : S_FALSE;
}

// The bar's own name comes from the string resources; a separator has no action and so gets
// S_FALSE.
HRESULT TToolBarAccessible::get_accName(VARIANT child, BSTR* name) {
    int index = -1;
    HRESULT result = S_OK;
    if (!Child(child, index, result))
        return result;
    if (index < 0)
        return GiveText(UiStr(IDS_UI_TOOLBAR_NAME), name);
    TAction* action = FBar->ButtonAction(index);
    return GiveText(action ? action->Caption() : std::wstring(), name);
}

HRESULT TToolBarAccessible::get_accValue(VARIANT child, BSTR* value) {
    int index = -1;
    HRESULT result = S_OK;
    if (!Child(child, index, result))
        return result;
    return GiveText({}, value);
}

// For child 0, ButtonAction(-1) gives nullptr and so no description. A hint such as "Open|Opens a
// file" gives "Opens a file"; a hint without '|' gives none.
HRESULT TToolBarAccessible::get_accDescription(VARIANT child, BSTR* description) {
    int index = -1;
    HRESULT result = S_OK;
    if (!Child(child, index, result))
        return result;
    TAction* action = FBar->ButtonAction(index);
    std::wstring text;
    // The hint's long part, as a status bar would show it.
    if (size_t bar = action ? action->Hint().find(L'|') : std::wstring::npos;
        bar != std::wstring::npos)
        text = action->Hint().substr(bar + 1);
    return GiveText(text, description);
}

// The checks run in order, so a button with a drop-down list is a button menu even when its action
// is in a group.
HRESULT TToolBarAccessible::get_accRole(VARIANT child, VARIANT* role) {
    if (!role)
        return E_POINTER;
    ::VariantInit(role);
    int index = -1;
    HRESULT result = S_OK;
    if (!Child(child, index, result))
        return result;
    long kind = ROLE_SYSTEM_TOOLBAR;
    if (index >= 0) {
        TAction* action = FBar->ButtonAction(index);
        if (!action)
            kind = ROLE_SYSTEM_SEPARATOR;
        else if (FBar->DropDownOf(index))
            kind = ROLE_SYSTEM_BUTTONMENU;
        else if (action->GroupIndex() > 0)
            kind = ROLE_SYSTEM_RADIOBUTTON; // one of the group is chosen
        else
            kind = ROLE_SYSTEM_PUSHBUTTON;
    }
    GiveChild(role, kind);
    return S_OK;
}

// The bar is focused only when the window itself holds the keyboard, and a button only when it is
// also the one FocusIndex names. Separators get no flags. TB_GETHOTITEM gives -1 when no button is
// hot, which never equals a valid index.
HRESULT TToolBarAccessible::get_accState(VARIANT child, VARIANT* state) {
    if (!state)
        return E_POINTER;
    ::VariantInit(state);
    int index = -1;
    HRESULT result = S_OK;
    if (!Child(child, index, result))
        return result;
    bool barFocused = ::GetFocus() == FBar->Handle();
    long flags = 0;
    if (index < 0) {
        flags = STATE_SYSTEM_FOCUSABLE;
        if (barFocused)
            flags |= STATE_SYSTEM_FOCUSED;
        if (!::IsWindowVisible(FBar->Handle()))
            flags |= STATE_SYSTEM_INVISIBLE;
        if (!::IsWindowEnabled(FBar->Handle()))
            flags |= STATE_SYSTEM_UNAVAILABLE;
    } else if (TAction* action = FBar->ButtonAction(index)) {
        BYTE shown = FBar->ButtonState(*action);
        if (!action->Visible())
            flags |= STATE_SYSTEM_INVISIBLE;
        if (!action->Enabled())
            flags |= STATE_SYSTEM_UNAVAILABLE;
        if (FBar->Usable(index))
            flags |= STATE_SYSTEM_FOCUSABLE;
        if (barFocused && FBar->FocusIndex() == index)
            flags |= STATE_SYSTEM_FOCUSED;
        if (shown & TBSTATE_CHECKED)
            flags |= STATE_SYSTEM_CHECKED;
        if (shown & TBSTATE_PRESSED)
            flags |= STATE_SYSTEM_PRESSED;
        if (FBar->DropDownOf(index))
            flags |= STATE_SYSTEM_HASPOPUP;
        if (::SendMessageW(FBar->Handle(), TB_GETHOTITEM, 0, 0) == index)
            flags |= STATE_SYSTEM_HOTTRACKED;
    }
    GiveChild(state, flags);
    return S_OK;
}

HRESULT TToolBarAccessible::get_accHelp(VARIANT child, BSTR* help) {
    int index = -1;
    HRESULT result = S_OK;
    if (!Child(child, index, result))
        return result;
    return GiveText({}, help);
}

HRESULT TToolBarAccessible::get_accHelpTopic(BSTR* file, VARIANT, long* topic) {
    if (file)
        *file = nullptr;
    if (topic)
        *topic = 0;
    return DISP_E_MEMBERNOTFOUND;
}

// The bar itself answers with the key that moves the keyboard to it.
HRESULT TToolBarAccessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortCut) {
    int index = -1;
    HRESULT result = S_OK;
    if (!Child(child, index, result))
        return result;
    if (index < 0)
        return GiveText(L"F10", shortCut);
    TAction* action = FBar->ButtonAction(index);
    std::wstring text =
        action && action->OwnsShortCut() ? ShortCutText(action->ShortCut()) : std::wstring();
    // Without a shortcut that reaches its action, the button's access key.
    if (wchar_t key = AccessKeyOf(FBar->ButtonCaption(index)); text.empty() && key)
        text = std::wstring(L"Alt+") + key;
    return GiveText(text, shortCut);
}

// When the bar has the keyboard, FocusIndex -1 gives child 0, the bar itself.
HRESULT TToolBarAccessible::get_accFocus(VARIANT* child) {
    if (!child)
        return E_POINTER;
    ::VariantInit(child);
    if (!FBar || !FBar->Handle())
        return RPC_E_DISCONNECTED;
    if (::GetFocus() != FBar->Handle())
        return S_FALSE;
    GiveChild(child, FBar->FocusIndex() + 1);
    return S_OK;
}

HRESULT TToolBarAccessible::get_accSelection(VARIANT* children) {
    if (!children)
        return E_POINTER;
    ::VariantInit(children);
    return FBar ? S_FALSE : RPC_E_DISCONNECTED;
}

// Separators and the bar have no default action. A button with a list opens it; any other button
// is pressed.
HRESULT TToolBarAccessible::get_accDefaultAction(VARIANT child, BSTR* action) {
    int index = -1;
    HRESULT result = S_OK;
    if (!Child(child, index, result))
        return result;
    if (index < 0 || !FBar->ButtonAction(index))
        return GiveText({}, action);
    return GiveText(UiStr(FBar->DropDownOf(index) ? IDS_UI_OPEN : IDS_UI_PRESS), action);
}

// Only taking the focus is supported. A button takes it only when TakeKeyboard accepts it, so a
// hidden or disabled one gives S_FALSE.
HRESULT TToolBarAccessible::accSelect(long flags, VARIANT child) {
    int index = -1;
    HRESULT result = S_OK;
    if (!Child(child, index, result))
        return result;
    if (flags != SELFLAG_TAKEFOCUS)
        return DISP_E_MEMBERNOTFOUND;
    if (index < 0) {
        ::SetFocus(FBar->Handle());
        return S_OK;
    }
    return FBar->TakeKeyboard(index) ? S_OK : S_FALSE;
}

HRESULT TToolBarAccessible::accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) {
    if (!left || !top || !width || !height)
        return E_POINTER;
    *left = *top = *width = *height = 0;
    int index = -1;
    HRESULT result = S_OK;
    if (!Child(child, index, result))
        return result;
    // Both rectangles are in the bar's client coordinates; the two corners are mapped to screen
    // coordinates, as a reader expects.
    RECT rect = index < 0 ? FBar->ClientRect() : FBar->ButtonRect(index);
    ::MapWindowPoints(FBar->Handle(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
    *left = rect.left;
    *top = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
}

// Child ids count from 1, so from button index i the next is i + 2 and the previous is i. For
// example, from index 0 the previous is 0, which is out of range and gives S_FALSE; up and down
// leave next at 0 and give the same answer.
HRESULT TToolBarAccessible::accNavigate(long direction, VARIANT start, VARIANT* end) {
    if (!end)
        return E_POINTER;
    ::VariantInit(end);
    int index = -1;
    HRESULT result = S_OK;
    if (!Child(start, index, result))
        return result;
    long count = FBar->ButtonCount(), next = 0;
    if (index < 0) {
        if (direction == NAVDIR_FIRSTCHILD)
            next = 1;
        else if (direction == NAVDIR_LASTCHILD)
            next = count;
        else
            return FWindowObject ? FWindowObject->accNavigate(direction, start, end) : S_FALSE;
    } else if (direction == NAVDIR_NEXT || direction == NAVDIR_RIGHT) {
        next = index + 2;
    } else if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_LEFT) {
        next = index;
    }
    if (next < 1 || next > count)
        return S_FALSE;
    GiveChild(end, next);
    return S_OK;
}

// A point over a separator or over no button gives ButtonAt -1, which becomes child 0, the bar
// itself.
HRESULT TToolBarAccessible::accHitTest(long x, long y, VARIANT* child) {
    if (!child)
        return E_POINTER;
    ::VariantInit(child);
    if (!FBar || !FBar->Handle())
        return RPC_E_DISCONNECTED;
    POINT at{x, y};
    ::ScreenToClient(FBar->Handle(), &at);
    RECT client = FBar->ClientRect();
    if (!::PtInRect(&client, at))
        return S_FALSE;
    GiveChild(child, FBar->ButtonAt(at) + 1);
    return S_OK;
}

// Only a shown, enabled button that is not a separator can be pressed; the bar itself has no
// action.
HRESULT TToolBarAccessible::accDoDefaultAction(VARIANT child) {
    int index = -1;
    HRESULT result = S_OK;
    if (!Child(child, index, result))
        return result;
    if (index < 0)
        return DISP_E_MEMBERNOTFOUND;
    if (!FBar->Usable(index))
        return E_FAIL;
    // The reader's call returns first: the action may open a box of its own.
    FBar->PressLater(index);
    return S_OK;
}

HRESULT TToolBarAccessible::put_accName(VARIANT, BSTR) {
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT TToolBarAccessible::put_accValue(VARIANT, BSTR) {
    return DISP_E_MEMBERNOTFOUND;
}
