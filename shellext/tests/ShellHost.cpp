#include "ShellHost.h"

#include "Handles.h"
#include "Registry.h"
#include "ShellExt.h"

#include <shlobj.h>

#include <algorithm>

using Microsoft::WRL::ComPtr;

std::wstring RegisteredModule() {
    TRegistry reg(KEY_READ);
    if (!reg.OpenKeyReadOnly(EnablingKeyPath()) || !reg.ValueExists(L""))
        return std::wstring();
    return reg.ReadString(L"");
}

ComPtr<IClassFactory> HandlerFactory(HMODULE module) {
    using TGetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    auto getClassObject = reinterpret_cast<TGetClassObject>(
        reinterpret_cast<void (*)()>(::GetProcAddress(module, "DllGetClassObject")));
    ComPtr<IClassFactory> factory;
    if (getClassObject)
        getClassObject(CLSID_ShellExtension, IID_PPV_ARGS(&factory));
    return factory;
}

namespace {

std::wstring ParentOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Whether 'path' lies below 'folder' (letter case aside).
bool IsBelow(const std::wstring& path, const std::wstring& folder) {
    return path.size() > folder.size() && path[folder.size()] == L'\\' &&
           ::CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                  static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

// The deepest folder that holds every path; empty when there is none (other drives), where
// the desktop is the parent.
std::wstring CommonParent(const std::vector<std::wstring>& paths) {
    std::wstring folder = ParentOf(paths[0]);
    while (!folder.empty() &&
           !std::all_of(paths.begin(), paths.end(),
                        [&](const std::wstring& path) { return IsBelow(path, folder); }))
        folder = ParentOf(folder);
    return folder;
}

} // namespace

ComPtr<IDataObject> ShellDataObject(const std::vector<std::wstring>& paths) {
    ComPtr<IDataObject> data;
    if (paths.empty())
        return data;
    // As the file manager shows search results: one parent folder for the whole selection,
    // each item named relative to it, through as many levels as it takes.
    const std::wstring folder = CommonParent(paths);
    ComPtr<IShellFolder> desktop, shellFolder;
    if (FAILED(::SHGetDesktopFolder(&desktop)))
        return data;
    if (folder.empty()) {
        shellFolder = desktop;
    } else {
        TPidl folderPidl;
        // "C:" alone is the drive's current folder: its root is meant.
        const std::wstring parsed =
            folder.size() == 2 && folder[1] == L':' ? folder + L"\\" : folder;
        if (FAILED(::SHParseDisplayName(parsed.c_str(), nullptr, folderPidl.Put(), 0, nullptr)) ||
            FAILED(desktop->BindToObject(folderPidl.Get(), nullptr, IID_PPV_ARGS(&shellFolder))))
            return data;
    }
    // The children own the item lists; 'items' only points at them for GetUIObjectOf.
    std::vector<TPidl> children;
    std::vector<LPCITEMIDLIST> items;
    for (const std::wstring& path : paths) {
        std::wstring name = folder.empty() ? path : path.substr(folder.size() + 1);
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
