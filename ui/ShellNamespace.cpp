/*
 * Wraps the shell namespace calls the tree needs. The free helpers copy, join and split item lists
 * into TPidl owners and ask the desktop folder for parsed lists and parsing names. TShellFolder
 * owns one absolute list and points FRelative at its last item inside it, then asks its parent
 * folder for the item's name, attributes and order. Its own IShellFolder and its parsing name are
 * fetched on first use and kept in mutable members, so const methods reach the shell at most once
 * for each. Desktop binds itself at once, FromAbsoluteID binds the list's parent, and SubFolders
 * hands its own folder to each child as that child's parent.
 */
#include "ShellNamespace.h"

#include "Errors.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>

using Microsoft::WRL::ComPtr;

namespace {

// A STRRET from GetDisplayNameOf as a string (StrRetToStrW frees what it held).
std::wstring StrRetText(STRRET& name, LPCITEMIDLIST item) {
    // On success the text is a CoTaskMemAlloc block, so it is copied into a std::wstring and
    // freed; a failed conversion or a null text gives an empty string.
    wchar_t* text = nullptr;
    if (FAILED(::StrRetToStrW(&name, item, &text)) || !text)
        return {};
    std::wstring result(text);
    ::CoTaskMemFree(text);
    return result;
}

// A null folder or a failed GetDisplayNameOf gives an empty name, which callers such as FindChild
// read as "no name".
std::wstring NameOf(IShellFolder* folder, LPCITEMIDLIST item, SHGDNF flags) {
    STRRET name{};
    if (!folder || FAILED(folder->GetDisplayNameOf(item, flags, &name)))
        return {};
    return StrRetText(name, item);
}

// The empty list: the desktop.
TPidl EmptyIDList() {
    // Only the two-byte terminator is allocated: a list whose first cb is 0 is empty, and
    // ILIsEmpty treats that as the desktop.
    auto* list = static_cast<LPITEMIDLIST>(::CoTaskMemAlloc(sizeof(USHORT)));
    if (!list)
        throw std::bad_alloc();
    list->mkid.cb = 0;
    return TPidl(list);
}

// The desktop is never bound to itself; any other list is resolved in one BindToObject call from
// the desktop, and a failure gives nullptr.
ComPtr<IShellFolder> BindFolder(LPCITEMIDLIST absolute) {
    ComPtr<IShellFolder> desktop = DesktopShellFolder();
    if (ILIsEmpty(absolute))
        return desktop;
    ComPtr<IShellFolder> folder;
    if (FAILED(desktop->BindToObject(absolute, nullptr, IID_PPV_ARGS(&folder))))
        return nullptr;
    return folder;
}

} // namespace

// A null list gives an empty TPidl without calling ILClone.
TPidl CloneIDList(LPCITEMIDLIST list) {
    return TPidl(list ? ::ILClone(list) : nullptr);
}

TPidl CombineIDLists(LPCITEMIDLIST first, LPCITEMIDLIST second) {
    return TPidl(::ILCombine(first, second));
}

// Copies each item alone with ILCloneFirst: the list A/B/C gives [A], [B], [C]. A null or empty
// list gives no items, and a failed copy throws bad_alloc.
std::vector<TPidl> SplitIDList(LPCITEMIDLIST list) {
    std::vector<TPidl> items;
    for (LPCITEMIDLIST item = list; item && !ILIsEmpty(item); item = ILNext(item)) {
        TPidl one(::ILCloneFirst(item));
        if (!one)
            throw std::bad_alloc();
        items.push_back(std::move(one));
    }
    return items;
}

ComPtr<IShellFolder> DesktopShellFolder() {
    ComPtr<IShellFolder> desktop;
    HRESULT result = ::SHGetDesktopFolder(&desktop);
    if (FAILED(result))
        throw EVesmoError(SysErrorMessage(static_cast<DWORD>(result)));
    return desktop;
}

TPidl ParseDisplayName(const std::wstring& text) {
    TPidl list;
    if (text.empty())
        return list;
    ComPtr<IShellFolder> desktop = DesktopShellFolder();
    std::wstring buffer = text; // ParseDisplayName takes a writable text
    ULONG eaten = 0;
    // A failure resets the list, so callers only need to test it for emptiness.
    if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, buffer.data(), &eaten, list.Put(),
                                         nullptr)))
        list.Reset();
    return list;
}

std::wstring ParsingName(LPCITEMIDLIST absolute) {
    return NameOf(DesktopShellFolder().Get(), absolute, SHGDN_FORPARSING);
}

std::wstring SpecialFolderParsingName(int csidl) {
    TPidl list;
    // A call that succeeds but leaves the list null counts as a failure.
    if (FAILED(::SHGetFolderLocation(nullptr, csidl, nullptr, 0, list.Put())) || !list)
        return {};
    return ParsingName(list.Get());
}

TShellFolder::TShellFolder(ComPtr<IShellFolder> parent, TPidl absolute)
    : FParent(std::move(parent)), FAbsolute(std::move(absolute)) {
    // FRelative points into FAbsolute's own memory, so it is valid only while FAbsolute keeps that
    // block; for A/B/C it points at C, and for the desktop it is the empty list itself.
    FRelative = ILIsEmpty(FAbsolute.Get()) ? FAbsolute.Get() : ::ILFindLastID(FAbsolute.Get());
}

