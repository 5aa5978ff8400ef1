#include "MainForm.h"

#include "Resource.h"

#include "Application.h"
#include "Errors.h"

#include <unordered_set>

namespace {

std::wstring ResText(UINT id) {
    return LoadStr(::GetModuleHandleW(nullptr), id);
}

// Ends a list update on every path out.
struct TListUpdate {
    TListView& List;
    explicit TListUpdate(TListView& list) : List(list) { List.BeginUpdate(); }
    ~TListUpdate() { List.EndUpdate(); }
};

TDateTime PickerValue(const TDateTimePicker& picker) {
    return SystemTimeToDateTime(picker.DateTime());
}

void SetPickerValue(TDateTimePicker& picker, TDateTime value) {
    SYSTEMTIME time;
    if (DateTimeToSystemTime(value, time))
        picker.SetDateTime(time);
}

TTimeSetting PickerPair(const TDateTimePicker& date, const TDateTimePicker& time) {
    return {date.Checked(), PickerValue(date), time.Checked(), PickerValue(time)};
}

// A page not made yet has its boxes unticked.
TAttributeSetting BoxAndSwitch(const TPageControl<TCheckBox>& box,
                               const TPageControl<TToggleSwitch>& toggle) {
    if (!box.IfMade() || !toggle.IfMade())
        return {};
    return {box.IfMade()->Checked(), toggle.IfMade()->IsOn()};
}

// Layout of the window, in pixels of its client area at 96 DPI (scaled to the form's DPI).
constexpr int ClientWidth = 584, ClientHeight = 336;
constexpr int PanelHeight = 152;
constexpr int PageRightMargin = ClientWidth - 8 - 485;
constexpr int ButtonRightOffset = ClientWidth - 501;
constexpr int StatusHeight = 19;
constexpr int PickerRows[] = {8, 37, 66};
constexpr int BoxRows[] = {8, 33, 58, 83};

// Hand-overs that arrived over DDE start from the message loop, never inside the DDE callback.
constexpr UINT WM_RUN_PENDING = WM_APP + 1;

} // namespace

TMainForm::TMainForm(std::vector<std::wstring> paramPaths)
    : TForm({.Caption = ResText(IDS_CAPTION),
             .ClientWidth = ClientWidth,
             .ClientHeight = ClientHeight,
             .AcceptFiles = true}),
      FParamPaths(std::move(paramPaths)) {}

TMainForm::~TMainForm() = default;

