/*
 * Main window: a shell folder tree for the target, a splitter, a two-column grid of source icons
 * and editable names, and a status bar, with a tool bar and popup menus driven by one action list.
 * Sources come from the command line, dropped files or DDE macros, all through TakeIntake, which
 * holds them while FBusy. FillFolderView fills the tree once, either after the first idle or on
 * first use, and loads the last target from the settings file. FormDestroy writes that target back
 * when it changed. When started with a hand-over key, the form records its parent process and runs
 * TakeHandOver once idle, refusing WM_CLOSE while FHandingOver is set.
 */
#include "MainForm.h"

#include "AppData.h"
#include "Application.h"
#include "Errors.h"
#include "InputBox.h"
#include "NameChecks.h"
#include "PathShorten.h"
#include "resource.h"

#include <algorithm>
#include <optional>

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <versionhelpers.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace {

std::wstring Str(UINT id) {
    return LoadStr(::GetModuleHandleW(nullptr), id);
}

// The caption, hint or tool bar caption of the action at this place of the list.
std::wstring ActionStr(int action, int part) {
    // String resources sit in blocks of IDS_ACTION_STEP per action. aiMove's hint is IDS_ACTIONS +
    // 2 * IDS_ACTION_STEP + IDS_ACTION_HINT.
    return Str(IDS_ACTIONS + IDS_ACTION_STEP * action + part);
}

// The order must match the order of the add calls in CreateActions, because MenuItems finds a
// caption by the action's position in the action list.
enum TActionIndex {
    aiOpenTarget,
    aiCopy,
    aiMove,
    aiMklnk,
    aiMksymlnk,
    aiMkdir,
    aiChdir,
    aiCdRoot,
    aiCdHome,
    aiCdSource,
    aiCdTarget,
    aiReset,
    aiUndo,
    aiReplace
};

// Design sizes, turned into pixels through Scale; FGridHeight is kept in these units too.
const int KClientWidth = 371, KClientHeight = 390, KToolBarHeight = 26, KSplitterHeight = 3,
          KGridHeight = 120, KStatusHeight = 19, KStatusCountWidth = 50, KCaptionWidth = 128,
          KMinPane = 20;
const wchar_t KSection[] = L"LastTarget";
const wchar_t KKey[] = L"Folder";
// A folder, or an ancestor of file-system items, can receive sent items.
const SFGAOF KTakesItems = SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;

// Outer window rectangle height in pixels, frame included.
int BoundsHeight(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect.bottom - rect.top;
}

bool SystemAbove5() {
    return ::IsWindowsVistaOrGreater();
}

void ThrowIfFailed(HRESULT result) {
    // The HRESULT is handed to SysErrorMessage as a DWORD code.
    if (FAILED(result))
        throw EVesmoError(SysErrorMessage(static_cast<DWORD>(result)));
}

// Creates the folder through the shell's file operation; false when the system does not
// implement it (as Wine), so the caller creates it directly.
bool CreateFolderByShell(LPCITEMIDLIST parent, const std::wstring& name) {
    ComPtr<IFileOperation> operation;
    HRESULT result =
        ::CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&operation));
    // A missing class or E_NOTIMPL here, or E_NOTIMPL from either later stage, gives false; every
    // other failure throws.
    if (result == E_NOTIMPL || result == REGDB_E_CLASSNOTREG)
        return false;
    ThrowIfFailed(result);
    ComPtr<IShellItem> folder;
    ThrowIfFailed(::SHCreateItemFromIDList(parent, IID_PPV_ARGS(&folder)));
    // An empty template name with the directory attribute makes a plain folder named `name` under
    // `parent`.
    result = operation->NewItem(folder.Get(), FILE_ATTRIBUTE_DIRECTORY, name.c_str(), L"", nullptr);
    if (result == E_NOTIMPL)
        return false;
    ThrowIfFailed(result);
    result = operation->PerformOperations();
    if (result == E_NOTIMPL)
        return false;
    ThrowIfFailed(result);
    return true;
}

} // namespace

