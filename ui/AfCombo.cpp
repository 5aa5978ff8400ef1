/*
 * Gives a drop-down combo box a history list and shell auto-completion. Every string added to or
 * removed from the box is mirrored into a locked TSharedStrings, which TStringsEnumerator hands to
 * the auto-complete object. TFileSystemEnumerator lists folder entries when the shell's own ISF
 * list does not enumerate. CreateWnd puts a filter around the edit that swallows Enter and Escape
 * characters and schedules the auto-complete object for after the first idle. DestroyWnd disables
 * and releases that object and unwinds the edit's procedures before the window goes. PushHistory
 * keeps the latest entry first, with no case-insensitive duplicates and within the limit.
 */
#include "AfCombo.h"

#include "Application.h"
#include "Errors.h"

#include <commctrl.h>
#include <shldisp.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>

using Microsoft::WRL::ComPtr;

namespace {

// Copies a text into memory of the COM task allocator, as IEnumString hands strings out.
LPOLESTR TaskString(const std::wstring& text) {
    // One extra character holds the terminating NUL. memset zeroes it and memcpy fills the rest,
    // so empty text gives a valid "". On allocation failure the result is null and callers stop
    // fetching.
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPOLESTR>(::CoTaskMemAlloc(bytes));
    if (copy) {
        std::memset(copy, 0, bytes);
        std::memcpy(copy, text.c_str(), text.size() * sizeof(wchar_t));
    }
    return copy;
}

bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
    // With TRUE, CompareStringOrdinal compares code points while ignoring case, not by locale
    // rules.
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// The most-recently-used list object of the shell.
const CLSID KClsidAclMru = {
    0x6756a641, 0xde71, 0x11d0, {0x83, 0x1b, 0x00, 0xaa, 0x00, 0x5b, 0x43, 0x83}};

// Name of the window property that holds the edit procedure lying under the filter.
const wchar_t* const KOuterProcProp = L"VesmoAfOuterProc";

// Outermost on the edit field, above the auto-complete object: the characters that Enter and
// Escape produce are no text for a one-line field, and some auto-complete objects would take
// them as typing and open the suggestions again that the key just closed. While the box's own
// list is down they are its keys: the edit hands them to the box, which closes the list
// (Enter taking the item shown, Escape keeping the text).
LRESULT CALLBACK ControlCharFilter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto next = reinterpret_cast<WNDPROC>(::GetPropW(window, KOuterProcProp));
    // Ctrl+Enter ('\n') is always swallowed. Enter and Escape are swallowed only while the box's
    // list is closed; otherwise they pass on to the box.
    if (message == WM_CHAR && (wParam == L'\r' || wParam == L'\n' || wParam == 0x1B) &&
        !(wParam != L'\n' && ::SendMessageW(::GetParent(window), CB_GETDROPPEDSTATE, 0, 0)))
        return 0;
    // The next procedure was read before the property is removed, so WM_NCDESTROY still reaches
    // it.
    if (message == WM_NCDESTROY)
        ::RemovePropW(window, KOuterProcProp);
    return next ? ::CallWindowProcW(next, window, message, wParam, lParam)
                : ::DefWindowProcW(window, message, wParam, lParam);
}

// The property is stored before the procedure is swapped, so the first message the filter gets
// finds its next procedure.
void FilterControlChars(HWND edit) {
    ::SetPropW(edit, KOuterProcProp,
               reinterpret_cast<HANDLE>(::GetWindowLongPtrW(edit, GWLP_WNDPROC)));
    ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlCharFilter));
}

void UnfilterControlChars(HWND edit) {
    // Only while nothing was put above the filter; otherwise it stays, passing messages on.
    if (::GetWindowLongPtrW(edit, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&ControlCharFilter))
        return;
    ::SetWindowLongPtrW(edit, GWLP_WNDPROC,
                        reinterpret_cast<LONG_PTR>(::GetPropW(edit, KOuterProcProp)));
    ::RemovePropW(edit, KOuterProcProp);
}

// Both a failed creation and a missing IEnumString throw EVesmoError with the system's text for
// the HRESULT; AttachAutoComplete catches it.
ComPtr<IEnumString> CreateShellList(REFCLSID clsid) {
    ComPtr<IUnknown> object;
    HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&object));
    ComPtr<IEnumString> list;
    if (SUCCEEDED(hr))
        hr = object.As(&list);
    if (FAILED(hr))
        throw EVesmoError(SysErrorMessage(static_cast<DWORD>(hr)));
    return list;
}

} // namespace

