// The text grid: a string grid with column and row sections kept in step with its counts, its
// own text drawing (per-column alignment, captions in empty fixed cells), a multi-selection of
// arbitrary cells, Ctrl+arrow and Enter movement, wheel and tilt handling, resizing inside the
// fixed area, cell hints, and change events for cells, objects, columns and rows.
#pragma once

#include "StringGrid.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class TTextGrid;

enum TGridOptionEx : unsigned {
    goHideSelection = 0x01,  // the editor hides its text selection when it loses focus
    goEnter = 0x02,          // Enter moves to the next cell
    goMultiSelect = 0x04,    // the multi-selection decides what is drawn selected
    goScrollWheel = 0x08,    // the wheels scroll the view instead of moving the current cell
    goCellHint = 0x10,       // hints show texts that do not fit
    goFixedRowSizing = 0x20, // rows can be resized by dragging in the fixed columns
    goFixedColSizing = 0x40, // columns can be resized by dragging in the fixed rows
};
using TGridOptionsEx = unsigned;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// ---- Sections

class TSectionCollection;

// An item of a section collection. Writing any property tells the collection.
class TSection {
  public:
    virtual ~TSection() = default;
    TSection(const TSection&) = delete;
    TSection& operator=(const TSection&) = delete;
    // Takes over the source's values; a source of another kind is refused (EVesmoError).
    virtual void Assign(const TSection& source) = 0;
    int Tag() const { return FTag; }
    void SetTag(int tag);
    TSectionCollection& Collection() const { return FCollection; }

  protected:
    explicit TSection(TSectionCollection& collection) : FCollection(collection) {}
    void Changed();
    [[noreturn]] void CannotAssign(const TSection& source) const;
    virtual const wchar_t* ClassName() const = 0;

  private:
    TSectionCollection& FCollection;
    int FTag = 0;
};

class TColSection : public TSection {
  public:
    TColSection(TSectionCollection& collection, int width) : TSection(collection), FWidth(width) {}
    void Assign(const TSection& source) override;
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment alignment);
    const std::wstring& Caption() const { return FCaption; }
    void SetCaption(const std::wstring& caption);
    // Stored with the section; the grid does not apply it to its column widths.
    int Width() const { return FWidth; }
    void SetWidth(int width);

  protected:
    const wchar_t* ClassName() const override { return L"TColSection"; }

  private:
    TAlignment FAlignment = taLeftJustify;
    std::wstring FCaption;
    int FWidth;
};

class TRowSection : public TSection {
  public:
    TRowSection(TSectionCollection& collection, int height)
        : TSection(collection), FHeight(height) {}
    void Assign(const TSection& source) override;
    const std::wstring& Caption() const { return FCaption; }
    void SetCaption(const std::wstring& caption);
    int Height() const { return FHeight; }
    void SetHeight(int height);

  protected:
    const wchar_t* ClassName() const override { return L"TRowSection"; }

  private:
    std::wstring FCaption;
    int FHeight;
};

// A collection owned by a grid. Changes outside BeginUpdate/EndUpdate (and EndUpdate itself)
// are reported to the owner.
class TSectionCollection {
  public:
    virtual ~TSectionCollection() = default;
    TSectionCollection(const TSectionCollection&) = delete;
    TSectionCollection& operator=(const TSectionCollection&) = delete;
    TTextGrid& Owner() const { return FOwner; }
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    virtual int Count() const = 0;
    virtual void Delete(int index) = 0;
    // Appends or frees the last items until there are 'count'.
    virtual void Resize(int count) = 0;
    void Changed();

  protected:
    explicit TSectionCollection(TTextGrid& owner) : FOwner(owner) {}
    virtual void Update() = 0;

  private:
    TTextGrid& FOwner;
    int FUpdateCount = 0;
};

template <typename T> class TSections : public TSectionCollection {
  public:
    T& Add() {
        FItems.push_back(MakeItem());
        Changed();
        return *FItems.back();
    }
    T& operator[](int index) const { return *FItems.at(static_cast<size_t>(index)); }
    T& Items(int index) const { return (*this)[index]; }
    int Count() const override { return static_cast<int>(FItems.size()); }
    // The grid follows the new count; when it refuses, the item is put back.
    void Delete(int index) override {
        auto item = std::move(FItems.at(static_cast<size_t>(index)));
        FItems.erase(FItems.begin() + index);
        try {
            Changed();
        } catch (...) {
            FItems.insert(FItems.begin() + index, std::move(item));
            throw;
        }
    }
    void Resize(int count) override {
        BeginUpdate();
        while (Count() < count)
            FItems.push_back(MakeItem());
        while (Count() > count)
            FItems.pop_back();
        EndUpdate();
    }

  protected:
    explicit TSections(TTextGrid& owner) : TSectionCollection(owner) {}
    virtual std::unique_ptr<T> MakeItem() = 0;

  private:
    std::vector<std::unique_ptr<T>> FItems;
};

class TColSections : public TSections<TColSection> {
  public:
    explicit TColSections(TTextGrid& owner) : TSections(owner) {}

  protected:
    std::unique_ptr<TColSection> MakeItem() override;
    void Update() override;
};

class TRowSections : public TSections<TRowSection> {
  public:
    explicit TRowSections(TTextGrid& owner) : TSections(owner) {}

  protected:
    std::unique_ptr<TRowSection> MakeItem() override;
    void Update() override;
};

// ---- Multi-selection

using TCellSet = std::unordered_set<TGridCoord, TGridCoordHash>;

