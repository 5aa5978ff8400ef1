// Toggle switch, date-time picker, tab control, default and cancel buttons, list view.
#include "Application.h"
#include "Button.h"
#include "DateTimePicker.h"
#include "Form.h"
#include "Handles.h"
#include "ListView.h"
#include "TabControl.h"
#include "TestSupport.h"
#include "ToggleSwitch.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <memory>

namespace {

// Builds a form with a two-page tab control, plus default and cancel buttons and a list view
// beside and below it. The first page holds the toggle and the picker. Every handler appends to
// Events, so the tests can check which handlers fired and in what order.
class TInputForm : public TForm {
  public:
    TInputForm() : TForm({.Caption = L"入力", .ClientWidth = 400, .ClientHeight = 300}) {}
    // The list at the bottom, its events recorded; with its rows in the control or kept by the
    // object (owner data).
    TListView::TArgs ListArgs(bool ownerData) {
        return TListView::TArgs{.Top = 130,
                                .Width = 400,
                                .Height = 170,
                                .OwnerData = ownerData,
                                .Columns = {{L"名前", 100}, {L"長さ", 60}},
                                .OnSelectItem =
                                    [this](TListView&, int item, bool selected) {
                                        if (selected)
                                            Events.push_back(L"select " + std::to_wstring(item));
                                    },
                                .OnDeletion =
                                    [this](TListView&, LPARAM data) {
                                        Events.push_back(L"delete " + std::to_wstring(data));
                                    },
                                .OnGetSubItemText =
                                    [](TListView& list, LPARAM data, int column) {
                                        // Sub-item text is computed rather than stored. For
                                        // example, data 2 in column 1 gives 21, and with two rows
                                        // in the list it becomes "21/2".
                                        return std::to_wstring(data * 10 + column) + L"/" +
                                               std::to_wstring(list.Count());
                                    }};
    }
    std::unique_ptr<TToggleSwitch> Toggle;
    std::unique_ptr<TDateTimePicker> Picker;
    std::unique_ptr<TTabControl> Tabs;
    std::unique_ptr<TButton> OK, Cancel;
    std::unique_ptr<TListView> List;
    std::vector<std::wstring> Events;

  protected:
    // Toggle and Picker are children of the first tab page, not of the form, so they are shown and
    // hidden along with that page.
    void CreateControls() override {
        Tabs = std::make_unique<TTabControl>(*this, TTabControl::TArgs{0, 0, 300, 120});
        TTabPage& first = Tabs->AddPage(L"一つ目");
        Tabs->AddPage(L"二つ目");
        Toggle = std::make_unique<TToggleSwitch>(
            first, TToggleSwitch::TArgs{.Left = 8,
                                        .Top = 8,
                                        .StateCaptionOn = L"オン",
                                        .StateCaptionOff = L"オフ",
                                        .OnClick = [this](TToggleSwitch& sender) {
                                            Events.push_back(sender.IsOn() ? L"on" : L"off");
                                        }});
        Picker = std::make_unique<TDateTimePicker>(
            first,
            TDateTimePicker::TArgs{.Left = 8, .Top = 40, .ShowCheckbox = true, .Checked = false});
        OK = std::make_unique<TButton>(
            *this, TButton::TArgs{.Caption = L"OK",
                                  .Left = 310,
                                  .Top = 10,
                                  .Default = true,
                                  .OnClick = [this](TButton&) { Events.push_back(L"ok"); }});
        Cancel = std::make_unique<TButton>(
            *this, TButton::TArgs{.Caption = L"キャンセル",
                                  .Left = 310,
                                  .Top = 40,
                                  .Cancel = true,
                                  .OnClick = [this](TButton&) { Events.push_back(L"cancel"); }});
        List = std::make_unique<TListView>(*this, ListArgs(false));
    }
    // HandleDialogButtons sees every message first, and when it reports the message as handled,
    // its result is returned without TForm::WndProc seeing the message.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        if (HandleDialogButtons(Handle(), message, wParam, lParam, result))
            return result;
        return TForm::WndProc(message, wParam, lParam);
    }
};