int TSharedStrings::Count() const {
    // Every member takes FLock, so no reader sees the vector in the middle of a change.
    std::lock_guard lock(FLock);
    return static_cast<int>(FItems.size());
}

bool TSharedStrings::Get(int index, std::wstring& text) const {
    std::lock_guard lock(FLock);
    // An out-of-range index gives false instead of throwing; TStringsEnumerator::Next stops on it.
    if (index < 0 || index >= static_cast<int>(FItems.size()))
        return false;
    text = FItems[static_cast<size_t>(index)];
    return true;
}

std::vector<std::wstring> TSharedStrings::Snapshot() const {
    std::lock_guard lock(FLock);
    return FItems;
}

void TSharedStrings::Insert(int index, std::wstring text) {
    std::lock_guard lock(FLock);
    // The index is clamped: a negative one inserts at the front, and one past the end appends.
    // Insert(9, x) on 3 items puts x at 3.
    size_t at = std::min(static_cast<size_t>(std::max(index, 0)), FItems.size());
    FItems.insert(FItems.begin() + static_cast<ptrdiff_t>(at), std::move(text));
}

void TSharedStrings::Erase(int index) {
    std::lock_guard lock(FLock);
    // Erasing an index outside the list does nothing.
    if (index >= 0 && index < static_cast<int>(FItems.size()))
        FItems.erase(FItems.begin() + index);
}

void TSharedStrings::Clear() {
    std::lock_guard lock(FLock);
    FItems.clear();
}

// TStringsEnumerator

STDMETHODIMP TStringsEnumerator::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    // Only IUnknown and IEnumString are answered.
    if (iid == IID_IUnknown || iid == IID_IEnumString) {
        *object = static_cast<IEnumString*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) TStringsEnumerator::AddRef() {
    return ++FRefCount;
}

STDMETHODIMP_(ULONG) TStringsEnumerator::Release() {
    ULONG count = --FRefCount;
    // The object deletes itself when its last reference is released.
    if (count == 0)
        delete this;
    return count;
}

STDMETHODIMP TStringsEnumerator::Next(ULONG celt, LPOLESTR* rgelt, ULONG* pceltFetched) {
    if (!rgelt)
        return E_POINTER;
    ULONG fetched = 0;
    std::wstring text;
    // Items are read one at a time under the lock, so a change to the box between two reads shifts
    // what comes next. With 3 items, index 1 and celt 5, 2 strings are fetched and the result is
    // S_FALSE. Per IEnumString, the caller frees each string with CoTaskMemFree.
    while (fetched < celt && FItems->Get(FCurrentIndex, text)) {
        LPOLESTR copy = TaskString(text);
        if (!copy)
            break;
        rgelt[fetched++] = copy;
        ++FCurrentIndex;
    }
    if (pceltFetched)
        *pceltFetched = fetched;
    return fetched == celt ? S_OK : S_FALSE;
}

STDMETHODIMP TStringsEnumerator::Skip(ULONG celt) {
    int index = FCurrentIndex + static_cast<int>(celt);
    // Landing exactly on the end also resets: with 3 items at index 1, Skip(2) gives 3, which is
    // not below 3, so the position goes back to 0.
    if (index >= 0 && index < FItems->Count()) {
        FCurrentIndex = index;
        return S_OK;
    }
    // Past the end: the next enumeration starts over.
    FCurrentIndex = 0;
    return S_FALSE;
}

STDMETHODIMP TStringsEnumerator::Reset() {
    FCurrentIndex = 0;
    return S_OK;
}

STDMETHODIMP TStringsEnumerator::Clone(IEnumString** ppenum) {
    if (!ppenum)
        return E_POINTER;
    *ppenum = nullptr;
    *ppenum = new (std::nothrow) TStringsEnumerator(FItems, FCurrentIndex);
    return *ppenum ? S_OK : E_OUTOFMEMORY;
}

// TFileSystemEnumerator

STDMETHODIMP TFileSystemEnumerator::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    // IACList, IACList2 and ICurrentWorkingDirectory are answered too, so the auto-complete object
    // can call Expand, SetOptions and SetDirectory.
    if (iid == IID_IUnknown || iid == IID_IEnumString)
        *object = static_cast<IEnumString*>(this);
    else if (iid == IID_IACList || iid == IID_IACList2)
        *object = static_cast<IACList2*>(this);
    else if (iid == IID_ICurrentWorkingDirectory)
        *object = static_cast<ICurrentWorkingDirectory*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) TFileSystemEnumerator::AddRef() {
    return ++FRefCount;
}

