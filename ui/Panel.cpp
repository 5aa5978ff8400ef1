/*
 * Creates the panel as a visible custom-class child window placed from the arguments, clipping its
 * siblings and children.
 */
#include "Panel.h"

TPanel::TPanel(TWindow& parent, TArgs args) {
    TCreateParams params;
    params.ClassName = L"VesmoPanel";
    params.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    params.ExStyle = WS_EX_CONTROLPARENT;
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateHandle(params);
}