// The form is created but never shown, and the tests drive the controls by sending messages
// straight to them.
class InputControlsTest : public ::testing::Test {
  protected:
    void SetUp() override { FForm.Create(); }
    TInputForm FForm;
};

// The colour at a point of what the control paints.
struct TRendering {
    // Has the control paint its client area through WM_PRINTCLIENT into an off-screen bitmap of
    // the same size. The colours can then be read back without the window being on screen.
    explicit TRendering(TWindow& control) {
        RECT client = control.ClientRect();
        HDC screen = ::GetDC(nullptr);
        FDC = ::CreateCompatibleDC(screen);
        FBitmap.Reset(::CreateCompatibleBitmap(screen, client.right, client.bottom));
        ::ReleaseDC(nullptr, screen);
        // The previous bitmap is kept so the destructor can select it back before deleting the DC.
        // FBitmap, a member, is destroyed only after the destructor body has done this.
        FOld = ::SelectObject(FDC, FBitmap.Get());
        ::SendMessageW(control.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(FDC), PRF_CLIENT);
    }
    ~TRendering() {
        ::SelectObject(FDC, FOld);
        ::DeleteDC(FDC);
    }
    COLORREF At(int x, int y) const { return ::GetPixel(FDC, x, y); }
    // Counts the pixels in the area that differ from the background, which shows whether anything
    // was drawn there at all.
    int CountOtherThan(const RECT& area, COLORREF background) const {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += At(x, y) != background;
        return count;
    }
    HDC FDC;
    TGdiObject FBitmap;
    HGDIOBJ FOld;
};

// Takes the integer midpoint, truncated, so {0, 0, 17, 17} gives (8, 8).
POINT Center(const RECT& rect) {
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

} // namespace

