/*
 * Implements the settings objects for the file dialog and the folder browser. Execute fills the
 * system dialog's structure from the settings, runs the dialog modally, and on confirmation stores
 * the choice back. Helpers turn option sets into system flags, the bar-separated filter into the
 * NUL-separated form, and the dialog's result buffer into full paths. The browser callback
 * preselects the starting folder, centres the browser on a monitor's work area, and reports a
 * typed path that fails validation.
 */
#include "RefCtrls.h"

#include "Application.h"
#include "Dialogs.h"
#include "Errors.h"
#include "Form.h"
#include "Handles.h"

#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>

namespace {

// Room for many files of a multiple selection, or one path of any length.
const size_t KMultiSelectChars = 1 << 18, KSingleChars = 32768;

bool IsFolder(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

const wchar_t* OrNull(const std::wstring& text) {
    return text.empty() ? nullptr : text.c_str();
}

} // namespace

DWORD OpenDialogFlags(TOpenOptions options) {
    // The option values equal the OFN_ flags, so they pass straight through, except
    // ofOldStyleDialog, which is removed and instead withholds OFN_EXPLORER.
    DWORD flags = options & ~static_cast<DWORD>(ofOldStyleDialog);
    if (!(options & ofOldStyleDialog))
        flags |= OFN_EXPLORER;
    return flags;
}

std::wstring DialogFilter(const std::wstring& filter) {
    if (filter.empty())
        return {};
    std::wstring result = filter;
    // For "Text|*.txt" the result is Text, NUL, *.txt, then two NULs: each bar becomes a NUL and
    // two more end the list.
    std::replace(result.begin(), result.end(), L'|', L'\0');
    result.append(2, L'\0');
    return result;
}

std::vector<std::wstring> DialogFiles(const wchar_t* buffer) {
    std::vector<std::wstring> files;
    std::wstring first = buffer;
    // This points just past the first string's NUL. A lone path is followed by an empty string; a
    // multiple selection puts the folder first and then each file name.
    const wchar_t* next = buffer + first.size() + 1;
    if (first.empty())
        return files;
    if (!*next) {
        files.push_back(first);
        return files;
    }
    if (first.back() != L'\\')
        first += L'\\';
    for (; *next; next += wcslen(next) + 1)
        files.push_back(first + next);
    return files;
}

void TSelectFile::Assign(const TSelectFile& source) {
    FileName = source.FileName;
    FFiles = source.FFiles;
    Filter = source.Filter;
    FilterIndex = source.FilterIndex;
    DefaultExt = source.DefaultExt;
    Title = source.Title;
    InitialDir = source.InitialDir;
    Options = source.Options;
    Style = source.Style;
}

bool TSelectFile::Execute() {
    std::vector<wchar_t> buffer(Options & ofAllowMultiSelect ? KMultiSelectChars : KSingleChars,
                                L'\0');
    // Two characters are kept free, so the initial name stays NUL-terminated in the zero-filled
    // buffer even when it is cut short.
    std::copy_n(FileName.begin(), std::min(FileName.size(), buffer.size() - 2), buffer.begin());
    std::wstring filter = DialogFilter(Filter);
    // The dialog takes the extension without its dot, so ".txt" becomes "txt".
    std::wstring defaultExt = DefaultExt.substr(DefaultExt.starts_with(L'.') ? 1 : 0);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = FOwner ? FOwner->Handle() : nullptr;
    dialog.lpstrFilter = OrNull(filter);
    // A negative FilterIndex is sent as 0.
    dialog.nFilterIndex = static_cast<DWORD>(std::max(FilterIndex, 0));
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir = OrNull(InitialDir);
    dialog.lpstrTitle = OrNull(Title);
    dialog.lpstrDefExt = OrNull(defaultExt);
    dialog.Flags = OpenDialogFlags(Options);
    BOOL confirmed = Style == dsSave ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog);
    if (!confirmed)
        return false;
    // The buffer is read only after confirmation, so a cancelled dialog leaves FileName and the
    // file list as they were.
    FFiles = DialogFiles(buffer.data());
    FileName = FFiles.empty() ? std::wstring() : FFiles.front();
    return true;
}

