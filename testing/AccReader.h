// A control's accessible object as a screen reader gets it (WM_GETOBJECT, then the system's
// hand-over), read through plain calls. The thread needs COM.
#pragma once

#include <windows.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <string>

struct TAccReader {
    Microsoft::WRL::ComPtr<IAccessible> Object;

    // The window's own object for OBJID_CLIENT; Object stays empty when it answers none.
    explicit TAccReader(HWND window) {
        LRESULT result = ::SendMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
        if (result > 0)
            ::ObjectFromLresult(result, __uuidof(IAccessible), 0,
                                reinterpret_cast<void**>(Object.GetAddressOf()));
    }
    static VARIANT Child(long id) {
        VARIANT child;
        child.vt = VT_I4;
        child.lVal = id;
        return child;
    }
    std::wstring Name(long id) const { return Text(&IAccessible::get_accName, id); }
    std::wstring ShortCut(long id) const { return Text(&IAccessible::get_accKeyboardShortcut, id); }
    std::wstring DefaultAction(long id) const {
        return Text(&IAccessible::get_accDefaultAction, id);
    }
    std::wstring Description(long id) const { return Text(&IAccessible::get_accDescription, id); }
    // -1 when there is none.
    long Role(long id) const { return Number(&IAccessible::get_accRole, id); }
    long State(long id) const { return Number(&IAccessible::get_accState, id); }

  private:
    std::wstring Text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*),
                      long id) const {
        BSTR text = nullptr;
        HRESULT result = (Object.Get()->*get)(Child(id), &text);
        std::wstring value = SUCCEEDED(result) && text ? std::wstring(text) : L"";
        ::SysFreeString(text);
        return value;
    }
    long Number(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*), long id) const {
        VARIANT value;
        ::VariantInit(&value);
        return SUCCEEDED((Object.Get()->*get)(Child(id), &value)) && value.vt == VT_I4 ? value.lVal
                                                                                       : -1;
    }
};