void TMainForm::CreateControls() {
    SettingPanel = std::make_unique<TPanel>(*this, TPanel::TArgs{0, 0, ClientWidth, PanelHeight});
    Register(L"SettingPanel", *SettingPanel);
    PropertyPage = std::make_unique<TTabControl>(*SettingPanel, TTabControl::TArgs{8, 8, 485, 136});
    Register(L"PropertyPage", *PropertyPage);
    DateTimeTab = &PropertyPage->AddPage(ResText(IDS_DATETIME_TAB));
    // Hidden at start: its controls come when it is first shown or reached.
    AttributeTab = &PropertyPage->AddPage(
        ResText(IDS_ATTRIBUTE_TAB), [this](TTabPage& page) { CreateAttributeControls(page); });
    Register(L"DateTimeTab", *DateTimeTab);
    Register(L"AttributeTab", *AttributeTab);

    // Each label comes just before its date picker, so its mnemonic focuses that picker.
    struct TPickerRow {
        std::unique_ptr<TLabel>& Label;
        const wchar_t* LabelName;
        UINT Caption;
        std::unique_ptr<TDateTimePicker>& Date;
        const wchar_t* DateName;
        std::unique_ptr<TDateTimePicker>& Time;
        const wchar_t* TimeName;
    } pickerRows[] = {
        {CreationLbl, L"CreationLbl", IDS_CREATION_LBL, CreationDatePic, L"CreationDatePic",
         CreationTimePic, L"CreationTimePic"},
        {ModifyLbl, L"ModifyLbl", IDS_MODIFY_LBL, ModifyDatePic, L"ModifyDatePic", ModifyTimePic,
         L"ModifyTimePic"},
        {AccessLbl, L"AccessLbl", IDS_ACCESS_LBL, AccessDatePic, L"AccessDatePic", AccessTimePic,
         L"AccessTimePic"},
    };
    int row = 0;
    for (TPickerRow& line : pickerRows) {
        int top = PickerRows[row++];
        line.Label = std::make_unique<TLabel>(
            *DateTimeTab, TLabel::TArgs{ResText(line.Caption), 4, top + 4, 86, 13, true});
        line.Date = std::make_unique<TDateTimePicker>(
            *DateTimeTab, TDateTimePicker::TArgs{.Left = 90,
                                                 .Top = top,
                                                 .Kind = TDateTimePicker::dtkDate,
                                                 .ShowCheckbox = true,
                                                 .Checked = false});
        line.Time = std::make_unique<TDateTimePicker>(
            *DateTimeTab, TDateTimePicker::TArgs{.Left = 215,
                                                 .Top = top,
                                                 .Kind = TDateTimePicker::dtkTime,
                                                 .ShowCheckbox = true,
                                                 .Checked = false});
        Register(line.LabelName, *line.Label);
        Register(line.DateName, *line.Date);
        Register(line.TimeName, *line.Time);
    }

    OKButton = std::make_unique<TButton>(
        *SettingPanel, TButton::TArgs{.Caption = ResText(IDS_OK),
                                      .Left = 501,
                                      .Top = 28,
                                      .Default = true,
                                      .OnClick = [this](TButton&) { OKButtonClick(); }});
    CancelButton = std::make_unique<TButton>(
        *SettingPanel, TButton::TArgs{.Caption = ResText(IDS_CANCEL),
                                      .Left = 501,
                                      .Top = 61,
                                      .Cancel = true,
                                      .OnClick = [this](TButton&) { CancelButtonClick(); }});
    ApplyButton = std::make_unique<TButton>(
        *SettingPanel, TButton::TArgs{.Caption = ResText(IDS_APPLY),
                                      .Left = 501,
                                      .Top = 94,
                                      .OnClick = [this](TButton&) { ApplyButtonClick(); }});
    Register(L"OKButton", *OKButton);
    Register(L"CancelButton", *CancelButton);
    Register(L"ApplyButton", *ApplyButton);

    ResultView = std::make_unique<TListViewAf>(
        *this, TListView::TArgs{
                   .Left = 0,
                   .Top = PanelHeight,
                   .Width = ClientWidth,
                   .Height = ClientHeight - PanelHeight - StatusHeight,
                   .Style = LVS_REPORT | LVS_SINGLESEL,
                   .ListExStyle = LVS_EX_FULLROWSELECT,
                   // Rows are drawn from the form's own, so 10,000 list at once.
                   .OwnerData = true,
                   .Columns = {{ResText(IDS_COLUMN_NAME), 140, true},
                               {ResText(IDS_COLUMN_CREATION), 120},
                               {ResText(IDS_COLUMN_MODIFY), 120},
                               {ResText(IDS_COLUMN_ACCESS), 120},
                               {ResText(IDS_COLUMN_ATTRIBUTES), 50}},
                   .OnSelectItem = [this](TListView&, int, bool) { ResultViewSelectItem(); },
                   .OnDeletion = [this](TListView&, LPARAM data) { ResultViewDeletion(data); },
                   .OnGetSubItemText = [](TListView&, LPARAM data, int column) -> std::wstring {
                       auto* row = reinterpret_cast<TFileRow*>(data);
                       if (!row || column < 1 || column > static_cast<int>(row->Texts().size()))
                           return {};
                       return row->Texts()[static_cast<size_t>(column - 1)];
                   }});
    Register(L"ResultView", *ResultView);
    StatusBar = std::make_unique<TStatusBar>(
        *this, TStatusBar::TArgs{0, ClientHeight - StatusHeight, ClientWidth, StatusHeight, {}});
    Register(L"StatusBar", *StatusBar);

    if (TDdeServer* server = Application().DdeServer())
        DdeServerConv = std::make_unique<TDdeServerConv>(
            *server, L"DdeServerConv", [this](TDdeServerConv&, const TStringList& lines) {
                DdeServerConvExecuteMacro(lines);
            });
}