UINT BrowseFlags(TSelectDirExtOpts options) {
    UINT flags = BIF_RETURNONLYFSDIRS;
    if (options & sdNewUI)
        flags |= BIF_NEWDIALOGSTYLE;
    if (!(options & sdNewFolder))
        flags |= BIF_NONEWFOLDERBUTTON;
    if (options & sdShowEdit)
        flags |= BIF_EDITBOX;
    if (options & sdShowShares)
        flags |= BIF_SHAREABLE;
    if (options & sdShowFiles)
        flags |= BIF_BROWSEINCLUDEFILES;
    if (options & sdValidateDir)
        flags |= BIF_VALIDATE;
    return flags;
}

void TSelectDirectory::Assign(const TSelectDirectory& source) {
    Caption = source.Caption;
    Root = source.Root;
    Directory = source.Directory;
    Options = source.Options;
}

int CALLBACK TSelectDirectory::BrowseCallback(HWND window, UINT message, LPARAM lParam,
                                              LPARAM data) {
    auto* self = reinterpret_cast<TSelectDirectory*>(data);
    switch (message) {
    case BFFM_INITIALIZED: {
        // Selected by its item id, which every browser takes (not all take a path text).
        TPidl start;
        // Only an existing folder is preselected. Its path is parsed into an item id, and FALSE
        // tells the selection message that lParam is an id, not a path.
        if (IsFolder(self->Directory) &&
            SUCCEEDED(
                ::SHParseDisplayName(self->Directory.c_str(), nullptr, start.Put(), 0, nullptr)))
            ::SendMessageW(window, BFFM_SETSELECTIONW, FALSE,
                           reinterpret_cast<LPARAM>(start.Get()));
        TForm* main = Application().MainForm();
        // Centring uses the main form's window when it has one, and otherwise the browser's
        // parent.
        HWND centreOn = main && main->Handle() ? main->Handle() : ::GetParent(window);
        MONITORINFO monitor{sizeof(monitor)};
        RECT bounds{};
        if (::GetMonitorInfoW(::MonitorFromWindow(centreOn, MONITOR_DEFAULTTONEAREST), &monitor) &&
            ::GetWindowRect(window, &bounds)) {
            const RECT& work = monitor.rcWork;
            int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
            ::SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
                           work.top + (work.bottom - work.top - height) / 2, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    }
    case BFFM_VALIDATEFAILEDW: {
        // The system's own words for a path that does not exist; the browser stays open.
        ShowErrorBox(std::wstring(reinterpret_cast<const wchar_t*>(lParam)) + L"\r\n" +
                     SysErrorMessage(ERROR_PATH_NOT_FOUND));
        // Returning 1 keeps the browser open after the error box; every other message returns 0.
        return 1;
    }
    }
    return 0;
}

bool TSelectDirectory::Execute() {
    TComInit com;
    TPidl root;
    // With Root empty no root item is parsed, and the tree starts at the desktop.
    if (!Root.empty())
        ::SHParseDisplayName(Root.c_str(), nullptr, root.Put(), 0, nullptr);
    wchar_t displayName[MAX_PATH] = L"";
    BROWSEINFOW info{};
    HWND owner = FOwner && FOwner->Handle() ? FOwner->Handle() : nullptr;
    // When the owner has no window, the main form's window owns the browser.
    if (!owner && Application().MainForm())
        owner = Application().MainForm()->Handle();
    info.hwndOwner = owner;
    info.pidlRoot = root.Get();
    info.pszDisplayName = displayName;
    info.lpszTitle = Caption.c_str();
    info.ulFlags = BrowseFlags(Options);
    info.lpfn = &BrowseCallback;
    // The object itself is passed so the static callback can read Directory.
    info.lParam = reinterpret_cast<LPARAM>(this);
    TPidl chosen(::SHBrowseForFolderW(&info));
    if (!chosen)
        return false;
    // The buffer holds 32768 characters, room for a path of any length; the result is then trimmed
    // at its NUL.
    std::wstring path(32768, L'\0');
    if (!::SHGetPathFromIDListEx(chosen.Get(), path.data(), static_cast<DWORD>(path.size()),
                                 GPFIDL_DEFAULT))
        return false;
    path.resize(wcslen(path.c_str()));
    Directory = path;
    return true;
}