std::wstring ControlPanelFolderOf(const std::wstring& controlPanelPath) {
    size_t at = controlPanelPath.rfind(L'\\');
    // A path with no backslash, or one whose last part starts with "::", stays whole. "X\Y" gives
    // "X".
    if (at == std::wstring::npos || controlPanelPath.compare(at + 1, 2, L"::") == 0)
        return controlPanelPath;
    return controlPanelPath.substr(0, at);
}

const TFolderFilter& TFolderFilter::Get() {
    // Evaluated once, on the first call, under its own COM initialization; later calls return the
    // same filter.
    static const TFolderFilter filter = [] {
        TComInit com;
        return TFolderFilter{SpecialFolderParsingName(CSIDL_BITBUCKET),
                             ControlPanelFolderOf(SpecialFolderParsingName(CSIDL_CONTROLS))};
    }();
    return filter;
}

// Only stores the arguments; windows are made later, in CreateControls.
TMainForm::TMainForm(TArgs args)
    : TForm({.Caption = L"Ferrant",
             .ClientWidth = KClientWidth,
             .ClientHeight = KClientHeight,
             .AcceptFiles = true}),
      FDde(args.Dde), FParams(std::move(args.Params)), FSettingsFile(std::move(args.SettingsFile)),
      FHandOverKey(std::move(args.HandOverKey)), FElevatedProgram(std::move(args.ElevatedProgram)),
      FElevatedParameters(std::move(args.ElevatedParameters)),
      FElevatedWaitMs(args.ElevatedWaitMs) {}

TMainForm::~TMainForm() {
    // Removes the fill handler if it never ran, so it cannot call into a destroyed form.
    if (FFillIdle)
        Application().RemoveIdleHandler(FFillIdle);
}

std::wstring TMainForm::DefaultSettingsFile() {
    return AppDataFileName(L"Marrowby\\Vesmo\\Ferrant.ini");
}

void TMainForm::CreateActions() {
    ActionManager = std::make_unique<TActionList>(Handle());
    // Caption and hint come from the action's TActionIndex. The returned pointer points into
    // ActionManager, which owns the action.
    auto add = [this](int index, TAction::TArgs args) -> TAction* {
        args.Caption = ActionStr(index, IDS_ACTION_CAPTION);
        args.Hint = ActionStr(index, IDS_ACTION_HINT);
        return &ActionManager->Add(std::move(args));
    };
    auto send = [this](TAction& a) { SendActsUpdate(a); };
    auto edit = [this](TAction& a) { EditActsUpdate(a); };
    OpenTargetAct = add(
        aiOpenTarget, {.ShortCut = CtrlKey('O'), .ImageIndex = 0, .OnExecute = [this](TAction& a) {
                           OpenTargetActExecute(a);
                       }});
    CopyAct = add(aiCopy, {.ShortCut = CtrlKey('C'),
                           .ImageIndex = 1,
                           .OnExecute = [this](TAction& a) { SendActsExecute(a); },
                           .OnUpdate = send});
    MoveAct = add(aiMove, {.ShortCut = CtrlKey('M'),
                           .ImageIndex = 2,
                           .OnExecute = [this](TAction& a) { SendActsExecute(a); },
                           .OnUpdate = send});
    MklnkAct = add(aiMklnk, {.ShortCut = CtrlKey('L'),
                             .ImageIndex = 3,
                             .OnExecute = [this](TAction& a) { MklnkActExecute(a); },
                             .OnUpdate = send});
    MksymlnkAct = add(aiMksymlnk, {.ShortCut = CtrlKey('S'),
                                   .ImageIndex = 4,
                                   .OnExecute = [this](TAction& a) { MksymlnkActExecute(a); },
                                   .OnUpdate = send});
    MkdirAct = add(aiMkdir, {.ShortCut = CtrlKey('D'),
                             .ImageIndex = 5,
                             .OnExecute = [this](TAction& a) { MkdirActExecute(a); },
                             .OnUpdate = [this](TAction& a) { MkdirActUpdate(a); }});
    ChdirAct =
        add(aiChdir, {.ShortCut = CtrlKey('S'), .ImageIndex = 6, .OnExecute = [this](TAction& a) {
                          ChdirActExecute(a);
                      }});
    CdRootAct = add(aiCdRoot, {.OnExecute = [this](TAction& a) { CdRootActExecute(a); }});
    CdHomeAct = add(aiCdHome, {.OnExecute = [this](TAction& a) { CdHomeActExecute(a); }});
    CdSourceAct = add(aiCdSource, {.OnExecute = [this](TAction& a) { CdSourceActExecute(a); },
                                   .OnUpdate = [this](TAction& a) { CdSourceActUpdate(a); }});
    CdTargetAct = add(aiCdTarget, {.OnExecute = [this](TAction& a) { CdTargetActExecute(a); },
                                   .OnUpdate = [this](TAction& a) { CdTargetActUpdate(a); }});
    ResetAct = add(aiReset, {.ImageIndex = 7,
                             .OnExecute = [this](TAction& a) { ResetActExecute(a); },
                             .OnUpdate = edit});
    UndoAct = add(aiUndo, {.ImageIndex = 8,
                           .OnExecute = [this](TAction& a) { UndoActExecute(a); },
                           .OnUpdate = edit});
    ReplaceAct = add(aiReplace, {.ImageIndex = 9,
                                 .OnExecute = [this](TAction& a) { ReplaceActExecute(a); },
                                 .OnUpdate = edit});
}

