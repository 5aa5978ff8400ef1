// The common-controls date or time picker, optionally with a check box. Its value is kept
// here too, so it can be read and written also while the box is unticked; writing a value
// leaves the box as it was.
#pragma once

#include "Window.h"

#include <functional>

class TDateTimePicker : public TControl {
  public:
    enum TKind { dtkDate, dtkTime };
    struct TArgs {
        int Left = 0, Top = 0, Width = 121, Height = 21;
        TKind Kind = dtkDate; // dtkDate: the short date; dtkTime: hours, minutes, seconds
        bool ShowCheckbox = false;
        bool Checked = true;
        std::function<void(TDateTimePicker& sender)> OnChange;
    };
    TDateTimePicker(TWindow& parent, TArgs args);

    // The whole value, date and time of day, milliseconds included.
    SYSTEMTIME DateTime() const;
    void SetDateTime(const SYSTEMTIME& value);
    bool Checked() const;
    void SetChecked(bool checked);

  protected:
    bool HandleNotify(NMHDR* header, LRESULT& result) override;

  private:
    SYSTEMTIME FValue{};
    std::function<void(TDateTimePicker&)> FOnChange;
};