// A set of cells picked with the mouse and the keyboard, and the rules by which input changes
// it. 'selection' is the grid's selection rectangle at that moment.
class TCellSelection {
  public:
    const TCellSet& Cells() const { return FCells; }
    bool Contains(int col, int row) const { return FCells.count({col, row}) != 0; }
    bool Empty() const { return FCells.empty(); }
    void Clear() { FCells.clear(); }
    void Set(int col, int row, bool selected);
    void AddRect(const TGridRect& rect);
    // The smallest rectangle holding every cell; {colCount, rowCount, 0, 0} when empty.
    TGridRect Boundary(int colCount, int rowCount) const;

    void MouseDown(TShiftState shift);
    void MouseUp(TShiftState shift, const TGridRect& selection);
    void KeyDown(WORD key, TShiftState shift);
    void KeyUp(WORD key, TShiftState shift, const TGridRect& selection);

  private:
    // A single cell toggles; a larger rectangle is added.
    void ToggleOrAdd(const TGridRect& selection);
    TCellSet FCells;
};

// ---- Geometry and movement without a window

// The column border near a client point: (column, row of the point's cell) or (-1, -1).
TGridCoord ColumnBorderAt(const TGridModel& model, int x, int y);
// The row border near a client point: (column of the point's cell, row) or (-1, -1).
TGridCoord RowBorderAt(const TGridModel& model, int x, int y);
// The cell Enter moves to (Shift+Enter with 'backward'), wrapping around the non-fixed cells.
TGridCoord EnterTarget(const TGridModel& model, bool backward);

// ---- The grid

class TTextGrid : public TStringGrid {
  public:
    TTextGrid();
    ~TTextGrid() override;

    TGridOptionsEx OptionsEx() const { return FOptionsEx; }
    void SetOptionsEx(TGridOptionsEx options);
    TColSections& ColSections() { return *FColSections; }
    TRowSections& RowSections() { return *FRowSections; }

    // Writing sets the rectangle and makes it the whole multi-selection.
    void SetSelection(const TGridRect& rect) override;
    TGridRect SelBoundary() const;
    bool GetSelects(int col, int row) const;
    void SetSelects(int col, int row, bool selected);
    const TCellSet& EnumSelects() const { return FSelects.Cells(); }

    void SetCells(int col, int row, const std::wstring& text) override;
    void SetObjects(int col, int row, void* object) override;
    void SetCols(int col, const TStringList& texts) override;
    void SetRows(int row, const TStringList& texts) override;

    // A new empty column (row) at the index; sections stay by position.
    void InsertColumn(int col);
    void InsertRow(int row);
    // The current cell stays in its column (row), or the one before when that is gone.
    void DeleteColumn(int col) override;
    void DeleteRow(int row) override;

    // The cell the editor belonged to when it last gained focus; -1 before that.
    int EditCol() const { return FEditCol; }
    int EditRow() const { return FEditRow; }

    std::function<void(TTextGrid& sender)> OnColWidthsChanged;
    std::function<void(TTextGrid& sender)> OnRowHeightsChanged;
    std::function<void(TTextGrid& sender, int col, int row)> OnEditExit;
    std::function<void(TTextGrid& sender, int col, int row)> OnCellsChange;
    std::function<void(TTextGrid& sender, int col, int row)> OnObjectsChange;
    std::function<void(TTextGrid& sender, int col)> OnColsChange;
    std::function<void(TTextGrid& sender, int row)> OnRowsChange;
    std::function<void(TTextGrid& sender, int col, int row, TEditStyle& style)> OnGetEditStyle;
    std::function<void(TTextGrid& sender, int col, int row, TStringList& items)> OnGetPickListItems;
    std::function<void(TTextGrid& sender)> OnEditButtonClick;
    std::function<void(TTextGrid& sender, TShiftState shift, int delta, POINT mouse, bool& handled)>
        OnMouseTilt;
    std::function<void(TTextGrid& sender, TShiftState shift, POINT mouse, bool& handled)>
        OnMouseTiltRight;
    std::function<void(TTextGrid& sender, TShiftState shift, POINT mouse, bool& handled)>
        OnMouseTiltLeft;

  protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SizeChanged(int oldColCount, int oldRowCount) override;
    void CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos,
                         int& sizingOfs) override;
    std::unique_ptr<TInplaceEdit> CreateEditor() override;
    void DrawCell(int col, int row, RECT rect, TGridDrawState state) override;
    void ColWidthsChanged() override;
    void RowHeightsChanged() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(wchar_t& key) override;
    void KeyUp(WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    bool DoMouseWheelDown(TShiftState shift, POINT mouse) override;
    bool DoMouseWheelUp(TShiftState shift, POINT mouse) override;
    void SetEditText(int col, int row, const std::wstring& text) override;
    TEditStyle GetEditStyle(int col, int row) override;
    void GetPickListItems(int col, int row, TStringList& items) override;
    void EditButtonClick() override;
    bool DoHintShow(THintInfo& info) override;
    bool WantsDialogKey(WORD key, TShiftState shift) const override;

    // The horizontal wheel; each reports whether the tilt was handled.
    virtual bool DoMouseTilt(TShiftState shift, int delta, POINT mouse);
    virtual bool DoMouseTiltRight(TShiftState shift, POINT mouse);
    virtual bool DoMouseTiltLeft(TShiftState shift, POINT mouse);

  private:
    friend class TColSections;
    friend class TRowSections;
    void ColSectionsChanged();
    void RowSectionsChanged();

    int FEditCol = -1;
    int FEditRow = -1;
    TGridOptionsEx FOptionsEx = goHideSelection;
    int FSizingCol = -1;
    int FFirstColWidth = 64;
    int FSizingRow = -1;
    int FFirstRowHeight = 64;
    std::unique_ptr<TColSections> FColSections;
    std::unique_ptr<TRowSections> FRowSections;
    TCellSelection FSelects;
};