std::vector<TPopupMenu::TItem> TMainForm::MenuItems(const std::vector<TAction*>& actions) const {
    std::vector<TPopupMenu::TItem> items;
    const auto& list = ActionManager->Actions();
    for (TAction* action : actions) {
        // The caption comes from the action's position in the list. A null action, or one not in
        // the list, gets an empty caption.
        auto it = std::find_if(list.begin(), list.end(),
                               [action](const auto& listed) { return listed.get() == action; });
        std::wstring caption;
        if (action && it != list.end())
            caption = ActionStr(static_cast<int>(it - list.begin()), IDS_ACTION_ITEM);
        items.push_back({action, caption});
    }
    return items;
}

void TMainForm::CreateControls() {
    // Disabled until FormCreate is through: another instance looks for an enabled window.
    ::EnableWindow(Handle(), FALSE);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    ActionImages =
        std::make_unique<TImageList>(instance, IDB_ACTIONS, 16, 16, RGB(255, 0, 255), ILC_COLOR4);
    ActionImages->AddSource(IDB_ACTIONS24, 24, 24);
    ActionImages->AddSource(IDB_ACTIONS32, 32, 32);
    CreateActions();
    // The nullptr entries sit between button groups. Captions are built in the same order as
    // Buttons, so index i of one matches index i of the other.
    TToolBar::TArgs bar{.Width = KClientWidth,
                        .Height = KToolBarHeight,
                        .Images = ActionImages->Handle(),
                        .Buttons = {OpenTargetAct, CopyAct, MoveAct, MklnkAct, MksymlnkAct, nullptr,
                                    MkdirAct, ChdirAct, nullptr, ResetAct, UndoAct, ReplaceAct}};
    for (const TPopupMenu::TItem& item : MenuItems(bar.Buttons))
        bar.Captions.push_back(item.Caption);
    bar.DropDowns = {{ChdirAct, MenuItems({CdRootAct, CdHomeAct, CdSourceAct, CdTargetAct})}};
    ActionToolBar = std::make_unique<TToolBar>(*this, std::move(bar));

    ExecuteMenu = std::make_unique<TPopupMenu>(
        MenuItems({MkdirAct, nullptr, CopyAct, MoveAct, MklnkAct, MksymlnkAct}));

    // Splitter 390 - 19 - 120 - 3 = 248: tree 26..248, grid 251..371, status 371..390.
    FGridHeight = KGridHeight;
    int splitterTop = KClientHeight - KStatusHeight - KGridHeight - KSplitterHeight;
    FolderView = std::make_unique<TShellTreeView>(
        *this,
        TShellTreeView::TArgs{
            .Top = KToolBarHeight,
            .Width = KClientWidth,
            .Height = splitterTop - KToolBarHeight,
            .Indent = 19,
            .OnAddFolder = [this](TShellTreeView& s, const TShellFolder& f,
                                  bool& canAdd) { FolderViewAddFolder(s, f, canAdd); },
            .OnChange = [this](TShellTreeView& s, HTREEITEM n) { FolderViewChange(s, n); },
            .OnContextPopup = [this](TShellTreeView&,
                                     POINT at) { ExecuteMenu->Popup(Handle(), at.x, at.y); }});
    Splitter = std::make_unique<TSplitter>(
        *this, TSplitter::TArgs{.Top = splitterTop,
                                .Width = KClientWidth,
                                .Height = KSplitterHeight,
                                .MinPosition = [this] { return Scale(KToolBarHeight + KMinPane); },
                                .MaxPosition =
                                    [this] {
                                        return static_cast<int>(ClientRect().bottom) -
                                               Scale(KStatusHeight + KSplitterHeight + KMinPane);
                                    },
                                .OnMoved =
                                    [this](TSplitter&, int top) {
                                        LayOut(top);
                                        // The grid's new pixel height is stored back in design
                                        // units. At twice the design DPI, 240 pixels store 120.
                                        FGridHeight = ::MulDiv(BoundsHeight(NameGrid->Handle()),
                                                               static_cast<int>(KDesignDpi),
                                                               static_cast<int>(Dpi()));
                                    }});

    NameGrid = std::make_unique<TTextGrid>();
    // Before the editor is made: it keeps its selection visible without the focus.
    NameGrid->SetOptionsEx(0);
    int gridTop = splitterTop + KSplitterHeight;
    NameGrid->Create(Handle(), RECT{0, gridTop, KClientWidth, gridTop + KGridHeight});
    NameGrid->SetColCount(2);
    // Column 0 is fixed and holds the icon; column 1 holds the editable name.
    NameGrid->SetFixedCols(1);
    NameGrid->SetFixedRows(0);
    NameGrid->SetRowCount(1);
    NameGrid->SetDefaultColWidth(Scale(20));
    NameGrid->SetDefaultRowHeight(Scale(20));
    NameGrid->SetDrawingStyle(gdsGradient);
    // The same colour at both ends makes the gradient a flat window colour.
    NameGrid->SetGradientColors(::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_WINDOW));
    NameGrid->SetOptions(goEditing | goAlwaysShowEditor);
    NameGrid->OnDrawCell = [this](TStringGrid& s, int c, int r, const RECT& rect,
                                  TGridDrawState st) { NameGridDrawCell(s, c, r, rect, st); };
    NameGrid->OnSelectCell = [this](TStringGrid& s, int c, int r, bool& can) {
        NameGridSelectCell(s, c, r, can);
    };

    StatusBar = std::make_unique<TStatusBar>(*this, TStatusBar::TArgs{0,
                                                                      KClientHeight - KStatusHeight,
                                                                      KClientWidth,
                                                                      KStatusHeight,
                                                                      {KStatusCountWidth, 0x7000}});
    // The DDE conversation exists only when a DDE object was given.
    if (FDde)
        DdeServerConv = std::make_unique<TDdeServerConv>(
            *FDde, L"DdeServerConv", [this](TDdeServerConv& sender, const TStringList& lines) {
                DdeServerConvExecuteMacro(sender, lines);
            });
}

