// Ferrant's window: the sources (from the command line, drops and the DDE hand-over), the name
// each will arrive under in the grid, and the tree in which the target folder is picked; the
// send by copy or move, folder creation and the navigation and edit actions.
#pragma once

#include "Actions.h"
#include "DdeServer.h"
#include "Delivery.h"
#include "ElevatedHandOver.h"
#include "Form.h"
#include "ImageList.h"
#include "Links.h"
#include "Menu.h"
#include "ReplaceDialog.h"
#include "ReplaceNames.h"
#include "ShellTreeView.h"
#include "Splitter.h"
#include "StatusBar.h"
#include "TextGrid.h"
#include "ToolBar.h"
#include "VBRegexp.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The parsing paths of the folders the tree leaves out, taken once at their first need.
struct TFolderFilter {
    std::wstring RecycleBinPath;
    std::wstring ControlPanelPath;
    static const TFolderFilter& Get();
};
// The control panel's parsing path as the tree hides it: its folder part, unless its last
// level is itself a class (then that is the control panel and no other folder is meant).
std::wstring ControlPanelFolderOf(const std::wstring& controlPanelPath);

// Marks a flag for the life of a scope.
class TBusy {
  public:
    explicit TBusy(bool& flag) : FFlag(flag) { FFlag = true; }
    ~TBusy() { FFlag = false; }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

  private:
    bool& FFlag;
};

class TMainForm : public TForm {
  public:
    struct TArgs {
        TDdeServer* Dde = nullptr;        // the program's DDE server, or none
        std::vector<std::wstring> Params; // the command-line arguments after the program
        std::wstring SettingsFile;        // empty: Ferrant.ini in the settings folder
        // Given to an instance started for a link hand-over: the key of its parent's pipe.
        // Empty: no hand-over is taken.
        std::wstring HandOverKey;
        // The program started for a hand-over and how long its connection is awaited; empty:
        // this program.
        std::wstring ElevatedProgram;
        // Put before the pipe's argument on the started program's command line.
        std::wstring ElevatedParameters;
        DWORD ElevatedWaitMs = 60000;
    };
    explicit TMainForm(TArgs args);
    ~TMainForm() override;

    static std::wstring DefaultSettingsFile();

    const TSourceList& Sources() const { return FSources; }
    const std::wstring& LastTarget() const { return FLastTarget; }
    // Stores the folder; marks the setting changed only when it differs (case-sensitive).
    void SetLastTarget(const std::wstring& folder);
    bool Modified() const { return FModified; }

    void ShowSources();
    void ShowTargetPath();
    // Selects the folder in the tree, lets the tree show it, expands it by one level.
    void ChangeFolder(const std::wstring& path);
    // The tree's namespace, the setting and the sources' icons come after the window is shown,
    // soon after the first idle, or at the first need before that: what reaches the folders or
    // the last target calls this first. Once.
    void FillFolderView();
    bool FolderViewFilled() const { return FFilled; }
    // Writes the source name of the row back into its cell.
    void RestoreName(int row);
    // The system icon index drawn for a source; -1 for none (also once it is deleted). The
    // shell is asked once per source.
    int SourceIconIndex(int row);

    // Used by the replace dialog.
    void FindFile();
    void ReplaceFile();
    void ReplaceAllFile();
    void FindStop();

    // Asks about the lines whose link file exists; drops the declined ones, clears the list on
    // Cancel and gives false then.
    bool ConfirmOverwrite(TLinkList& list);
    // Starts the elevated instance, hands it the lines over a pipe of this run and waits for its
    // answer with the window hidden, answering messages meanwhile. A start that failed gives
    // heNotStarted and its code (ERROR_CANCELLED when the user declined).
    THandOverResult SendToElevated(ULONG_PTR op, const TLinkList& list);

    // Components, named as in the form's design.
    std::unique_ptr<TImageList> ActionImages;
    HIMAGELIST ShellImages = nullptr; // the tree's, not owned
    std::unique_ptr<TActionList> ActionManager;
    TAction* OpenTargetAct = nullptr;
    TAction* CopyAct = nullptr;
    TAction* MoveAct = nullptr;
    TAction* MklnkAct = nullptr;
    TAction* MksymlnkAct = nullptr;
    TAction* MkdirAct = nullptr;
    TAction* ChdirAct = nullptr;
    TAction* CdRootAct = nullptr;
    TAction* CdHomeAct = nullptr;
    TAction* CdSourceAct = nullptr;
    TAction* CdTargetAct = nullptr;
    TAction* ResetAct = nullptr;
    TAction* UndoAct = nullptr;
    TAction* ReplaceAct = nullptr;
    std::unique_ptr<TToolBar> ActionToolBar;
    std::unique_ptr<TShellTreeView> FolderView;
    std::unique_ptr<TSplitter> Splitter;
    std::unique_ptr<TTextGrid> NameGrid;
    std::unique_ptr<TStatusBar> StatusBar;
    std::unique_ptr<TPopupMenu> ExecuteMenu;
    std::unique_ptr<TDdeServerConv> DdeServerConv;
    // The search engine and the replace dialog, made when the dialog is first asked for.
    std::unique_ptr<TVBRegexp> Regexp;
    std::unique_ptr<TReplaceDialog> ReplaceDialog;

