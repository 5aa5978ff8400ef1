#include "MainForm.h"

#include "AppData.h"
#include "Application.h"
#include "Errors.h"
#include "RunPaths.h"
#include "ShellLink.h"
#include "resource.h"

#include <commctrl.h>
#include <shellapi.h>
#include <versionhelpers.h>

#include <algorithm>

namespace {

std::wstring Str(UINT id) {
    return LoadStr(::GetModuleHandleW(nullptr), id);
}

const int KClientWidth = 402, KClientHeight = 165;
const wchar_t* const KSections[] = {L"File", L"Parameters", L"Directory"};

// A line at the bottom of the information panel, as its bevel. An etched line is two pixels
// at any DPI: a higher one leaves rows between its edges unpainted.
class TBevel : public TControl {
  public:
    TBevel(TWindow& parent, int left, int top, int width) {
        TCreateParams params;
        params.Style = WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ;
        params.Left = left, params.Top = top, params.Width = width, params.Height = 2;
        params.Parent = parent.Handle();
        params.Menu = NextId();
        CreateSubclassed(WC_STATICW, params);
        SetHeight(2);
    }

  protected:
    void DpiChanged(UINT, UINT) override { SetHeight(2); }
};

} // namespace

TMainForm::TMainForm(TArgs args)
    : TForm({.Caption = L"Ostrel",
             .ClientWidth = KClientWidth,
             .ClientHeight = KClientHeight,
             .FixedBorder = true,
             .MinimizeBox = true,
             .MaximizeBox = false,
             .AcceptFiles = true}),
      FArgs(std::move(args)) {}

TMainForm::~TMainForm() {
    if (FCommandLineIdle)
        Application().RemoveIdleHandler(FCommandLineIdle);
}

std::unique_ptr<TButton> TMainForm::ActionButton(TAction& action, TButton::TArgs args) {
    args.Caption = action.Caption();
    args.OnClick = [&action](TButton&) { action.Execute(); };
    auto button = std::make_unique<TButton>(*this, std::move(args));
    TButton* shown = button.get();
    shown->SetEnabled(action.Enabled());
    action.Subscribe([shown, &action] {
        if (shown->Handle())
            shown->SetEnabled(action.Enabled());
    });
    return button;
}