void TMainForm::FormCreate() {
    FSources = TSourceList();
    // -1 means there is no caret position waiting to be carried to a new row.
    FSelStart = -1;
    // The tags carry the shell operation code that SendActsExecute passes to Send.
    CopyAct->SetTag(FO_COPY);
    MoveAct->SetTag(FO_MOVE);
    // The symbolic-link action shows only on Vista or later.
    MksymlnkAct->SetVisible(SystemAbove5());
    // Only the parent that started this instance for a hand-over may hand it a list.
    if (!FHandOverKey.empty())
        FParent = ParentProcess();
    // Relative paths are made full here, against the folder the program started in.
    std::vector<std::wstring> paths;
    for (const auto& param : FParams)
        paths.push_back(FullPathOf(param));
    FSources.Assign(std::move(paths));
    ShowSources();
    FormResize();
    // The shell's namespace takes long to read: the window is shown and answering first.
    FFillIdle = Application().AddAfterIdleHandler([this] {
        // Cleared first, so FillFolderView does not try to remove the handler that is running now.
        FFillIdle = 0;
        FillFolderView();
    });
    ::EnableWindow(Handle(), TRUE);
    // Once the window shows, so the user sees what is made where.
    if (!FHandOverKey.empty())
        Application().AddOneShotIdleHandler([this] { TakeHandOver(); });
}

