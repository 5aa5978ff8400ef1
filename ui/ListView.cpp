#include "ListView.h"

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
    : FOnCompare(std::move(args.OnCompare)), FOnColumnClick(std::move(args.OnColumnClick)),
      FOnSelectItem(std::move(args.OnSelectItem)), FOnDeletion(std::move(args.OnDeletion)),
      FOnGetSubItemText(std::move(args.OnGetSubItemText)), FSortType(args.SortType) {
    TCreateParams params;
    params.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | args.Style;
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
    return ListView_GetItemCount(Handle());
}

int TListView::AddItem(const std::wstring& caption, LPARAM data) {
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
    ListView_SetItemText(Handle(), item, column, const_cast<wchar_t*>(text.c_str()));
}

std::wstring TListView::ItemText(int item, int column) const {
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
    ListView_DeleteAllItems(Handle());
}

void TListView::BeginUpdate() {
    if (FUpdateCount++ == 0)
        ::SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
}

void TListView::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        ::SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(Handle(), nullptr, TRUE);
    }
}

void TListView::SortWithCompareHandler(int data) {
    THandlerSort sort{this, &FOnCompare, data};
    ListView_SortItems(Handle(), &CompareByHandler, reinterpret_cast<LPARAM>(&sort));
}

// The control's sort callback sees only data values. When they tell the rows apart, each is
// mapped back to its row number; otherwise the rows are numbered through their data values for
// the sort and get their own values back afterwards.
void TListView::SortByRowNumbers(const std::function<int(int, int)>& compare) {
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
        if (FOnSelectItem && (change->uChanged & LVIF_STATE) &&
            ((change->uNewState ^ change->uOldState) & LVIS_SELECTED))
            FOnSelectItem(*this, change->iItem, (change->uNewState & LVIS_SELECTED) != 0);
        return true;
    }
    case LVN_DELETEITEM:
        if (FOnDeletion)
            FOnDeletion(*this, reinterpret_cast<NMLISTVIEW*>(header)->lParam);
        return true;
    case LVN_DELETEALLITEMS:
        result = FALSE; // one LVN_DELETEITEM per row follows
        return true;
    case LVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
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

void TListView::DpiChanged(UINT oldDpi, UINT newDpi) {
    for (int i = 0, count = ColumnCount(); i < count; ++i) {
        int width = ListView_GetColumnWidth(Handle(), i);
        ListView_SetColumnWidth(
            Handle(), i, ::MulDiv(width, static_cast<int>(newDpi), static_cast<int>(oldDpi)));
    }
}