// The attribute page's controls, when the page is first shown or one of them first reached.
// Its boxes start unticked; the switches show the attributes of the selected row.
void TMainForm::CreateAttributeControls(TTabPage& page) {
    struct TAttributeRow {
        TPageControl<TCheckBox>& Box;
        const wchar_t* BoxName;
        UINT Caption;
        TPageControl<TToggleSwitch>& Toggle;
        const wchar_t* ToggleName;
        WORD Bit;
    } attributeRows[] = {
        {ReadonlyChk, L"ReadonlyChk", IDS_READONLY_CHK, ReadonlyTgl, L"ReadonlyTgl",
         FILE_ATTRIBUTE_READONLY},
        {HiddenChk, L"HiddenChk", IDS_HIDDEN_CHK, HiddenTgl, L"HiddenTgl", FILE_ATTRIBUTE_HIDDEN},
        {SystemChk, L"SystemChk", IDS_SYSTEM_CHK, SystemTgl, L"SystemTgl", FILE_ATTRIBUTE_SYSTEM},
        {ArchiveChk, L"ArchiveChk", IDS_ARCHIVE_CHK, ArchiveTgl, L"ArchiveTgl",
         FILE_ATTRIBUTE_ARCHIVE},
    };
    int row = 0;
    for (TAttributeRow& line : attributeRows) {
        int top = BoxRows[row++];
        line.Box = std::make_unique<TCheckBox>(
            page,
            TCheckBox::TArgs{.Caption = ResText(line.Caption),
                             .Left = 8,
                             .Top = top,
                             .Width = 109,
                             .AutoSize = true,
                             .OnClick = [this](TCheckBox& sender) { AttribChksClick(sender); }});
        line.Toggle = std::make_unique<TToggleSwitch>(
            page, TToggleSwitch::TArgs{.Left = 117,
                                       .Top = top,
                                       .StateCaptionOn = ResText(IDS_STATE_ON),
                                       .StateCaptionOff = ResText(IDS_STATE_OFF),
                                       .State = FShownAttributes & line.Bit ? tssOn : tssOff,
                                       .Enabled = false});
        Register(line.BoxName, *line.Box);
        Register(line.ToggleName, *line.Toggle);
    }
    ZoneChk = std::make_unique<TCheckBox>(
        page,
        TCheckBox::TArgs{.Caption = ResText(IDS_ZONE_CHK), .Left = 183, .Top = 8, .Width = 200});
    Register(L"ZoneChk", *ZoneChk);
    // Measured in the form's font, as the captions show (the page gives it to all it holds).
    for (TWindow* control : std::initializer_list<TWindow*>{
             ReadonlyChk.get(), HiddenChk.get(), SystemChk.get(), ArchiveChk.get(), ZoneChk.get()})
        ApplyFont(control->Handle());
    FitAttributeCaptions();
}

// One piece of long work: the buttons that would start more are off, and a close asked for
// meanwhile waits for the items in hand. The keyboard comes back where it was.
class TMainForm::TWorkScope {
  public:
    explicit TWorkScope(TMainForm& form) : FForm(form), FFocus(form) {
        FForm.FWorking = true;
        for (TButton* button : Buttons())
            button->SetEnabled(false);
    }
    ~TWorkScope() {
        FForm.FWorking = false;
        for (TButton* button : Buttons())
            button->SetEnabled(true);
        FForm.ShowRowCount();
        if (FForm.FCloseRequested)
            ::PostMessageW(FForm.Handle(), WM_CLOSE, 0, 0);
        else if (!FForm.FPendingHandOvers.empty())
            ::PostMessageW(FForm.Handle(), WM_RUN_PENDING, 0, 0);
    }
    TWorkScope(const TWorkScope&) = delete;
    TWorkScope& operator=(const TWorkScope&) = delete;