void TMainForm::FillFolderView() {
    // Runs once; later callers such as ChangeFolder or TargetReady return at once.
    if (FFilled)
        return;
    FFilled = true;
    if (FFillIdle) {
        // When a user action fills the tree first, the pending idle fill is removed.
        Application().RemoveIdleHandler(FFillIdle);
        FFillIdle = 0;
    }
    // The tree appears whole, not node by node.
    ::SendMessageW(FolderView->Handle(), WM_SETREDRAW, FALSE, 0);
    // The destructor turns redraw back on and repaints on every exit, also when LoadSettings or
    // ChangeFolder throws.
    struct TRedraw {
        HWND Tree;
        ~TRedraw() {
            ::SendMessageW(Tree, WM_SETREDRAW, TRUE, 0);
            ::RedrawWindow(Tree, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
        }
    } redraw{FolderView->Handle()};
    // Needs the tree, whose root folder is the default target.
    LoadSettings();
    ShellImages = FolderView->Images();
    // The sources' icons can be drawn now.
    if (!FSources.Empty())
        NameGrid->Invalidate();
    // The computer folder, unless a folder was chosen in the tree before.
    if (!FolderView->Selected())
        ChangeFolder(SpecialFolderParsingName(CSIDL_DRIVES));
    CdTargetAct->SetCaption(ShortenPath(FLastTarget, Scale(KCaptionWidth), Font()));
}

void TMainForm::FormDestroy() {
    // No more hand-overs to a window that is going.
    DdeServerConv.reset();
    // Writes only when SetLastTarget changed the target since it was loaded.
    if (FModified)
        SaveSettings();
    FSources.Clear();
}

const std::wstring& TMainForm::SettingsFile() {
    if (FSettingsFile.empty())
        FSettingsFile = DefaultSettingsFile();
    return FSettingsFile;
}

void TMainForm::LoadSettings() {
    TAppIniFile ini(SettingsFile());
    // Without a stored value, the tree root's path is used.
    FLastTarget = ini.ReadString(KSection, KKey, FolderView->RootFolder().PathName());
    FModified = false;
}

void TMainForm::SaveSettings() {
    TAppIniFile ini(SettingsFile());
    ini.WriteString(KSection, KKey, FLastTarget);
}

void TMainForm::SetLastTarget(const std::wstring& folder) {
    if (folder != FLastTarget) {
        FLastTarget = folder;
        FModified = true;
    }
}

LRESULT TMainForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The link action waits for the elevated instance inside its handler: the window stays.
    if (message == WM_CLOSE && FHandingOver)
        return 0;
    // A minimized window reports no usable size.
    if (message == WM_SIZE && NameGrid && wParam != SIZE_MINIMIZED) {
        // The grid keeps the splitter's choice while there is room; the tree takes the rest.
        // The choice is kept in 96-DPI units, so moves between monitors do not drift it.
        int gridHeight = Scale(FGridHeight);
        int height = HIWORD(lParam);
        // At 96 DPI a height of 390 gives 390 - 22 - 120 = 248. A height of 150 gives 8, raised to
        // 46, so the grid gives up rows.
        int splitterTop = std::max(Scale(KToolBarHeight + KMinPane),
                                   height - Scale(KStatusHeight + KSplitterHeight) - gridHeight);
        LayOut(splitterTop);
        FormResize();
    }
    return TForm::WndProc(message, wParam, lParam);
}

void TMainForm::LayOut(int splitterTop) {
    RECT client = ClientRect();
    int width = client.right, height = client.bottom;
    int barHeight = Scale(KToolBarHeight), statusTop = height - Scale(KStatusHeight);
    ActionToolBar->SetBounds(0, 0, width, barHeight);
    // std::max keeps sizes from going negative in a small window.
    FolderView->SetBounds(0, barHeight, width, std::max(0, splitterTop - barHeight));
    Splitter->SetBounds(0, splitterTop, width, Scale(KSplitterHeight));
    int gridTop = splitterTop + Scale(KSplitterHeight);
    NameGrid->SetBounds(0, gridTop, width, std::max(0, statusTop - gridTop));
    StatusBar->SetBounds(0, statusTop, width, height - statusTop);
}

