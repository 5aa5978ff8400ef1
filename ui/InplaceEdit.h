// The edit control a string grid places over its current cell, with an optional ellipsis
// button or drop-down pick list beside it. The grid creates it, places it and keeps its text
// and the cell's text in step; callers read and change its text and selection.
#pragma once

#include "Input.h"
#include "StringList.h"
#include "Window.h"

#include <memory>
#include <string>

class TStringGrid;

enum TEditStyle { esSimple, esEllipsis, esPickList };

class TInplaceEdit : public TControl {
  public:
    explicit TInplaceEdit(TStringGrid& grid);
    ~TInplaceEdit() override;

    TStringGrid& Grid() const { return FGrid; }
    // Shown over its cell (whether or not the grid itself is on screen).
    bool Shown() const { return Handle() && (::GetWindowLongW(Handle(), GWL_STYLE) & WS_VISIBLE); }
    bool Focused() const;
    // Hides the text selection while the control has no focus; applies at creation only.
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool hide) { FHideSelection = hide; }

    // Text() and SetText() are the window's text.
    int SelStart() const;
    // Puts the caret there, with nothing selected.
    void SetSelStart(int start);
    int SelLength() const;
    void SetSelLength(int length);
    std::wstring SelText() const;
    // Replaces the selection; the caret stands after the inserted text.
    void SetSelText(const std::wstring& text);
    void SelectAll();

    TEditStyle EditStyle() const { return FEditStyle; }
    bool ListVisible() const;
    // Opens the pick list, or runs the ellipsis button's action.
    void DropDown();
    void CloseUp(bool accept);

  private:
    friend class TStringGrid;
    class TEditButton;
    class TPickList;
    void CreateHandle();
    // Over the cell (the part of it on screen), with its button when the style has one;
    // hidden when the cell is empty (out of view) or 'show' is false.
    void Place(const RECT& cell, TEditStyle style, bool show);
    void Hide();
    // Paints the button for the grid's WM_DRAWITEM; false when the item is not the button.
    bool DrawButton(const DRAWITEMSTRUCT& item) const;
    bool WantsKey(WPARAM key, TShiftState shift) const;
    bool WantsDialogKey(WPARAM key, TShiftState shift) const;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    TStringGrid& FGrid;
    std::unique_ptr<TEditButton> FButton; // ellipsis or drop-down button, a child of the grid
    std::unique_ptr<TPickList> FList;     // pick list popup, owned by the grid
    bool FHideSelection = true;
    TEditStyle FEditStyle = esSimple;
    // A band above the client area, so the text stands where the grid draws a cell's text.
    int FTextTop = 0;
};
