#include "Label.h"

#include <commctrl.h>

TLabel::TLabel(TWindow& parent, TArgs args) {
    TCreateParams params;
    params.Caption = args.Caption;
    params.Style = WS_CHILD | WS_VISIBLE | SS_LEFT;
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateSubclassed(WC_STATICW, params);
}
