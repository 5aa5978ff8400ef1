// Shortcut (.lnk) files through the shell's link object, with plain strings and Boolean results,
// and the resolver that turns a shortcut path into its target.
#pragma once

#include "Handles.h"

#include <windows.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <string>

// The extension of the last path component, from its last dot on (dot included), or "".
std::wstring ExtractFileExt(const std::wstring& fileName);
// True when the extension is ".lnk", ASCII letters compared without regard to case.
bool HasLinkExtension(const std::wstring& fileName);

// One shell link object. Every property reads or writes the object itself; failed reads give
// "", 0 or no list. Resolve, Load and Save leave their HRESULT as the thread's last-error value
// (also S_OK) and give true exactly for S_OK. Holds one COM initialisation of its thread for its
// lifetime; use it on one thread.
class TShellLink {
  public:
    // `parent`: the owner of any user interface Resolve shows; nullptr for none. Throws
    // EVesmoError with the system's text when the link object cannot be created.
    explicit TShellLink(HWND parent = nullptr);
    virtual ~TShellLink();
    TShellLink(const TShellLink&) = delete;
    TShellLink& operator=(const TShellLink&) = delete;

    // Setters hand back the shell's answer for callers that check it.
    std::wstring Arguments() const;
    HRESULT SetArguments(const std::wstring& value);
    std::wstring Description() const;
    HRESULT SetDescription(const std::wstring& value);
    // Virtual key in the low byte, HOTKEYF_ modifiers in the high byte.
    WORD Hotkey() const;
    HRESULT SetHotkey(WORD value);
    std::wstring IconPath() const;
    HRESULT SetIconPath(const std::wstring& value);
    int IconIndex() const;
    HRESULT SetIconIndex(int value);
    // A new list owned by the caller; empty when the link holds none.
    TPidl IDList() const;
    // The object copies the list.
    HRESULT SetIDList(PCIDLIST_ABSOLUTE value);
    std::wstring TargetPath() const;
    HRESULT SetTargetPath(const std::wstring& value);
    int ShowCmd() const;
    HRESULT SetShowCmd(int value);
    std::wstring WorkingDirectory() const;
    HRESULT SetWorkingDirectory(const std::wstring& value);

    // `flags`: the SLR_ flags.
    bool Resolve(DWORD flags);
    // `mode`: a storage access mode (STGM_READ is 0).
    bool Load(const std::wstring& fileName, DWORD mode);
    // `remember`: the saved file becomes the object's current file.
    bool Save(const std::wstring& fileName, bool remember);
    // Load, then Resolve only when the load succeeded.
    bool ResolvingLoad(const std::wstring& fileName, DWORD mode, DWORD flags);
    // Resolve, then Save only when the resolution succeeded: nothing is written otherwise.
    bool ResolvingSave(const std::wstring& fileName, bool remember, DWORD flags);

  private:
    bool Check(HRESULT result);

    TComInit FComInit;
    HWND FParentWnd;
    Microsoft::WRL::ComPtr<IShellLinkW> FShellLink;
    Microsoft::WRL::ComPtr<IPersistFile> FPersistFile;
};

// The target of a shortcut (.lnk in any letter case), loaded and resolved without user interface:
// the target found again if it moved, the stored path if it is gone, "" for a shortcut without a
// file-system target or a file that is no shortcut. Any other path comes back unchanged.
std::wstring ResolveLinkFileName(const std::wstring& fileName);
