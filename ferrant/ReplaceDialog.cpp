/*
 * Builds and runs the modeless replace dialog. CreateControls lays out the find and replace
 * fields, the mode panel with its radio buttons and sequence fields, the option check boxes, the
 * direction group and the buttons. Clicks on Find, Replace, Replace All and Cancel call OnFind,
 * OnReplace, OnReplaceAll and OnStop. Edits and mode clicks keep the enabled state of the buttons
 * and fields in step with what is entered. Serial hands out sequence texts and advances the order.
 * WndProc places the dialog over its owner whenever a call shows it, and hides the dialog on the
 * close box.
 */
#include "ReplaceDialog.h"

#include "Errors.h"
#include "Replace.h"
#include "ReplaceDialog.rh"

#include <commctrl.h>

#include <cstdint>

std::wstring ReplaceStr(unsigned id) {
    // GetModuleHandleW(nullptr) gives the executable's own module, so the strings come from the
    // program's resources.
    return LoadStr(::GetModuleHandleW(nullptr), id);
}

// ---- Controls of the dialog

TReplaceDialog::TRadio::TRadio(TWindow& parent, TArgs args) : FOnClick(std::move(args.OnClick)) {
    TCreateParams params;
    params.Caption = args.Caption;
    // BS_AUTORADIOBUTTON lets Windows check the button on a click, and WS_GROUP on the first
    // button starts the group that arrow keys move within.
    params.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON |
                   (args.FirstOfGroup ? WS_GROUP : 0);
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    // For a child window the menu field is its control ID, which WM_COMMAND carries back.
    params.Menu = NextId();
    CreateSubclassed(WC_BUTTONW, params);
    // The check state is set after creation, because BM_SETCHECK needs the window.
    SetChecked(args.Checked);
}