  private:
    std::array<TButton*, 3> Buttons() const {
        return {FForm.OKButton.get(), FForm.CancelButton.get(), FForm.ApplyButton.get()};
    }
    TMainForm& FForm;
    TFocusKeeper FFocus; // after the buttons are on again
};

TWindow* TMainForm::FindComponent(const std::wstring& name) {
    auto found = FComponents.find(name);
    if (found == FComponents.end() && AttributeTab && !AttributeTab->Made()) {
        AttributeTab->Make();
        found = FComponents.find(name);
    }
    return found == FComponents.end() ? nullptr : found->second;
}

std::wstring TMainForm::NameOf(const TWindow& control) const {
    for (const auto& [name, window] : FComponents)
        if (window == &control)
            return name;
    return {};
}

TFileRow* TMainForm::RowAt(int index) const {
    if (index < 0)
        return nullptr;
    return reinterpret_cast<TFileRow*>(ResultView->ItemData(index));
}

// Captions as wide as their texts: where one needs more than the layout's column, what stands
// right of it moves right.
void TMainForm::FitCaptions() {
    FitCaptionColumn({CreationLbl.get(), ModifyLbl.get(), AccessLbl.get()}, 90,
                     {CreationDatePic.get(), ModifyDatePic.get(), AccessDatePic.get(),
                      CreationTimePic.get(), ModifyTimePic.get(), AccessTimePic.get()});
    // A page not made yet is fitted when it is.
    if (AttributeTab->Made())
        FitAttributeCaptions();
    FitDateColumns();
}

// The date columns at least as wide as the longest date they show, whatever the font of the
// DPI makes of the layout's width: a row must not lose its seconds.
void TMainForm::FitDateColumns() {
    HWND list = ResultView->Handle();
    std::wstring widest = WidestDateTimeText();
    // The list leaves a margin on both sides of a column's text.
    const int needed = ListView_GetStringWidth(list, widest.c_str()) + Scale(12);
    for (int column = 1; column <= 3; ++column) {
        if (ListView_GetColumnWidth(list, column) < needed)
            ListView_SetColumnWidth(list, column, needed);
    }
}

void TMainForm::FitAttributeCaptions() {
    FitCaptionColumn(
        {ReadonlyChk.get(), HiddenChk.get(), SystemChk.get(), ArchiveChk.get()}, 117,
        {ReadonlyTgl.get(), HiddenTgl.get(), SystemTgl.get(), ArchiveTgl.get(), ZoneChk.get()});
}

void TMainForm::FormCreate() {
    FitCaptions();
    PropertyPage->SetActivePageIndex(0);
    RunHandOver(FParamPaths);
    ShowRowSettings(nullptr);
}

TApplySettings TMainForm::ReadSettings() const {
    TApplySettings settings;
    settings.Creation = PickerPair(*CreationDatePic, *CreationTimePic);
    settings.Modify = PickerPair(*ModifyDatePic, *ModifyTimePic);
    settings.Access = PickerPair(*AccessDatePic, *AccessTimePic);
    settings.Readonly = BoxAndSwitch(ReadonlyChk, ReadonlyTgl);
    settings.Hidden = BoxAndSwitch(HiddenChk, HiddenTgl);
    settings.System = BoxAndSwitch(SystemChk, SystemTgl);
    settings.Archive = BoxAndSwitch(ArchiveChk, ArchiveTgl);
    settings.DeleteZone = ZoneChk.IfMade() && ZoneChk.IfMade()->Checked();
    return settings;
}

TFileRow* TMainForm::AddFileRow(const std::wstring& path) {
    auto info = ReadFileInfo(path);
    if (!info)
        return nullptr;
    TFileRow* row = FRows.Add(path, *info);
    if (!row)
        return FRows.Find(path);
    if (ResultView->AddItem(path, reinterpret_cast<LPARAM>(row)) < 0) {
        FRows.Remove(row);
        return nullptr;
    }
    return row;
}