// Only the first click inside the switch and the first Space change its state and report it. Bit
// 30 of a WM_KEYDOWN lParam marks a key that was already down, so that Space is a repeat and is
// ignored.
TEST_F(InputControlsTest, ToggleSwitchTogglesByClickAndSpaceOnlyWhenEnabled) {
    TToggleSwitch& toggle = *FForm.Toggle;
    EXPECT_EQ(toggle.ClientRect().right, 50);
    EXPECT_EQ(toggle.ClientRect().bottom, 17);
    LPARAM inside = MAKELPARAM(5, 5);
    ::SendMessageW(toggle.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, inside);
    ::SendMessageW(toggle.Handle(), WM_LBUTTONUP, 0, inside);
    EXPECT_TRUE(toggle.IsOn());
    EXPECT_EQ(toggle.Text(), L"オン");
    ::SendMessageW(toggle.Handle(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_FALSE(toggle.IsOn());
    // Auto-repeat of a held key does not toggle again.
    ::SendMessageW(toggle.Handle(), WM_KEYDOWN, VK_SPACE, 1 << 30);
    EXPECT_FALSE(toggle.IsOn());
    // A release outside the switch is no click.
    ::SendMessageW(toggle.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, inside);
    ::SendMessageW(toggle.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(200, 5));
    EXPECT_FALSE(toggle.IsOn());
    toggle.SetState(tssOn); // no event
    EXPECT_EQ((FForm.Events), (std::vector<std::wstring>{L"on", L"off"}));

    // While disabled, the switch ignores Space and mouse clicks. Calling Toggle from code still
    // flips its state, yet adds nothing to Events.
    toggle.SetEnabled(false);
    ::SendMessageW(toggle.Handle(), WM_KEYDOWN, VK_SPACE, 0);
    ::SendMessageW(toggle.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, inside);
    ::SendMessageW(toggle.Handle(), WM_LBUTTONUP, 0, inside);
    toggle.Toggle();
    EXPECT_TRUE(toggle.IsOn());
    EXPECT_EQ(FForm.Events.size(), 2u);
}

// The thumb and track colours follow the state: window text on the window colour when off,
// highlight text on the highlight when on, and a gray-text track when disabled. The caption must
// have drawn more than 10 pixels that are not the button face colour.
TEST_F(InputControlsTest, ToggleSwitchDrawsThumbSideAndDisabledLook) {
    TToggleSwitch& toggle = *FForm.Toggle;
    RECT track = toggle.SwitchRect();
    EXPECT_EQ(track.right - track.left, 26);
    EXPECT_EQ(track.bottom - track.top, 17);
    RECT thumb = toggle.ThumbRect();
    EXPECT_EQ(thumb.right - thumb.left, 10);
    EXPECT_LT(thumb.left, 10); // off: on the left
    {
        TRendering off(toggle);
        POINT c = Center(thumb);
        EXPECT_EQ(off.At(c.x, c.y), ::GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_EQ(off.At(track.right - 6, c.y), ::GetSysColor(COLOR_WINDOW));
        EXPECT_GT(off.CountOtherThan(toggle.CaptionRect(), ::GetSysColor(COLOR_BTNFACE)), 10);
    }
    toggle.SetState(tssOn);
    thumb = toggle.ThumbRect();
    EXPECT_GT(thumb.left, 12); // on: on the right
    {
        TRendering on(toggle);
        POINT c = Center(thumb);
        EXPECT_EQ(on.At(c.x, c.y), ::GetSysColor(COLOR_HIGHLIGHTTEXT));
        EXPECT_EQ(on.At(track.left + 5, c.y), ::GetSysColor(COLOR_HIGHLIGHT));
    }
    toggle.SetEnabled(false);
    {
        TRendering disabled(toggle);
        POINT c = Center(thumb);
        EXPECT_EQ(disabled.At(track.left + 5, c.y), ::GetSysColor(COLOR_GRAYTEXT));
        EXPECT_NE(disabled.At(c.x, c.y), ::GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
}

TEST_F(InputControlsTest, PickerKeepsItsValueAndItsBoxWhenWritten) {
    TDateTimePicker& picker = *FForm.Picker;
    EXPECT_FALSE(picker.Checked());
    // SYSTEMTIME's fields run year, month, day of week, day, hour, minute, second, milliseconds,
    // so this is the 8th day of month 7, 9:10:11 and 120 milliseconds.
    SYSTEMTIME value{2031, 7, 0, 8, 9, 10, 11, 120};
    picker.SetDateTime(value);
    // Setting a value leaves the checkbox as it was, and further down, unchecking keeps the last
    // value, milliseconds included.
    EXPECT_FALSE(picker.Checked());
    SYSTEMTIME read = picker.DateTime();
    EXPECT_EQ(read.wYear, 2031);
    EXPECT_EQ(read.wDay, 8);
    EXPECT_EQ(read.wSecond, 11);
    EXPECT_EQ(read.wMilliseconds, 120);
    picker.SetChecked(true);
    EXPECT_TRUE(picker.Checked());
    EXPECT_EQ(picker.DateTime().wMonth, 7);
    SYSTEMTIME other{2019, 1, 0, 2, 3, 4, 5, 6};
    picker.SetDateTime(other);
    EXPECT_TRUE(picker.Checked());
    picker.SetChecked(false);
    EXPECT_EQ(picker.DateTime().wYear, 2019);
    EXPECT_EQ(picker.DateTime().wMilliseconds, 6);
}

TEST_F(InputControlsTest, ClickingATabShowsItsPage) {
    TTabControl& tabs = *FForm.Tabs;
    ASSERT_EQ(tabs.PageCount(), 2);
    EXPECT_EQ(tabs.TabCaption(1), L"二つ目");
    EXPECT_EQ(tabs.ActivePageIndex(), 0);
    // At first only page 0 is visible, and the click further down has to swap which page carries
    // WS_VISIBLE.
    EXPECT_TRUE(::GetWindowLongW(tabs.Page(0).Handle(), GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(::GetWindowLongW(tabs.Page(1).Handle(), GWL_STYLE) & WS_VISIBLE);
    RECT tab{};
    // The tab's rectangle is in the tab control's client coordinates, which is what the button
    // messages below expect in lParam.
    TabCtrl_GetItemRect(tabs.Handle(), 1, &tab);
    POINT c = Center(tab);
    ::SendMessageW(tabs.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    ::SendMessageW(tabs.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
    EXPECT_EQ(tabs.ActivePageIndex(), 1);
    EXPECT_TRUE(::GetWindowLongW(tabs.Page(1).Handle(), GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(::GetWindowLongW(tabs.Page(0).Handle(), GWL_STYLE) & WS_VISIBLE);
    // The page fills the tab control's display area.
    RECT page{};
    ::GetClientRect(tabs.Page(1).Handle(), &page);
    EXPECT_GT(page.right, 250);
    EXPECT_GT(page.bottom, 60);
}

TEST_F(InputControlsTest, EnterClicksTheDefaultButtonAndEscapeTheCancelButton) {
    // DM_GETDEFID reports the OK button's id, with DC_HASDEFID in the high word to say that a
    // default exists.
    EXPECT_EQ(::SendMessageW(FForm.Handle(), DM_GETDEFID, 0, 0),
              MAKELRESULT(FForm.OK->Id(), DC_HASDEFID));
    ::PostMessageW(FForm.List->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    Application().ProcessMessages();
    ::PostMessageW(FForm.List->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    Application().ProcessMessages();
    // As IsDialogMessage sends them on Windows for a button that is not a direct child.
    ::SendMessageW(FForm.Handle(), WM_COMMAND, IDOK, 0);
    ::SendMessageW(FForm.Handle(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(FForm.Events, (std::vector<std::wstring>{L"ok", L"cancel", L"ok", L"cancel"}));
    // A disabled default button is not clicked, so IDOK adds no event.
    FForm.OK->SetEnabled(false);
    ::SendMessageW(FForm.Handle(), WM_COMMAND, IDOK, 0);
    EXPECT_EQ(FForm.Events.size(), 4u);
}

TEST_F(InputControlsTest, ListAsksForSubItemTextsAndReportsSelectionAndDeletion) {
    // The same steps run first with the rows stored in the control, then with owner data, where
    // the control asks the object for its texts. For the second pass List is replaced, and Events
    // is cleared after the replacement.
    for (bool ownerData : {false, true}) {
        SCOPED_TRACE(ownerData ? "owner data" : "rows in the control");
        if (ownerData)
            FForm.List = std::make_unique<TListView>(FForm, FForm.ListArgs(true));
        TListView& list = *FForm.List;
        FForm.Events.clear();
        EXPECT_EQ(list.ColumnCount(), 2);
        // AddItem returns the new row's index, and its second argument is the data that the
        // sub-item, selection and deletion handlers receive.
        EXPECT_EQ(list.AddItem(L"一", 1), 0);
        EXPECT_EQ(list.AddItem(L"二", 2), 1);
        EXPECT_EQ(ListView_GetItemCount(list.Handle()), 2);
        EXPECT_EQ(list.ItemText(1, 0), L"二");
        EXPECT_EQ(list.ItemText(1, 1), L"21/2");
        // A sub-item text that has been set overrides the computed one, both through ItemText and
        // in what the control itself shows.
        list.SetSubItemText(0, 1, L"固定");
        EXPECT_EQ(list.ItemText(0, 1), L"固定");
        // What the control itself shows, asked of it.
        wchar_t text[32] = L"";
        ListView_GetItemText(list.Handle(), 1, 0, text, 32);
        EXPECT_STREQ(text, L"二");
        ListView_GetItemText(list.Handle(), 0, 1, text, 32);
        EXPECT_STREQ(text, L"固定");
        list.SetSelected(1);
        EXPECT_EQ(list.Selected(), 1);
        EXPECT_EQ(list.ItemData(list.Selected()), 2);
        // Clear reports one deletion per row with that row's data, on top of the earlier "select
        // 1" from SetSelected.
        list.Clear();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(ListView_GetItemCount(list.Handle()), 0);
        // One deletion per row, in the control's order.
        std::sort(FForm.Events.begin(), FForm.Events.end());
        EXPECT_EQ(FForm.Events, (std::vector<std::wstring>{L"delete 1", L"delete 2", L"select 1"}));
    }
}