void TMainForm::FormResize() {
    int width = ClientRect().right;
    // Widens the name column to the client width; it never narrows it.
    if (NameGrid->ColWidths(1) < width)
        NameGrid->SetColWidths(1, width);
}

// ---- Intakes

void TMainForm::TakeIntake(std::vector<std::wstring> paths) {
    if (FBusy) {
        // While busy, the latest intake replaces any held one.
        FHeldIntake = std::move(paths);
        return;
    }
    FSources.Assign(std::move(paths));
    ShowSources();
}

void TMainForm::WMDropFiles(const std::vector<std::wstring>& paths) {
    TakeIntake(paths);
}

void TMainForm::DdeServerConvExecuteMacro(TDdeServerConv&, const TStringList& lines) {
    // From the first hand-over on, every intake keeps its own order.
    FSources.SetSorted(false);
    TakeIntake(lines.Items());
}

void TMainForm::ShowSources() {
    FIcons.clear();
    int count = FSources.Count();
    // Keeps at least one row even when there are no sources.
    NameGrid->SetRowCount(std::max(count, 1));
    TStringList names;
    for (const auto& source : FSources.Items())
        names.Add(FileNamePart(source));
    NameGrid->SetCols(1, names);
    if (count > 0) {
        NameGrid->SetCol(1);
        // Selecting row 0 runs NameGridSelectCell, which stores the old row's caret.
        NameGrid->SetRow(0);
        // The move above stored the old row's caret to carry; a new list starts at 0.
        FSelStart = -1;
        if (TInplaceEdit* editor = NameGrid->InplaceEditor())
            editor->SetSelStart(0);
        NameGrid->Invalidate();
    }
    // Panel 0 shows the count; panel 1 shows the target path.
    StatusBar->SetPanelText(0, Format(Str(IDS_ITEM_COUNT).c_str(), count));
}

// ---- The tree

void TMainForm::FolderViewAddFolder(TShellTreeView&, const TShellFolder& folder, bool& canAdd) {
    const TFolderFilter& filter = TFolderFilter::Get();
    const std::wstring& path = folder.PathName();
    // The recycle bin and control panel never appear in the tree.
    canAdd = path != filter.RecycleBinPath && path != filter.ControlPanelPath;
}

void TMainForm::FolderViewChange(TShellTreeView&, HTREEITEM node) {
    if (node)
        FolderView->MakeVisible(node);
    ShowTargetPath();
}

void TMainForm::ShowTargetPath() {
    RECT bar = StatusBar->ClientRect();
    // The count panel's width and twice the bar height are subtracted from the bar's width.
    int width = bar.right - Scale(KStatusCountWidth) - 2 * bar.bottom;
    // A virtual folder (the computer folder) by the name the user sees, not its class path.
    std::wstring path = FolderView->Path();
    TShellFolder* folder = FolderView->SelectedFolder();
    if (folder && !IsFullFileSystemPath(path))
        path = folder->DisplayName();
    StatusBar->SetPanelText(1, ShortenPath(path, width, Font()));
}

void TMainForm::ChangeFolder(const std::wstring& path) {
    FillFolderView();
    FolderView->SetPath(path);
    // Lets SetPath's pending messages run before the selected node is read and expanded.
    Application().ProcessMessages();
    if (HTREEITEM node = FolderView->Selected())
        FolderView->Expand(node);
}

bool TMainForm::TargetTakesItems() const {
    // Until the tree is filled, the folder the fill will choose: the computer folder, which
    // takes items. The buttons then show from the first paint as they stay, and the actions
    // fill the tree before they use the target.
    if (!FFilled)
        return true;
    TShellFolder* folder = FolderView->SelectedFolder();
    // Non-zero when the folder has either flag.
    return folder && folder->Attributes(KTakesItems) != 0;
}

bool TMainForm::TargetReady() {
    // Fills first, so TargetTakesItems judges the real selection rather than assuming true.
    FillFolderView();
    return TargetTakesItems();
}

void TMainForm::OpenTargetActExecute(TAction&) {
    FillFolderView();
    ::ShellExecuteW(Handle(), nullptr, FolderView->Path().c_str(), L"", L"", SW_SHOWDEFAULT);
}

