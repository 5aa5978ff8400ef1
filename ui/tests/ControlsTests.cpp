/*
 * Tests the check box, radio group, page control, status bar and tool bar wrappers. Each test
 * builds its controls on a small form and drives them with Win32 messages such as BM_CLICK,
 * SB_GETPARTS and mouse button messages. It then checks both the wrapper's own state and what the
 * native window reports. TControlsForm lays out one shared set of controls, and its click handlers
 * record into Events so the tests can check the order and number of callbacks.
 */
#include "Actions.h"
#include "Application.h"
#include "CheckBox.h"
#include "Form.h"
#include "PageControl.h"
#include "RadioGroup.h"
#include "StatusBar.h"
#include "ToolBar.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

// The control members stay empty until CreateControls runs, so each test calls Create before
// touching them. The vertical layout adds up to the form height: the page control spans 26 to 221
// and the status bar spans 221 to 240.
class TControlsForm : public TForm {
  public:
    TControlsForm() : TForm({L"部品", 360, 240}) {}
    std::unique_ptr<TCheckBox> Check;
    std::unique_ptr<TRadioGroup> Radio;
    std::unique_ptr<TPageControl> Pages;
    std::unique_ptr<TStatusBar> Status;
    // Each check box or radio click appends exactly one entry, so a test can compare the whole
    // sequence against what it sent.
    std::vector<std::wstring> Events;

  protected:
    void CreateControls() override {
        Pages = std::make_unique<TPageControl>(*this, TPageControl::TArgs{0, 26, 360, 195});
        // The check box and radio group are parented to the first tab sheet, not the form, so they
        // are shown and hidden with that page.
        TTabSheet& first = Pages->AddPage(L"一");
        Pages->AddPage(L"二");
        Check = std::make_unique<TCheckBox>(
            first, TCheckBox::TArgs{.Caption = L"ファイル名のみ(&O)",
                                    .Left = 8,
                                    .Top = 8,
                                    .Width = 150,
                                    .OnClick = [this](TCheckBox& c) {
                                        Events.push_back(c.Checked() ? L"on" : L"off");
                                    }});
        // The five items in two columns are filled column by column (a, b, c, then d, e), which
        // RadioGroupFillsColumnsTopDown checks.
        Radio = std::make_unique<TRadioGroup>(
            first,
            TRadioGroup::TArgs{.Caption = L"ファイル名を挿入",
                               .Items = {L"a", L"b", L"c", L"d", L"e"},
                               .Left = 8,
                               .Top = 40,
                               .Width = 300,
                               .Height = 90,
                               .Columns = 2,
                               .ItemIndex = 0,
                               .OnClick = [this](TRadioGroup& r) {
                                   Events.push_back(L"item" + std::to_wstring(r.ItemIndex()));
                               }});
        // The panel widths {50, 50} accumulate into right edges 50 and 100, as StatusBarPanels
        // reads back through SB_GETPARTS.
        Status = std::make_unique<TStatusBar>(*this, TStatusBar::TArgs{0, 221, 360, 19, {50, 50}});
    }
};

// Returns a window's top-left corner in the client coordinates of relativeTo, so button positions
// can be compared inside their group box.
POINT Origin(HWND window, HWND relativeTo) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    POINT point{rect.left, rect.top};
    ::ScreenToClient(relativeTo, &point);
    return point;
}

