/*
 * Builds the file manager's side of a context menu for tests. It reads the module path that
 * registration wrote, fetches a class factory straight from a loaded module's DllGetClassObject,
 * and makes a selection's data object. ShellDataObject finds the deepest folder that holds all the
 * paths, binds the shell folder for it and asks it for a data object over relative child item
 * lists. When that object's CF_HDROP paths differ from the ones given, a DROPFILES block from
 * MakeDropBlock, served by TBlockDataObject, replaces it. ShellItems instead parses each full path
 * and builds an item array from absolute item lists.
 */
#include "ShellHost.h"

#include "Handles.h"
#include "Registry.h"
#include "ShellExt.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>

using Microsoft::WRL::ComPtr;

// An enabling key that cannot be opened, or that has no default value, gives an empty string
// instead of calling ReadString.
std::wstring RegisteredModule() {
    TRegistry reg(KEY_READ);
    if (!reg.OpenKeyReadOnly(EnablingKeyPath()) || !reg.ValueExists(L""))
        return std::wstring();
    return reg.ReadString(L"");
}

// Resolves DllGetClassObject by name and calls it directly, as COM would after loading the module.
// The cast through a plain function pointer converts the FARPROC. The call's HRESULT is not kept,
// so any failure shows only as a null factory.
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

// With 'wide', the UTF-16 code units are copied as they stand. Narrow keeps only each code unit's
// low byte, so only ASCII survives intact. For example, L"a\0\0" takes 6 bytes wide and 3 narrow.
// GMEM_ZEROINIT leaves the header fields not set here at zero.
HGLOBAL MakeDropBlock(const std::wstring& list, bool wide, DWORD offset) {
    std::string bytes;
    if (wide)
        bytes.assign(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(wchar_t));
    else
        for (wchar_t c : list)
            bytes.push_back(static_cast<char>(c));
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + bytes.size());
    auto* header = static_cast<DROPFILES*>(::GlobalLock(block));
    // A zero offset puts the list right after the header. A nonzero one is written as given, so a
    // test can point pFiles anywhere.
    header->pFiles = offset ? offset : sizeof(DROPFILES);
    header->fWide = wide;
    memcpy(reinterpret_cast<BYTE*>(header) + sizeof(DROPFILES), bytes.data(), bytes.size());
    ::GlobalUnlock(block);
    return block;
}

namespace {

// Serves one HGLOBAL for CF_HDROP. The other IDataObject methods come from TGetDataOnlyObject and
// the reference counting from TTestObject.
class TBlockDataObject : public TTestObject<IDataObject, TGetDataOnlyObject> {
  public:
    TBlockDataObject(HGLOBAL block, HRESULT result) : FBlock(block), FResult(result) {}
    // The object owns the block and frees it when its last reference is released.
    ~TBlockDataObject() override {
        if (FBlock)
            ::GlobalFree(FBlock);
    }
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
        // A failing result given at creation makes every GetData fail with it, before the format
        // is even checked.
        if (FAILED(FResult))
            return FResult;
        // tymed is a bit set, so any request that includes TYMED_HGLOBAL qualifies. Every format
        // other than CF_HDROP is refused.
        if (format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL))
            return DV_E_FORMATETC;
        // The caller owns and frees a copy, as with any data object.
        SIZE_T size = ::GlobalSize(FBlock);
        HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
        memcpy(::GlobalLock(copy), ::GlobalLock(FBlock), size);
        ::GlobalUnlock(copy);
        ::GlobalUnlock(FBlock);
        // A null pUnkForRelease makes ReleaseStgMedium free the copied HGLOBAL itself.
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }

  private:
    HGLOBAL FBlock;
    HRESULT FResult;
};

} // namespace

// Ownership of 'block' passes to the object, which frees it on its final Release.
ComPtr<IDataObject> BlockDataObject(HGLOBAL block, HRESULT result) {
    ComPtr<IDataObject> data;
    *data.GetAddressOf() = new TBlockDataObject(block, result); // born with its one reference
    return data;
}

namespace {

// Everything before the last backslash: "C:\a\b.txt" gives "C:\a", "C:\a" gives "C:", and a path
// without a backslash gives empty.
std::wstring ParentOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Whether 'path' lies below 'folder' (letter case aside).
bool IsBelow(const std::wstring& path, const std::wstring& folder) {
    // The character right after the folder must be a backslash, so "C:\ab" is not below "C:\a". A
    // path of the same length as the folder is never below it.
    return path.size() > folder.size() && path[folder.size()] == L'\\' &&
           ::CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                  static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

// The paths a data object gives as CF_HDROP.
std::vector<std::wstring> DropPaths(IDataObject* data) {
    std::vector<std::wstring> paths;
    // lindex -1 asks for all of the data, and only an HGLOBAL medium is requested.
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium)))
        return paths;
    auto drop = static_cast<HDROP>(medium.hGlobal);
    // 0xFFFFFFFF makes DragQueryFileW return the file count instead of copying a name.
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The sizing call returns the length without the terminator. The buffer holds one more so
        // the NUL fits, and the string is then cut to the copied length.
        std::wstring path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        paths.push_back(std::move(path));
    }
    ::ReleaseStgMedium(&medium);
    return paths;
}

// std::equal over both ranges also requires the same count. Pairs are compared in order, ignoring
// case.
bool SamePaths(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const std::wstring& x, const std::wstring& y) {
            return ::CompareStringOrdinal(x.c_str(), -1, y.c_str(), -1, TRUE) == CSTR_EQUAL;
        });
}

// The deepest folder that holds every path; empty when there is none (other drives), where
// the desktop is the parent.
std::wstring CommonParent(const std::vector<std::wstring>& paths) {
    // Starts at the first path's parent and climbs until every path lies below it. For C:\a\x and
    // C:\b\y, C:\a fails and then C: holds both. Paths on different drives climb past "C:" to
    // empty. The list must not be empty.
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
    // With no common folder, each item is parsed by its full path relative to the desktop.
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
        // Cuts off the folder and its backslash. Folder C:\a with path C:\a\b\c.txt gives b\c.txt,
        // which the folder parses through both levels.
        std::wstring name = folder.empty() ? path : path.substr(folder.size() + 1);
        TPidl child;
        if (FAILED(shellFolder->ParseDisplayName(nullptr, nullptr, name.data(), nullptr,
                                                 child.Put(), nullptr)))
            return data;
        items.push_back(child.Get());
        children.push_back(std::move(child));
    }
    // The result is not checked. A failure leaves 'data' null, and the check below passes it
    // through unchanged.
    shellFolder->GetUIObjectOf(nullptr, static_cast<UINT>(items.size()), items.data(),
                               IID_IDataObject, nullptr,
                               reinterpret_cast<void**>(data.GetAddressOf()));
    // Some shells render only the first level of each item: then the selection is handed over
    // as the file manager's object would give it, the full paths as CF_HDROP.
    if (data && folder != ParentOf(paths[0]) && !SamePaths(DropPaths(data.Get()), paths)) {
        // Each path is followed by its NUL. The final NUL added in the call below ends the list.
        std::wstring list;
        for (const std::wstring& path : paths)
            list += path + L'\0';
        data = BlockDataObject(MakeDropBlock(list + L'\0'));
    }
    return data;
}

// Each path must parse to an absolute item list, or the whole result is null. The TPidl owners
// keep the lists alive until the array has been built from them.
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
