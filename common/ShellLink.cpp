/*
 * Wraps the shell's link object behind string properties and Boolean load, save and resolve calls.
 * The constructor creates the object and its IPersistFile view. Each text getter reads through
 * ReadText, which uses one buffer of the longest system path. The icon path and the icon index are
 * one shell property, so each of their setters reads back the other half before writing.
 * ResolveLinkFileName ties the pieces together: it checks the extension, loads the file, resolves
 * it without user interface and reads the target.
 */
#include "ShellLink.h"

#include "Errors.h"

#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// Room for the longest path the system knows, so no stored text is cut at MAX_PATH.
constexpr int KTextCapacity = 32768;

wchar_t AsciiLower(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Calls `get` with a buffer and its capacity; the text up to the terminator, "" on failure.
template <typename TGet> std::wstring ReadText(TGet get) {
    // The buffer has one spare element, and the forced terminator below keeps the text bounded
    // even when the call fills every character.
    std::vector<wchar_t> buffer(KTextCapacity + 1, L'\0');
    if (FAILED(get(buffer.data(), KTextCapacity)))
        return std::wstring();
    buffer[KTextCapacity] = L'\0';
    return std::wstring(buffer.data());
}

} // namespace

std::wstring ExtractFileExt(const std::wstring& fileName) {
    // The last separator, colon or dot decides: "a.b\c" gives "", "x.tar.gz" gives ".gz", and
    // "name." gives ".".
    size_t pos = fileName.find_last_of(L"\\/:.");
    if (pos == std::wstring::npos || fileName[pos] != L'.')
        return std::wstring();
    return fileName.substr(pos);
}

bool HasLinkExtension(const std::wstring& fileName) {
    std::wstring ext = ExtractFileExt(fileName);
    if (ext.size() != 4)
        return false;
    for (wchar_t& c : ext)
        c = AsciiLower(c);
    return ext == L".lnk";
}

TShellLink::TShellLink(HWND parent) : FParentWnd(parent) {
    // FComInit is declared first, so COM is already initialised when this runs.
    HRESULT result = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_PPV_ARGS(&FShellLink));
    if (SUCCEEDED(result))
        result = FShellLink.As(&FPersistFile);
    if (FAILED(result))
        throw EVesmoError(SysErrorMessage(static_cast<DWORD>(result)));
}

// Members go in reverse order: the file interface, the link, then the COM initialisation.
TShellLink::~TShellLink() = default;

bool TShellLink::Check(HRESULT result) {
    ::SetLastError(static_cast<DWORD>(result));
    // S_FALSE counts as success for SUCCEEDED, but it gives false here.
    return result == S_OK;
}

std::wstring TShellLink::Arguments() const {
    return ReadText([&](wchar_t* b, int n) { return FShellLink->GetArguments(b, n); });
}

HRESULT TShellLink::SetArguments(const std::wstring& value) {
    return FShellLink->SetArguments(value.c_str());
}

std::wstring TShellLink::Description() const {
    return ReadText([&](wchar_t* b, int n) { return FShellLink->GetDescription(b, n); });
}

HRESULT TShellLink::SetDescription(const std::wstring& value) {
    return FShellLink->SetDescription(value.c_str());
}

WORD TShellLink::Hotkey() const {
    WORD value = 0;
    return SUCCEEDED(FShellLink->GetHotkey(&value)) ? value : 0;
}

HRESULT TShellLink::SetHotkey(WORD value) {
    return FShellLink->SetHotkey(value);
}

std::wstring TShellLink::IconPath() const {
    int index = 0;
    return ReadText([&](wchar_t* b, int n) { return FShellLink->GetIconLocation(b, n, &index); });
}

HRESULT TShellLink::SetIconPath(const std::wstring& value) {
    // SetIconLocation sets path and index together, so the current index is read and kept;
    // SetIconIndex keeps the path the same way.
    return FShellLink->SetIconLocation(value.c_str(), IconIndex());
}

int TShellLink::IconIndex() const {
    int index = 0;
    std::vector<wchar_t> buffer(KTextCapacity + 1, L'\0');
    // The buffer is needed only because the call also writes the path.
    return SUCCEEDED(FShellLink->GetIconLocation(buffer.data(), KTextCapacity, &index)) ? index : 0;
}

HRESULT TShellLink::SetIconIndex(int value) {
    return FShellLink->SetIconLocation(IconPath().c_str(), value);
}

TPidl TShellLink::IDList() const {
    TPidl list;
    PIDLIST_ABSOLUTE raw = nullptr;
    // On success the list passes to TPidl; otherwise any list handed back is freed here.
    if (SUCCEEDED(FShellLink->GetIDList(&raw)))
        list.Reset(raw);
    else if (raw)
        ::CoTaskMemFree(raw);
    return list;
}

HRESULT TShellLink::SetIDList(PCIDLIST_ABSOLUTE value) {
    return FShellLink->SetIDList(value);
}

std::wstring TShellLink::TargetPath() const {
    WIN32_FIND_DATAW data{};
    return ReadText(
        [&](wchar_t* b, int n) { return FShellLink->GetPath(b, n, &data, SLGP_UNCPRIORITY); });
}

HRESULT TShellLink::SetTargetPath(const std::wstring& value) {
    return FShellLink->SetPath(value.c_str());
}

int TShellLink::ShowCmd() const {
    int value = 0;
    return SUCCEEDED(FShellLink->GetShowCmd(&value)) ? value : 0;
}

HRESULT TShellLink::SetShowCmd(int value) {
    return FShellLink->SetShowCmd(value);
}

std::wstring TShellLink::WorkingDirectory() const {
    return ReadText([&](wchar_t* b, int n) { return FShellLink->GetWorkingDirectory(b, n); });
}

HRESULT TShellLink::SetWorkingDirectory(const std::wstring& value) {
    return FShellLink->SetWorkingDirectory(value.c_str());
}

bool TShellLink::Resolve(DWORD flags) {
    return Check(FShellLink->Resolve(FParentWnd, flags));
}

bool TShellLink::Load(const std::wstring& fileName, DWORD mode) {
    return Check(FPersistFile->Load(fileName.c_str(), mode));
}

bool TShellLink::Save(const std::wstring& fileName, bool remember) {
    return Check(FPersistFile->Save(fileName.c_str(), remember ? TRUE : FALSE));
}

bool TShellLink::ResolvingLoad(const std::wstring& fileName, DWORD mode, DWORD flags) {
    // The && short-circuits, so no resolution follows a failed load.
    return Load(fileName, mode) && Resolve(flags);
}

bool TShellLink::ResolvingSave(const std::wstring& fileName, bool remember, DWORD flags) {
    return Resolve(flags) && Save(fileName, remember);
}

std::wstring ResolveLinkFileName(const std::wstring& fileName) {
    if (!HasLinkExtension(fileName))
        return fileName;
    TShellLink link;
    // A file that does not load whole is no shortcut, whatever part of it the object took.
    if (!link.Load(fileName, STGM_READ))
        return std::wstring();
    // The result is not checked: when the target cannot be found, TargetPath still gives the
    // stored path.
    link.Resolve(SLR_NO_UI);
    return link.TargetPath();
}
