// The shell's namespace without a window: item identifier lists (PIDLs) owned by TPidl, the
// folder object of one item (`TShellFolder`), parsing a text relative to the desktop, and the
// parsing names of special folders. The caller holds COM (a TComInit) while using them.
#pragma once

#include "Handles.h"

#include <shlobj.h>
#include <wrl/client.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A copy of an item identifier list (nullptr gives an empty TPidl).
TPidl CloneIDList(LPCITEMIDLIST list);
// `first` followed by `second`.
TPidl CombineIDLists(LPCITEMIDLIST first, LPCITEMIDLIST second);
// The items of an absolute list, each as a one-item list, from the desktop down; empty for the
// desktop itself.
std::vector<TPidl> SplitIDList(LPCITEMIDLIST list);

// The desktop's IShellFolder (the root of the namespace). Throws EVesmoError on failure.
Microsoft::WRL::ComPtr<IShellFolder> DesktopShellFolder();
// Parses `text` relative to the desktop; an empty TPidl when the shell cannot parse it (for
// instance a folder that no longer exists).
TPidl ParseDisplayName(const std::wstring& text);
// The parsing name of an absolute list as the desktop gives it (SHGDN_FORPARSING): a file-system
// path, or "::{class}" (with "\" between levels) for virtual items. Empty on failure.
std::wstring ParsingName(LPCITEMIDLIST absolute);
// The parsing name of a special folder (CSIDL_*); empty when the system has none.
std::wstring SpecialFolderParsingName(int csidl);

// One item of the namespace as a folder of the tree: its lists, its parent's IShellFolder and
// what that parent reports of it. Move-free and copy-free; made by Desktop(), SubFolders() and
// FromAbsoluteID().
class TShellFolder {
  public:
    // The desktop, the root of the namespace. Throws EVesmoError on failure.
    static std::unique_ptr<TShellFolder> Desktop();
    // The item of an absolute list (copied), bound through its parent; nullptr when the parent
    // cannot be bound.
    static std::unique_ptr<TShellFolder> FromAbsoluteID(LPCITEMIDLIST absolute);

    TShellFolder(const TShellFolder&) = delete;
    TShellFolder& operator=(const TShellFolder&) = delete;

    // The parsing name relative to the desktop (see ParsingName); read once, on first use.
    const std::wstring& PathName() const;
    // The name shown in its folder (SHGDN_NORMAL | SHGDN_INFOLDER).
    std::wstring DisplayName() const;
    // The item's own one-item list; the empty list for the desktop.
    LPCITEMIDLIST RelativeID() const { return FRelative; }
    // The whole list from the desktop; the empty list for the desktop.
    LPCITEMIDLIST AbsoluteID() const { return FAbsolute.Get(); }
    // The IShellFolder of the item's parent; the desktop's own for the desktop.
    IShellFolder* ParentShellFolder() const { return FParent.Get(); }
    // The item's own IShellFolder, bound on first use; nullptr when it cannot be bound.
    IShellFolder* ShellFolder() const;
    bool IsDesktop() const;
    // The attributes among `wanted` (SFGAO_*) that the parent folder reports for the item.
    SFGAOF Attributes(SFGAOF wanted) const;
    // The item's index in the system list of small icons (open: the opened-folder icon); -1 when
    // the shell gives none.
    int ImageIndex(bool open = false) const;
    // The item's subfolders, hidden ones included, in the shell's order; empty when the item
    // cannot be bound or listed.
    std::vector<std::unique_ptr<TShellFolder>> SubFolders() const;
    // True when the one-item list `relative` names this item in the same parent.
    bool IsItem(LPCITEMIDLIST relative) const;

  private:
    TShellFolder(Microsoft::WRL::ComPtr<IShellFolder> parent, TPidl absolute);
    Microsoft::WRL::ComPtr<IShellFolder> FParent;
    TPidl FAbsolute;
    LPCITEMIDLIST FRelative = nullptr; // inside FAbsolute
    mutable Microsoft::WRL::ComPtr<IShellFolder> FFolder;
    mutable bool FBound = false;
    mutable std::optional<std::wstring> FPathName;
};
