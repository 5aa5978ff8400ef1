// The sortable list view on a real common-controls list.
#include "AfViews.h"
#include "Errors.h"
#include "Form.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Hosts one TListViewAf that fills the client area, and records what the list reports so the tests
// can check the order and count of events.
class THostForm : public TForm {
  public:
    // The owner-data choice is stored here because CreateControls runs later, inside Create, and
    // reads it from FOwnerData.
    explicit THostForm(bool ownerData)
        : TForm({.Caption = L"リスト", .ClientWidth = 400, .ClientHeight = 300}),
          FOwnerData(ownerData) {}
    std::unique_ptr<TListViewAf> List;
    // Column indices in click order, one entry per OnColumnClick, including repeated clicks on the
    // same column.
    std::vector<int> ColumnClicks;
    // Only rows that became selected; deselection notifications are dropped in the handler.
    std::vector<int> Selections;

  protected:
    // Report view with single selection and three 120 px columns. The handlers capture this, so
    // they rely on the form outliving the list it owns.
    void CreateControls() override {
        List = std::make_unique<TListViewAf>(
            *this,
            TListView::TArgs{
                .Width = 400,
                .Height = 300,
                .Style = LVS_REPORT | LVS_SINGLESEL,
                .ListExStyle = LVS_EX_FULLROWSELECT,
                .OwnerData = FOwnerData,
                .Columns = {{L"名前", 120}, {L"種類", 120}, {L"日付", 120}},
                .OnColumnClick = [this](TListView&, int column) { ColumnClicks.push_back(column); },
                .OnSelectItem =
                    [this](TListView&, int item, bool selected) {
                        // A selection change also reports the row losing selection; keeping only
                        // selected == true lets tests compare against a plain list of rows.
                        if (selected)
                            Selections.push_back(item);
                    }});
    }

  private:
    bool FOwnerData;
};

