/*
 * Wraps a list-view control whose rows live in the control or, with owner data, in FRows, which
 * the control reads back through LVN_GETDISPINFOW; most members branch on FOwnerData. Sub-item
 * texts not stored are asked of FOnGetSubItemText with the row's data value. BeginUpdate and
 * EndUpdate nest, holding back redraws and, with owner data, the control's item count until the
 * last EndUpdate. Columns flagged CompactPath are custom-drawn with shortened text, and mouse
 * messages go to a tooltip that shows a cell's full text when it was shortened. With owner data
 * both sorts reorder FRows through Reorder; otherwise the control sorts.
 */
#include "ListView.h"

#include "PathShorten.h"

#include <windowsx.h>

#include <algorithm>
#include <unordered_map>

namespace {

// What a sort callback needs: the comparison by row numbers, and where each row's data value
// was before the sort.
struct TRowSort {
    const std::function<int(int, int)>* Compare;
    const std::unordered_map<LPARAM, int>* RowOfData;
};

// Called by the control's sort with two rows' data values; each is turned back into its row number
// for Compare. A value missing from the map makes the pair compare equal; SortByRowNumbers puts
// every row's value in it.
int CALLBACK CompareRowsByData(LPARAM first, LPARAM second, LPARAM context) {
    auto* sort = reinterpret_cast<TRowSort*>(context);
    auto a = sort->RowOfData->find(first);
    auto b = sort->RowOfData->find(second);
    if (a == sort->RowOfData->end() || b == sort->RowOfData->end())
        return 0;
    return (*sort->Compare)(a->second, b->second);
}

// The context of the control's sort with the compare handler: the list and handler to call, and
// the caller's extra value passed to every comparison.
struct THandlerSort {
    TListView* List;
    const TListView::TCompareEvent* Handler;
    int Data;
};

int CALLBACK CompareByHandler(LPARAM first, LPARAM second, LPARAM context) {
    auto* sort = reinterpret_cast<THandlerSort*>(context);
    return (*sort->Handler)(*sort->List, first, second, sort->Data);
}

} // namespace

// Creates the control, then inserts the columns in order; column i is sub-item i and its
// CompactPath flag goes to FCompactColumns[i], which CompactColumn and the drawing code index by
// sub-item. Widths are in 96-DPI units, scaled to the window.
TListView::TListView(TWindow& parent, TArgs args)
    : FOwnerData(args.OwnerData), FOnCompare(std::move(args.OnCompare)),
      FOnColumnClick(std::move(args.OnColumnClick)), FOnSelectItem(std::move(args.OnSelectItem)),
      FOnDeletion(std::move(args.OnDeletion)), FOnGetSubItemText(std::move(args.OnGetSubItemText)),
      FSortType(args.SortType) {
    TCreateParams params;
    params.Style =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | args.Style | (args.OwnerData ? LVS_OWNERDATA : 0);
    params.ExStyle = WS_EX_CLIENTEDGE;
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateSubclassed(WC_LISTVIEWW, params);
    if (args.ListExStyle)
        ListView_SetExtendedListViewStyleEx(Handle(), args.ListExStyle, args.ListExStyle);
    int index = 0;
    for (const TColumn& column : args.Columns) {
        LVCOLUMNW lvc{};
        lvc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        lvc.pszText = const_cast<wchar_t*>(column.Caption.c_str());
        lvc.cx = Scale(column.Width);
        lvc.iSubItem = index;
        ListView_InsertColumn(Handle(), index, &lvc);
        FCompactColumns.push_back(column.CompactPath);
        ++index;
    }
}

int TListView::ColumnCount() const {
    HWND header = Header();
    // The column count comes from the header; with no header window it is 0.
    return header ? Header_GetItemCount(header) : 0;
}

int TListView::Count() const {
    // With owner data FRows gives the count, even during an update, when the control still holds
    // an older one.
    if (FOwnerData)
        return static_cast<int>(FRows.size());
    return ListView_GetItemCount(Handle());
}

void TListView::SyncCount() {
    FCountStale = false;
    // LVSICF_NOSCROLL keeps the scroll position while the count changes.
    ListView_SetItemCountEx(Handle(), static_cast<int>(FRows.size()), LVSICF_NOSCROLL);
}

