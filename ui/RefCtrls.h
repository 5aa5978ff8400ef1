// The "..." buttons beside entry boxes: one opens a file dialog, the other a folder browser.
// Each button owns a settings object that holds the dialog's configuration and, after a
// confirmed dialog, the choice, which stays as the next dialog's starting point; the button
// then fires OnExecute, in which the owner takes the choice.
#pragma once

#include "Button.h"

#include <functional>
#include <string>
#include <vector>

enum TDialogStyle { dsOpen, dsSave };

// File-dialog options. Each value is the dialog's OFN_ flag, except ofOldStyleDialog, which
// drops the explorer-style dialog; a set of options is their sum.
enum TOpenOption : unsigned {
    ofReadOnly = 0x00000001,
    ofOverwritePrompt = 0x00000002,
    ofHideReadOnly = 0x00000004,
    ofNoChangeDir = 0x00000008,
    ofShowHelp = 0x00000010,
    ofNoValidate = 0x00000100,
    ofAllowMultiSelect = 0x00000200,
    ofExtensionDifferent = 0x00000400,
    ofPathMustExist = 0x00000800,
    ofFileMustExist = 0x00001000,
    ofCreatePrompt = 0x00002000,
    ofShareAware = 0x00004000,
    ofNoReadOnlyReturn = 0x00008000,
    ofNoTestFileCreate = 0x00010000,
    ofNoNetworkButton = 0x00020000,
    ofNoLongNames = 0x00040000,
    ofNoDereferenceLinks = 0x00100000,
    ofEnableIncludeNotify = 0x00400000,
    ofEnableSizing = 0x00800000,
    ofDontAddToRecent = 0x02000000,
    ofForceShowHidden = 0x10000000,
    ofOldStyleDialog = 0x40000000,
};
using TOpenOptions = unsigned;

// The file dialog's flags for a set of options.
DWORD OpenDialogFlags(TOpenOptions options);
// The dialog's filter ("Text|*.txt|All|*.*") as the system takes it: NUL-separated, two NULs
// at the end; empty for an empty filter.
std::wstring DialogFilter(const std::wstring& filter);
// The files of a confirmed dialog's buffer: one full path, or a folder followed by names.
std::vector<std::wstring> DialogFiles(const wchar_t* buffer);

class TSelectFile {
  public:
    // `owner` gives the dialog its owner window while it runs; not owned.
    explicit TSelectFile(const TWindow* owner) : FOwner(owner) {}

    std::wstring FileName; // initial, and the chosen one after a confirmed dialog
    std::wstring Filter;
    int FilterIndex = 1; // 1-based
    std::wstring DefaultExt;
    std::wstring Title; // empty: the system's title
    std::wstring InitialDir;
    TOpenOptions Options = ofHideReadOnly | ofEnableSizing;
    TDialogStyle Style = dsOpen;

    // Every file chosen in the last confirmed dialog.
    const std::vector<std::wstring>& Files() const { return FFiles; }
    // Copies every setting and the file list; the owner stays.
    void Assign(const TSelectFile& source);
    // Shows the dialog modally; true when confirmed. A cancelled dialog changes nothing.
    bool Execute();

  private:
    const TWindow* FOwner;
    std::vector<std::wstring> FFiles;
};

// Folder-browser options.
enum TSelectDirExtOpt : unsigned {
    sdNewFolder = 1,   // a button for a new folder (new-style browser)
    sdShowEdit = 2,    // an edit field for typing a path
    sdShowShares = 4,  // shared folders (old-style browser)
    sdNewUI = 8,       // the resizable new-style browser
    sdShowFiles = 16,  // lists files too
    sdValidateDir = 32 // a typed path is checked
};
using TSelectDirExtOpts = unsigned;

// The browser's BIF_ flags for a set of options: only file-system folders in every case.
UINT BrowseFlags(TSelectDirExtOpts options);

class TSelectDirectory {
  public:
    // `owner`: the browser's parent; the main form (or none) when it has no window.
    explicit TSelectDirectory(const TWindow* owner) : FOwner(owner) {}

    std::wstring Caption;   // text above the folder tree
    std::wstring Root;      // top of the tree; empty: the desktop
    std::wstring Directory; // initial, and the chosen one after a confirmed dialog
    TSelectDirExtOpts Options = 0;

    void Assign(const TSelectDirectory& source);
    // Starts at Directory when it exists, centred on the main window's monitor; true when
    // confirmed.
    bool Execute();

  private:
    static int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM data);
    const TWindow* FOwner;
};

// A push button that runs its dialog after its ordinary click behaviour and, when the dialog
// was confirmed, OnExecute. Without OnExecute it shows no dialog.
template <typename TDialog> class TRefButton : public TButton {
  public:
    using TExecuteEvent = std::function<void(TRefButton& sender)>;
    TRefButton(TWindow& parent, TButton::TArgs args, TExecuteEvent onExecute = {})
        : TButton(parent, std::move(args)), FOnExecute(std::move(onExecute)) {}

    TDialog& Dialog() { return FDialog; }
    // Copies the settings into the button's own object, which stays the one it uses.
    void SetDialog(const TDialog& source) { FDialog.Assign(source); }
    void SetOnExecute(TExecuteEvent onExecute) { FOnExecute = std::move(onExecute); }

    void Click() override {
        TButton::Click();
        if (FOnExecute && FDialog.Execute())
            FOnExecute(*this);
    }

  private:
    TDialog FDialog{this};
    TExecuteEvent FOnExecute;
};

using TRefFileButton = TRefButton<TSelectFile>;
using TRefDirectoryButton = TRefButton<TSelectDirectory>;