  protected:
    void CreateControls() override;
    void FormCreate() override;
    void FormDestroy() override;
    void WMDropFiles(const std::vector<std::wstring>& paths) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void CreateActions();
    // Menu items of the actions (nullptr: a separator), each with the caption its tool bar
    // item declares, access key included; an action without one shows its own caption.
    std::vector<TPopupMenu::TItem> MenuItems(const std::vector<TAction*>& actions) const;
    void LoadSettings();
    void SaveSettings();
    // The settings file given, or the default one (found at first need: that asks the shell).
    const std::wstring& SettingsFile();
    void FormResize();
    void LayOut(int splitterTop);
    void DdeServerConvExecuteMacro(TDdeServerConv& sender, const TStringList& lines);
    void FolderViewAddFolder(TShellTreeView& sender, const TShellFolder& folder, bool& canAdd);
    void FolderViewChange(TShellTreeView& sender, HTREEITEM node);
    // The selected tree item is a folder or holds file-system items.
    bool TargetTakesItems() const;
    // Fills the tree first; false when the target then takes no items after all.
    bool TargetReady();

    void OpenTargetActExecute(TAction& sender);
    void SendActsExecute(TAction& sender);
    void SendActsUpdate(TAction& sender);
    // The link actions are built on these seams; until then the actions
    // exist (and update) but do nothing when run.
    void MklnkActExecute(TAction& sender);
    void MksymlnkActExecute(TAction& sender);
    void ReplaceActExecute(TAction& sender);
    // The two link actions' common steps (in MainFormLinks.cpp).
    void MakeLinks(TLinkKind kind);
    // The elevated instance's work: takes the list from its parent's pipe, makes the links,
    // answers, and closes the window.
    void TakeHandOver();
    // Copy or move (in MainFormSend.cpp).
    void Send(UINT operation);
    // The grid's names of the listed sources, in row order.
    std::vector<std::wstring> GridNames() const;
    // One message naming the rows with a fault and why (the header resource around the list);
    // throws it when there is any.
    void RefuseFaults(const std::vector<TNameFault>& faults, UINT header) const;
    // An intake that arrived while a send or link action used the rows: taken now, in place of
    // the rows. False when none waits.
    bool TakeHeldIntake();
    // Replaces the sources by an intake's paths, or holds them while the rows are in use.
    void TakeIntake(std::vector<std::wstring> paths);
    // Keeps the rows given (indexes in order) with the names given, drops the others.
    void KeepRows(const std::vector<size_t>& rows, const std::vector<std::wstring>& names);
    void MkdirActExecute(TAction& sender);
    void MkdirActUpdate(TAction& sender);
    void ChdirActExecute(TAction& sender);
    void CdRootActExecute(TAction& sender);
    void CdHomeActExecute(TAction& sender);
    void CdSourceActExecute(TAction& sender);
    void CdSourceActUpdate(TAction& sender);
    void CdTargetActExecute(TAction& sender);
    void CdTargetActUpdate(TAction& sender);
    void ResetActExecute(TAction& sender);
    void UndoActExecute(TAction& sender);
    void EditActsUpdate(TAction& sender);
    void NameGridDrawCell(TStringGrid& sender, int col, int row, const RECT& rect,
                          TGridDrawState state);
    void NameGridSelectCell(TStringGrid& sender, int col, int row, bool& canSelect);

    TDdeServer* FDde;
    std::vector<std::wstring> FParams;
    std::wstring FSettingsFile; // empty until the settings are read: the default one
    bool FFilled = false;
    int FFillIdle = 0; // the handler that fills the tree, until it ran
    std::wstring FHandOverKey;
    std::wstring FElevatedProgram;
    std::wstring FElevatedParameters;
    DWORD FElevatedWaitMs;
    TProcessStamp FParent;
    bool FHandingOver = false; // waiting for the elevated instance: the window stays
    bool FBusy = false;        // a send or link action is using the rows
    std::optional<std::vector<std::wstring>> FHeldIntake;
    TSourceList FSources;
    std::wstring FLastTarget;
    bool FModified = false;
    int FSelStart = -1;
    int FGridHeight = 0; // design units: the splitter's choice
    // Icon indexes of the sources drawn so far, by source path; emptied by each intake.
    std::unordered_map<std::wstring, int> FIcons;
    std::unique_ptr<TNameReplacer> FReplacer;
};
