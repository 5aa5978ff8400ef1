/*
 * A date or time picker that copies its last valid value into FValue. The value therefore survives
 * while the optional check box is unticked and comes back when the box is ticked again.
 */
#include "DateTimePicker.h"

#include <commctrl.h>

TDateTimePicker::TDateTimePicker(TWindow& parent, TArgs args)
    : FOnChange(std::move(args.OnChange)) {
    TCreateParams params;
    params.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                   (args.Kind == dtkTime ? DTS_TIMEFORMAT : DTS_SHORTDATEFORMAT) |
                   (args.ShowCheckbox ? DTS_SHOWNONE : 0);
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateSubclassed(DATETIMEPICK_CLASSW, params);
    ::GetLocalTime(&FValue);
    DateTime_SetSystemtime(Handle(), GDT_VALID, &FValue);
    if (args.ShowCheckbox && !args.Checked)
        SetChecked(false);
}

SYSTEMTIME TDateTimePicker::DateTime() const {
    SYSTEMTIME value{};
    if (DateTime_GetSystemtime(Handle(), &value) == GDT_VALID)
        return value;
    // While the box is unticked the control has no value, and the stored one is returned.
    return FValue;
}

void TDateTimePicker::SetDateTime(const SYSTEMTIME& value) {
    bool checked = Checked();
    FValue = value;
    DateTime_SetSystemtime(Handle(), GDT_VALID, &FValue);
    // Setting a valid value ticks the box, so a box that was unticked is unticked again.
    if (!checked)
        SetChecked(false);
}

bool TDateTimePicker::Checked() const {
    SYSTEMTIME value{};
    return DateTime_GetSystemtime(Handle(), &value) == GDT_VALID;
}

void TDateTimePicker::SetChecked(bool checked) {
    if (checked == Checked())
        return;
    // Before unticking, the shown value is saved; ticking again brings that value back.
    FValue = DateTime();
    // A value goes with GDT_NONE too: some implementations refuse a null one.
    SYSTEMTIME value = FValue;
    DateTime_SetSystemtime(Handle(), checked ? GDT_VALID : GDT_NONE, &value);
}

bool TDateTimePicker::HandleNotify(NMHDR* header, LRESULT&) {
    if (header->code != DTN_DATETIMECHANGE)
        return false;
    auto* change = reinterpret_cast<NMDATETIMECHANGE*>(header);
    // An untick reports GDT_NONE and leaves FValue as it was.
    if (change->dwFlags == GDT_VALID)
        FValue = change->st;
    if (FOnChange)
        FOnChange(*this);
    return true;
}
