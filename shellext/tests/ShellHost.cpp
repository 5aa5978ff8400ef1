#include "ShellHost.h"

#include "Handles.h"
#include "Registry.h"
#include "ShellExt.h"

#include <shlobj.h>

using Microsoft::WRL::ComPtr;

std::wstring RegisteredModule() {
    TRegistry reg(KEY_READ);
    if (!reg.OpenKeyReadOnly(EnablingKeyPath()) || !reg.ValueExists(L""))
        return std::wstring();
    return reg.ReadString(L"");
}

ComPtr<IClassFactory> ClassFactory(HMODULE module, REFCLSID classId) {
    using TGetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    auto getClassObject = reinterpret_cast<TGetClassObject>(
        reinterpret_cast<void (*)()>(::GetProcAddress(module, "DllGetClassObject")));
    ComPtr<IClassFactory> factory;
    if (getClassObject)
        getClassObject(classId, IID_PPV_ARGS(&factory));
    return factory;
}

ComPtr<IClassFactory> HandlerFactory(HMODULE module) {
    return ClassFactory(module, CLSID_ShellExtension);
}

ComPtr<IDataObject> ShellDataObject(const std::vector<std::wstring>& paths) {
    ComPtr<IDataObject> data;
    if (paths.empty())
        return data;
    const std::wstring folder = paths[0].substr(0, paths[0].find_last_of(L'\\'));
    TPidl folderPidl;
    ComPtr<IShellFolder> desktop, shellFolder;
    if (FAILED(::SHParseDisplayName(folder.c_str(), nullptr, folderPidl.Put(), 0, nullptr)) ||
        FAILED(::SHGetDesktopFolder(&desktop)) ||
        FAILED(desktop->BindToObject(folderPidl.Get(), nullptr, IID_PPV_ARGS(&shellFolder))))
        return data;
    // The children own the item lists; 'items' only points at them for GetUIObjectOf.
    std::vector<TPidl> children;
    std::vector<LPCITEMIDLIST> items;
    for (const std::wstring& path : paths) {
        const size_t slash = path.find_last_of(L'\\');
        if (path.substr(0, slash) != folder)
            return data;
        std::wstring name = path.substr(slash + 1);
        TPidl child;
        if (FAILED(shellFolder->ParseDisplayName(nullptr, nullptr, name.data(), nullptr,
                                                 child.Put(), nullptr)))
            return data;
        items.push_back(child.Get());
        children.push_back(std::move(child));
    }
    shellFolder->GetUIObjectOf(nullptr, static_cast<UINT>(items.size()), items.data(),
                               IID_IDataObject, nullptr,
                               reinterpret_cast<void**>(data.GetAddressOf()));
    return data;
}

ComPtr<IShellItemArray> ShellItems(const std::vector<std::wstring>& paths) {
    std::vector<TPidl> owners;
    std::vector<PCIDLIST_ABSOLUTE> items;
    for (const std::wstring& path : paths) {
        TPidl pidl;
        if (FAILED(::SHParseDisplayName(path.c_str(), nullptr, pidl.Put(), 0, nullptr)))
            return nullptr;
        items.push_back(pidl.Get());
        owners.push_back(std::move(pidl));
    }
    ComPtr<IShellItemArray> array;
    if (FAILED(::SHCreateShellItemArrayFromIDLists(static_cast<UINT>(items.size()), items.data(),
                                                   &array)))
        return nullptr;
    return array;
}