STDMETHODIMP_(ULONG) TFileSystemEnumerator::Release() {
    ULONG count = --FRefCount;
    if (count == 0)
        delete this;
    return count;
}

// Rebuilds the entries from FExpand and FDirectory. With FExpand "sub\do" and FDirectory
// "D:\work", end stops after "sub\", folder becomes "D:\work\sub\" and each entry is "sub\" plus a
// file name. Typed text with no separator lists nothing.
void TFileSystemEnumerator::Fill() {
    FEntries.clear();
    FCurrentIndex = 0;
    std::wstring prefix, folder;
    if (!FExpand.empty()) {
        // The folder part of the typed text, which the entries continue.
        size_t end = FExpand.size();
        while (end > 0 && !IsSeparator(FExpand[end - 1]))
            --end;
        if (end == 0)
            return;
        prefix = FExpand.substr(0, end);
        folder = prefix;
        // A leading backslash marks a path rooted on the current drive, so it is searched as typed
        // and not joined to the working folder.
        if (::PathIsRelativeW(folder.c_str()) && !IsSeparator(folder[0])) {
            if (FDirectory.empty())
                return;
            folder = FDirectory + (IsSeparator(FDirectory.back()) ? L"" : L"\\") + folder;
        }
    } else if ((FOptions & ACLO_CURRENTDIR) && !FDirectory.empty()) {
        folder = FDirectory;
        if (!IsSeparator(folder.back()))
            folder += L'\\';
    } else {
        return;
    }
    // Reads the user's shell settings for hidden and protected system files, so the suggestions
    // leave out what the shell hides.
    SHELLSTATEW shown{};
    ::SHGetSetSettings(&shown, SSF_SHOWALLOBJECTS | SSF_SHOWSUPERHIDDEN, FALSE);
    bool foldersOnly = (FOptions & ACLO_FILESYSDIRS) != 0;
    WIN32_FIND_DATAW data;
    // The folder always ends with a separator here, so "*" matches its entries.
    TFindHandle find(::FindFirstFileW((folder + L"*").c_str(), &data));
    if (!find)
        return;
    do {
        std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        DWORD attributes = data.dwFileAttributes;
        bool hidden = attributes & FILE_ATTRIBUTE_HIDDEN;
        // A hidden file counts as super-hidden when it also has the system attribute; it needs
        // both settings to be listed.
        bool superHidden = hidden && (attributes & FILE_ATTRIBUTE_SYSTEM);
        if ((hidden && !shown.fShowAllObjects) || (superHidden && !shown.fShowSuperHidden))
            continue;
        // ACLO_FILESYSDIRS keeps only folders.
        if (foldersOnly && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        FEntries.push_back(prefix + name);
    } while (::FindNextFileW(find.Get(), &data));
}

STDMETHODIMP TFileSystemEnumerator::Next(ULONG celt, LPOLESTR* rgelt, ULONG* pceltFetched) {
    if (!rgelt)
        return E_POINTER;
    // The lock is taken because Expand and Reset rebuild FEntries.
    std::lock_guard lock(FLock);
    ULONG fetched = 0;
    while (fetched < celt && FCurrentIndex < FEntries.size()) {
        LPOLESTR copy = TaskString(FEntries[FCurrentIndex]);
        if (!copy)
            break;
        rgelt[fetched++] = copy;
        ++FCurrentIndex;
    }
    if (pceltFetched)
        *pceltFetched = fetched;
    return fetched == celt ? S_OK : S_FALSE;
}

STDMETHODIMP TFileSystemEnumerator::Skip(ULONG celt) {
    std::lock_guard lock(FLock);
    // The same rule as the strings enumerator: the position must land strictly inside the entries,
    // or it goes back to 0.
    if (FCurrentIndex + celt < FEntries.size()) {
        FCurrentIndex += celt;
        return S_OK;
    }
    FCurrentIndex = 0;
    return S_FALSE;
}

STDMETHODIMP TFileSystemEnumerator::Reset() {
    std::lock_guard lock(FLock);
    // Reset reads the folder again, so each new enumeration reflects the disk as it is then.
    Fill();
    return S_OK;
}

STDMETHODIMP TFileSystemEnumerator::Clone(IEnumString** ppenum) {
    if (!ppenum)
        return E_POINTER;
    *ppenum = nullptr;
    auto* copy = new (std::nothrow) TFileSystemEnumerator;
    if (!copy)
        return E_OUTOFMEMORY;
    // The copy's entries are its own, so a later Fill on either object leaves the other one
    // unchanged.
    std::lock_guard lock(FLock);
    copy->FExpand = FExpand;
    copy->FDirectory = FDirectory;
    copy->FOptions = FOptions;
    copy->FEntries = FEntries;
    copy->FCurrentIndex = FCurrentIndex;
    *ppenum = copy;
    return S_OK;
}

STDMETHODIMP TFileSystemEnumerator::Expand(PCWSTR pszExpand) {
    std::lock_guard lock(FLock);
    // A null text counts as empty, so Fill then lists the working folder only when ACLO_CURRENTDIR
    // is set.
    FExpand = pszExpand ? pszExpand : L"";
    Fill();
    return S_OK;
}

STDMETHODIMP TFileSystemEnumerator::SetOptions(DWORD dwFlag) {
    std::lock_guard lock(FLock);
    // New options take effect at the next Expand or Reset; the entries are not rebuilt here.
    FOptions = dwFlag;
    return S_OK;
}

STDMETHODIMP TFileSystemEnumerator::GetOptions(DWORD* pdwFlag) {
    if (!pdwFlag)
        return E_POINTER;
    std::lock_guard lock(FLock);
    *pdwFlag = FOptions;
    return S_OK;
}

STDMETHODIMP TFileSystemEnumerator::GetDirectory(PWSTR pwzPath, DWORD cchSize) {
    if (!pwzPath || cchSize == 0)
        return E_INVALIDARG;
    std::lock_guard lock(FLock);
    // The buffer must hold the terminating NUL as well: a path of 5 characters needs cchSize 6.
    if (FDirectory.size() >= cchSize)
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(pwzPath, FDirectory.c_str(), (FDirectory.size() + 1) * sizeof(wchar_t));
    return S_OK;
}

STDMETHODIMP TFileSystemEnumerator::SetDirectory(PCWSTR pwzPath) {
    std::lock_guard lock(FLock);
    FDirectory = pwzPath ? pwzPath : L"";
    return S_OK;
}

bool ShellNamespaceListWorks(IEnumString* list) {
    // Where the shell's list is only a shell of one, its enumeration is not implemented.
    return list->Reset() != E_NOTIMPL;
}

// TComboBoxAf

TComboBoxAf::TComboBoxAf(TWindow& parent, TArgs args)
    : TComboBox(TComboBox::TArgs{.Left = args.Left,
                                 .Top = args.Top,
                                 .Width = args.Width,
                                 .Height = args.Height,
                                 .Style = csDropDown,
                                 .DropDownCount = args.DropDownCount}),
      FAutoCompleteOptions(0), FAutoCompleteSource(args.AutoCompleteSource),
      FAutoCompleteListOptions(args.AutoCompleteListOptions),
      FWorkingDirectory(std::move(args.WorkingDirectory)), FTextTip(args.TextTip),
      FMaxCount(args.MaxCount), FDropDownWidth(args.DropDownWidth),
      FAutoComplete(args.AutoComplete), FAutoDropDown(args.AutoDropDown),
      FOnSetText(std::move(args.OnSetText)), FParent(parent.Handle()), FId(NextId()) {
    // The options' writer turns the list's own type-ahead off where it would compete.
    if (args.AutoCompleteOptions & acoAutoSuggest)
        FAutoComplete = FAutoDropDown = false;
    // Both suggestion flags turn off the box's own type-ahead, and only acoAutoSuggest also turns
    // off its automatic drop-down.
    if (args.AutoCompleteOptions & acoAutoAppend)
        FAutoComplete = false;
    FAutoCompleteOptions = args.AutoCompleteOptions;
    // The window is made last, once every field holds its value.
    CreateWnd();
}

TComboBoxAf::~TComboBoxAf() {
    DestroyWnd();
}

void TComboBoxAf::CreateWnd() {
    CreateComboWindow(FParent, FId);
    FEdit = EditHandle();
    ::SetWindowSubclass(FEdit, &EditSubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
    // The tool tip comes when the mouse first moves over the box (RelayToTip).
    FilterControlChars(FEdit);
    // The shell's suggestion objects take a while to make: they come once the window is up
    // and answering (after the first idle), or at the first need of them.
    FAutoCompletePending = true;
    // The id is kept so that AttachAutoComplete or DestroyWnd can remove the handler. The handler
    // clears the id first, so AttachAutoComplete does not remove the handler that is running it.
    FAutoCompleteIdle = Application().AddAfterIdleHandler([this] {
        FAutoCompleteIdle = 0;
        AttachAutoComplete();
    });
}

// Most boxes are never pointed at: their tool tip is made at the first mouse move over them,
// and the box and its edit field hand it their mouse messages from then on (no subclassing).
void TComboBoxAf::RelayToTip(HWND from, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only mouse messages are relayed, and nothing happens at all when FTextTip is off.
    if (message < WM_MOUSEFIRST || message > WM_MOUSELAST || !FTextTip)
        return;
    if (!FTip) {
        FTip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
        if (!FTip)
            return;
        // The box and its edit are both tools, identified by window and owned by the box, so
        // TTN_GETDISPINFOW reaches the box's WndProc.
        for (HWND tool : {Handle(), FEdit}) {
            TOOLINFOW info{sizeof(info)};
            info.uFlags = TTF_IDISHWND;
            info.hwnd = Handle();
            info.uId = reinterpret_cast<UINT_PTR>(tool);
            info.lpszText = LPSTR_TEXTCALLBACKW;
            ::SendMessageW(FTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        }
    }
    // TTM_RELAYEVENT wants the whole message, with its time and the cursor position in screen
    // coordinates.
    MSG relayed{from, message, wParam, lParam, static_cast<DWORD>(::GetMessageTime()), {}};
    ::GetCursorPos(&relayed.pt);
    ::SendMessageW(FTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

void TComboBoxAf::AttachAutoComplete() {
    if (!FAutoCompletePending)
        return;
    // Pending is cleared first, so the object is attached at most once per window, even when the
    // attach fails.
    FAutoCompletePending = false;
    if (FAutoCompleteIdle) {
        Application().RemoveIdleHandler(FAutoCompleteIdle);
        FAutoCompleteIdle = 0;
    }
    // Without them the box is still a history box.
    try {
        ComPtr<IAutoComplete> autoComplete;
        // When the auto-complete object cannot be made, the box stays without suggestions and
        // nothing is thrown.
        if (FAILED(::CoCreateInstance(CLSID_AutoComplete, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&autoComplete))))
            return;
        ComPtr<IEnumString> source;
        switch (FAutoCompleteSource) {
        case acsHistory:
            source = CreateShellList(CLSID_ACLHistory);
            break;
        case acsISF:
            source = CreateShellList(CLSID_ACListISF);
            if (!ShellNamespaceListWorks(source.Get()))
                source.Attach(new TFileSystemEnumerator);
            break;
        case acsMRU:
            source = CreateShellList(KClsidAclMru);
            break;
        case acsStrings:
            // The enumerator reads the mirrored items, so suggestions follow the box's items as
            // they change.
            source.Attach(new TStringsEnumerator(FItems));
            break;
        }
        // The control-character filter stays the outermost procedure of the edit, above the
        // suggestions' own.
        UnfilterControlChars(FEdit);
        // Init puts the auto-complete object's procedure on the edit, so the filter is taken off
        // before the call and put back on top after it.
        HRESULT hr = autoComplete->Init(FEdit, source.Get(), nullptr, nullptr);
        FilterControlChars(FEdit);
        if (FAILED(hr))
            return;
        // The object is kept only after Init succeeded; UpdateAutoComplete then applies the
        // options.
        FAutoCompleteIntf = autoComplete;
        FStrEnum = source;
        UpdateAutoComplete();
    } catch (...) {
        // Any throw, including one from CreateShellList, leaves the box without auto-completion.
        FAutoCompleteIntf.Reset();
        FStrEnum.Reset();
    }
}

void TComboBoxAf::DestroyWnd() {
    FAutoCompletePending = false;
    if (FAutoCompleteIdle) {
        Application().RemoveIdleHandler(FAutoCompleteIdle);
        FAutoCompleteIdle = 0;
    }
    if (FAutoCompleteIntf) {
        // The auto-complete object is disabled and released before the edit's procedures are
        // unwound and the window destroyed.
        FAutoCompleteIntf->Enable(FALSE);
        FAutoCompleteIntf.Reset();
        FStrEnum.Reset();
    }
    if (FTip) {
        ::DestroyWindow(FTip);
        FTip = nullptr;
    }
    if (FEdit) {
        UnfilterControlChars(FEdit);
        ::RemoveWindowSubclass(FEdit, &EditSubclassProc, 0);
        FEdit = nullptr;
    }
    if (Handle())
        ::DestroyWindow(Handle());
}

void TComboBoxAf::UpdateAutoComplete() {
    if (!Handle() || !FAutoCompleteIntf)
        return;
    ComPtr<IAutoComplete2> autoComplete2;
    // Through IAutoComplete2 the options go over whole, and options 0 disable it. Without
    // IAutoComplete2 only the suggestions can be turned on.
    if (SUCCEEDED(FAutoCompleteIntf.As(&autoComplete2))) {
        autoComplete2->SetOptions(FAutoCompleteOptions);
        autoComplete2->Enable(FAutoCompleteOptions != 0);
    } else {
        FAutoCompleteIntf->Enable((FAutoCompleteOptions & acoAutoSuggest) != 0);
    }
    ComPtr<IACList2> list;
    // These interfaces have no compiler-known ids here: asked for by their IID constants.
    if (FAutoCompleteSource == acsISF &&
        SUCCEEDED(FStrEnum->QueryInterface(IID_IACList2,
                                           reinterpret_cast<void**>(list.GetAddressOf())))) {
        list->SetOptions(FAutoCompleteListOptions);
        ComPtr<ICurrentWorkingDirectory> directory;
        if (SUCCEEDED(FStrEnum->QueryInterface(IID_ICurrentWorkingDirectory,
                                               reinterpret_cast<void**>(directory.GetAddressOf()))))
            directory->SetDirectory(FWorkingDirectory.c_str());
    }
}

// Pushes each value in turn, so the last value ends up first. {"a","B","A"} gives [a], then [B,a],
// then [a,B]. With maxCount 2, {"x","y","z"} gives [z,y].
std::vector<std::wstring> PushedHistory(const std::vector<std::wstring>& values, int maxCount) {
    std::vector<std::wstring> items;
    for (const std::wstring& value : values) {
        auto found = std::find_if(items.begin(), items.end(), [&](const std::wstring& item) {
            return SameTextIgnoringCase(item, value);
        });
        if (found == items.end()) {
            items.insert(items.begin(), value);
            if (maxCount > 0 && items.size() > static_cast<size_t>(maxCount))
                items.pop_back();
        } else {
            // The stored item keeps its own letter case.
            std::rotate(items.begin(), found, found + 1);
        }
    }
    return items;
}

int TComboBoxAf::HistoryLimit() const {
    // A FMaxCount of 0 or less means no limit: the limit is then the current count, so trimming
    // deletes nothing.
    return FMaxCount > 0 ? FMaxCount : Count();
}

// Returns -1 for a new value, 0 when it was already first, and otherwise the index it was moved
// from. UpdateHistory is therefore true unless the text was already first.
int TComboBoxAf::PushHistory(const std::wstring& value) {
    std::vector<std::wstring> items = FItems->Snapshot();
    int found = -1;
    for (size_t i = 0; i < items.size() && found < 0; ++i)
        if (SameTextIgnoringCase(items[i], value))
            found = static_cast<int>(i);
    if (found < 0) {
        InsertItem(0, value);
        // With MaxCount 3, pushing a new value onto 3 items makes 4, so the last and oldest item
        // is deleted.
        if (Count() > HistoryLimit())
            DeleteItem(Count() - 1);
    } else if (found > 0) {
        // The stored item keeps its own letter case.
        DeleteItem(found);
        InsertItem(0, items[static_cast<size_t>(found)]);
    }
    SetItemIndex(0);
    // Selecting the item showed its stored text; the box holds exactly the given one.
    SetText(value);
    return found;
}

bool TComboBoxAf::UpdateHistory() {
    return PushHistory(Text()) != 0;
}

void TComboBoxAf::SetMaxCount(int value) {
    if (value == FMaxCount)
        return;
    FMaxCount = value;
    // Lowering the limit trims the oldest items from the end.
    while (Count() > HistoryLimit())
        DeleteItem(Count() - 1);
}

void TComboBoxAf::SetAutoCompleteOptions(TAutoCompleteOptions value) {
    if (value == FAutoCompleteOptions)
        return;
    FAutoCompleteOptions = value;
    // The same clearing rules as in the constructor.
    if (value & acoAutoSuggest)
        FAutoComplete = FAutoDropDown = false;
    if (value & acoAutoAppend)
        FAutoComplete = false;
    UpdateAutoComplete();
}

void TComboBoxAf::SetAutoComplete(bool value) {
    FAutoComplete = value;
    // The shell object keeps its options until its next update.
    if (value)
        FAutoCompleteOptions &= ~static_cast<unsigned>(acoAutoSuggest | acoAutoAppend);
}

void TComboBoxAf::SetAutoDropDown(bool value) {
    FAutoDropDown = value;
    if (value)
        FAutoCompleteOptions &= ~static_cast<unsigned>(acoAutoSuggest);
}

void TComboBoxAf::SetAutoCompleteSource(TAutoCompleteSource value) {
    if (value == FAutoCompleteSource)
        return;
    FAutoCompleteSource = value;
    // A new window with the same place, items, text and font.
    std::vector<std::wstring> items = FItems->Snapshot();
    std::wstring text = Text();
    LRESULT font = ::SendMessageW(Handle(), WM_GETFONT, 0, 0);
    bool focused = FEdit && ::GetFocus() == FEdit;
    DestroyWnd();
    // The new window starts empty, and each AddItem below is mirrored into FItems through
    // CB_ADDSTRING. Without this Clear, every item would appear twice.
    FItems->Clear();
    // CreateWnd schedules a new attach, which builds the auto-complete object for the new source.
    CreateWnd();
    ::SendMessageW(Handle(), WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    for (const auto& item : items)
        AddItem(item);
    SetText(text);
    if (focused)
        ::SetFocus(FEdit);
}

void TComboBoxAf::SetAutoCompleteListOptions(TACListOptions value) {
    if (value == FAutoCompleteListOptions)
        return;
    FAutoCompleteListOptions = value;
    UpdateAutoComplete();
}

void TComboBoxAf::SetWorkingDirectory(const std::wstring& value) {
    if (value == FWorkingDirectory)
        return;
    FWorkingDirectory = value;
    UpdateAutoComplete();
}

bool TComboBoxAf::SuggestDropedDown() const {
    if (!FAutoCompleteIntf)
        return false;
    ComPtr<IAutoCompleteDropDown> dropDown;
    if (FAILED(FAutoCompleteIntf.As(&dropDown)))
        return false;
    DWORD flags = 0;
    LPWSTR text = nullptr;
    if (FAILED(dropDown->GetDropDownStatus(&flags, &text)))
        return false;
    ::CoTaskMemFree(text);
    // True only when the flags are exactly ACDD_VISIBLE.
    return flags == ACDD_VISIBLE;
}

int TComboBoxAf::TextWidth(const std::wstring& text) const {
    // Measures with the box's own font, and puts the old object back before the DC is released.
    HDC dc = ::GetDC(Handle());
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(Handle(), WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(Handle(), dc);
    return size.cx;
}

std::wstring TComboBoxAf::HintText() const {
    // An empty result leaves the tip with no text to show.
    if (!FTextTip)
        return {};
    RECT client = ClientRect();
    std::wstring text = Text();
    if (client.right - client.bottom < TextWidth(text))
        return text;
    return {};
}

void TComboBoxAf::DropDown() {
    // The history list and the suggestion list would compete for the same keys.
    if (Handle() && FAutoCompleteIntf)
        FAutoCompleteIntf->Enable(FALSE);
    // Trims the list to the limit before it is shown.
    while (Count() > HistoryLimit())
        DeleteItem(Count() - 1);
    RECT bounds{};
    ::GetWindowRect(Handle(), &bounds);
    // A positive DropDownWidth gives a fixed, scaled width, and 0 gives the box's width. A
    // negative one widens the list to the widest item plus Scale(24), never below the box: a box
    // of 120 with a 200-wide item gives 224 when Scale(24) is 24.
    int width = FDropDownWidth > 0 ? Scale(FDropDownWidth) : bounds.right - bounds.left;
    if (FDropDownWidth < 0)
        for (const auto& item : FItems->Snapshot())
            width = std::max(width, TextWidth(item) + Scale(24));
    ::SendMessageW(Handle(), CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
    TComboBox::DropDown();
}

void TComboBoxAf::CloseUp() {
    TComboBox::CloseUp();
    // Turns the suggestions back on, which DropDown turned off.
    UpdateAutoComplete();
}

void TComboBoxAf::TypeAhead() {
    DWORD start = 0, end = 0;
    ::SendMessageW(FEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    std::wstring typed = Text();
    // Type-ahead runs only while the caret is at the end with nothing selected.
    if (typed.empty() || start != end || end != typed.size())
        return;
    // CB_FINDSTRING from -1 searches the whole list for an item that begins with the text,
    // ignoring case. Typing "ab" may select "Abc", and the selection then covers the appended "c".
    LRESULT index = ::SendMessageW(Handle(), CB_FINDSTRING, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(typed.c_str()));
    if (index == CB_ERR)
        return;
    SetItemIndex(static_cast<int>(index));
    ::SendMessageW(FEdit, EM_SETSEL, typed.size(), -1);
}

LRESULT TComboBoxAf::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    RelayToTip(Handle(), message, wParam, lParam);
    switch (message) {
    case WM_GETDLGCODE: {
        // The box answers WM_GETDLGCODE as well as the edit, with the same rule for suggestions.
        LRESULT code = TComboBox::WndProc(message, wParam, lParam);
        return SuggestDropedDown() ? code | DLGC_WANTALLKEYS : code;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (FTip && header->hwndFrom == FTip && header->code == TTN_GETDISPINFOW) {
            // The tip keeps the pointer after the call returns, so the text lives in the member
            // FTipText.
            FTipText = HintText();
            reinterpret_cast<NMTTDISPINFOW*>(lParam)->lpszText = FTipText.data();
            return 0;
        }
        break;
    }
    // The items are mirrored for the suggestion source, whoever changes them.
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        // The base procedure runs first. Its return value is where the string went, which for a
        // sorted box can be mid-list; an error value mirrors nothing.
        LRESULT index = TComboBox::WndProc(message, wParam, lParam);
        if (index >= 0)
            FItems->Insert(static_cast<int>(index), reinterpret_cast<const wchar_t*>(lParam));
        return index;
    }
    case CB_DELETESTRING: {
        LRESULT result = TComboBox::WndProc(message, wParam, lParam);
        // wParam is the index that was deleted.
        if (result != CB_ERR)
            FItems->Erase(static_cast<int>(wParam));
        return result;
    }
    case CB_RESETCONTENT:
        // The mirror is cleared, and the message then goes on to the base procedure below.
        FItems->Clear();
        break;
    }
    return TComboBox::WndProc(message, wParam, lParam);
}

LRESULT TComboBoxAf::EditWndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    RelayToTip(FEdit, message, wParam, lParam);
    // The edit and the procedures under it handle the message first, so the reactions below see
    // its effect.
    LRESULT result = ::DefSubclassProc(FEdit, message, wParam, lParam);
    switch (message) {
    case WM_SETTEXT:
        if (FOnSetText)
            FOnSetText(*this);
        break;
    case WM_GETDLGCODE:
        // While suggestions show, Enter and Escape belong to them, not to the form's buttons.
        if (SuggestDropedDown())
            result |= DLGC_WANTALLKEYS;
        break;
    case WM_KEYDOWN:
        // FDeleting lasts until the next key press, so characters after Backspace or Delete
        // neither open the list nor run type-ahead.
        FDeleting = wParam == VK_BACK || wParam == VK_DELETE;
        break;
    case WM_CHAR:
        // Control characters below a space never open the list or run type-ahead.
        if (wParam >= L' ' && !FDeleting) {
            if (FAutoDropDown && !DroppedDown())
                ::SendMessageW(Handle(), CB_SHOWDROPDOWN, TRUE, 0);
            if (FAutoComplete)
                TypeAhead();
        }
        break;
    }
    return result;
}

LRESULT CALLBACK TComboBoxAf::EditSubclassProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<TComboBoxAf*>(data);
    // Messages for any window other than this box's edit pass straight on.
    if (!self || self->FEdit != window)
        return ::DefSubclassProc(window, message, wParam, lParam);
    try {
        return self->EditWndProc(message, wParam, lParam);
    } catch (...) {
        // Exceptions must not leave a window procedure; the application shows them and the message
        // gives 0.
        Application().ShowException(std::current_exception());
        return 0;
    }
}