void TMainForm::MkdirActUpdate(TAction& sender) {
    // Only a folder of the file system takes a new folder; before the fill the tree stands
    // where the fill leaves it, on the computer folder, which takes none.
    TShellFolder* folder = FFilled ? FolderView->SelectedFolder() : nullptr;
    sender.SetEnabled(folder && folder->Attributes(SFGAO_FILESYSTEM) != 0 &&
                      IsFullFileSystemPath(folder->PathName()));
}

void TMainForm::MkdirActExecute(TAction&) {
    FillFolderView();
    // Before the fill the update disabled the action; after the fill it is judged again.
    MkdirActUpdate(*MkdirAct);
    if (!MkdirAct->Enabled())
        return;
    std::optional<std::wstring> name =
        InputBox({.Caption = Str(IDS_MKDIR_CAPTION), .Prompt = Str(IDS_MKDIR_PROMPT)});
    // No name when the box was cancelled.
    if (!name)
        return;
    std::wstring target = FolderView->Path();
    std::wstring path = CombinePath(target, *name);
    TShellFolder* folder = FolderView->SelectedFolder();
    bool created = false;
    // On Vista or later, with a selected folder, the shell creates the folder. CreateDirectoryW
    // runs only when the shell path returned false or was not taken; shell errors throw.
    if (SystemAbove5() && folder)
        created = CreateFolderByShell(folder->AbsoluteID(), *name);
    if (!created && !::CreateDirectoryW(path.c_str(), nullptr))
        throw EVesmoError(SysErrorMessage(::GetLastError()));
    // The parent is refreshed so the new folder is in the tree before it is selected.
    FolderView->Refresh(FolderView->Selected());
    FolderView->SetPath(path);
}

void TMainForm::ChdirActExecute(TAction&) {
    POINT at{};
    ::GetCursorPos(&at);
    ::ScreenToClient(ActionToolBar->Handle(), &at);
    int index = ActionToolBar->ButtonAt(at);
    if (index < 0)
        return;
    RECT rect = ActionToolBar->ButtonRect(index);
    // Probes 4 pixels in from the button's right edge, at half its height. For a button spanning
    // 100..140 by 0..26, the probe is (136, 13).
    POINT probe{rect.left + (rect.right - rect.left) - 4, rect.top + (rect.bottom - rect.top) / 2};
    int probed = ActionToolBar->ButtonAt(probe);
    // The drop-down opens only when the button at the probe has one.
    if (probed >= 0 && ActionToolBar->DropDownOf(probed))
        ActionToolBar->OpenDropDown(probed);
}

void TMainForm::CdRootActExecute(TAction&) {
    FillFolderView();
    FolderView->Select(FolderView->Root());
}

void TMainForm::CdHomeActExecute(TAction&) {
    ChangeFolder(SpecialFolderParsingName(CSIDL_PROFILE));
}

void TMainForm::CdSourceActUpdate(TAction& sender) {
    bool any = !FSources.Empty();
    sender.SetEnabled(any);
    // The caption shows the first source's folder, shortened to the caption width, or the "none"
    // text.
    sender.SetCaption(
        any ? ShortenPath(DisplayPath(FolderPart(FSources[0])), Scale(KCaptionWidth), Font())
            : Str(IDS_NONE));
}

void TMainForm::CdSourceActExecute(TAction&) {
    if (!FSources.Empty())
        ChangeFolder(FolderPart(FSources[0]));
}

void TMainForm::CdTargetActUpdate(TAction& sender) {
    sender.SetEnabled(!FLastTarget.empty());
}

void TMainForm::CdTargetActExecute(TAction&) {
    ChangeFolder(FLastTarget);
}

// ---- Send

void TMainForm::SendActsUpdate(TAction& sender) {
    // Before the fill, TargetTakesItems answers true, so this follows the sources alone.
    sender.SetEnabled(!FSources.Empty() && TargetTakesItems());
}

void TMainForm::SendActsExecute(TAction& sender) {
    // Fills the tree and gives up when the selected target cannot take items.
    if (!TargetReady())
        return;
    Send(static_cast<UINT>(sender.Tag()));
}