void TMainForm::CreateControls() {
    ActionList = std::make_unique<TActionList>(Handle());
    OpenAct = &ActionList->Add({.Caption = Str(IDS_OPEN),
                                .OnExecute = [this](TAction& a) { ExecuteActsExecute(a); },
                                .OnUpdate = [this](TAction& a) { ExecuteActsUpdate(a); }});
    RunAsAct = &ActionList->Add({.Caption = Str(IDS_RUN_AS),
                                 .OnExecute = [this](TAction& a) { ExecuteActsExecute(a); },
                                 .OnUpdate = [this](TAction& a) { ExecuteActsUpdate(a); }});
    CancelAct = &ActionList->Add(
        {.Caption = Str(IDS_CANCEL), .OnExecute = [this](TAction& a) { CancelActExecute(a); }});

    InfoPanel = std::make_unique<TPanel>(*this, TPanel::TArgs{4, 4, 394, 120});
    TPanel& panel = *InfoPanel;
    // The boxes are made where the captions' column puts them: moving a box later costs it a
    // new layout of its parts.
    const int boxLeft =
        BoxColumn(panel, {Str(IDS_FILE), Str(IDS_PARAMETERS), Str(IDS_DIRECTORY), Str(IDS_SHOW)});
    TComboBoxAf::TArgs box{.Left = boxLeft,
                           .Width = 365 - boxLeft,
                           .AutoCompleteOptions = acoAutoSuggest,
                           .DropDownWidth = -1,
                           .TextTip = true,
                           .AutoComplete = false};
    TButton::TArgs browse{.Caption = Str(IDS_BROWSE), .Left = 369, .Width = 21, .Height = 21};
    const TOpenOptions fileOptions =
        ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing | ofDontAddToRecent;

    FileLbl = std::make_unique<TLabel>(
        panel, TLabel::TArgs{
                   .Caption = Str(IDS_FILE), .Left = 4, .Top = 8, .Width = 71, .AutoSize = true});
    box.Top = 4, box.AutoCompleteSource = acsISF, box.AutoCompleteListOptions = acloFileSysOnly;
    FileEdt = std::make_unique<TComboBoxAf>(panel, box);
    browse.Top = 4;
    FileBtn = std::make_unique<TRefFileButton>(panel, browse,
                                               [this](TRefFileButton& b) { FileBtnExecute(b); });
    FileBtn->Dialog().Options = fileOptions;

    ParametersLbl = std::make_unique<TLabel>(
        panel,
        TLabel::TArgs{
            .Caption = Str(IDS_PARAMETERS), .Left = 4, .Top = 37, .Width = 71, .AutoSize = true});
    box.Top = 33, box.AutoCompleteSource = acsStrings, box.AutoCompleteListOptions = 0;
    ParametersEdt = std::make_unique<TComboBoxAf>(panel, box);
    browse.Top = 33;
    ParametersBtn = std::make_unique<TRefFileButton>(
        panel, browse, [this](TRefFileButton& b) { ParametersBtnExecute(b); });
    ParametersBtn->Dialog().Options = fileOptions;

    DirectoryLbl = std::make_unique<TLabel>(
        panel,
        TLabel::TArgs{
            .Caption = Str(IDS_DIRECTORY), .Left = 4, .Top = 66, .Width = 71, .AutoSize = true});
    box.Top = 62, box.AutoCompleteSource = acsISF, box.AutoCompleteListOptions = acloFileSysDirs;
    DirectoryEdt = std::make_unique<TComboBoxAf>(panel, box);
    browse.Top = 62;
    DirectoryBtn = std::make_unique<TRefDirectoryButton>(
        panel, browse, [this](TRefDirectoryButton& b) { DirectoryBtnExecute(b); });

    ShowLbl = std::make_unique<TLabel>(
        panel, TLabel::TArgs{
                   .Caption = Str(IDS_SHOW), .Left = 4, .Top = 95, .Width = 71, .AutoSize = true});
    ShowCbx = std::make_unique<TComboBox>(
        panel, TComboBox::TArgs{
                   .Left = 75,
                   .Top = 91,
                   .Width = 145,
                   .Style = TComboBox::csDropDownList,
                   .Items = {Str(IDS_SHOW_ITEMS), Str(IDS_SHOW_ITEMS + 1), Str(IDS_SHOW_ITEMS + 2)},
                   .ItemIndex = 0});
    FBevel = std::make_unique<TBevel>(panel, 0, 118, 394);

    RunAsButton = ActionButton(*RunAsAct, {.Left = 98, .Top = 132, .Width = 130, .Height = 25});
    ::SendMessageW(RunAsButton->Handle(), BCM_SETSHIELD, 0, TRUE);
    OpenButton = ActionButton(*OpenAct, {.Left = 236, .Top = 132, .Default = true});
    CancelButton = ActionButton(*CancelAct, {.Left = 319, .Top = 132, .Cancel = true});
}

// The captions are as wide as their texts: where they need more than the layout's column, the
// boxes start further right (keeping their right edge beside the browse buttons).
void TMainForm::FitCaptions() {
    FitCaptionColumn({FileLbl.get(), ParametersLbl.get(), DirectoryLbl.get(), ShowLbl.get()}, 75,
                     {ShowCbx.get()});
    const int left = ShowCbx->Bounds().left;
    for (TComboBoxAf* box : {FileEdt.get(), ParametersEdt.get(), DirectoryEdt.get()}) {
        RECT bounds = box->Bounds();
        if (bounds.left != left)
            box->SetHorizontal(left, bounds.right - left);
    }
}

// The history boxes' left edge in 96-DPI units: the layout's column, or the first one right of
// the widest caption (as the labels will be, at 4, in the form's font). Where the DPI puts no
// edge exactly there, FitCaptions moves them the last pixel.
int TMainForm::BoxColumn(const TWindow& panel, const std::vector<std::wstring>& captions) const {
    int right = 0;
    for (const std::wstring& caption : captions)
        right = std::max<int>(right, panel.Scale(4) + CaptionSizeInFont(Font(), caption).cx);
    int column = 75;
    while (panel.Scale(column) < right && column < 300)
        ++column;
    return column;
}

void TMainForm::FormCreate() {
    FitCaptions();
    LoadHistory();
    // The buttons show at the first paint what the history left them (the idle pass keeps them
    // so): no repaint after the window is up.
    ActionList->UpdateActions();
    RunAsButton->SetVisible(::IsWindowsVistaOrGreater());
    // Taking a path moves the keyboard: the command line waits until the window is shown.
    if (!FArgs.Params.empty())
        FCommandLineIdle = Application().AddOneShotIdleHandler([this] { CommandLineIdle(); });
}

void TMainForm::FormDestroy() {
    if (FModified)
        SaveHistory();
}

