// A list view that sorts by the clicked column with the header's own sort arrows, and the
// pieces of it that need no window.
#pragma once

#include "ListView.h"

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What ScrollBy found for a point: outside the working area, inside without scrolling, or the
// direction it scrolled one line.
enum TDirectionTest { dtOuter, dtInner, dtLeft, dtRight, dtUp, dtDown };

// Compares by UTF-16 code unit with only the ASCII letters folded; a prefix sorts first by the
// length difference.
int CompareListTexts(std::wstring_view first, std::wstring_view second);

// Where a client point lies in the working area: dtOuter outside it (left and top edges
// inside), otherwise the edge it is within 'range' pixels of, or dtInner.
TDirectionTest ClassifyScrollPoint(const RECT& area, POINT point, int range);

// A report list sorted by clicking a column header: the first click on a column shows the up
// arrow and orders the rows from Z to A by that column's text, the next click on it turns
// both round; another column keeps the direction. Also: a begin-drag event with the mouse
// button, a one-shot hover timer, a drop-target highlight and scrolling near an edge.
class TListViewAf : public TListView {
  public:
    enum TMouseButton { mbLeft, mbRight };
    using TNotifyEvent = std::function<void(TListViewAf& sender)>;
    using TLVBeginDragEvent =
        std::function<void(TListViewAf& sender, TMouseButton button, int item)>;

    TListViewAf(TWindow& parent, TListView::TArgs args);
    ~TListViewAf() override;

    int SortIndex() const { return FSortIndex; }
    void SetSortIndex(int index);
    bool SortAscend() const { return FSortAscend; }
    void SetSortAscend(bool ascend);
    // Moves the header arrow and records index and direction; does not sort.
    void SetSortArrow(int index, bool ascend);
    // Sorts by the column's text and shows the arrow.
    void SortByIndex(int index, bool ascend);

    void SetOnDrawArrow(TNotifyEvent handler) { FDrawArrow = std::move(handler); }
    void SetOnBeginDrag(TLVBeginDragEvent handler) { FOnBeginDrag = std::move(handler); }
    void SetOnMouseHover(TNotifyEvent handler) { FOnMouseHover = std::move(handler); }

    // The hover timer fires OnMouseHover once per start; 0 ms means 400.
    void StartHoverTracking(UINT timeoutMs);
    void CancelHoverTracking();
    bool HoverTracking() const { return FHoverEnabled; }
    void SetHoverTracking(bool enabled);
    UINT HoverInterval() const { return FHoverInterval; }

    // The row with the drop highlight, -1 for none.
    int DropTarget() const;
    void SetDropTarget(int item);

    // Scrolls one line when the screen point lies within 'range' pixels of an edge of the rows'
    // area; gives the direction, dtInner when nothing was scrolled, dtOuter outside the area.
    TDirectionTest ScrollBy(POINT screenPos, int range);

    // Text comparisons of two rows in a column's texts (numbered as before the sort); a row
    // that is not there compares equal to any.
    static int CompareItems(const std::vector<std::wstring>& texts, int first, int second);
    static int CompareItemsReversed(const std::vector<std::wstring>& texts, int first, int second);
    static int CompareItemIndexes(int first, int second);

  protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool HandleNotify(NMHDR* header, LRESULT& result) override;
    void ColumnClick(int column) override;
    virtual void DoMouseHover();

  private:
    bool ValidColumn(int index) const { return index >= 0 && index < ColumnCount(); }
    void SetHeaderSortFlags(int index, int flags);
    void RegroupAfterInsert();

    int FSortIndex = -1;
    bool FSortAscend = true;
    TNotifyEvent FDrawArrow;
    bool FHoverEnabled = false;
    UINT FHoverInterval = 400;
    TLVBeginDragEvent FOnBeginDrag;
    TNotifyEvent FOnMouseHover;
    bool FRegroupPosted = false;
};