// Builds the host form with the fixture and creates its window in SetUp, so every test starts with
// an empty list of three columns.
class ListViewAfTest : public ::testing::Test {
  protected:
    // Defaults to rows kept in the control, which is what the TEST_F cases use; the parameterized
    // suite passes its bool.
    explicit ListViewAfTest(bool ownerData = false) : FForm(ownerData) {}
    void SetUp() override {
        try {
            FForm.Create();
        } catch (const EVesmoError& error) {
            // An EVesmoError from window creation becomes a fatal gtest failure in SetUp, so the
            // test body is not run against a list that does not exist.
            FAIL() << "window: " << ::testing::PrintToString(error.Message());
        }
    }
    // Valid only after SetUp's Create, since List is first set in CreateControls.
    TListViewAf& List() { return *FForm.List; }
    // Each row needs at least its first cell. Item data is the row count before adding plus 100,
    // so the first row gets 100, the second 101, and so on.
    void AddRows(const std::vector<std::vector<std::wstring>>& rows) {
        for (const auto& row : rows) {
            // For example, the fourth row added to an empty list gets Count() == 3, so its data is
            // 103.
            int index = List().AddItem(row[0], static_cast<LPARAM>(List().Count() + 100));
            for (size_t column = 1; column < row.size(); ++column)
                List().SetSubItemText(index, static_cast<int>(column), row[column]);
        }
    }
    // First-column captions joined by commas in display order, e.g. "a,b,C", so one string
    // comparison checks a whole order.
    std::wstring Captions() {
        std::wstring text;
        for (int row = 0; row < List().Count(); ++row)
            text += (row ? L"," : L"") + List().ItemText(row, 0);
        return text;
    }
    // The arrows as one letter per column: U up, D down, - none.
    std::wstring Arrows() {
        std::wstring text;
        // Reads each header item's format; HDF_SORTUP is tested before HDF_SORTDOWN, and an item
        // with neither gives '-'.
        for (int column = 0; column < List().ColumnCount(); ++column) {
            HDITEMW item{};
            item.mask = HDI_FORMAT;
            Header_GetItem(List().Header(), column, &item);
            text += (item.fmt & HDF_SORTUP) ? L'U' : (item.fmt & HDF_SORTDOWN) ? L'D' : L'-';
        }
        return text;
    }
    // Presses and releases the left button at the centre of the header item, sent straight to the
    // header window, so the list gets the same column-click notification a user's click produces.
    void ClickHeader(int column) {
        RECT rect{};
        Header_GetItemRect(List().Header(), column, &rect);
        LPARAM point = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        ::SendMessageW(List().Header(), WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::SendMessageW(List().Header(), WM_LBUTTONUP, 0, point);
        // A short pump lets any posted follow-up messages reach the list and the form's handlers
        // before the test reads the order.
        PumpFor(20);
    }
    THostForm FForm;
};

// Sorting, with the rows in the control and with the rows kept by the object (owner data).
class ListViewAfSortTest : public ListViewAfTest, public ::testing::WithParamInterface<bool> {
  protected:
    // GetParam is usable in the constructor here, so the form is built with owner data when the
    // parameter is true.
    ListViewAfSortTest() : ListViewAfTest(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(Rows, ListViewAfSortTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives the two instantiations readable names instead of 0 and 1.
                             return info.param ? "KeptByTheObject" : "InTheControl";
                         });

} // namespace

TEST_P(ListViewAfSortTest, ColumnClicksSortAndMoveTheArrow) {
    // AddRows gives beta 100, Alpha 101, gamma 102 and delta 103 as item data.
    AddRows({{L"beta", L"x", L"2024/10/01"},
             {L"Alpha", L"z", L"2024/9/30"},
             {L"gamma", L"y", L"2024/1/5"},
             {L"delta", L"Y2", L"2023/12/31"}});
    // A fresh list has no sort column (-1) and the ascending flag set.
    EXPECT_EQ(List().SortIndex(), -1);
    EXPECT_TRUE(List().SortAscend());
    // Each step is one header click with the expected result. The first click on a column sorts
    // with the current flag; a repeat click on the same column flips the flag; a click on another
    // column keeps the flag. With the flag true the order runs Z to A under an up arrow, and case
    // is ignored ("Alpha" sorts next to "beta").
    const struct {
        int Column;
        const wchar_t* Order;
        const wchar_t* Arrows;
        bool Ascend;
    } steps[] = {
        {0, L"gamma,delta,beta,Alpha", L"U--", true},  // first click: up arrow, Z to A
        {0, L"Alpha,beta,delta,gamma", L"D--", false}, // again: down arrow, A to Z
        {1, L"beta,gamma,delta,Alpha", L"-D-", false}, // another column keeps the direction
        {1, L"Alpha,delta,gamma,beta", L"-U-", true},
        {2, L"Alpha,beta,gamma,delta", L"--U", true}, // dates sort as text
    };
    for (const auto& step : steps) {
        ClickHeader(step.Column);
        EXPECT_EQ(Captions(), step.Order) << "column " << step.Column;
        EXPECT_EQ(Arrows(), step.Arrows);
        EXPECT_EQ(List().SortIndex(), step.Column);
        EXPECT_EQ(List().SortAscend(), step.Ascend);
    }
    // The form's handler hears every click, including the repeated ones on the same column.
    EXPECT_EQ(FForm.ColumnClicks, (std::vector<int>{0, 0, 1, 1, 2}));
    // Every row keeps its own data through the sorts.
    for (int row = 0; row < List().Count(); ++row)
        EXPECT_EQ(List().ItemData(row), List().ItemText(row, 0) == L"beta"    ? 100
                                        : List().ItemText(row, 0) == L"Alpha" ? 101
                                        : List().ItemText(row, 0) == L"gamma" ? 102
                                                                              : 103);
}

// Without a sort column only the flag changes; once a column is set, each setter re-sorts and
// redraws the arrow.
TEST_P(ListViewAfSortTest, SettersSortOrOnlyMoveTheArrow) {
    AddRows({{L"b", L"2"}, {L"C", L"1"}, {L"a", L"3"}});
    List().SetSortAscend(false); // index -1: the flag changes, nothing is sorted
    EXPECT_EQ(Captions(), L"b,C,a");
    EXPECT_EQ(Arrows(), L"---");
    // The flag is already false, so choosing column 0 sorts A to Z ("a,b,C") and shows the down
    // arrow.
    List().SetSortIndex(0);
    EXPECT_EQ(Captions(), L"a,b,C");
    EXPECT_EQ(Arrows(), L"D--");
    // Flipping the flag with a column set re-sorts at once: Z to A under an up arrow.
    List().SetSortAscend(true);
    EXPECT_EQ(Captions(), L"C,b,a");
    EXPECT_EQ(Arrows(), L"U--");

    // -1 removes the arrow and leaves the order.
    List().SetSortIndex(-1);
    EXPECT_EQ(Arrows(), L"---");
    EXPECT_EQ(Captions(), L"C,b,a");

    // An invalid column is stored, shows no arrow, sorts nothing.
    List().SortByIndex(1, true);
    EXPECT_EQ(Captions(), L"a,b,C");
    // Column 7 is past the three columns. SortIndex still reports it, but no header item gets an
    // arrow and the rows stay as they were.
    List().SortByIndex(7, true);
    EXPECT_EQ(List().SortIndex(), 7);
    EXPECT_EQ(Arrows(), L"---");
    EXPECT_EQ(Captions(), L"a,b,C");

    // With the list's own sort type, setters only move the arrow and clicks leave both alone.
    List().SetSortType(TListView::stText);
    // Under stText the click leaves both the order and the arrows unchanged.
    ClickHeader(1);
    EXPECT_EQ(Arrows(), L"---");
    EXPECT_EQ(Captions(), L"a,b,C");
    // The setter only updates the header arrow; the captions keep the order from before.
    List().SetSortIndex(1);
    EXPECT_EQ(Arrows(), L"-U-");
    EXPECT_EQ(Captions(), L"a,b,C");
    List().SetSortAscend(false);
    EXPECT_EQ(Arrows(), L"-D-");
    EXPECT_EQ(Captions(), L"a,b,C");
}

// Rows b and c share data 7, so the check is that each row keeps its own caption-to-data pairing
// through the sort.
TEST_P(ListViewAfSortTest, RowsWithTheSameDataSortAndKeepTheirData) {
    List().AddItem(L"b", 7);
    List().AddItem(L"c", 7);
    List().AddItem(L"a", 9);
    List().SortByIndex(0, false);
    EXPECT_EQ(Captions(), L"a,b,c");
    EXPECT_EQ(List().ItemData(0), 9);
    EXPECT_EQ(List().ItemData(1), 7);
    EXPECT_EQ(List().ItemData(2), 7);
}

// The selected row stays selected through a sort, without a selection event, and typing a
// row's first letters selects it.
TEST_P(ListViewAfSortTest, SelectionStaysWithItsRowAndTypingFindsARow) {
    // beta is added first, so it holds data 100 and starts at row 0.
    AddRows({{L"beta", L"x"}, {L"Alpha", L"z"}, {L"gamma", L"y"}, {L"delta", L"w"}});
    // Selecting programmatically fires OnSelectItem once, which the assertion pins before the
    // sort.
    List().SetSelected(0);
    ASSERT_EQ(FForm.Selections, std::vector<int>{0});
    List().SortByIndex(0, false);
    EXPECT_EQ(Captions(), L"Alpha,beta,delta,gamma");
    // beta moved to row 1, and both the selection and the focus moved with it.
    EXPECT_EQ(List().Selected(), 1);
    EXPECT_EQ(ListView_GetNextItem(List().Handle(), -1, LVNI_FOCUSED), 1);
    EXPECT_EQ(List().ItemData(1), 100);
    // No further selection event came from the sort.
    EXPECT_EQ(FForm.Selections, std::vector<int>{0});
    // The click keeps the flag false and sorts by the second column A to Z: delta (w), beta (x),
    // gamma (y), Alpha (z).
    ClickHeader(1);
    EXPECT_EQ(Captions(), L"delta,beta,gamma,Alpha"); // by the second column, A to Z
    EXPECT_EQ(List().ItemText(List().Selected(), 0), L"beta");

    ::SetFocus(List().Handle());
    ::SendMessageW(List().Handle(), WM_CHAR, L'g', 1);
    EXPECT_EQ(List().ItemText(List().Selected(), 0), L"gamma");
    EXPECT_EQ(FForm.Selections.back(), List().Selected());
}

TEST_P(ListViewAfSortTest, ArrowComesBackAfterAColumnResize) {
    AddRows({{L"a"}, {L"b"}});
    // Counts the OnDrawArrow calls, so the test can tell when the list itself puts the arrow back.
    int arrows = 0;
    List().SetOnDrawArrow([&](TListViewAf&) { ++arrows; });
    // Column 1 holds no subitem text in these rows; the sort still sets the index and draws a down
    // arrow once.
    List().SortByIndex(1, false);
    EXPECT_EQ(arrows, 1);
    // As if resizing had rewritten the header item.
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(List().Header(), 1, &item);
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    Header_SetItem(List().Header(), 1, &item);
    EXPECT_EQ(Arrows(), L"---");
    // A hand-built end-of-resize notification, sent to the list as the header would send it. iItem
    // 0 shows that resizing another column also brings column 1's arrow back.
    NMHEADERW end{};
    end.hdr.hwndFrom = List().Header();
    end.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(List().Header()));
    end.hdr.code = HDN_ENDTRACKW;
    end.iItem = 0;
    ::SendMessageW(List().Handle(), WM_NOTIFY, end.hdr.idFrom, reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(Arrows(), L"-D-");
    EXPECT_EQ(arrows, 2);
}

TEST_F(ListViewAfTest, HoverTimerFiresOncePerStart) {
    int fired = 0;
    List().SetOnMouseHover([&](TListViewAf&) { ++fired; });
    EXPECT_FALSE(List().HoverTracking());
    DWORD start = ::GetTickCount();
    // Zero picks the default interval, which the next check shows is 400 ms.
    List().StartHoverTracking(0);
    EXPECT_EQ(List().HoverInterval(), 400u);
    EXPECT_TRUE(List().HoverTracking());
    ASSERT_TRUE(PumpUntil([&] { return fired > 0; }, 3000));
    // 350 rather than 400 leaves room for the coarse resolution of GetTickCount.
    EXPECT_GE(::GetTickCount() - start, 350u);
    // Tracking ends when the event fires; the 600 ms pump that follows checks it does not fire
    // again.
    EXPECT_FALSE(List().HoverTracking());
    PumpFor(600);
    EXPECT_EQ(fired, 1);

    // Restarts with 300 ms and cancels after 100 ms, so the handler must not run at all.
    List().StartHoverTracking(300);
    PumpFor(100);
    List().CancelHoverTracking();
    PumpFor(500);
    EXPECT_EQ(fired, 1);
}

TEST_F(ListViewAfTest, BeginDragTellsTheButtonAndDropTargetMovesTheHighlight) {
    AddRows({{L"a"}, {L"b"}, {L"c"}});
    std::vector<std::pair<TListViewAf::TMouseButton, int>> drags;
    List().SetOnBeginDrag([&](TListViewAf&, TListViewAf::TMouseButton button, int item) {
        drags.emplace_back(button, item);
    });
    // The notifications go to the form, the list's parent, with the list's id: LVN_BEGINDRAG on
    // row 1 reports the left button, LVN_BEGINRDRAG on row 2 the right.
    for (UINT code : {LVN_BEGINDRAG, LVN_BEGINRDRAG}) {
        NMLISTVIEW notify{};
        notify.hdr.hwndFrom = List().Handle();
        notify.hdr.idFrom = static_cast<UINT_PTR>(List().Id());
        notify.hdr.code = code;
        notify.iItem = code == LVN_BEGINDRAG ? 1 : 2;
        ::SendMessageW(FForm.Handle(), WM_NOTIFY, notify.hdr.idFrom,
                       reinterpret_cast<LPARAM>(&notify));
    }
    ASSERT_EQ(drags.size(), 2u);
    EXPECT_EQ(drags[0], std::make_pair(TListViewAf::mbLeft, 1));
    EXPECT_EQ(drags[1], std::make_pair(TListViewAf::mbRight, 2));

    EXPECT_EQ(List().DropTarget(), -1);
    List().SetDropTarget(1);
    EXPECT_EQ(List().DropTarget(), 1);
    List().SetDropTarget(2);
    EXPECT_EQ(List().DropTarget(), 2);
    // Moving the target to row 2 takes the drop highlight off row 1.
    EXPECT_FALSE(ListView_GetItemState(List().Handle(), 1, LVIS_DROPHILITED));
    List().SetDropTarget(-1);
    EXPECT_EQ(List().DropTarget(), -1);
}

TEST_F(ListViewAfTest, ScrollByScrollsOneLineNearAnEdge) {
    // A hundred rows are enough to give the list a vertical scroll range, so scrolling down is
    // possible.
    for (int i = 0; i < 100; ++i)
        List().AddItem(L"row " + std::to_wstring(i), i);
    RECT headerRect{};
    Header_GetItemRect(List().Header(), 0, &headerRect);
    RECT client = List().ClientRect();
    auto screen = [&](int x, int y) {
        POINT point{x, y};
        ::ClientToScreen(List().Handle(), &point);
        return point;
    };
    const int middleX = client.right / 2;
    // Client y values below the header's bottom edge belong to the rows' area; above it is the
    // header.
    const int rowsTop = headerRect.bottom;
    // In the header: outside the rows' area.
    EXPECT_EQ(List().ScrollBy(screen(middleX, rowsTop / 2), 10), dtOuter);
    EXPECT_EQ(List().ScrollBy(screen(-5, 100), 10), dtOuter);
    // Near the left edge while already at the leftmost position: nothing to scroll.
    EXPECT_EQ(List().ScrollBy(screen(3, 100), 10), dtInner);
    EXPECT_EQ(List().ScrollBy(screen(middleX, 120), 10), dtInner);
    // Near the top at the first row: nothing to scroll either.
    EXPECT_EQ(List().ScrollBy(screen(middleX, rowsTop + 2), 10), dtInner);
    EXPECT_EQ(ListView_GetTopIndex(List().Handle()), 0);
    // Near the bottom: one line down, then back up.
    EXPECT_EQ(List().ScrollBy(screen(middleX, client.bottom - 3), 10), dtDown);
    EXPECT_EQ(ListView_GetTopIndex(List().Handle()), 1);
    EXPECT_EQ(List().ScrollBy(screen(middleX, rowsTop + 2), 10), dtUp);
    EXPECT_EQ(ListView_GetTopIndex(List().Handle()), 0);
}
