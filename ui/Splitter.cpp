/*
 * A child window dragged with the left mouse to slide itself along one axis of its parent: x when
 * FVertical, y otherwise. Position reads its offset in the parent's client coordinates.
 * SetPosition clamps a position, moves the window and reports the result to OnMoved. While the
 * mouse is captured, each move feeds SetPosition the drag distance from the grab point.
 */
#include "Splitter.h"

#include <windowsx.h>

#include <algorithm>

TSplitter::TSplitter(TWindow& parent, TArgs args)
    : FVertical(args.Vertical), FMinPosition(std::move(args.MinPosition)),
      FMaxPosition(std::move(args.MaxPosition)), FOnMoved(std::move(args.OnMoved)) {
    TCreateParams params;
    params.ClassName = L"VesmoSplitter";
    params.Style = WS_CHILD | WS_VISIBLE;
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateHandle(params);
}

int TSplitter::Position() const {
    RECT rect{};
    ::GetWindowRect(Handle(), &rect);
    POINT origin{rect.left, rect.top};
    ::ScreenToClient(::GetParent(Handle()), &origin);
    return FVertical ? origin.x : origin.y;
}

int TSplitter::Clamp(int position) const {
    RECT parent{}, self = ClientRect();
    ::GetClientRect(::GetParent(Handle()), &parent);
    // The callbacks, when given, set the bounds; by default the window stays inside the parent: a
    // parent 800 wide with a splitter 5 wide gives a maximum of 795.
    int low = FMinPosition ? FMinPosition() : 0;
    int high = FMaxPosition ? FMaxPosition()
                            : (FVertical ? parent.right - self.right : parent.bottom - self.bottom);
    // When low exceeds high, low wins.
    return std::max(low, std::min(position, high));
}

void TSplitter::SetPosition(int position) {
    position = Clamp(position);
    // An unchanged position neither moves the window nor calls OnMoved.
    if (position == Position())
        return;
    RECT rect{};
    ::GetWindowRect(Handle(), &rect);
    POINT origin{rect.left, rect.top};
    ::ScreenToClient(::GetParent(Handle()), &origin);
    ::SetWindowPos(Handle(), nullptr, FVertical ? position : origin.x,
                   FVertical ? origin.y : position, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (FOnMoved)
        FOnMoved(*this, position);
}

LRESULT TSplitter::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            ::SetCursor(::LoadCursorW(nullptr, FVertical ? IDC_SIZEWE : IDC_SIZENS));
            return TRUE;
        }
        break;
    case WM_LBUTTONDOWN:
        FDragging = true;
        // FGrab is the offset within the splitter where the button went down; at Position 200,
        // grab 2 and mouse x 10, the new position is 200 + 10 - 2 = 208, keeping the same point
        // under the cursor.
        FGrab = FVertical ? GET_X_LPARAM(lParam) : GET_Y_LPARAM(lParam);
        ::SetCapture(Handle());
        return 0;
    case WM_MOUSEMOVE:
        if (FDragging)
            SetPosition(Position() + (FVertical ? GET_X_LPARAM(lParam) : GET_Y_LPARAM(lParam)) -
                        FGrab);
        return 0;
    case WM_LBUTTONUP:
        if (FDragging)
            ::ReleaseCapture();
        FDragging = false;
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture ends the drag without a button-up.
        FDragging = false;
        return 0;
    }
    return TControl::WndProc(message, wParam, lParam);
}
