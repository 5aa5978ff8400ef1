#include "MainForm.h"

#include "Resource.h"

#include "Application.h"
#include "Errors.h"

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

TAttributeSetting BoxAndSwitch(const TCheckBox& box, const TToggleSwitch& toggle) {
    return {box.Checked(), toggle.IsOn()};
}

// Layout of the window, in pixels of its client area at 96 DPI (scaled to the form's DPI).
constexpr int ClientWidth = 584, ClientHeight = 336;
constexpr int PanelHeight = 152;
constexpr int PageRightMargin = ClientWidth - 8 - 485;
constexpr int ButtonRightOffset = ClientWidth - 501;
constexpr int PickerRows[] = {8, 37, 66};
constexpr int BoxRows[] = {8, 33, 58, 83};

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
    AttributeTab = &PropertyPage->AddPage(ResText(IDS_ATTRIBUTE_TAB));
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
            *DateTimeTab, TLabel::TArgs{ResText(line.Caption), 4, top + 4, 86, 13});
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

    struct TAttributeRow {
        std::unique_ptr<TCheckBox>& Box;
        const wchar_t* BoxName;
        UINT Caption;
        std::unique_ptr<TToggleSwitch>& Toggle;
        const wchar_t* ToggleName;
    } attributeRows[] = {
        {ReadonlyChk, L"ReadonlyChk", IDS_READONLY_CHK, ReadonlyTgl, L"ReadonlyTgl"},
        {HiddenChk, L"HiddenChk", IDS_HIDDEN_CHK, HiddenTgl, L"HiddenTgl"},
        {SystemChk, L"SystemChk", IDS_SYSTEM_CHK, SystemTgl, L"SystemTgl"},
        {ArchiveChk, L"ArchiveChk", IDS_ARCHIVE_CHK, ArchiveTgl, L"ArchiveTgl"},
    };
    row = 0;
    for (TAttributeRow& line : attributeRows) {
        int top = BoxRows[row++];
        line.Box = std::make_unique<TCheckBox>(
            *AttributeTab,
            TCheckBox::TArgs{.Caption = ResText(line.Caption),
                             .Left = 8,
                             .Top = top,
                             .Width = 109,
                             .OnClick = [this](TCheckBox& sender) { AttribChksClick(sender); }});
        line.Toggle = std::make_unique<TToggleSwitch>(
            *AttributeTab, TToggleSwitch::TArgs{.Left = 117,
                                                .Top = top,
                                                .StateCaptionOn = ResText(IDS_STATE_ON),
                                                .StateCaptionOff = ResText(IDS_STATE_OFF),
                                                .Enabled = false});
        Register(line.BoxName, *line.Box);
        Register(line.ToggleName, *line.Toggle);
    }
    ZoneChk = std::make_unique<TCheckBox>(
        *AttributeTab,
        TCheckBox::TArgs{.Caption = ResText(IDS_ZONE_CHK), .Left = 183, .Top = 8, .Width = 200});
    Register(L"ZoneChk", *ZoneChk);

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
                   .Height = ClientHeight - PanelHeight,
                   .Style = LVS_REPORT | LVS_SINGLESEL,
                   .ListExStyle = LVS_EX_FULLROWSELECT,
                   .Columns = {{ResText(IDS_COLUMN_NAME), 140},
                               {ResText(IDS_COLUMN_CREATION), 120},
                               {ResText(IDS_COLUMN_MODIFY), 120},
                               {ResText(IDS_COLUMN_ACCESS), 120},
                               {ResText(IDS_COLUMN_ATTRIBUTES), 50}},
                   .OnSelectItem = [this](TListView&, int, bool) { ResultViewSelectItem(); },
                   .OnDeletion = [this](TListView&, LPARAM data) { ResultViewDeletion(data); },
                   .OnGetSubItemText = [](TListView&, LPARAM data, int column) -> std::wstring {
                       auto* row = reinterpret_cast<TFileRow*>(data);
                       if (!row || column < 1 || column > static_cast<int>(row->Texts.size()))
                           return {};
                       return row->Texts[static_cast<size_t>(column - 1)];
                   }});
    Register(L"ResultView", *ResultView);

    if (TDdeServer* server = Application().DdeServer())
        DdeServerConv = std::make_unique<TDdeServerConv>(
            *server, L"DdeServerConv", [this](TDdeServerConv&, const TStringList& lines) {
                DdeServerConvExecuteMacro(lines);
            });
}