int TListView::AddItem(const std::wstring& caption, LPARAM data) {
    if (FOwnerData) {
        FRows.push_back({caption, data, {}});
        // During an update the control learns the count once, at its end.
        if (FUpdateCount)
            FCountStale = true;
        else
            SyncCount();
        return static_cast<int>(FRows.size()) - 1;
    }
    // Inserted at the end; the control's return, the new row's index or -1, is passed back.
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = Count();
    item.pszText = const_cast<wchar_t*>(caption.c_str());
    item.lParam = data;
    // A sub-item never set is asked for (LVN_GETDISPINFOW) like one set to
    // LPSTR_TEXTCALLBACKW, so a row costs one message however many columns it has.
    return ListView_InsertItem(Handle(), &item);
}

void TListView::SetSubItemText(int item, int column, const std::wstring& text) {
    // Column 0 is the caption and column n is kept in Texts[n-1]; setting column 3 on a row with
    // no texts grows Texts to three, leaving columns 1 and 2 unset, so ItemText still asks
    // FOnGetSubItemText for them. Out-of-range rows and negative columns are ignored; during an
    // update no row is redrawn, since EndUpdate repaints the whole list.
    if (FOwnerData) {
        if (item < 0 || item >= Count() || column < 0)
            return;
        TRow& row = FRows[static_cast<size_t>(item)];
        if (column == 0) {
            row.Caption = text;
        } else {
            if (row.Texts.size() < static_cast<size_t>(column))
                row.Texts.resize(static_cast<size_t>(column));
            row.Texts[static_cast<size_t>(column) - 1] = text;
        }
        if (!FUpdateCount)
            ListView_RedrawItems(Handle(), item, item);
        return;
    }
    ListView_SetItemText(Handle(), item, column, const_cast<wchar_t*>(text.c_str()));
}