std::unique_ptr<TShellFolder> TShellFolder::Desktop() {
    ComPtr<IShellFolder> desktop = DesktopShellFolder();
    // The desktop serves as its own parent and folder; setting FBound keeps ShellFolder from
    // binding an empty relative list.
    std::unique_ptr<TShellFolder> folder(new TShellFolder(desktop, EmptyIDList()));
    folder->FFolder = desktop;
    folder->FBound = true;
    return folder;
}

std::unique_ptr<TShellFolder> TShellFolder::FromAbsoluteID(LPCITEMIDLIST absolute) {
    if (!absolute || ILIsEmpty(absolute))
        return Desktop();
    // Removing the last item gives the parent list: A/B for A/B/C, or the empty list for A, which
    // BindFolder answers with the desktop.
    TPidl parentList = CloneIDList(absolute);
    if (!parentList || !::ILRemoveLastID(parentList.Get()))
        return nullptr;
    ComPtr<IShellFolder> parent = BindFolder(parentList.Get());
    if (!parent)
        return nullptr;
    // A second clone is needed because parentList was cut short; this one becomes the object's own
    // list.
    TPidl copy = CloneIDList(absolute);
    if (!copy)
        throw std::bad_alloc();
    return std::unique_ptr<TShellFolder>(new TShellFolder(std::move(parent), std::move(copy)));
}

const std::wstring& TShellFolder::PathName() const {
    // A failed lookup caches the empty string too, so the shell is not asked again.
    if (!FPathName)
        FPathName = ParsingName(FAbsolute.Get());
    return *FPathName;
}

std::wstring TShellFolder::DisplayName() const {
    return NameOf(FParent.Get(), FRelative, SHGDN_NORMAL | SHGDN_INFOLDER);
}

IShellFolder* TShellFolder::ShellFolder() const {
    // FBound is set before binding, so a failed bind is remembered and later calls return nullptr
    // at once.
    if (!FBound) {
        FBound = true;
        if (FAILED(FParent->BindToObject(FRelative, nullptr, IID_PPV_ARGS(&FFolder))))
            FFolder.Reset();
    }
    return FFolder.Get();
}

bool TShellFolder::IsDesktop() const {
    return ILIsEmpty(FAbsolute.Get());
}

SFGAOF TShellFolder::Attributes(SFGAOF wanted) const {
    // GetAttributesOf reads the wanted bits on entry and may report more on return; masking keeps
    // only the wanted ones, and any failure gives 0.
    SFGAOF attributes = wanted;
    LPCITEMIDLIST item = FRelative;
    if (FAILED(FParent->GetAttributesOf(1, &item, &attributes)))
        return 0;
    return attributes & wanted;
}

int TShellFolder::ImageIndex(bool open) const {
    SHFILEINFOW info{};
    UINT flags = SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | (open ? SHGFI_OPENICON : 0);
    // With SHGFI_PIDL the first argument is read as an absolute item list, not a path; a zero
    // return gives -1.
    if (!::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(FAbsolute.Get()), 0, &info, sizeof(info),
                          flags))
        return -1;
    return info.iIcon;
}

std::vector<std::unique_ptr<TShellFolder>> TShellFolder::SubFolders() const {
    std::vector<std::unique_ptr<TShellFolder>> folders;
    IShellFolder* self = ShellFolder();
    if (!self)
        return folders;
    ComPtr<IEnumIDList> items;
    // Only S_OK counts, so S_FALSE also gives no folders.
    if (self->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, &items) != S_OK ||
        !items)
        return folders;
    // Each child holds its own reference to this folder as its parent.
    ComPtr<IShellFolder> parent(self);
    for (;;) {
        TPidl item;
        ULONG fetched = 0;
        // The loop ends at the end of the enumeration, on an error, or on a null item.
        if (items->Next(1, item.Put(), &fetched) != S_OK || fetched != 1 || !item)
            break;
        TPidl absolute = CombineIDLists(FAbsolute.Get(), item.Get());
        if (!absolute)
            throw std::bad_alloc();
        folders.push_back(
            std::unique_ptr<TShellFolder>(new TShellFolder(parent, std::move(absolute))));
    }
    // CompareIDs carries its sign in the low 16 bits of the code, hence the cast to short; a
    // failed comparison counts as "not less", and the stable sort keeps enumeration order for
    // ties.
    std::stable_sort(folders.begin(), folders.end(), [self](const auto& a, const auto& b) {
        HRESULT order = self->CompareIDs(0, a->RelativeID(), b->RelativeID());
        return SUCCEEDED(order) && static_cast<short>(HRESULT_CODE(order)) < 0;
    });
    return folders;
}

bool TShellFolder::IsItem(LPCITEMIDLIST relative) const {
    // A code of 0 means the parent folder sees both lists as the same item.
    HRESULT order = FParent->CompareIDs(0, FRelative, relative);
    return SUCCEEDED(order) && HRESULT_CODE(order) == 0;
}