void TMainForm::ApplyToFile(const std::wstring& path) {
    ApplyToFile(path, ReadSettings());
}

void TMainForm::ApplyToFile(const std::wstring& path, const TApplySettings& settings) {
    TFileRow* row = FRows.Find(path);
    if (!row)
        row = AddFileRow(path);
    if (!row)
        return;
    if (auto shown = ApplySettingsToItem(path, row->Info, settings)) {
        row->Show(*shown);
        ResultView->RefreshTexts();
    }
}

void TMainForm::RestoreFile(const std::wstring& path) {
    if (const TFileRow* row = FRows.Find(path)) {
        TFileInfo stored = row->Info;
        RestoreItem(path, stored);
    }
}

void TMainForm::ShowRowSettings(const TFileRow* row) {
    TDateTimePicker* creation[] = {CreationDatePic.get(), CreationTimePic.get()};
    TDateTimePicker* modify[] = {ModifyDatePic.get(), ModifyTimePic.get()};
    TDateTimePicker* access[] = {AccessDatePic.get(), AccessTimePic.get()};
    if (row) {
        for (TDateTimePicker* picker : creation)
            SetPickerValue(*picker, row->Info.CreationTime);
        for (TDateTimePicker* picker : modify)
            SetPickerValue(*picker, row->Info.LastWriteTime);
        for (TDateTimePicker* picker : access)
            SetPickerValue(*picker, row->Info.LastAccessTime);
    } else {
        SYSTEMTIME now;
        ::GetLocalTime(&now);
        CreationDatePic->SetDateTime(now);
        SYSTEMTIME value = CreationDatePic->DateTime();
        for (TDateTimePicker* picker :
             {CreationTimePic.get(), ModifyDatePic.get(), ModifyTimePic.get(), AccessDatePic.get(),
              AccessTimePic.get()})
            picker->SetDateTime(value);
    }
    // A page not made yet takes them when it is.
    FShownAttributes = row ? row->Info.Attributes : 0;
    if (!AttributeTab->Made())
        return;
    ReadonlyTgl->SetState(FShownAttributes & FILE_ATTRIBUTE_READONLY ? tssOn : tssOff);
    HiddenTgl->SetState(FShownAttributes & FILE_ATTRIBUTE_HIDDEN ? tssOn : tssOff);
    SystemTgl->SetState(FShownAttributes & FILE_ATTRIBUTE_SYSTEM ? tssOn : tssOff);
    ArchiveTgl->SetState(FShownAttributes & FILE_ATTRIBUTE_ARCHIVE ? tssOn : tssOff);
}

void TMainForm::ResultViewSelectItem() {
    ShowRowSettings(RowAt(ResultView->Selected()));
}

void TMainForm::ResultViewDeletion(LPARAM data) {
    FRows.Remove(reinterpret_cast<TFileRow*>(data));
}

void TMainForm::AttribChksClick(TCheckBox& sender) {
    std::wstring name = NameOf(sender);
    if (name.size() < 3)
        return;
    name.replace(name.size() - 3, 3, L"Tgl");
    if (auto* toggle = dynamic_cast<TToggleSwitch*>(FindComponent(name)))
        toggle->SetEnabled(sender.Checked());
}

// A click that arrives while work runs or the window is about to close starts nothing.
void TMainForm::ApplyButtonClick() {
    if (!FWorking && !FCloseRequested)
        ApplyToRows(false);
}

void TMainForm::OKButtonClick() {
    if (FWorking || FCloseRequested)
        return;
    ApplyButton->Click();
    Close();
}

void TMainForm::CancelButtonClick() {
    if (FWorking || FCloseRequested)
        return;
    ApplyToRows(true);
    Close();
}

void TMainForm::DdeServerConvExecuteMacro(const TStringList& lines) {
    FPendingHandOvers.push_back(lines.Items());
    ::PostMessageW(Handle(), WM_RUN_PENDING, 0, 0);
}