void TMainForm::LoadHistory() {
    TAppIniFile ini(FArgs.SettingsFile);
    TComboBoxAf* boxes[] = {FileEdt.get(), ParametersEdt.get(), DirectoryEdt.get()};
    for (int i = 0; i < 3; ++i) {
        std::vector<std::wstring> values; // newest first
        for (const std::wstring& line : ini.ReadSectionValues(KSections[i]))
            values.push_back(line.substr(line.find(L'=') + 1));
        boxes[i]->ClearItems();
        // The first line of the section ends on top: pushing every value, the last first,
        // leaves what pushing only the survivors leaves, so a huge section costs the window
        // nothing.
        const std::vector<std::wstring> items =
            PushedHistory({values.rbegin(), values.rend()}, boxes[i]->MaxCount());
        for (auto item = items.rbegin(); item != items.rend(); ++item)
            boxes[i]->PushHistory(*item);
        // The last push leaves its own letter case in the edit field.
        if (!values.empty() && boxes[i]->Text() != values.front())
            boxes[i]->SetText(values.front());
    }
    FModified = false;
}

void TMainForm::SaveHistory() {
    TAppIniFile ini(FArgs.SettingsFile);
    // The three histories replace the old ones together, or nothing changes.
    TIniFile::TUpdate update(ini);
    TComboBoxAf* boxes[] = {FileEdt.get(), ParametersEdt.get(), DirectoryEdt.get()};
    for (int i = 0; i < 3; ++i) {
        ini.DeleteSection(KSections[i]);
        std::vector<std::wstring> items = boxes[i]->Items();
        for (size_t index = 0; index < items.size(); ++index)
            ini.WriteQuotedString(KSections[i], std::to_wstring(index), items[index]);
    }
    update.Commit();
    FModified = false;
}

void TMainForm::AssignPath(const std::wstring& path) {
    TComboBoxAf& box =
        HasExecutableExtension(path, SplitPathExt(ReadPathExt())) ? *FileEdt : *ParametersEdt;
    ::SetFocus(box.EditHandle());
    box.SetText(path);
}

void TMainForm::TakePath(const std::wstring& path) {
    AssignPath(ResolveLinkFileName(path));
}

void TMainForm::CommandLineIdle() {
    FCommandLineIdle = 0;
    for (const auto& path : FArgs.Params)
        TakePath(path);
    // The path taken turns Open on before it gets the keyboard.
    ActionList->UpdateActions();
    ::SetFocus(OpenButton->Handle());
}

void TMainForm::WMDropFiles(const std::vector<std::wstring>& paths) {
    for (const auto& path : paths)
        TakePath(path);
}

bool TMainForm::CloseSuggestDropDown() {
    for (TComboBoxAf* box : {FileEdt.get(), ParametersEdt.get(), DirectoryEdt.get()}) {
        if (!box->SuggestDropedDown())
            continue;
        // Taking the keyboard away closes the list; it then goes back where it was.
        HWND active = ::GetFocus();
        ::SetFocus(Handle());
        ::SetFocus(active);
        return true;
    }
    return false;
}

void TMainForm::ExecuteActsUpdate(TAction& sender) {
    sender.SetEnabled(!FileEdt->Text().empty());
}

void TMainForm::ExecuteActsExecute(TAction& sender) {
    if (CloseSuggestDropDown())
        return;
    bool changed = false;
    for (TComboBoxAf* box : {FileEdt.get(), ParametersEdt.get(), DirectoryEdt.get()})
        if (box->UpdateHistory())
            changed = true;
    if (changed)
        FModified = true;
    std::wstring file = FileEdt->Text(), parameters = ParametersEdt->Text(),
                 directory = DirectoryEdt->Text();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_DOENVSUBST;
    info.hwnd = Handle();
    info.lpVerb = &sender == OpenAct ? L"open" : L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = directory.c_str();
    info.nShow = ShowCommandOf(ShowCbx->ItemIndex());
    // On failure the shell has had its say; the window stays with everything as it was.
    if (::ShellExecuteExW(&info))
        Close();
}

void TMainForm::CancelActExecute(TAction&) {
    if (!CloseSuggestDropDown())
        Close();
}

void TMainForm::FileBtnExecute(TRefFileButton& sender) {
    FileEdt->SetText(sender.Dialog().FileName);
}

void TMainForm::ParametersBtnExecute(TRefFileButton& sender) {
    ParametersEdt->SetText(sender.Dialog().FileName);
}

void TMainForm::DirectoryBtnExecute(TRefDirectoryButton& sender) {
    DirectoryEdt->SetText(sender.Dialog().Directory);
}

LRESULT TMainForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleDialogButtons(Handle(), message, wParam, lParam, result))
        return result;
    if (message == KWmDpiChanged) {
        // Laid out at the new DPI, the captions are measured again.
        result = TForm::WndProc(message, wParam, lParam);
        FitCaptions();
        return result;
    }
    return TForm::WndProc(message, wParam, lParam);
}
