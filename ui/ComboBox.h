// A combo box: an editable one (free text with a drop-down list) or a drop-down list without
// free text. The items live in the control.
#pragma once

#include "Window.h"

#include <functional>
#include <string>
#include <vector>

class TComboBox : public TControl {
  public:
    enum TStyle { csDropDown, csDropDownList };
    using TEvent = std::function<void(TComboBox& sender)>;
    struct TArgs {
        int Left = 0, Top = 0, Width = 145, Height = 21;
        TStyle Style = csDropDown;
        std::vector<std::wstring> Items;
        int ItemIndex = -1;
        int DropDownCount = 8; // items the open list shows without scrolling
        TEvent OnChange;       // the edit text changed, or another item was selected
        TEvent OnDropDown;     // before the list opens
        TEvent OnCloseUp;      // after the list closed
    };
    TComboBox(TWindow& parent, TArgs args);

    int Count() const;
    std::wstring Item(int index) const;
    std::vector<std::wstring> Items() const;
    // Gives the index of the new item.
    int AddItem(const std::wstring& text);
    void InsertItem(int index, const std::wstring& text);
    void DeleteItem(int index);
    void ClearItems();
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The edit field of an editable box; nullptr for a drop-down list.
    HWND EditHandle() const;
    // Places the box across its parent (pixels), keeping its top and the room of its list.
    void SetHorizontal(int left, int width);
    bool DroppedDown() const;

  protected:
    // For a derived class that creates the window itself (CreateComboWindow).
    explicit TComboBox(TArgs args) : FArgs(std::move(args)) {}
    // Creates the window with the stored arguments below `parent`, fills the items.
    void CreateComboWindow(HWND parent, HMENU id);
    // The list is about to open / has closed; the defaults fire OnDropDown / OnCloseUp.
    virtual void DropDown();
    virtual void CloseUp();
    bool HandleCommand(WORD code, WORD id) override;
    // A form's move to another DPI sizes the window by the field alone: the open list gets
    // its height back.
    void DpiChanged(UINT oldDpi, UINT newDpi) override;
    const TArgs& Args() const { return FArgs; }

  private:
    TArgs FArgs;
};