void TMainForm::WMDropFiles(const std::vector<std::wstring>& paths) {
    TakeOver(paths);
}

void TMainForm::TakeOver(const std::vector<std::wstring>& paths) {
    FPendingHandOvers.push_back(paths);
    RunPendingHandOvers();
}

void TMainForm::RunPendingHandOvers() {
    while (!FWorking && !FCloseRequested && !Closed() && !FPendingHandOvers.empty()) {
        std::vector<std::wstring> paths = std::move(FPendingHandOvers.front());
        FPendingHandOvers.pop_front();
        RunHandOver(paths);
    }
}

// First every item is read, by folder, and its row added in the order of the hand-over; then
// the settings are applied folder by folder, each item going through its steps in order. A
// path that comes again (in any letter case) is the same row, applied once: a second apply
// would change nothing further.
void TMainForm::RunHandOver(const std::vector<std::wstring>& paths) {
    TWorkScope work(*this);
    TApplySettings settings = ReadSettings();
    {
        TListUpdate update(*ResultView);
        ResultView->Clear();
    }
    std::vector<std::wstring> unique;
    {
        std::unordered_set<std::wstring> seen;
        for (const std::wstring& path : paths)
            if (seen.insert(FoldCase(path)).second)
                unique.push_back(path);
    }
    TProgress progress(*this, unique.size(), 1 + ApplyStepCount);
    std::vector<std::optional<TFileInfo>> read =
        ReadFileInfos(unique, true, nullptr, [&] { progress.Tick(); });
    std::vector<std::wstring> targets;
    std::vector<TFileRow*> rows;
    {
        TListUpdate update(*ResultView);
        FRows.Reserve(unique.size());
        ResultView->Reserve(unique.size());
        for (size_t i = 0; i < unique.size(); ++i) {
            if (!read[i])
                continue;
            TFileRow* row = FRows.Add(unique[i], *read[i]);
            if (row && ResultView->AddItem(unique[i], reinterpret_cast<LPARAM>(row)) < 0) {
                FRows.Remove(row);
                row = nullptr;
            }
            if (row) {
                targets.push_back(unique[i]);
                rows.push_back(row);
            }
        }
    }
    // Items that cannot be read are done; so are the others when nothing is ticked: what was
    // just read is what applying would put back.
    if (settings.TicksNothing()) {
        progress.Skip(unique.size() * ApplyStepCount);
        return;
    }
    progress.Skip((unique.size() - targets.size()) * ApplyStepCount);
    ApplyInGroups(targets, rows, false, settings, progress);
}

void TMainForm::ApplyToRows(bool restore) {
    TWorkScope work(*this);
    TApplySettings settings = ReadSettings();
    // The rows as listed now; a sort meanwhile does not change which come next.
    std::vector<TFileRow*> rows;
    const int count = ResultView->Count();
    for (int index = 0; index < count; ++index)
        if (TFileRow* row = RowAt(index))
            rows.push_back(row);
    std::vector<std::wstring> paths;
    for (const TFileRow* row : rows)
        paths.push_back(row->Path);
    TProgress progress(*this, rows.size(), restore ? RestoreStepCount : ApplyStepCount);
    ApplyInGroups(paths, rows, restore, settings, progress);
}

// One folder at a time, so that each step reads the folder once; a close asked for meanwhile
// ends the work between folders, never within an item's steps.
void TMainForm::ApplyInGroups(const std::vector<std::wstring>& paths,
                              const std::vector<TFileRow*>& rows, bool restore,
                              const TApplySettings& settings, TProgress& progress) {
    for (const std::vector<size_t>& group : GroupByFolder(paths)) {
        if (!progress.KeepGoing())
            return;
        std::vector<std::wstring> groupPaths;
        for (size_t i : group)
            groupPaths.push_back(paths[i]);
        auto tick = [&] { progress.Tick(); };
        if (restore) {
            std::vector<const TFileInfo*> stored;
            for (size_t i : group)
                stored.push_back(&rows[i]->Info);
            RestoreItems(groupPaths, stored, tick);
        } else {
            std::vector<TFileInfo*> stored;
            for (size_t i : group)
                stored.push_back(&rows[i]->Info);
            std::vector<std::optional<TFileInfo>> shown =
                ApplySettingsToItems(groupPaths, stored, settings, tick);
            for (size_t k = 0; k < group.size(); ++k)
                if (shown[k])
                    rows[group[k]]->Show(*shown[k]);
            ResultView->RefreshTexts();
        }
    }
}

