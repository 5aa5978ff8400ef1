// A one-line edit that admits only the characters of the kinds of number it is set up for, typed
// or pasted, and reads and writes its text as an integer, a floating-point or a currency value.
// With an empty filter set it is a plain edit.
#pragma once

#include "Window.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

enum TFilterChar {
    fcAllowDecimal,   // 0-9 (every non-empty set admits them anyway)
    fcAllowPositive,  // +
    fcAllowNegative,  // -
    fcAllowHexdigit,  // $ A-F a-f X x
    fcAllowReal,      // . E e
    fcAllowSeparater, // ,
    fcRejectProcess,  // a paste holding any refused character is refused whole
};

class TFilterChars {
  public:
    TFilterChars() = default;
    TFilterChars(std::initializer_list<TFilterChar> members) {
        for (TFilterChar member : members)
            FBits |= 1u << member;
    }
    bool Contains(TFilterChar member) const { return (FBits >> member) & 1u; }
    bool Empty() const { return FBits == 0; }
    bool operator==(const TFilterChars&) const = default;

  private:
    unsigned FBits = 0;
};

// Whether the set lets the character through (typed or pasted).
bool FilterAdmits(const TFilterChars& filters, wchar_t c);

// What a paste of 'text' puts in: 'Refused' when a character was refused (the caller beeps);
// 'Text' is what replaces the selection, empty with nothing to paste.
struct TPasteFilter {
    bool Refused = false;
    std::wstring Text;
};
TPasteFilter FilterPaste(const TFilterChars& filters, const std::wstring& text);

// The platform's rounding modes, used to reduce a currency value to an integer.
enum TRoundingMode { rmNearest, rmDown, rmUp, rmTruncate };

// A currency value: a 64-bit count of ten-thousandths.
using TCurrency = std::int64_t;

// Conversions of number texts, with the user's locale separators (passed in for tests).
struct TNumberFormat {
    wchar_t DecimalSeparator = L'.';
    wchar_t ThousandSeparator = L',';
};
TNumberFormat UserNumberFormat();

// A 32-bit integer: optional sign, then decimal digits, or hexadecimal after "$" or "0x".
bool TryTextToInt(const std::wstring& text, int& value);
bool TryTextToFloat(const std::wstring& text, long double& value, const TNumberFormat& format);
// Four decimal places, the rest rounded to nearest (halves to even).
bool TryTextToCurr(const std::wstring& text, TCurrency& value, const TNumberFormat& format);
// The integer of the text, or its currency value reduced by the mode; raises EVesmoError
// "'text' は有効な整数値ではありません" when it is neither.
int TextToIntRounded(const std::wstring& text, TRoundingMode mode, const TNumberFormat& format);
// The whole number a currency value comes to by the mode.
std::int64_t RoundCurrency(TCurrency value, TRoundingMode mode);
std::wstring FloatToText(long double value, const std::wstring& floatFormat,
                         const TNumberFormat& format);
std::wstring CurrToText(TCurrency value, const TNumberFormat& format);

class TCustomNumEdit : public TControl {
  public:
    struct TArgs {
        int Left = 0, Top = 0, Width = 121, Height = 21;
        std::wstring Text;
        TFilterChars Filters;
        // The typed character before the filter sees it; clear it to drop it.
        std::function<void(TCustomNumEdit& sender, wchar_t& key)> OnKeyPress;
        std::function<void(TCustomNumEdit& sender)> OnChange;
    };
    TCustomNumEdit(TWindow& parent, TArgs args);

    const TFilterChars& Filters() const { return FFilters; }
    void SetFilters(const TFilterChars& filters) { FFilters = filters; }
    void SetFocus() { ::SetFocus(Handle()); }
    void SelectAll() { ::SendMessageW(Handle(), EM_SETSEL, 0, -1); }

  protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool HandleCommand(WORD code, WORD id) override;

  private:
    void Paste();
    TFilterChars FFilters;
    std::function<void(TCustomNumEdit&, wchar_t&)> FOnKeyPress;
    std::function<void(TCustomNumEdit&)> FOnChange;
};

class TNumericEdit : public TCustomNumEdit {
  public:
    struct TArgs {
        int Left = 0, Top = 0, Width = 121, Height = 21;
        std::wstring Text = L"0";
        TFilterChars Filters;
        TRoundingMode RoundingMode = rmNearest;
        std::wstring FloatFormat;
        std::function<void(TCustomNumEdit& sender, wchar_t& key)> OnKeyPress;
        std::function<void(TCustomNumEdit& sender)> OnChange;
    };
    TNumericEdit(TWindow& parent, TArgs args);

    TRoundingMode RoundingMode() const { return FRoundingMode; }
    void SetRoundingMode(TRoundingMode mode) { FRoundingMode = mode; }
    const std::wstring& FloatFormat() const { return FFloatFormat; }
    void SetFloatFormat(const std::wstring& format) { FFloatFormat = format; }

    bool IsInteger() const;
    bool IsFloat() const;
    bool IsCurrency() const;
    // Readers raise EVesmoError when the text is not such a number.
    int Int() const;
    void SetInt(int value);
    long double Float() const;
    void SetFloat(long double value);
    TCurrency Curr() const;
    void SetCurr(TCurrency value);

  private:
    TRoundingMode FRoundingMode;
    std::wstring FFloatFormat;
};
