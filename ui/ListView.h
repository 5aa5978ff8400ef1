// The common-controls list view as a control object: columns, rows that carry a data value,
// texts given or asked for when shown, selection, deletion and column-click events, and
// sorting through the control's own sort message. With OwnerData the rows are kept here and
// the control only shows them (LVS_OWNERDATA): a list of thousands fills at once, and every
// member behaves the same. A column of paths can show each one shortened in the middle when it
// does not fit (the file name stays in view), with the whole path in a tool tip; the row keeps
// the whole path for everything else.
#pragma once

#include "Window.h"

#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TListView : public TControl {
  public:
    // How the list orders its rows by itself; anything but stNone means that order is the
    // list's, and column clicks do not reorder. (This class never reorders on its own.)
    enum TSortType { stNone, stData, stText, stBoth };
    struct TColumn {
        std::wstring Caption;
        int Width = 50;
        bool CompactPath = false; // paths, shortened in the middle to fit (see ShortenPath)
    };
    using TCompareEvent =
        std::function<int(TListView& sender, LPARAM first, LPARAM second, int data)>;
    struct TArgs {
        int Left = 0, Top = 0, Width = 250, Height = 150;
        DWORD Style = LVS_REPORT; // LVS_* besides WS_CHILD, WS_VISIBLE, WS_TABSTOP
        DWORD ListExStyle = 0;    // LVS_EX_*
        bool OwnerData = false;   // the rows are kept here, the control only shows them
        std::vector<TColumn> Columns;
        TSortType SortType = stNone;
        TCompareEvent OnCompare;
        std::function<void(TListView& sender, int column)> OnColumnClick;
        // The focused-and-selected row changed: the row, or -1 when none is selected.
        std::function<void(TListView& sender, int item, bool selected)> OnSelectItem;
        // A row goes (one call per row, also when the list is cleared).
        std::function<void(TListView& sender, LPARAM data)> OnDeletion;
        // The text of a sub-item added without one (column 1 and up).
        std::function<std::wstring(TListView& sender, LPARAM data, int column)> OnGetSubItemText;
    };

    TListView(TWindow& parent, TArgs args);

    int ColumnCount() const;
    int Count() const;
    HWND Header() const { return ListView_GetHeader(Handle()); }
    // Appends a row; its sub-items are asked of OnGetSubItemText until they are set.
    int AddItem(const std::wstring& caption, LPARAM data);
    // Room for this many rows in all (owner data; the control keeps its own otherwise).
    void Reserve(size_t count) {
        if (FOwnerData)
            FRows.reserve(count);
    }
    void SetSubItemText(int item, int column, const std::wstring& text);
    // Column 0 is the caption.
    std::wstring ItemText(int item, int column) const;
    // The text as the cell shows it: a path of a CompactPath column shortened to its width.
    std::wstring ShownText(int item, int column) const;
    // What the tool tip shows at a client point: the whole path where the cell shows it
    // shortened; empty elsewhere.
    std::wstring TipTextAt(POINT client) const;
    LPARAM ItemData(int item) const;
    int Selected() const;
    void SetSelected(int item);
    void Clear();
    // Repaints the rows whose texts are asked for (during an update, its end does).
    void RefreshTexts() {
        if (!FUpdateCount)
            ::InvalidateRect(Handle(), nullptr, FALSE);
    }
    bool OwnerData() const { return FOwnerData; }

    // Nested; the list repaints when the last update ends.
    void BeginUpdate();
    void EndUpdate();

    TSortType SortType() const { return FSortType; }
    void SetSortType(TSortType type) { FSortType = type; }
    bool HasCompareHandler() const { return static_cast<bool>(FOnCompare); }

  protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool HandleNotify(NMHDR* header, LRESULT& result) override;
    void DpiChanged(UINT oldDpi, UINT newDpi) override;
    // LVN_COLUMNCLICK; fires OnColumnClick.
    virtual void ColumnClick(int column);

    // Sorts with OnCompare, which gets 'data' for every pair.
    void SortWithCompareHandler(int data);
    // Sorts by a comparison of rows as they were numbered before the sort.
    void SortByRowNumbers(const std::function<int(int first, int second)>& compare);

  private:
    // A row of an owner-data list: sub-item texts that were set, the others are asked for.
    struct TRow {
        std::wstring Caption;
        LPARAM Data = 0;
        std::vector<std::optional<std::wstring>> Texts; // sub-items 1, 2, ...
    };
    // An owner-data list puts its rows in this order (new index -> old index); the selected and
    // focused rows stay selected and focused.
    void Reorder(const std::vector<int>& order);
    void SyncCount();
    bool FindText(const LVFINDINFOW& find, int start, int& found) const;

    bool FOwnerData;
    std::vector<TRow> FRows; // owner data only
    bool FCountStale = false;
    bool FQuietSelection = false; // the selection moves with the rows: no event
    TCompareEvent FOnCompare;
    std::function<void(TListView&, int)> FOnColumnClick;
    std::function<void(TListView&, int, bool)> FOnSelectItem;
    std::function<void(TListView&, LPARAM)> FOnDeletion;
    std::function<std::wstring(TListView&, LPARAM, int)> FOnGetSubItemText;
    TSortType FSortType;
    int FUpdateCount = 0;
    std::wstring FDisplayText; // keeps the text given to LVN_GETDISPINFOW alive

    bool CompactColumn(int column) const;
    // The text rectangle of a cell, inside the list's padding.
    RECT CellTextRect(int item, int column) const;
    // Draws a cell of a CompactPath column; false (nothing drawn) for another column.
    bool DrawCompactCell(const NMLVCUSTOMDRAW& draw);
    void RelayToTip(UINT message, WPARAM wParam, LPARAM lParam);
    std::vector<bool> FCompactColumns;
    TOwnedWindow FTip;     // made when the mouse first comes over the list
    RECT FTipRect{};       // the cell whose tip shows; empty: the whole list asks
    std::wstring FTipText; // what the tip shows; it reads it after we answer
};