TWindow* TMainForm::FindComponent(const std::wstring& name) const {
    auto found = FComponents.find(name);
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

void TMainForm::FormCreate() {
    PropertyPage->SetActivePageIndex(0);
    {
        TListUpdate update(*ResultView);
        TApplySettings settings = ReadSettings();
        for (const std::wstring& path : FParamPaths)
            ApplyToFile(path, settings);
    }
    ShowRowSettings(nullptr);
}

TApplySettings TMainForm::ReadSettings() const {
    TApplySettings settings;
    settings.Creation = PickerPair(*CreationDatePic, *CreationTimePic);
    settings.Modify = PickerPair(*ModifyDatePic, *ModifyTimePic);
    settings.Access = PickerPair(*AccessDatePic, *AccessTimePic);
    settings.Readonly = BoxAndSwitch(*ReadonlyChk, *ReadonlyTgl);
    settings.Hidden = BoxAndSwitch(*HiddenChk, *HiddenTgl);
    settings.System = BoxAndSwitch(*SystemChk, *SystemTgl);
    settings.Archive = BoxAndSwitch(*ArchiveChk, *ArchiveTgl);
    settings.DeleteZone = ZoneChk->Checked();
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
        row->Texts = RowTexts(*shown);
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
    WORD attributes = row ? row->Info.Attributes : 0;
    ReadonlyTgl->SetState(attributes & FILE_ATTRIBUTE_READONLY ? tssOn : tssOff);
    HiddenTgl->SetState(attributes & FILE_ATTRIBUTE_HIDDEN ? tssOn : tssOff);
    SystemTgl->SetState(attributes & FILE_ATTRIBUTE_SYSTEM ? tssOn : tssOff);
    ArchiveTgl->SetState(attributes & FILE_ATTRIBUTE_ARCHIVE ? tssOn : tssOff);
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

void TMainForm::ApplyButtonClick() {
    TApplySettings settings = ReadSettings();
    TListUpdate update(*ResultView);
    const int count = ResultView->Count();
    for (int index = 0; index < count; ++index) {
        if (const TFileRow* row = RowAt(index)) {
            std::wstring path = row->Path;
            ApplyToFile(path, settings);
        }
    }
}

void TMainForm::OKButtonClick() {
    ApplyButton->Click();
    Close();
}

void TMainForm::CancelButtonClick() {
    const int count = ResultView->Count();
    for (int index = 0; index < count; ++index) {
        if (const TFileRow* row = RowAt(index)) {
            std::wstring path = row->Path;
            RestoreFile(path);
        }
    }
    Close();
}

void TMainForm::DdeServerConvExecuteMacro(const TStringList& lines) {
    TakeOver(lines.Items());
}

void TMainForm::WMDropFiles(const std::vector<std::wstring>& paths) {
    TakeOver(paths);
}

void TMainForm::TakeOver(const std::vector<std::wstring>& paths) {
    TApplySettings settings = ReadSettings();
    TListUpdate update(*ResultView);
    ResultView->Clear();
    for (const std::wstring& path : paths)
        ApplyToFile(path, settings);
}

void TMainForm::Arrange(int width, int height) {
    if (!SettingPanel || !ResultView)
        return;
    // `width` and `height` are pixels; the layout's figures are scaled to the form's DPI.
    int panelHeight = Scale(PanelHeight), buttonLeft = width - Scale(ButtonRightOffset);
    SettingPanel->SetBounds(0, 0, width, panelHeight);
    PropertyPage->SetBounds(Scale(8), Scale(8), std::max(width - Scale(8 + PageRightMargin), 0),
                            Scale(136));
    OKButton->SetBounds(buttonLeft, Scale(28), Scale(75), Scale(25));
    CancelButton->SetBounds(buttonLeft, Scale(61), Scale(75), Scale(25));
    ApplyButton->SetBounds(buttonLeft, Scale(94), Scale(75), Scale(25));
    ResultView->SetBounds(0, panelHeight, width, std::max(height - panelHeight, 0));
}

LRESULT TMainForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleDialogButtons(Handle(), message, wParam, lParam, result))
        return result;
    if (message == WM_SIZE)
        Arrange(LOWORD(lParam), HIWORD(lParam));
    return TForm::WndProc(message, wParam, lParam);
}