std::wstring TListView::ItemText(int item, int column) const {
    if (FOwnerData) {
        if (item < 0 || item >= Count() || column < 0)
            return {};
        const TRow& row = FRows[static_cast<size_t>(item)];
        if (column == 0)
            return row.Caption;
        if (static_cast<size_t>(column) <= row.Texts.size() &&
            row.Texts[static_cast<size_t>(column) - 1])
            return *row.Texts[static_cast<size_t>(column) - 1];
        return FOnGetSubItemText
                   ? FOnGetSubItemText(const_cast<TListView&>(*this), row.Data, column)
                   : std::wstring();
    }
    // LVM_GETITEMTEXTW gives the characters copied, so a result of size-1 or more may be cut off
    // and the buffer doubles: a 300-character text fills 259 of 260, then fits the 520 buffer and
    // is trimmed to 300.
    std::wstring text(260, L'\0');
    for (;;) {
        LVITEMW lvi{};
        lvi.iSubItem = column;
        lvi.pszText = text.data();
        lvi.cchTextMax = static_cast<int>(text.size());
        int length = static_cast<int>(
            ::SendMessageW(Handle(), LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lvi)));
        if (length < static_cast<int>(text.size()) - 1) {
            text.resize(static_cast<size_t>(length));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

LPARAM TListView::ItemData(int item) const {
    // 0 both for a row whose data is 0 and for a row that doesn't exist.
    if (FOwnerData)
        return item >= 0 && item < Count() ? FRows[static_cast<size_t>(item)].Data : 0;
    LVITEMW lvi{};
    lvi.mask = LVIF_PARAM;
    lvi.iItem = item;
    return ListView_GetItem(Handle(), &lvi) ? lvi.lParam : 0;
}

int TListView::Selected() const {
    return ListView_GetNextItem(Handle(), -1, LVNI_SELECTED);
}

void TListView::SetSelected(int item) {
    // Index -1 clears selection and focus from every row first, so a negative item leaves nothing
    // selected.
    ListView_SetItemState(Handle(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (item >= 0) {
        ListView_SetItemState(Handle(), item, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    }
}

void TListView::Clear() {
    if (FOwnerData) {
        // The control forgets the rows before anyone hears of their going.
        std::vector<TRow> rows = std::move(FRows);
        // A moved-from vector is only valid, not surely empty, so it is cleared; FOnDeletion
        // handlers then see a list with no rows.
        FRows.clear();
        FCountStale = false;
        ListView_DeleteAllItems(Handle());
        if (FOnDeletion)
            for (const TRow& row : rows)
                FOnDeletion(*this, row.Data);
        return;
    }
    // Without owner data the control sends LVN_DELETEITEM for each row, because HandleNotify
    // answers LVN_DELETEALLITEMS with FALSE, and FOnDeletion hears of each row there.
    ListView_DeleteAllItems(Handle());
}

void TListView::BeginUpdate() {
    // Calls nest: only the first stops redrawing.
    if (FUpdateCount++ == 0)
        ::SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
}

void TListView::EndUpdate() {
    // An EndUpdate without a BeginUpdate does nothing; the last one gives the control the count
    // held back by AddItem and repaints the whole list.
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        if (FCountStale)
            SyncCount();
        ::SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(Handle(), nullptr, TRUE);
    }
}

// Owner data only: order[i] is the old index of the row that goes to place i, and order must hold
// each index of FRows once. The control keeps selection and focus by index, so they are read first
// and moved to the rows' new places; with order {2, 0, 1} newIndex is {1, 2, 0}, and a selected
// old row 0 ends selected at 1.
void TListView::Reorder(const std::vector<int>& order) {
    std::vector<int> selected;
    for (int item = ListView_GetNextItem(Handle(), -1, LVNI_SELECTED); item >= 0;
         item = ListView_GetNextItem(Handle(), item, LVNI_SELECTED))
        selected.push_back(item);
    int focused = ListView_GetNextItem(Handle(), -1, LVNI_FOCUSED);
    std::vector<TRow> rows;
    rows.reserve(order.size());
    std::vector<int> newIndex(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        rows.push_back(std::move(FRows[static_cast<size_t>(order[i])]));
        newIndex[static_cast<size_t>(order[i])] = static_cast<int>(i);
    }
    FRows = std::move(rows);
    // Moving the states sends change notifications; FQuietSelection keeps FOnSelectItem quiet
    // until the selection is as before.
    FQuietSelection = true;
    ListView_SetItemState(Handle(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (int item : selected)
        if (item < static_cast<int>(newIndex.size()))
            ListView_SetItemState(Handle(), newIndex[static_cast<size_t>(item)], LVIS_SELECTED,
                                  LVIS_SELECTED);
    if (focused >= 0 && focused < static_cast<int>(newIndex.size()))
        ListView_SetItemState(Handle(), newIndex[static_cast<size_t>(focused)], LVIS_FOCUSED,
                              LVIS_FOCUSED);
    FQuietSelection = false;
    RefreshTexts();
}

void TListView::SortWithCompareHandler(int data) {
    if (FOwnerData) {
        std::vector<int> order(FRows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        // A stable sort of row indices, so rows the handler calls equal (result 0) keep their
        // order; a negative result puts the first row before the second.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return FOnCompare(*this, FRows[static_cast<size_t>(a)].Data,
                              FRows[static_cast<size_t>(b)].Data, data) < 0;
        });
        Reorder(order);
        return;
    }
    // Without owner data the control sorts, handing each row's data value to CompareByHandler
    // through this context.
    THandlerSort sort{this, &FOnCompare, data};
    ListView_SortItems(Handle(), &CompareByHandler, reinterpret_cast<LPARAM>(&sort));
}

// The control's sort callback sees only data values. When they tell the rows apart, each is
// mapped back to its row number; otherwise the rows are numbered through their data values for
// the sort and get their own values back afterwards.
void TListView::SortByRowNumbers(const std::function<int(int, int)>& compare) {
    if (FOwnerData) {
        std::vector<int> order(FRows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return compare(a, b) < 0; });
        Reorder(order);
        return;
    }
    const int count = Count();
    std::vector<LPARAM> data(static_cast<size_t>(count));
    std::unordered_map<LPARAM, int> rowOfData;
    rowOfData.reserve(static_cast<size_t>(count));
    bool distinct = true;
    for (int row = 0; row < count; ++row) {
        data[static_cast<size_t>(row)] = ItemData(row);
        // emplace stands left of &&, so it runs for every row, even after a duplicate has made
        // distinct false.
        distinct = rowOfData.emplace(data[static_cast<size_t>(row)], row).second && distinct;
    }
    auto setData = [this](int row, LPARAM value) {
        LVITEMW lvi{};
        lvi.mask = LVIF_PARAM;
        lvi.iItem = row;
        lvi.lParam = value;
        ListView_SetItem(Handle(), &lvi);
    };
    // Duplicate values would send two rows to one row number, so each row's data becomes its row
    // number; with data {7, 7, 9} the rows are numbered 0, 1, 2 for the sort.
    if (!distinct) {
        rowOfData.clear();
        for (int row = 0; row < count; ++row) {
            setData(row, row);
            rowOfData.emplace(row, row);
        }
    }
    TRowSort sort{&compare, &rowOfData};
    ListView_SortItems(Handle(), &CompareRowsByData, reinterpret_cast<LPARAM>(&sort));
    // Each row's data now holds its row number from before the sort, which picks its original
    // value from data: a row that was row 2 gets 9 back.
    if (!distinct) {
        for (int row = 0; row < count; ++row) {
            LPARAM number = ItemData(row);
            if (number >= 0 && number < count)
                setData(row, data[static_cast<size_t>(number)]);
        }
    }
}

void TListView::ColumnClick(int column) {
    if (FOnColumnClick)
        FOnColumnClick(*this, column);
}

bool TListView::HandleNotify(NMHDR* header, LRESULT& result) {
    switch (header->code) {
    case LVN_COLUMNCLICK:
        ColumnClick(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
        return true;
    case LVN_ITEMCHANGED: {
        auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        // Only changes of the selected bit are told, with the row and whether it is now selected;
        // iItem is -1 when a change applies to every row.
        if (FOnSelectItem && !FQuietSelection && (change->uChanged & LVIF_STATE) &&
            ((change->uNewState ^ change->uOldState) & LVIS_SELECTED))
            FOnSelectItem(*this, change->iItem, (change->uNewState & LVIS_SELECTED) != 0);
        return true;
    }
    case LVN_ODSTATECHANGED: {
        // A range of rows changed state at once (owner data).
        auto* change = reinterpret_cast<NMLVODSTATECHANGE*>(header);
        // For a change over a range of rows, the first selected row is told, or -1 and false when
        // none is left.
        if (FOnSelectItem && !FQuietSelection &&
            ((change->uNewState ^ change->uOldState) & LVIS_SELECTED))
            FOnSelectItem(*this, Selected(), Selected() >= 0);
        return true;
    }
    case LVN_DELETEITEM:
        // Owner-data rows go through Clear, which tells of them.
        if (FOnDeletion && !FOwnerData)
            FOnDeletion(*this, reinterpret_cast<NMLISTVIEW*>(header)->lParam);
        return true;
    case LVN_DELETEALLITEMS:
        result = FOwnerData; // without owner data one LVN_DELETEITEM per row follows
        return true;
    case LVN_ODFINDITEMW: {
        // Typing a row's first letters: the owner searches its captions.
        auto* find = reinterpret_cast<NMLVFINDITEMW*>(header);
        int found = -1;
        // FindText searches FRows; the answer is the row found or -1.
        result = FindText(find->lvfi, find->iStart, found) ? found : -1;
        return true;
    }
    case NM_CUSTOMDRAW: {
        // Without a compact column the list draws itself; otherwise item and then sub-item
        // notifications are asked for, so DrawCompactCell can take over each compact cell.
        if (std::find(FCompactColumns.begin(), FCompactColumns.end(), true) ==
            FCompactColumns.end())
            return false;
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
        switch (draw->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            result = CDRF_NOTIFYITEMDRAW;
            return true;
        case CDDS_ITEMPREPAINT:
            result = CDRF_NOTIFYSUBITEMDRAW;
            return true;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            result = DrawCompactCell(*draw) ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
            return true;
        default:
            result = CDRF_DODEFAULT;
            return true;
        }
    }
    case LVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
        if (FOwnerData) {
            // The control's buffer takes at most cchTextMax-1 characters; a longer text is cut
            // off.
            if ((info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
                FDisplayText = ItemText(info->item.iItem, info->item.iSubItem);
                ::lstrcpynW(info->item.pszText, FDisplayText.c_str(), info->item.cchTextMax);
            }
            return true;
        }
        // Without owner data the control keeps each caption, so only sub-items are asked for,
        // through the row's data value.
        if ((info->item.mask & LVIF_TEXT) && info->item.iSubItem > 0 && info->item.pszText &&
            info->item.cchTextMax > 0) {
            FDisplayText = FOnGetSubItemText ? FOnGetSubItemText(*this, ItemData(info->item.iItem),
                                                                 info->item.iSubItem)
                                             : std::wstring();
            ::lstrcpynW(info->item.pszText, FDisplayText.c_str(), info->item.cchTextMax);
        }
        return true;
    }
    }
    return false;
}

// Owner data only, reading captions from FRows. The search starts at start and, with LVFI_WRAP,
// goes round: with 5 rows and start 3 it looks at 3, 4, 0, 1, 2. The comparison is ordinal and
// ignores case; LVFI_PARTIAL matches a caption that begins with the wanted text, otherwise the
// whole caption must match.
bool TListView::FindText(const LVFINDINFOW& find, int start, int& found) const {
    if (!(find.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find.psz)
        return false;
    const std::wstring wanted = find.psz;
    const int count = Count();
    const bool partial = (find.flags & LVFI_PARTIAL) != 0;
    for (int step = 0; step < count; ++step) {
        int item = start + step;
        if (item >= count) {
            if (!(find.flags & LVFI_WRAP))
                return false;
            item -= count;
        }
        const std::wstring& caption = FRows[static_cast<size_t>(item)].Caption;
        if (partial && caption.size() < wanted.size())
            continue;
        int length = static_cast<int>(partial ? wanted.size() : caption.size());
        if (::CompareStringOrdinal(caption.c_str(), length, wanted.c_str(),
                                   static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL) {
            found = item;
            return true;
        }
    }
    return false;
}

namespace {

// Space between a cell's left edge and its text, as the list itself leaves it at 96 DPI. A
// column of paths is drawn by us in every row, so its texts line up whatever another system's
// list leaves.
constexpr int KCellPadding = 5;

} // namespace

bool TListView::CompactColumn(int column) const {
    // Columns whose flag is false, or past the last flag, are not compact.
    return column >= 0 && static_cast<size_t>(column) < FCompactColumns.size() &&
           FCompactColumns[static_cast<size_t>(column)];
}

RECT TListView::CellTextRect(int item, int column) const {
    // The label area of the cell, inset by the padding on both sides at the window's DPI;
    // DrawCompactCell draws the text here and ShownText fits it to this width.
    RECT rect{};
    ListView_GetSubItemRect(Handle(), item, column, LVIR_LABEL, &rect);
    rect.left += Scale(KCellPadding);
    rect.right -= Scale(KCellPadding);
    return rect;
}

std::wstring TListView::ShownText(int item, int column) const {
    std::wstring text = ItemText(item, column);
    if (!CompactColumn(column))
        return text;
    RECT rect = CellTextRect(item, column);
    auto font = reinterpret_cast<HFONT>(::SendMessageW(Handle(), WM_GETFONT, 0, 0));
    // A cell narrower than twice the padding gives a negative width, passed as 0.
    return ShortenPath(text, std::max<int>(rect.right - rect.left, 0), font);
}

std::wstring TListView::TipTextAt(POINT client) const {
    LVHITTESTINFO hit{};
    hit.pt = client;
    // Empty unless the point is on a compact cell whose text is shown shortened; the tip then
    // shows the full text.
    if (ListView_SubItemHitTest(Handle(), &hit) < 0 || !(hit.flags & LVHT_ONITEM) ||
        !CompactColumn(hit.iSubItem))
        return {};
    std::wstring text = ItemText(hit.iItem, hit.iSubItem);
    return ShownText(hit.iItem, hit.iSubItem) == text ? std::wstring() : text;
}

bool TListView::DrawCompactCell(const NMLVCUSTOMDRAW& draw) {
    int item = static_cast<int>(draw.nmcd.dwItemSpec), column = draw.iSubItem;
    if (!CompactColumn(column))
        return false;
    std::wstring shown = ShownText(item, column);
    // The colours the list gives the row.
    bool selected = ListView_GetItemState(Handle(), item, LVIS_SELECTED) & LVIS_SELECTED;
    bool focused = ::GetFocus() == Handle();
    bool always = ::GetWindowLongW(Handle(), GWL_STYLE) & LVS_SHOWSELALWAYS;
    COLORREF back, fore;
    // Selected and focused takes the highlight colours; selected with LVS_SHOWSELALWAYS but
    // unfocused takes the button face; otherwise the list's text colours are used, a background of
    // CLR_NONE or CLR_DEFAULT falling back to the list's background and then the window colour.
    if (selected && focused) {
        back = ::GetSysColor(COLOR_HIGHLIGHT);
        fore = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (selected && always) {
        back = ::GetSysColor(COLOR_BTNFACE);
        fore = ::GetSysColor(COLOR_BTNTEXT);
    } else {
        back = ListView_GetTextBkColor(Handle());
        fore = ListView_GetTextColor(Handle());
        if (back == CLR_NONE || back == CLR_DEFAULT)
            back = ListView_GetBkColor(Handle());
        if (back == CLR_NONE || back == CLR_DEFAULT)
            back = ::GetSysColor(COLOR_WINDOW);
        if (fore == CLR_DEFAULT)
            fore = ::GetSysColor(COLOR_WINDOWTEXT);
    }
    HDC dc = draw.nmcd.hdc;
    RECT cell{};
    ListView_GetSubItemRect(Handle(), item, column, LVIR_LABEL, &cell);
    // ExtTextOutW with ETO_OPAQUE and no text fills the whole cell with this background before the
    // text is drawn transparently over it.
    COLORREF oldBack = ::SetBkColor(dc, back);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &cell, nullptr, 0, nullptr);
    COLORREF oldFore = ::SetTextColor(dc, fore);
    int oldMode = ::SetBkMode(dc, TRANSPARENT);
    RECT text = CellTextRect(item, column);
    // A file name alone still too wide ends in an ellipsis.
    ::DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &text,
                DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | DT_END_ELLIPSIS);
    ::SetBkMode(dc, oldMode);
    ::SetTextColor(dc, oldFore);
    ::SetBkColor(dc, oldBack);
    return true;
}

void TListView::RelayToTip(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!FTip.Handle())
        CreateAskingTip(FTip, Handle(), 0, Scale(600));
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // FTipRect is the cell whose text the tip shows, set in WndProc when the tip asks for its
    // text.
    if (message == WM_MOUSEMOVE && !::IsRectEmpty(&FTipRect) && !::PtInRect(&FTipRect, point)) {
        // Left the cell of the shown tip: the next one is asked for again.
        ::SendMessageW(FTip.Handle(), TTM_POP, 0, 0);
        FTipRect = RECT{};
        SetAskingTipArea(FTip, Handle(), FTipRect);
    }
    MSG relayed{Handle(), message, wParam, lParam, ::GetMessageTime(), {}};
    ::GetCursorPos(&relayed.pt);
    ::SendMessageW(FTip.Handle(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

LRESULT TListView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        // Mouse messages go to the tip only when some column is compact, so other lists never
        // create one.
        if (std::find(FCompactColumns.begin(), FCompactColumns.end(), true) !=
            FCompactColumns.end())
            RelayToTip(message, wParam, lParam);
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (FTip.Handle() && header->hwndFrom == FTip.Handle() &&
            header->code == TTN_GETDISPINFOW) {
            POINT point{};
            ::GetCursorPos(&point);
            ::ScreenToClient(Handle(), &point);
            // The tip reads its text after this returns, so the text is kept in FTipText rather
            // than a local; an empty text shows no tip.
            FTipText = TipTextAt(point);
            if (!FTipText.empty()) {
                LVHITTESTINFO hit{};
                hit.pt = point;
                ListView_SubItemHitTest(Handle(), &hit);
                // The tip's area becomes the hovered cell, so RelayToTip can tell when the mouse
                // leaves it.
                ListView_GetSubItemRect(Handle(), hit.iItem, hit.iSubItem, LVIR_LABEL, &FTipRect);
                SetAskingTipArea(FTip, Handle(), FTipRect);
            }
            reinterpret_cast<NMTTDISPINFOW*>(lParam)->lpszText = FTipText.data();
            return 0;
        }
        break;
    }
    }
    return TControl::WndProc(message, wParam, lParam);
}

void TListView::DpiChanged(UINT oldDpi, UINT newDpi) {
    // Column widths keep their share at the new DPI: 100 pixels going from 96 to 144 DPI become
    // MulDiv(100, 144, 96) = 150.
    for (int i = 0, count = ColumnCount(); i < count; ++i) {
        int width = ListView_GetColumnWidth(Handle(), i);
        ListView_SetColumnWidth(
            Handle(), i, ::MulDiv(width, static_cast<int>(newDpi), static_cast<int>(oldDpi)));
    }
}