bool TReplaceDialog::TRadio::Checked() const {
    // Only BST_CHECKED counts, so an indeterminate state reads as false.
    return ::SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TReplaceDialog::TRadio::SetChecked(bool checked) {
    ::SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Only BN_CLICKED is taken, and it is reported as handled even when no handler is set.
bool TReplaceDialog::TRadio::HandleCommand(WORD code, WORD) {
    if (code != BN_CLICKED)
        return false;
    if (FOnClick)
        FOnClick(*this);
    return true;
}

TReplaceDialog::TCombo::TCombo(TWindow& parent, TArgs args) : FWindowHeight(args.Height + 100) {
    TCreateParams params;
    params.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST;
    params.Left = args.Left, params.Top = args.Top;
    // The height of a combo box's window includes its open list.
    params.Width = args.Width, params.Height = FWindowHeight;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateSubclassed(WC_COMBOBOXW, params);
    // CBS_SORT is not in the style, so the items keep their given order and an item's index is its
    // position in Items.
    for (const auto& item : args.Items)
        ::SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    // An index of -1 (the default) leaves no item selected.
    SetItemIndex(args.ItemIndex);
}

void TReplaceDialog::TCombo::DpiChanged(UINT, UINT) {
    // The new height is scaled from the stored design height each time rather than from the
    // current window size.
    SetHeight(Scale(FWindowHeight));
}

int TReplaceDialog::TCombo::ItemIndex() const {
    // Gives CB_ERR (-1) when nothing is selected.
    return static_cast<int>(::SendMessageW(Handle(), CB_GETCURSEL, 0, 0));
}

void TReplaceDialog::TCombo::SetItemIndex(int index) {
    ::SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// ---- The dialog

TReplaceDialog::TReplaceDialog(bool regexpUsable)
    : TForm({.Caption = ReplaceStr(IDS_REPLACE_CAPTION),
             .ClientWidth = 371,
             .ClientHeight = 170,
             .FixedBorder = true,
             .MinimizeBox = false,
             .MaximizeBox = false,
             .ClassName = L"TReplaceDialog"}),
      FRegexpUsable(regexpUsable) {}

void TReplaceDialog::CreateControls() {
    // Every text field shares one change handler, so any edit recomputes the buttons.
    auto edtsChange = [this](TCustomNumEdit&) { EdtsChange(); };
    auto modeRdoClick = [this](TRadio& sender) { ModeRdoClick(sender); };
    const TFilterChars numberFilters{fcAllowDecimal, fcAllowNegative, fcRejectProcess};

    // Created in tab order; each label just before the control its access key focuses.
    FindLbl = std::make_unique<TLabel>(
        *this,
        TLabel::TArgs{.Caption = ReplaceStr(IDS_FIND_LBL), .Left = 8, .Top = 12, .Width = 60});
    FindEdt = std::make_unique<TCustomNumEdit>(
        *this, TCustomNumEdit::TArgs{.Left = 69, .Top = 8, .Width = 211, .OnChange = edtsChange});
    // The mode radio buttons, the replacement field and the sequence fields are children of the
    // panel, so their coordinates are relative to the panel.
    ModePanel = std::make_unique<TPanel>(
        *this, TPanel::TArgs{.Left = 4, .Top = 33, .Width = 280, .Height = 58});
    ReplaceRdo =
        std::make_unique<TRadio>(*ModePanel, TRadio::TArgs{.Caption = ReplaceStr(IDS_REPLACE_RDO),
                                                           .Left = 4,
                                                           .Top = 6,
                                                           .Checked = true,
                                                           .FirstOfGroup = true,
                                                           .OnClick = modeRdoClick});
    ReplaceEdt = std::make_unique<TCustomNumEdit>(
        *ModePanel,
        TCustomNumEdit::TArgs{.Left = 65, .Top = 6, .Width = 211, .OnChange = edtsChange});
    SequenceRdo =
        std::make_unique<TRadio>(*ModePanel, TRadio::TArgs{.Caption = ReplaceStr(IDS_SEQUENCE_RDO),
                                                           .Left = 4,
                                                           .Top = 35,
                                                           .OnClick = modeRdoClick});
    // The head item comes first and the tail item second, matching spHead 0 and spTail 1, because
    // the selected index is passed on as the serial position.
    PositionCbx = std::make_unique<TCombo>(
        *ModePanel,
        TCombo::TArgs{.Items = {ReplaceStr(IDS_POSITION_HEAD), ReplaceStr(IDS_POSITION_TAIL)},
                      .Left = 65,
                      .Top = 33,
                      .ItemIndex = 0});
    OrderLbl = std::make_unique<TLabel>(
        *ModePanel,
        TLabel::TArgs{.Caption = ReplaceStr(IDS_ORDER_LBL), .Left = 117, .Top = 37, .Width = 46});
    // With order "1" and length "3", the first serial text is "001".
    OrderEdt =
        std::make_unique<TNumericEdit>(*ModePanel, TNumericEdit::TArgs{.Left = 164,
                                                                       .Top = 33,
                                                                       .Width = 32,
                                                                       .Text = L"1",
                                                                       .Filters = numberFilters,
                                                                       .OnChange = edtsChange});
    LengthLbl = std::make_unique<TLabel>(
        *ModePanel,
        TLabel::TArgs{.Caption = ReplaceStr(IDS_LENGTH_LBL), .Left = 200, .Top = 37, .Width = 43});
    LengthEdt =
        std::make_unique<TNumericEdit>(*ModePanel, TNumericEdit::TArgs{.Left = 244,
                                                                       .Top = 33,
                                                                       .Width = 32,
                                                                       .Text = L"3",
                                                                       .Filters = numberFilters,
                                                                       .OnChange = edtsChange});
    WholeWordChk = std::make_unique<TCheckBox>(
        *this, TCheckBox::TArgs{
                   .Caption = ReplaceStr(IDS_WHOLE_WORD_CHK), .Left = 8, .Top = 95, .Width = 170});
    MatchCaseChk = std::make_unique<TCheckBox>(
        *this, TCheckBox::TArgs{
                   .Caption = ReplaceStr(IDS_MATCH_CASE_CHK), .Left = 8, .Top = 120, .Width = 170});
    UsesRegexpChk = std::make_unique<TCheckBox>(
        *this,
        TCheckBox::TArgs{
            .Caption = ReplaceStr(IDS_USES_REGEXP_CHK), .Left = 8, .Top = 145, .Width = 170});
    // Index 1 is sdDown, so searches start downwards.
    DirectionGrp = std::make_unique<TRadioGroup>(
        *this,
        TRadioGroup::TArgs{.Caption = ReplaceStr(IDS_DIRECTION_GRP),
                           .Items = {ReplaceStr(IDS_DIRECTION_UP), ReplaceStr(IDS_DIRECTION_DOWN)},
                           .Left = 186,
                           .Top = 95,
                           .Width = 94,
                           .Height = 67,
                           .ItemIndex = 1});
    // The returned handler calls the event when the button is clicked, not when it is created, so
    // handlers assigned after CreateControls still take effect. It refers to the dialog's member
    // and does nothing while that member is empty.
    auto click = [](const std::function<void()>& handler) {
        return [&handler](TButton&) {
            if (handler)
                handler();
        };
    };
    FindButton =
        std::make_unique<TButton>(*this, TButton::TArgs{.Caption = ReplaceStr(IDS_FIND_BUTTON),
                                                        .Left = 288,
                                                        .Top = 8,
                                                        .Default = true,
                                                        .OnClick = click(OnFind)});
    ReplaceButton =
        std::make_unique<TButton>(*this, TButton::TArgs{.Caption = ReplaceStr(IDS_REPLACE_BUTTON),
                                                        .Left = 288,
                                                        .Top = 41,
                                                        .OnClick = click(OnReplace)});
    ReplaceAllButton = std::make_unique<TButton>(
        *this, TButton::TArgs{.Caption = ReplaceStr(IDS_REPLACE_ALL_BUTTON),
                              .Left = 288,
                              .Top = 74,
                              .OnClick = click(OnReplaceAll)});
    CancelButton =
        std::make_unique<TButton>(*this, TButton::TArgs{.Caption = ReplaceStr(IDS_CANCEL_BUTTON),
                                                        .Left = 288,
                                                        .Top = 107,
                                                        .Cancel = true,
                                                        .OnClick = [this](TButton&) {
                                                            // OnStop lets the owner stop its work; afterwards
                                                            // the dialog is only hidden.
                                                            if (OnStop)
                                                                OnStop();
                                                            SetVisible(false);
                                                        }});
    // The sequence fields wait for their mode.
    PositionCbx->SetEnabled(false);
    // Replace mode starts checked, so the sequence fields start disabled.
    OrderEdt->SetEnabled(false);
    LengthEdt->SetEnabled(false);
}

void TReplaceDialog::FormCreate() {
    UsesRegexpChk->SetEnabled(FRegexpUsable);
}

void TReplaceDialog::ShowModeless() {
    // The dialog is brought to the foreground after it is shown, so it takes keyboard input.
    Show();
    ::SetForegroundWindow(Handle());
}

void TReplaceDialog::FormShow() {
    // The buttons are refreshed from the current fields each time the dialog appears.
    UpdateButtons();
}

void TReplaceDialog::EdtsChange() {
    UpdateButtons();
}

void TReplaceDialog::ModeRdoClick(TRadio& sender) {
    // The two buttons sit in one panel with an edit between them: keep them exclusive here.
    (&sender == ReplaceRdo.get() ? SequenceRdo : ReplaceRdo)->SetChecked(false);
    sender.SetChecked(true);
    // Replace mode enables only the replacement field; sequence mode enables the position, order
    // and length fields.
    bool replace = ReplaceRdo->Checked();
    ReplaceEdt->SetEnabled(replace);
    PositionCbx->SetEnabled(!replace);
    OrderEdt->SetEnabled(!replace);
    LengthEdt->SetEnabled(!replace);
}

void TReplaceDialog::UpdateButtons() {
    bool find = !FindEdt->Text().empty();
    FindButton->SetEnabled(find);
    // Replace and Replace All also need a non-empty replacement in replace mode, or integers in
    // both order and length in sequence mode; a length of "x" disables both buttons.
    bool replace =
        find && (ReplaceRdo->Checked() ? !ReplaceEdt->Text().empty()
                                       : OrderEdt->IsInteger() && LengthEdt->IsInteger());
    ReplaceButton->SetEnabled(replace);
    ReplaceAllButton->SetEnabled(replace);
}

std::wstring TReplaceDialog::Serial() {
    int order = OrderEdt->Int();
    std::wstring text = SerialText(order, LengthEdt->Int());
    // The sum is widened to 64 bits, so an order of 2147483647 is written back as 2147483648
    // instead of overflowing.
    OrderEdt->SetText(std::to_wstring(static_cast<std::int64_t>(order) + 1));
    return text;
}

void TReplaceDialog::PlaceOverTree() {
    HWND owner = ::GetWindow(Handle(), GW_OWNER);
    // A dialog without an owner stays where it is.
    if (!owner)
        return;
    RECT ownerRect, rect;
    ::GetWindowRect(owner, &ownerRect);
    ::GetWindowRect(Handle(), &rect);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // The dialog is centred on its owner: an owner spanning 100 to 900 with a dialog 400 wide
    // gives left 300.
    int left = ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2;
    int top = ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2;
    if (FPlaceOver) {
        RECT over;
        ::GetWindowRect(FPlaceOver, &over);
        // Only the top follows FPlaceOver; the horizontal centring stays.
        top = over.top;
    }
    ::SetWindowPos(Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT TReplaceDialog::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Messages that HandleDialogButtons takes return its result without reaching the form.
    if (HandleDialogButtons(Handle(), message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_SHOWWINDOW:
        // Shown by a call (not by the owner coming back from an icon).
        if (wParam && lParam == 0) {
            PlaceOverTree();
            FormShow();
        }
        break;
    case WM_CLOSE:
        // The close box hides the dialog; it lives as long as the program.
        SetVisible(false);
        // Returning before TForm::WndProc keeps any further close handling from running.
        return 0;
    }
    return TForm::WndProc(message, wParam, lParam);
}
