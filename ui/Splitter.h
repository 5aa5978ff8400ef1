// A bar between two controls that the user drags to share the space between them. A horizontal
// bar (the default) moves up and down, a vertical one left and right. The splitter moves itself
// while dragged, within the limits; the owner lays out the neighbours in OnMoved.
#pragma once

#include "Window.h"

#include <functional>

class TSplitter : public TControl {
  public:
    struct TArgs {
        int Left = 0, Top = 0, Width = 100, Height = 3;
        bool Vertical = false;
        // The range of the bar's position (its top, or left for a vertical bar) in the parent's
        // client coordinates. Read at each drag, so the owner may keep them current.
        std::function<int()> MinPosition;
        std::function<int()> MaxPosition;
        // The bar moved to `position` (top or left, parent coordinates); during the drag.
        std::function<void(TSplitter& sender, int position)> OnMoved;
    };
    TSplitter(TWindow& parent, TArgs args);

    bool Vertical() const { return FVertical; }
    // Top (or left) in the parent's client coordinates.
    int Position() const;
    // Moves the bar (clamped to the limits) and raises OnMoved when it moved.
    void SetPosition(int position);

  protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    int Clamp(int position) const;
    bool FVertical;
    std::function<int()> FMinPosition, FMaxPosition;
    std::function<void(TSplitter&, int)> FOnMoved;
    bool FDragging = false;
    int FGrab = 0; // where in the bar the mouse took it
};
