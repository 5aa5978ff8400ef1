/*
 * Implements the sortable list view and the helpers that need no window. The sort state lives in
 * FSortIndex and FSortAscend. SetSortArrow records that state and moves the header's sort flags,
 * and SortByIndex also reorders the rows by a column's text. A column click works out the next
 * direction before handing on to the base class. The window procedure handles a private hover
 * timer, a posted message that re-sorts grouped rows after insertions, and the arrow after a
 * header resize. HandleNotify raises begin-drag events and posts that re-sort.
 */
#include "AfViews.h"

#include <algorithm>

namespace {

// Upper-cases only a to z, which lie 32 below A to Z. Every other code unit, accented letters
// included, stays as it is.
wchar_t FoldAscii(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
}

} // namespace

// Returns the first differing pair's code-unit difference after folding, so "b" against "A" gives
// 1. With one text a prefix of the other, the length difference decides, so "ab" against "abc"
// gives -1.
int CompareListTexts(std::wstring_view first, std::wstring_view second) {
    size_t common = std::min(first.size(), second.size());
    for (size_t i = 0; i < common; ++i) {
        int difference =
            static_cast<int>(FoldAscii(first[i])) - static_cast<int>(FoldAscii(second[i]));
        if (difference != 0)
            return difference;
    }
    return static_cast<int>(first.size()) - static_cast<int>(second.size());
}

TDirectionTest ClassifyScrollPoint(const RECT& area, POINT point, int range) {
    // PtInRect counts the left and top edges as inside and the right and bottom edges as outside.
    if (!::PtInRect(&area, point))
        return dtOuter;
    // The area shrinks by 'range' on every side. Left and right are tested before up and down, so
    // a corner scrolls sideways. With area 0,0,100,100 and range 10, both (5,50) and (5,5) give
    // dtLeft, while (90,50) is still dtInner.
    RECT inner = area;
    ::InflateRect(&inner, -range, -range);
    if (point.x < inner.left)
        return dtLeft;
    if (point.x > inner.right)
        return dtRight;
    if (point.y < inner.top)
        return dtUp;
    if (point.y > inner.bottom)
        return dtDown;
    return dtInner;
}

namespace {

// Posted to the list itself after an insertion, to re-sort grouped rows by position.
constexpr UINT WM_REGROUP = 0x039A;
// The hover timer's id, which WndProc matches and KillTimer stops.
constexpr UINT_PTR HoverTimerId = 1;

// Ends a list update on every path out.
struct TUpdateScope {
    TListView& List;
    // Holds the list by reference, so the scope must end before the list does.
    explicit TUpdateScope(TListView& list) : List(list) { List.BeginUpdate(); }
    ~TUpdateScope() { List.EndUpdate(); }
};

// Rejects negative row numbers and any row past the collected texts.
bool InRange(const std::vector<std::wstring>& texts, int row) {
    return row >= 0 && static_cast<size_t>(row) < texts.size();
}

} // namespace

TListViewAf::TListViewAf(TWindow& parent, TListView::TArgs args)
    : TListView(parent, std::move(args)) {}

// Stops the hover timer only while the window still exists.
TListViewAf::~TListViewAf() {
    if (Handle())
        ::KillTimer(Handle(), HoverTimerId);
}

// An unchanged index does nothing. When SortType is not stNone, only the arrow moves. Otherwise
// the rows are sorted by the new column in the current direction.
void TListViewAf::SetSortIndex(int index) {
    if (index == FSortIndex)
        return;
    if (SortType() != stNone)
        SetSortArrow(index, FSortAscend);
    else
        SortByIndex(index, FSortAscend);
}

// Mirrors SetSortIndex: only the arrow moves when SortType is not stNone, and otherwise the
// current column is sorted in the new direction.
void TListViewAf::SetSortAscend(bool ascend) {
    if (ascend == FSortAscend)
        return;
    if (SortType() != stNone)
        SetSortArrow(FSortIndex, ascend);
    else
        SortByIndex(FSortIndex, ascend);
}

// Reads the column's current format so that only the two arrow flags are replaced. Without a
// header, or when the item cannot be read, nothing changes.
void TListViewAf::SetHeaderSortFlags(int index, int flags) {
    HWND header = Header();
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    if (!header || !Header_GetItem(header, index, &item))
        return;
    item.fmt = (item.fmt & ~(HDF_SORTUP | HDF_SORTDOWN)) | flags;
    Header_SetItem(header, index, &item);
}