TEST(Controls, CheckBoxAndRadioGroupReportClicks) {
    TControlsForm form;
    form.Create();
    ::SendMessageW(form.Check->Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(form.Check->Checked());
    ::SendMessageW(form.Check->Handle(), BM_CLICK, 0, 0);
    EXPECT_FALSE(form.Check->Checked());
    EXPECT_EQ(form.Radio->ItemIndex(), 0);
    ::SendMessageW(form.Radio->Button(3), BM_CLICK, 0, 0);
    EXPECT_EQ(form.Radio->ItemIndex(), 3);
    EXPECT_EQ(::SendMessageW(form.Radio->Button(0), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(form.Events, (std::vector<std::wstring>{L"on", L"off", L"item3"}));
    // Text returns the caption as given, with the accelerator ampersand kept.
    EXPECT_EQ(form.Check->Text(), L"ファイル名のみ(&O)");
}

TEST(Controls, RadioGroupFillsColumnsTopDown) {
    TControlsForm form;
    form.Create();
    HWND group = form.Radio->Handle();
    // Five items in two columns: a, b, c in the first; d, e in the second.
    POINT a = Origin(form.Radio->Button(0), group), b = Origin(form.Radio->Button(1), group),
          d = Origin(form.Radio->Button(3), group), e = Origin(form.Radio->Button(4), group);
    EXPECT_EQ(a.x, b.x);
    EXPECT_GT(b.y, a.y);
    EXPECT_GT(d.x, a.x);
    // d shares a's row, so the second column starts at the top rather than continuing below c.
    EXPECT_EQ(d.y, a.y);
    EXPECT_EQ(e.y, b.y);
}

TEST(Controls, RadioGroupOnAFormPaintsItsInside) {
    // A form clips its children, so nothing paints below the group box but the box itself.
    class TGroupForm : public TForm {
      public:
        TGroupForm() : TForm({L"グループ", 220, 110}) {}
        std::unique_ptr<TRadioGroup> Radio;

      protected:
        void CreateControls() override {
            Radio = std::make_unique<TRadioGroup>(*this, TRadioGroup::TArgs{.Caption = L"検索方向",
                                                                            .Items = {L"上へ"},
                                                                            .Left = 8,
                                                                            .Top = 8,
                                                                            .Width = 200,
                                                                            .Height = 90,
                                                                            .ItemIndex = 0});
        }
    } form;
    form.Create();
    form.Show();
    ::SetForegroundWindow(form.Handle());
    ::RedrawWindow(form.Handle(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Paint messages are drained so that GetPixel reads the finished frame. This needs the form
    // shown and in the foreground, because the pixel is read from the screen.
    Application().ProcessMessages();
    // Below the one button, inside the frame.
    POINT inside{100, 75};
    ::ClientToScreen(form.Radio->Handle(), &inside);
    HDC screen = ::GetDC(nullptr);
    COLORREF pixel = ::GetPixel(screen, inside.x, inside.y);
    ::ReleaseDC(nullptr, screen);
    EXPECT_EQ(pixel, ::GetSysColor(COLOR_BTNFACE));
}

TEST(Controls, PageControlShowsOnePageAtATime) {
    TControlsForm form;
    form.Create();
    TTabSheet& first = form.Pages->Page(0);
    TTabSheet& second = form.Pages->Page(1);
    // The first page added becomes active, and only its sheet carries WS_VISIBLE.
    EXPECT_EQ(form.Pages->ActivePage(), &first);
    EXPECT_TRUE(::GetWindowLongW(first.Handle(), GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(::GetWindowLongW(second.Handle(), GWL_STYLE) & WS_VISIBLE);
    form.Pages->SetActivePage(second);
    EXPECT_FALSE(::GetWindowLongW(first.Handle(), GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(::GetWindowLongW(second.Handle(), GWL_STYLE) & WS_VISIBLE);
    // The sheet's client area is expected to be as wide and tall as the page control's bounds, 360
    // by 195.
    RECT page = second.ClientRect();
    EXPECT_EQ(page.right, 360);
    EXPECT_EQ(page.bottom, 195);
}

TEST(Controls, StatusBarPanels) {
    TControlsForm form;
    form.Create();
    form.Status->SetPanelText(0, L"3項目");
    EXPECT_EQ(form.Status->PanelText(0), L"3項目");
    // A panel that was never set reads back as an empty string.
    EXPECT_EQ(form.Status->PanelText(1), L"");
    int edges[4] = {};
    EXPECT_EQ(
        ::SendMessageW(form.Status->Handle(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 2);
    EXPECT_EQ(edges[0], 50);
    EXPECT_EQ(edges[1], 100);
}

// A panel meant to take the rest of the bar ends just past the bar's right side, as the bar
// grows and shrinks: no edge shows, and no paint draws thousands of pixels nobody sees.
TEST(Controls, StatusBarPanelToTheEndStopsJustPastTheRightSide) {
    TControlsForm form;
    form.Create();
    // The large second width stands for "the rest of the bar". The loop checks that its edge
    // tracks each width (360, 700, then a narrow 120) and stays less than 20 pixels past the right
    // side.
    TStatusBar bar(form, TStatusBar::TArgs{0, 200, 360, 19, {50, 0x7000}});
    for (int width : {360, 700, 120}) {
        bar.SetBounds(0, 200, width, 19);
        int edges[2] = {};
        ASSERT_EQ(::SendMessageW(bar.Handle(), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges)), 2);
        EXPECT_EQ(edges[0], 50) << width;
        EXPECT_GT(edges[1], width) << width;
        EXPECT_LT(edges[1], width + 20) << width;
    }
}

// Sends a press and a release at the centre of rect. Because SendMessageW is synchronous, any
// action runs before the call returns.
void ClickAt(HWND window, RECT rect) {
    LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(window, WM_LBUTTONUP, 0, at);
}

TEST(Controls, ToolBarButtonsFollowTheirActionsAndRunThem) {
    TControlsForm form;
    form.Create();
    form.Show();
    TActionList actions(form.Handle());
    bool allowCopy = false;
    std::vector<std::wstring> runs;
    TAction& copy = actions.Add({.Caption = L"コピー",
                                 .Hint = L"コピー|クリップボードへ",
                                 .OnExecute = [&](TAction&) { runs.push_back(L"copy"); },
                                 .OnUpdate = [&](TAction& a) { a.SetEnabled(allowCopy); }});
    TAction& names = actions.Add({.Caption = L"ファイル名",
                                  .Checked = true,
                                  .AutoCheck = true,
                                  .GroupIndex = 1,
                                  .OnExecute = [&](TAction&) { runs.push_back(L"names"); }});
    TAction& lines = actions.Add({.Caption = L"ファイル内容",
                                  .AutoCheck = true,
                                  .GroupIndex = 1,
                                  .OnExecute = [&](TAction&) { runs.push_back(L"lines"); }});
    // The nullptr entry becomes a separator that still counts as a button, so ButtonCount is 4 and
    // index 3 is lines.
    TToolBar bar(form, {0, 0, 360, 26, nullptr, {&copy, nullptr, &names, &lines}});
    EXPECT_EQ(bar.ButtonCount(), 4);
    Application().Idle();
    EXPECT_FALSE(bar.ButtonState(copy) & TBSTATE_ENABLED);
    EXPECT_TRUE(bar.ButtonState(names) & TBSTATE_CHECKED);
    // The tool tip comes with the first mouse message.
    EXPECT_EQ(::SendMessageW(bar.Handle(), TB_GETTOOLTIPS, 0, 0), 0);
    // The copy button is disabled at this point, so clicking it runs nothing.
    ClickAt(bar.Handle(), bar.ButtonRect(0));
    EXPECT_TRUE(runs.empty());

    ClickAt(bar.Handle(), bar.ButtonRect(3));
    EXPECT_TRUE(lines.Checked());
    // Both actions share GroupIndex 1 with AutoCheck, so checking lines unchecks names, and the
    // toolbar buttons follow.
    EXPECT_FALSE(names.Checked());
    EXPECT_TRUE(bar.ButtonState(lines) & TBSTATE_CHECKED);
    EXPECT_FALSE(bar.ButtonState(names) & TBSTATE_CHECKED);
    // Pressing the checked button of a group again keeps it checked.
    ClickAt(bar.Handle(), bar.ButtonRect(3));
    EXPECT_TRUE(bar.ButtonState(lines) & TBSTATE_CHECKED);

    allowCopy = true;
    Application().Idle();
    EXPECT_TRUE(bar.ButtonState(copy) & TBSTATE_ENABLED);
    ClickAt(bar.Handle(), bar.ButtonRect(0));
    // "lines" appears twice because the second press on the already checked button still executes
    // its action.
    EXPECT_EQ(runs, (std::vector<std::wstring>{L"lines", L"lines", L"copy"}));

    // The tool tip is the short hint.
    HWND tips = reinterpret_cast<HWND>(::SendMessageW(bar.Handle(), TB_GETTOOLTIPS, 0, 0));
    ASSERT_TRUE(tips);
    wchar_t text[80] = L"";
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = bar.Handle();
    tool.uId = 100;
    tool.lpszText = text;
    ::SendMessageW(tips, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
    // The hint's text before the bar is the tool tip.
    EXPECT_STREQ(text, L"コピー");
    // The separator gets no tool, so the four buttons yield three tools.
    EXPECT_EQ(::SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 3) << "a tool per button";
}

} // namespace