void TMainForm::ReplaceActExecute(TAction&) {
    // The regexp, dialog and replacer are made once, on the first use; later calls only show the
    // dialog.
    if (!ReplaceDialog) {
        Regexp = std::make_unique<TVBRegexp>();
        ReplaceDialog = std::make_unique<TReplaceDialog>(Regexp->Usable());
        ReplaceDialog->Create();
        ::SetWindowLongPtrW(ReplaceDialog->Handle(), GWLP_HWNDPARENT,
                            reinterpret_cast<LONG_PTR>(Handle()));
        ReplaceDialog->SetPlaceOver(FolderView->Handle());
        FReplacer = std::make_unique<TNameReplacer>(
            *NameGrid, *Regexp, *ReplaceDialog,
            [this](const std::wstring& text) { StatusBar->SetPanelText(1, text); });
        ReplaceDialog->OnFind = [this] { FindFile(); };
        ReplaceDialog->OnReplace = [this] { ReplaceFile(); };
        ReplaceDialog->OnReplaceAll = [this] { ReplaceAllFile(); };
        ReplaceDialog->OnStop = [this] { FindStop(); };
    }
    ReplaceDialog->ShowModeless();
}

void TMainForm::FindFile() {
    if (FReplacer)
        FReplacer->FindFile();
}

void TMainForm::ReplaceFile() {
    if (FReplacer)
        FReplacer->ReplaceFile();
}

void TMainForm::ReplaceAllFile() {
    if (FReplacer)
        FReplacer->ReplaceAllFile();
}

void TMainForm::FindStop() {
    ShowTargetPath();
}

// ---- Names

void TMainForm::EditActsUpdate(TAction& sender) {
    sender.SetEnabled(!FSources.Empty());
}

void TMainForm::RestoreName(int row) {
    // Puts back the source's file name; `row` must index FSources.
    NameGrid->SetCells(1, row, FileNamePart(FSources[row]));
}

void TMainForm::ResetActExecute(TAction&) {
    // Bounded by both counts, so the extra empty row is never touched.
    for (int row = 0; row < NameGrid->RowCount() && row < FSources.Count(); ++row)
        RestoreName(row);
}

void TMainForm::UndoActExecute(TAction&) {
    // Only the current row is restored.
    if (NameGrid->Row() < FSources.Count())
        RestoreName(NameGrid->Row());
}

void TMainForm::NameGridSelectCell(TStringGrid&, int, int, bool&) {
    if (TInplaceEdit* editor = NameGrid->InplaceEditor())
        FSelStart = editor->SelStart();
}

int TMainForm::SourceIconIndex(int row) {
    const std::wstring& path = FSources[row];
    // A source deleted since it was listed shows no icon; the shell's lookup is done once.
    if (::GetFileAttributesW(FileCallPath(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
        // Dropped from the cache, so a file that comes back is looked up again.
        FIcons.erase(path);
        return -1;
    }
    // Failed lookups are cached as -1 as well, so the shell is asked once per path.
    auto it = FIcons.find(path);
    if (it != FIcons.end())
        return it->second;
    int index = -1;
    TPidl pidl = ParseDisplayName(path);
    if (pidl) {
        SHFILEINFOW info{};
        // SHGFI_PIDL makes the first argument an item ID list rather than a path.
        if (::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl.Get()), 0, &info, sizeof(info),
                             SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
            index = info.iIcon;
    }
    FIcons.emplace(path, index);
    return index;
}

void TMainForm::NameGridDrawCell(TStringGrid& sender, int col, int row, const RECT& rect,
                                 TGridDrawState) {
    // Rows without a source, such as the lone row of an empty list, draw nothing.
    if (FSources.Empty() || row >= FSources.Count())
        return;
    if (col == 0) {
        // Until the tree brings the system's icons, none is looked up.
        int index = ShellImages ? SourceIconIndex(row) : -1;
        if (index >= 0)
            ::ImageList_Draw(ShellImages, index, sender.Canvas(), rect.left - 1, rect.top - 1,
                             ILD_NORMAL);
    } else if (col == 1 && FSelStart >= 0) {
        if (TInplaceEdit* editor = NameGrid->InplaceEditor()) {
            // The editor takes the caret stored before the row change; -1 marks it as used.
            editor->SetSelStart(FSelStart);
            FSelStart = -1;
        }
    }
}