// Clears the old column's arrow before recording the new one, so at most one header item keeps an
// arrow set from here. The draw-arrow handler runs even when the new index is invalid, such as -1.
void TListViewAf::SetSortArrow(int index, bool ascend) {
    if (ValidColumn(FSortIndex))
        SetHeaderSortFlags(FSortIndex, 0);
    FSortIndex = index;
    FSortAscend = ascend;
    if (ValidColumn(FSortIndex))
        SetHeaderSortFlags(FSortIndex, FSortAscend ? HDF_SORTUP : HDF_SORTDOWN);
    if (FDrawArrow)
        FDrawArrow(*this);
}

// The update scope spans both the arrow change and the reorder. An invalid column still records
// the arrow state but sorts nothing. A compare handler, when one is set, takes over the whole
// comparison.
void TListViewAf::SortByIndex(int index, bool ascend) {
    TUpdateScope update(*this);
    if (index != FSortIndex || ascend != FSortAscend)
        SetSortArrow(index, ascend);
    if (!ValidColumn(index))
        return;
    if (HasCompareHandler()) {
        SortWithCompareHandler(index);
        return;
    }
    // Each row's text is read once, indexed by the row's number before the sort, so the comparers
    // never query the control.
    std::vector<std::wstring> texts(static_cast<size_t>(Count()));
    for (int row = 0; row < Count(); ++row)
        texts[static_cast<size_t>(row)] = ItemText(row, index);
    // Ascending uses the reversed comparison and descending the plain one, so an ascending sort
    // orders rows from Z to A by their text.
    if (ascend)
        SortByRowNumbers([&](int a, int b) { return CompareItemsReversed(texts, a, b); });
    else
        SortByRowNumbers([&](int a, int b) { return CompareItems(texts, a, b); });
}

int TListViewAf::CompareItems(const std::vector<std::wstring>& texts, int first, int second) {
    if (!InRange(texts, first) || !InRange(texts, second))
        return 0;
    return CompareListTexts(texts[static_cast<size_t>(first)], texts[static_cast<size_t>(second)]);
}

int TListViewAf::CompareItemsReversed(const std::vector<std::wstring>& texts, int first,
                                      int second) {
    return CompareItems(texts, second, first);
}

// Orders rows by number alone. RegroupAfterInsert uses it to put grouped rows back in position
// order.
int TListViewAf::CompareItemIndexes(int first, int second) {
    return first < second ? -1 : first > second ? 1 : 0;
}

void TListViewAf::ColumnClick(int column) {
    // Clicking the sorted column flips the direction, while another column keeps it. The base
    // class handler runs after the sort in either case.
    bool ascend = column == FSortIndex ? !FSortAscend : FSortAscend;
    if (SortType() == stNone)
        SortByIndex(column, ascend);
    TListView::ColumnClick(column);
}

void TListViewAf::StartHoverTracking(UINT timeoutMs) {
    // Zero falls back to 400 ms. Tracking starts right away.
    FHoverInterval = timeoutMs ? timeoutMs : 400;
    SetHoverTracking(true);
}

void TListViewAf::CancelHoverTracking() {
    SetHoverTracking(false);
}

void TListViewAf::SetHoverTracking(bool enabled) {
    FHoverEnabled = enabled;
    // SetTimer on a running timer starts its wait again.
    if (enabled)
        ::SetTimer(Handle(), HoverTimerId, FHoverInterval, nullptr);
    else
        ::KillTimer(Handle(), HoverTimerId);
}

// Turns tracking off before raising the event, which makes each hover one-shot. The handler may
// start tracking again.
void TListViewAf::DoMouseHover() {
    SetHoverTracking(false);
    if (FOnMouseHover)
        FOnMouseHover(*this);
}

int TListViewAf::DropTarget() const {
    return ListView_GetNextItem(Handle(), -1, LVNI_DROPHILITED);
}

