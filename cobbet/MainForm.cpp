#include "MainForm.h"

#include "Application.h"
#include "Clipboard.h"
#include "ContentsCopy.h"
#include "CopyText.h"
#include "Errors.h"
#include "resource.h"

namespace {

std::wstring Str(UINT id) {
    return LoadStr(::GetModuleHandleW(nullptr), id);
}

std::vector<std::wstring> Strs(UINT first, int count) {
    std::vector<std::wstring> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(Str(first + static_cast<UINT>(i)));
    return texts;
}

const int KClientWidth = 371, KClientHeight = 214, KToolBarHeight = 26, KStatusHeight = 19;
const int KInsertNameDefault = 0;

} // namespace

TMainForm::TMainForm(TDdeServer* dde, std::vector<std::wstring> params)
    : TForm({.Caption = L"Cobbet",
             .ClientWidth = KClientWidth,
             .ClientHeight = KClientHeight,
             .FixedBorder = true,
             .MinimizeBox = true,
             .MaximizeBox = false,
             .AcceptFiles = true,
             .EscapeCloses = true}),
      FDde(dde), FParams(std::move(params)) {}

void TMainForm::CreateControls() {
    ActionImages = std::make_unique<TImageList>(::GetModuleHandleW(nullptr), IDB_ACTIONS, 16, 16,
                                                RGB(255, 0, 255));
    ActionImages->AddSource(IDB_ACTIONS24, 24, 24);
    ActionImages->AddSource(IDB_ACTIONS32, 32, 32);
    ActionManager = std::make_unique<TActionList>(Handle());
    std::wstring copy = Str(IDS_COPY), names = Str(IDS_NAMES), lines = Str(IDS_LINES);
    CopyAct = &ActionManager->Add({.Caption = copy,
                                   .Hint = copy,
                                   .ShortCut = CtrlKey('C'),
                                   .ImageIndex = 0,
                                   .OnExecute = [this](TAction& a) { CopyActExecute(a); },
                                   .OnUpdate = [this](TAction& a) { CopyActUpdate(a); }});
    NamesAct = &ActionManager->Add({.Caption = names,
                                    .Hint = names,
                                    .ShortCut = CtrlKey('N'),
                                    .ImageIndex = 1,
                                    .Checked = true,
                                    .AutoCheck = true,
                                    .GroupIndex = 1,
                                    .OnExecute = [this](TAction& a) { NamesActExecute(a); }});
    LinesAct = &ActionManager->Add({.Caption = lines,
                                    .Hint = lines,
                                    .ShortCut = CtrlKey('L'),
                                    .ImageIndex = 2,
                                    .AutoCheck = true,
                                    .GroupIndex = 1,
                                    .OnExecute = [this](TAction& a) { LinesActExecute(a); }});
    ActionToolBar = std::make_unique<TToolBar>(
        *this, TToolBar::TArgs{
                   .Width = KClientWidth,
                   .Height = KToolBarHeight,
                   .Images = ActionImages->Handle(),
                   .Buttons = {CopyAct, nullptr, NamesAct, LinesAct},
                   .Captions = {Str(IDS_COPY_ITEM), L"", Str(IDS_NAMES_ITEM), Str(IDS_LINES_ITEM)},
                   .TabStop = true});

    int pageHeight = KClientHeight - KToolBarHeight - KStatusHeight;
    OptionPage = std::make_unique<TPageControl>(
        *this, TPageControl::TArgs{0, KToolBarHeight, KClientWidth, pageHeight});
    NamesTab = &OptionPage->AddPage(names);
    LinesTab = &OptionPage->AddPage(lines);
    // Tab reaches the mode and Copy after the options: the keyboard starts on the options.
    ::SetWindowPos(ActionToolBar->Handle(), OptionPage->Handle(), 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    NameOnlyChk = std::make_unique<TCheckBox>(
        *NamesTab,
        TCheckBox::TArgs{.Caption = Str(IDS_NAME_ONLY), .Left = 12, .Top = 14, .Width = 170});
    ExcludeExtChk = std::make_unique<TCheckBox>(
        *NamesTab,
        TCheckBox::TArgs{.Caption = Str(IDS_EXCLUDE_EXT), .Left = 12, .Top = 38, .Width = 170});
    ShortNameChk = std::make_unique<TCheckBox>(
        *NamesTab,
        TCheckBox::TArgs{.Caption = Str(IDS_SHORT_NAME), .Left = 12, .Top = 62, .Width = 170});
    SeparatorGrp = std::make_unique<TRadioGroup>(
        *NamesTab, TRadioGroup::TArgs{.Caption = Str(IDS_SEPARATOR),
                                      .Items = Strs(IDS_SEPARATOR_ITEMS, 3),
                                      .Left = 196,
                                      .Top = 6,
                                      .Width = 163,
                                      .Height = 86,
                                      .ItemIndex = 0});
    StatusBar = std::make_unique<TStatusBar>(
        *this,
        TStatusBar::TArgs{0, KClientHeight - KStatusHeight, KClientWidth, KStatusHeight, {50, 50}});
    if (FDde)
        DdeServerConv = std::make_unique<TDdeServerConv>(
            *FDde, L"DdeServerConv", [this](TDdeServerConv& sender, const TStringList& lines) {
                DdeServerConvExecuteMacro(sender, lines);
            });
}

void TMainForm::FormCreate() {
    OptionPage->SetActivePage(*NamesTab);
    FSources = TStringList(true);
    for (const auto& param : FParams)
        FSources.Add(param);
    ShowItemCount();
}

void TMainForm::FormDestroy() {
    // No more hand-overs to a window that is going.
    DdeServerConv.reset();
    FSources.Clear();
}

void TMainForm::WMDropFiles(const std::vector<std::wstring>& paths) {
    FSources.Clear();
    for (const auto& path : paths)
        FSources.Add(path);
    ShowItemCount();
}

void TMainForm::DdeServerConvExecuteMacro(TDdeServerConv&, const TStringList& lines) {
    FSources.Assign(lines);
    ShowItemCount();
}

void TMainForm::ShowItemCount() {
    StatusBar->SetPanelText(0, Format(Str(IDS_ITEM_COUNT).c_str(), FSources.Count()));
}

void TMainForm::CopyActUpdate(TAction& sender) {
    sender.SetEnabled(!FSources.Empty() && !FCopying);
}

void TMainForm::NamesActExecute(TAction&) {
    OptionPage->SetActivePage(*NamesTab);
}

void TMainForm::LinesActExecute(TAction&) {
    MakeLinesPage();
    OptionPage->SetActivePage(*LinesTab);
}

// The second page's controls wait until it is first shown: until then nobody sees or reaches
// them, and the first paint comes sooner without them.
void TMainForm::MakeLinesPage() {
    if (InsertNameGrp)
        return;
    InsertNameGrp = std::make_unique<TRadioGroup>(
        *LinesTab, TRadioGroup::TArgs{.Caption = Str(IDS_INSERT_NAME),
                                      .Items = Strs(IDS_INSERT_NAME_ITEMS, 5),
                                      .Left = 12,
                                      .Top = 6,
                                      .Width = 347,
                                      .Height = 86,
                                      .Columns = 2,
                                      .ItemIndex = KInsertNameDefault});
    ApplyFont(InsertNameGrp->Handle());
}

void TMainForm::CopyActExecute(TAction&) {
    // A second Copy while one runs starts nothing: the first one ends the program.
    if (FCopying)
        return;
    if (NamesAct->Checked())
        CopyNames();
    else if (LinesAct->Checked())
        CopyContents();
    Close();
}

void TMainForm::CopyNames() {
    TNameOptions options;
    options.ShortName = ShortNameChk->Checked();
    options.NameOnly = NameOnlyChk->Checked();
    options.ExcludeExt = ExcludeExtChk->Checked();
    options.Separator = static_cast<TSeparator>(SeparatorGrp->ItemIndex());
    SetClipboardText(Handle(), BuildNamesText(FSources.Items(), options));
}

// A contents copy under way: Copy is off, the cursor waits over the window, the status bar
// shows how far it is, and every ProgressInterval the window answers. A close asked for
// meanwhile stops the copy.
class TMainForm::TCopyWork {
  public:
    explicit TCopyWork(TMainForm& form) : FForm(form), FLastShown(::GetTickCount()) {
        FForm.FCopying = true;
        FForm.CopyAct->SetEnabled(false);
        if (CursorOverForm())
            ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        Show(0, 0);
    }
    ~TCopyWork() {
        FForm.FCopying = false;
        if (FForm.Closed())
            return;
        FForm.StatusBar->EndSimpleText();
        if (CursorOverForm())
            ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    }
    TCopyWork(const TCopyWork&) = delete;
    TCopyWork& operator=(const TCopyWork&) = delete;

    // False once the copy is to stop.
    bool Progress(unsigned long long done, unsigned long long total) {
        if (::GetTickCount() - FLastShown >= FForm.ProgressInterval) {
            Show(done, total);
            Application().ProcessMessages();
            // The interval counts from the end of the pause: the copy gets most of the time.
            FLastShown = ::GetTickCount();
        }
        return !FForm.FCloseRequested && !FForm.Closed();
    }

  private:
    void Show(unsigned long long done, unsigned long long total) {
        if (FForm.Closed())
            return;
        int percent = total ? static_cast<int>(done * 100 / total) : 0;
        FForm.StatusBar->SetSimpleText(Format(Str(IDS_PROGRESS).c_str(), percent));
    }
    bool CursorOverForm() const {
        POINT at{};
        ::GetCursorPos(&at);
        HWND under = ::WindowFromPoint(at);
        return under && (under == FForm.Handle() || ::IsChild(FForm.Handle(), under));
    }
    TMainForm& FForm;
    DWORD FLastShown;
};

void TMainForm::CopyContents() {
    auto insert =
        static_cast<TInsertName>(InsertNameGrp ? InsertNameGrp->ItemIndex() : KInsertNameDefault);
    // The list as it is now: what arrives during the copy does not change this one.
    std::vector<std::wstring> sources = FSources.Items();
    TGlobalMem text;
    {
        TCopyWork work(*this);
        text = BuildContentsBlock(
            sources, insert, [&work](auto done, auto total) { return work.Progress(done, total); });
    }
    // Without a text the copy was stopped: the clipboard stays as it was.
    if (!text || Closed())
        return;
    // The text is whole and the window closes next, so it goes now: on some systems the
    // clipboard takes a large text for seconds in one call (it carries it to another process),
    // and the window would stand there not answering. It comes back if the clipboard refuses.
    SetVisible(false);
    try {
        SetClipboardBlock(Handle(), std::move(text));
    } catch (...) {
        SetVisible(true);
        throw;
    }
}

LRESULT TMainForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        if (FCopying) {
            FCloseRequested = true;
            return 0;
        }
        break;
    case WM_SETCURSOR:
        if (FCopying && LOWORD(lParam) == HTCLIENT) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    }
    return TForm::WndProc(message, wParam, lParam);
}