TMainForm::TProgress::TProgress(TMainForm& form, size_t total, int stepsPerItem)
    : FForm(form), FTotal(total), FStepsPerItem(static_cast<size_t>(stepsPerItem)),
      FLastShown(::GetTickCount()) {
    Show();
}

void TMainForm::TProgress::Tick() {
    ++FSteps;
    if (::GetTickCount() - FLastShown >= FForm.ProgressInterval)
        Pump();
}

void TMainForm::TProgress::Skip(size_t steps) {
    FSteps += steps;
}

bool TMainForm::TProgress::KeepGoing() {
    if (::GetTickCount() - FLastShown >= FForm.ProgressInterval)
        Pump();
    return !FForm.FCloseRequested && !FForm.Closed();
}

void TMainForm::TProgress::Show() {
    if (FForm.Closed() || !::IsWindowVisible(FForm.Handle()))
        return;
    size_t done = std::min(FTotal, FSteps / FStepsPerItem);
    FForm.StatusBar->SetPanelText(
        0, Format(ResText(IDS_PROGRESS).c_str(), static_cast<int>(done), static_cast<int>(FTotal)));
}

// Only a window that is shown answers meanwhile; before that nothing can reach it.
void TMainForm::TProgress::Pump() {
    if (!FForm.Closed() && ::IsWindowVisible(FForm.Handle())) {
        Show();
        Application().ProcessMessages();
    }
    // The interval counts from the end of the pause: work gets most of the time.
    FLastShown = ::GetTickCount();
}

void TMainForm::ShowRowCount() {
    StatusBar->SetPanelText(0, Format(ResText(IDS_ITEM_COUNT).c_str(), ResultView->Count()));
}

void TMainForm::Arrange(int width, int height) {
    if (!SettingPanel || !ResultView || !StatusBar)
        return;
    // `width` and `height` are pixels; the layout's figures are scaled to the form's DPI.
    int panelHeight = Scale(PanelHeight), buttonLeft = width - Scale(ButtonRightOffset);
    int statusHeight = Scale(StatusHeight);
    SettingPanel->SetBounds(0, 0, width, panelHeight);
    PropertyPage->SetBounds(Scale(8), Scale(8), std::max(width - Scale(8 + PageRightMargin), 0),
                            Scale(136));
    OKButton->SetBounds(buttonLeft, Scale(28), Scale(75), Scale(25));
    CancelButton->SetBounds(buttonLeft, Scale(61), Scale(75), Scale(25));
    ApplyButton->SetBounds(buttonLeft, Scale(94), Scale(75), Scale(25));
    ResultView->SetBounds(0, panelHeight, width, std::max(height - panelHeight - statusHeight, 0));
    StatusBar->SetBounds(0, std::max(height - statusHeight, 0), width, statusHeight);
}

LRESULT TMainForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleDialogButtons(Handle(), message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_SIZE:
        Arrange(LOWORD(lParam), HIWORD(lParam));
        break;
    case KWmDpiChanged:
        // Laid out at the new DPI, the captions are measured again.
        result = TForm::WndProc(message, wParam, lParam);
        FitCaptions();
        return result;
    case WM_CLOSE:
        // Items in hand are finished first; the work ends at the next group and closes.
        if (FWorking) {
            FCloseRequested = true;
            return 0;
        }
        break;
    case WM_RUN_PENDING:
        RunPendingHandOvers();
        return 0;
    }
    return TForm::WndProc(message, wParam, lParam);
}