// Clears the current highlight before setting the new one. Index -1 applies the cleared state to
// every item, which removes any stray highlight.
void TListViewAf::SetDropTarget(int item) {
    int current = DropTarget();
    if (item == current)
        return;
    if (current >= 0) {
        ListView_SetItemState(Handle(), current, 0, LVIS_DROPHILITED);
    }
    if (item >= 0) {
        ListView_SetItemState(Handle(), item, LVIS_DROPHILITED, LVIS_DROPHILITED);
    } else {
        ListView_SetItemState(Handle(), -1, 0, LVIS_DROPHILITED);
    }
}

// Works in client coordinates. In report view, the height of the first header item is taken off
// the top so that the header strip is not counted as rows.
TDirectionTest TListViewAf::ScrollBy(POINT screenPos, int range) {
    POINT point = screenPos;
    ::ScreenToClient(Handle(), &point);
    RECT area = ClientRect();
    if ((::GetWindowLongW(Handle(), GWL_STYLE) & LVS_TYPEMASK) == LVS_REPORT) {
        RECT headerItem{};
        HWND header = Header();
        if (header && Header_GetItemRect(header, 0, &headerItem))
            area.top += headerItem.bottom - headerItem.top;
    }
    TDirectionTest direction = ClassifyScrollPoint(area, point, range);
    // Nothing is scrolled outside the area or in its middle.
    if (direction == dtOuter || direction == dtInner)
        return direction;
    const bool horizontal = direction == dtLeft || direction == dtRight;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    // Without a scroll bar on that axis there is nothing to scroll.
    if (!::GetScrollInfo(Handle(), horizontal ? SB_HORZ : SB_VERT, &info))
        return dtInner;
    const bool towardsStart = direction == dtLeft || direction == dtUp;
    // Towards the start, it scrolls while nPos is above nMin. Towards the end, it scrolls while
    // nPos plus nPage does not pass nMax. With nMin 0, nMax 99 and nPage 20, nPos 79 still scrolls
    // but 80 does not.
    const bool canScroll = towardsStart ? info.nPos > info.nMin
                                        : info.nPos + static_cast<int>(info.nPage) <= info.nMax;
    if (!canScroll)
        return dtInner;
    // One line per call, sent as the same scroll message a scroll-bar arrow would send.
    WPARAM code = towardsStart ? (horizontal ? SB_LINELEFT : SB_LINEUP)
                               : (horizontal ? SB_LINERIGHT : SB_LINEDOWN);
    ::SendMessageW(Handle(), horizontal ? WM_HSCROLL : WM_VSCROLL, code, 0);
    return direction;
}

// Clearing the flag first lets the next insertion post again. Only a report view with groups
// enabled is re-sorted, by row number.
void TListViewAf::RegroupAfterInsert() {
    FRegroupPosted = false;
    if ((::GetWindowLongW(Handle(), GWL_STYLE) & LVS_TYPEMASK) != LVS_REPORT ||
        !ListView_IsGroupViewEnabled(Handle()))
        return;
    TUpdateScope update(*this);
    SortByRowNumbers(&CompareItemIndexes);
}

LRESULT TListViewAf::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The hover timer and the regroup message are handled here and are not passed to the base
    // class.
    if (message == WM_TIMER && wParam == HoverTimerId) {
        DoMouseHover();
        return 0;
    }
    if (message == WM_REGROUP) {
        RegroupAfterInsert();
        return 0;
    }
    LRESULT result = TListView::WndProc(message, wParam, lParam);
    // A column resize can lose the arrow: show it again.
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == HDN_ENDTRACKW)
        SetSortArrow(FSortIndex, FSortAscend);
    return result;
}

bool TListViewAf::HandleNotify(NMHDR* header, LRESULT& result) {
    switch (header->code) {
    case LVN_BEGINDRAG:
    case LVN_BEGINRDRAG:
        // The handler receives the button taken from the notification code, and the dragged row.
        if (FOnBeginDrag)
            FOnBeginDrag(*this, header->code == LVN_BEGINDRAG ? mbLeft : mbRight,
                         reinterpret_cast<NMLISTVIEW*>(header)->iItem);
        break;
    case LVN_INSERTITEM:
        // One re-sort after a run of insertions does for all of them.
        if (!FRegroupPosted)
            FRegroupPosted = ::PostMessageW(Handle(), WM_REGROUP, 0, 0) != FALSE;
        break;
    }
    // Every notification still reaches the base class, the ones handled above included.
    return TListView::HandleNotify(header, result);
}
