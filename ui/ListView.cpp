#include "ListView.h"

#include <algorithm>
#include <unordered_map>

namespace {

// What a sort callback needs: the comparison by row numbers, and where each row's data value
// was before the sort.
struct TRowSort {
    const std::function<int(int, int)>* Compare;
    const std::unordered_map<LPARAM, int>* RowOfData;
};

int CALLBACK CompareRowsByData(LPARAM first, LPARAM second, LPARAM context) {
    auto* sort = reinterpret_cast<TRowSort*>(context);
    auto a = sort->RowOfData->find(first);
    auto b = sort->RowOfData->find(second);
    if (a == sort->RowOfData->end() || b == sort->RowOfData->end())
        return 0;
    return (*sort->Compare)(a->second, b->second);
}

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
        ++index;
    }
}

int TListView::ColumnCount() const {
    HWND header = Header();
    return header ? Header_GetItemCount(header) : 0;
}

int TListView::Count() const {
    if (FOwnerData)
        return static_cast<int>(FRows.size());
    return ListView_GetItemCount(Handle());
}

void TListView::SyncCount() {
    FCountStale = false;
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
        FRows.clear();
        FCountStale = false;
        ListView_DeleteAllItems(Handle());
        if (FOnDeletion)
            for (const TRow& row : rows)
                FOnDeletion(*this, row.Data);
        return;
    }
    ListView_DeleteAllItems(Handle());
}

void TListView::BeginUpdate() {
    if (FUpdateCount++ == 0)
        ::SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
}

void TListView::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        if (FCountStale)
            SyncCount();
        ::SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(Handle(), nullptr, TRUE);
    }
}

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
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return FOnCompare(*this, FRows[static_cast<size_t>(a)].Data,
                              FRows[static_cast<size_t>(b)].Data, data) < 0;
        });
        Reorder(order);
        return;
    }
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
        distinct = rowOfData.emplace(data[static_cast<size_t>(row)], row).second && distinct;
    }
    auto setData = [this](int row, LPARAM value) {
        LVITEMW lvi{};
        lvi.mask = LVIF_PARAM;
        lvi.iItem = row;
        lvi.lParam = value;
        ListView_SetItem(Handle(), &lvi);
    };
    if (!distinct) {
        rowOfData.clear();
        for (int row = 0; row < count; ++row) {
            setData(row, row);
            rowOfData.emplace(row, row);
        }
    }
    TRowSort sort{&compare, &rowOfData};
    ListView_SortItems(Handle(), &CompareRowsByData, reinterpret_cast<LPARAM>(&sort));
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
        if (FOnSelectItem && !FQuietSelection && (change->uChanged & LVIF_STATE) &&
            ((change->uNewState ^ change->uOldState) & LVIS_SELECTED))
            FOnSelectItem(*this, change->iItem, (change->uNewState & LVIS_SELECTED) != 0);
        return true;
    }
    case LVN_ODSTATECHANGED: {
        // A range of rows changed state at once (owner data).
        auto* change = reinterpret_cast<NMLVODSTATECHANGE*>(header);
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
        result = FindText(find->lvfi, find->iStart, found) ? found : -1;
        return true;
    }
    case LVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
        if (FOwnerData) {
            if ((info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
                FDisplayText = ItemText(info->item.iItem, info->item.iSubItem);
                ::lstrcpynW(info->item.pszText, FDisplayText.c_str(), info->item.cchTextMax);
            }
            return true;
        }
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

void TListView::DpiChanged(UINT oldDpi, UINT newDpi) {
    for (int i = 0, count = ColumnCount(); i < count; ++i) {
        int width = ListView_GetColumnWidth(Handle(), i);
        ListView_SetColumnWidth(
            Handle(), i, ::MulDiv(width, static_cast<int>(newDpi), static_cast<int>(oldDpi)));
    }
}
