/*
 * Parses and formats numbers for numeric edit boxes, and filters the keys and pasted text they
 * accept. Integers may be decimal or hexadecimal with a `$` or `0x` prefix. Floats and currency
 * use the user locale's decimal separator. Currency is a fixed-point count of 1/10000 units.
 * TCustomNumEdit subclasses a standard edit control: it checks each WM_CHAR and WM_PASTE against
 * the filter set and raises OnChange on EN_CHANGE. TNumericEdit reads and writes its text as int,
 * float or currency, fetching the locale format on every call.
 */
#include "NumEdits.h"

#include "Clipboard.h"
#include "Errors.h"

#include <commctrl.h>

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <limits>

namespace {

// Only space and tab count as blanks here; other whitespace makes the text invalid.
bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// A decimal number as digits and a power of ten: value = digits * 10^Exponent.
struct TDecimal {
    bool Negative = false;
    std::string Digits;
    // Exponent is lowered once per digit after the separator and then shifted by any written
    // exponent. For example, "12.5e1" gives Digits "125" and Exponent -1+1 = 0, which is 125.
    long Exponent = 0;
};

// Optional spaces, sign, digits with one decimal separator, optional exponent, spaces.
bool ParseDecimal(const std::wstring& text, wchar_t separator, TDecimal& number) {
    // Both ends are trimmed before anything else. For example, " -3,5 " with a ',' separator gives
    // Negative, Digits "35" and Exponent -1.
    size_t i = 0, n = text.size();
    while (i < n && IsSpace(text[i]))
        ++i;
    while (n > i && IsSpace(text[n - 1]))
        --n;
    if (i < n && (text[i] == L'+' || text[i] == L'-'))
        number.Negative = text[i++] == L'-';
    bool anyDigit = false, point = false;
    for (; i < n; ++i) {
        wchar_t c = text[i];
        if (c >= L'0' && c <= L'9') {
            anyDigit = true;
            // Leading zeros are kept in Digits; the converters below cope with them.
            number.Digits.push_back(static_cast<char>(c));
            if (point)
                --number.Exponent;
        } else if (c == separator && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A lone separator fails here, while ".5" and "5." both pass.
    if (!anyDigit)
        return false;
    if (i < n && (text[i] == L'e' || text[i] == L'E')) {
        ++i;
        bool negative = false;
        if (i < n && (text[i] == L'+' || text[i] == L'-'))
            negative = text[i++] == L'-';
        // "1e" and "1e-" are rejected because the exponent has no digits.
        if (i == n)
            return false;
        long exponent = 0;
        for (; i < n && text[i] >= L'0' && text[i] <= L'9'; ++i)
            exponent = std::min(exponent * 10 + (text[i] - L'0'), 100000L);
        number.Exponent += negative ? -exponent : exponent;
    }
    // Any trailing character that is not part of the number, such as "12x", fails the parse.
    return i == n;
}

} // namespace

// ---- Filters

bool FilterAdmits(const TFilterChars& filters, wchar_t c) {
    // An empty filter set admits every character.
    if (filters.Empty())
        return true;
    // These character codes pass whatever the filters are.
    switch (c) {
    case 1:
    case 3:
    case 8:
    case 22:
    case 24:
    case 26:
    case 27:
        return true;
    }
    // Decimal digits are admitted by any non-empty filter set.
    if (c >= L'0' && c <= L'9')
        return true;
    if (filters.Contains(fcAllowPositive) && c == L'+')
        return true;
    if (filters.Contains(fcAllowNegative) && c == L'-')
        return true;
    if (filters.Contains(fcAllowHexdigit) && (c == L'$' || c == L'X' || c == L'x' ||
                                              (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f')))
        return true;
    if (filters.Contains(fcAllowReal) && (c == L'.' || c == L'E' || c == L'e'))
        return true;
    if (filters.Contains(fcAllowSeparater) && c == L',')
        return true;
    return false;
}

// Admitted characters are kept and the others dropped, with Refused set. With fcRejectProcess, one
// refused character empties the whole result. For example, "1a2" without hex digits gives "12";
// with fcRejectProcess it gives "".
TPasteFilter FilterPaste(const TFilterChars& filters, const std::wstring& text) {
    TPasteFilter result;
    for (wchar_t c : text) {
        if (FilterAdmits(filters, c)) {
            result.Text.push_back(c);
            continue;
        }
        result.Refused = true;
        if (filters.Contains(fcRejectProcess)) {
            result.Text.clear();
            break;
        }
    }
    return result;
}

// ---- Conversions

TNumberFormat UserNumberFormat() {
    TNumberFormat format;
    wchar_t buffer[8] = L"";
    // GetLocaleInfoW counts the terminator, so a result above 1 means at least one character. Only
    // the first character is used; on failure the TNumberFormat default stays.
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) > 1)
        format.DecimalSeparator = buffer[0];
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buffer, 8) > 1)
        format.ThousandSeparator = buffer[0];
    return format;
}

// Leading blanks are skipped but trailing ones are not, so "12 " fails. The sign comes before any
// hex prefix, as in "-$FF".
bool TryTextToInt(const std::wstring& text, int& value) {
    size_t i = 0, n = text.size();
    while (i < n && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    unsigned base = 10;
    if (i < n && text[i] == L'$') {
        base = 16, ++i;
    } else if (i + 1 < n && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
        base = 16, i += 2;
    }
    // A bare sign or bare prefix ("$", "0x") has no digits and fails.
    if (i == n)
        return false;
    unsigned long long magnitude = 0;
    for (; i < n; ++i) {
        wchar_t c = text[i];
        unsigned digit;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (base == 16 && c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else if (base == 16 && c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        else
            return false;
        magnitude = magnitude * base + digit;
        // Checking after every digit keeps magnitude at or below 0xFFFFFFFF*16+15, so the unsigned
        // long long never overflows.
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    if (base == 16) {
        // Hexadecimal gives the 32-bit pattern, as the platform's conversion does.
        auto bits = static_cast<int>(static_cast<unsigned>(magnitude));
        // Hex wraps to 32 bits. For example, "$FFFFFFFF" gives -1, "-$1" gives 0u-1 which is also
        // -1, and "-$FFFFFFFF" gives 1.
        value = negative ? static_cast<int>(0u - static_cast<unsigned>(bits)) : bits;
        return true;
    }
    // The bound is one larger for negatives, so "-2147483648" passes while "2147483648" fails.
    if (magnitude > (negative ? 2147483648ull : 2147483647ull))
        return false;
    // Negating through long long keeps 2147483648 from overflowing before the cast.
    value = negative ? static_cast<int>(-static_cast<long long>(magnitude))
                     : static_cast<int>(magnitude);
    return true;
}

// The number is rebuilt as digits plus an 'e' exponent, with no separator, before strtold reads
// it. For example, "1,5" with a ',' separator becomes "15e-1", which is 1.5.
bool TryTextToFloat(const std::wstring& text, long double& value, const TNumberFormat& format) {
    TDecimal number;
    if (!ParseDecimal(text, format.DecimalSeparator, number))
        return false;
    std::string plain =
        (number.Negative ? "-" : "") + number.Digits + "e" + std::to_string(number.Exponent);
    char* end = nullptr;
    long double parsed = std::strtold(plain.c_str(), &end);
    // An out-of-range magnitude comes back as infinity and is rejected.
    if (end != plain.c_str() + plain.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool TryTextToCurr(const std::wstring& text, TCurrency& value, const TNumberFormat& format) {
    TDecimal number;
    if (!ParseDecimal(text, format.DecimalSeparator, number))
        return false;
    // Digits before the unit of 1/10000 form the count; the rest decide the rounding.
    long whole = static_cast<long>(number.Digits.size()) + number.Exponent + 4;
    std::string digits = number.Digits;
    if (whole > static_cast<long>(digits.size()))
        digits.append(static_cast<size_t>(std::min(whole, 40L)) - digits.size(), '0');
    size_t cut = whole < 0 ? 0 : std::min(static_cast<size_t>(whole), digits.size());
    unsigned __int128 count = 0;
    for (size_t i = 0; i < cut; ++i) {
        count = count * 10 + static_cast<unsigned>(digits[i] - '0');
        if (count > static_cast<unsigned __int128>(std::numeric_limits<TCurrency>::max()) + 1)
            return false;
    }
    // Rest of the digits: above or at a half (halves go to the even neighbour).
    std::string rest =
        whole < 0 ? std::string(static_cast<size_t>(-whole), '0') + digits : digits.substr(cut);
    if (!rest.empty()) {
        // beyondHalf is true when any nonzero digit follows the first. For example, "12.345678"
        // has count 123456 and rest "78", so it rounds up to 123457. A rest of exactly "5" rounds
        // 3 up to 4 but leaves 2 at 2.
        bool beyondHalf = rest.find_first_not_of('0', 1) != std::string::npos;
        if (rest[0] > '5' || (rest[0] == '5' && (beyondHalf || (count & 1))))
            ++count;
    }
    auto limit = static_cast<unsigned __int128>(std::numeric_limits<TCurrency>::max());
    // A negative count may be one larger than the positive maximum.
    if (count > limit + (number.Negative ? 1 : 0))
        return false;
    value = number.Negative ? static_cast<TCurrency>(-static_cast<__int128>(count))
                            : static_cast<TCurrency>(count);
    return true;
}

std::int64_t RoundCurrency(TCurrency value, TRoundingMode mode) {
    // C++ division truncates toward zero, so rest carries value's sign. For example, -12345 gives
    // whole -1 and rest -2345.
    std::int64_t whole = value / 10000, rest = value % 10000;
    switch (mode) {
    case rmTruncate:
        return whole;
    case rmDown:
        // With -12345, rmDown gives -2; rmUp gives -1 because rest is not positive.
        return rest < 0 ? whole - 1 : whole;
    case rmUp:
        return rest > 0 ? whole + 1 : whole;
    case rmNearest:
        break;
    }
    std::int64_t away = rest < 0 ? -1 : 1, size = rest < 0 ? -rest : rest;
    // Halves go to the even neighbour: 25000 gives 2, 35000 gives 4, -15000 gives -2 and -25000
    // gives -2.
    if (size > 5000 || (size == 5000 && (whole & 1)))
        return whole + away;
    return whole;
}

// Integer syntax is tried first so that hex text works. Otherwise the text is read as currency and
// rounded by mode, so "2.5" with rmNearest gives 2. The call throws when neither parse succeeds or
// the result does not fit in an int.
int TextToIntRounded(const std::wstring& text, TRoundingMode mode, const TNumberFormat& format) {
    int value = 0;
    if (TryTextToInt(text, value))
        return value;
    TCurrency currency = 0;
    if (TryTextToCurr(text, currency, format)) {
        std::int64_t rounded = RoundCurrency(currency, mode);
        if (rounded >= std::numeric_limits<int>::min() &&
            rounded <= std::numeric_limits<int>::max())
            return static_cast<int>(rounded);
    }
    throw EVesmoError(Format(L"'%s' は有効な整数値ではありません", text.c_str()));
}

namespace {

// Each char is copied to a wchar_t unchanged; it is used on snprintf output, which holds only
// ASCII here.
std::wstring Widen(const char* text) {
    std::wstring wide;
    for (; *text; ++text)
        wide.push_back(static_cast<wchar_t>(*text));
    return wide;
}

// The general number format: 15 significant digits, exponent only for very large or small
// values, written as 1E20 or 1E-7.
std::wstring GeneralFloat(long double value, wchar_t separator) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.15g", static_cast<double>(value));
    std::wstring text = Widen(buffer);
    // The exponent is rewritten without a plus sign or leading zeros, so "1e+20" becomes "1E20"
    // and "1e-07" becomes "1E-7".
    size_t e = text.find(L'e');
    if (e != std::wstring::npos) {
        std::wstring exponent = text.substr(e + 1);
        text.erase(e);
        bool negative = !exponent.empty() && exponent[0] == L'-';
        exponent.erase(0, exponent.find_first_not_of(L"+-0"));
        text += L"E" + std::wstring(negative ? L"-" : L"") + exponent;
    }
    for (wchar_t& c : text)
        if (c == L'.')
            c = separator;
    return text;
}

// A format of digit placeholders: "0" (always shown), "#" (shown when needed), one ".", ","
// in the integer part for thousands; quoted or other characters are copied as they stand.
std::wstring PatternFloat(long double value, const std::wstring& pattern,
                          const TNumberFormat& format) {
    // Only the first ';'-separated section is used.
    std::wstring section = pattern.substr(0, pattern.find(L';'));
    std::wstring prefix, suffix;
    int intZeros = 0, minDecimals = 0, maxDecimals = 0;
    bool thousands = false, point = false, inDigits = false, afterDigits = false;
    // Text before the first placeholder becomes the prefix. After the first non-placeholder that
    // follows digits, everything goes to the suffix, placeholders included. For example, "#,##0.0#
    // kg" gives intZeros 1, thousands on, minDecimals 1, maxDecimals 2 and the suffix " kg".
    for (size_t i = 0; i < section.size(); ++i) {
        wchar_t c = section[i];
        if (c == L'"' || c == L'\'') {
            size_t close = section.find(c, i + 1);
            std::wstring literal =
                section.substr(i + 1, close == std::wstring::npos ? close : close - i - 1);
            (inDigits || afterDigits ? suffix : prefix) += literal;
            afterDigits = afterDigits || inDigits;
            // i is left on the closing quote so the loop's increment steps past it; an unclosed
            // quote takes the rest of the section.
            i = close == std::wstring::npos ? section.size() : close;
        } else if ((c == L'0' || c == L'#' || c == L'.' || c == L',') && !afterDigits) {
            inDigits = true;
            if (c == L'.')
                point = true;
            else if (c == L',')
                thousands = thousands || !point;
            else if (point)
                ++maxDecimals, minDecimals += c == L'0' ? 1 : 0;
            else if (c == L'0')
                ++intZeros;
        } else {
            afterDigits = afterDigits || inDigits;
            (inDigits || afterDigits ? suffix : prefix) += c;
        }
    }
    char buffer[512];
    // snprintf rounds to maxDecimals digits. The sign is set aside and added back at the end.
    std::snprintf(buffer, sizeof(buffer), "%.*f", maxDecimals,
                  static_cast<double>(value < 0 ? -value : value));
    std::wstring digits = Widen(buffer);
    size_t dot = digits.find(L'.');
    std::wstring whole = digits.substr(0, dot);
    std::wstring fraction = dot == std::wstring::npos ? L"" : digits.substr(dot + 1);
    // Optional '#' decimals drop trailing zeros. For example, 1234.5 with "#,##0.0#" prints
    // "1234.50", which trims to "5".
    while (static_cast<int>(fraction.size()) > minDecimals && fraction.back() == L'0')
        fraction.pop_back();
    // Leading zeros are stripped and then padded back to intZeros, so 0.5 gives ".5" under "#.##"
    // and "0.5" under "0.##".
    whole.erase(0, whole.find_first_not_of(L'0'));
    if (static_cast<int>(whole.size()) < intZeros)
        whole.insert(0, static_cast<size_t>(intZeros) - whole.size(), L'0');
    if (thousands)
        for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
            whole.insert(static_cast<size_t>(at), 1, format.ThousandSeparator);
    // A negative value that prints as zero gets no minus; for example, -0.001 under "0.00" gives
    // "0.00".
    bool zero = whole.find_first_not_of(L"0,") == std::wstring::npos &&
                fraction.find_first_not_of(L'0') == std::wstring::npos;
    std::wstring text = (value < 0 && !zero ? L"-" : L"") + prefix + whole;
    if (!fraction.empty())
        text += format.DecimalSeparator + fraction;
    return text + suffix;
}

} // namespace

std::wstring FloatToText(long double value, const std::wstring& floatFormat,
                         const TNumberFormat& format) {
    // An empty format selects the general format.
    return floatFormat.empty() ? GeneralFloat(value, format.DecimalSeparator)
                               : PatternFloat(value, floatFormat, format);
}

std::wstring CurrToText(TCurrency value, const TNumberFormat& format) {
    // The magnitude is taken in unsigned arithmetic, so the most negative value is also converted.
    unsigned long long size = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                        : static_cast<unsigned long long>(value);
    std::wstring text = std::to_wstring(size / 10000);
    // Adding 10000 and dropping the first character gives four digits with leading zeros, and
    // trailing zeros are then trimmed. For example, 12050 gives "1" and "205", so "1.205"; 5 gives
    // "0.0005".
    std::wstring fraction = std::to_wstring(size % 10000 + 10000).substr(1);
    while (!fraction.empty() && fraction.back() == L'0')
        fraction.pop_back();
    if (!fraction.empty())
        text += format.DecimalSeparator + fraction;
    return (value < 0 ? L"-" : L"") + text;
}

// ---- The controls

TCustomNumEdit::TCustomNumEdit(TWindow& parent, TArgs args)
    : FFilters(args.Filters), FOnKeyPress(std::move(args.OnKeyPress)) {
    TCreateParams params;
    params.Caption = args.Text;
    params.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
    params.ExStyle = WS_EX_CLIENTEDGE;
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    // NextId supplies the control id.
    params.Menu = NextId();
    CreateSubclassed(WC_EDITW, params);
    // Set after creation, so the initial text raises no change.
    FOnChange = std::move(args.OnChange);
}

LRESULT TCustomNumEdit::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CHAR: {
        auto key = static_cast<wchar_t>(wParam);
        if (FOnKeyPress)
            FOnKeyPress(*this, key);
        // A key that is zero after OnKeyPress is swallowed.
        if (key == 0)
            return 0;
        if (!FilterAdmits(FFilters, key)) {
            ::MessageBeep(0);
            return 0;
        }
        // The key that passed the handler and the filter is forwarded.
        return DefaultHandler(message, key, lParam);
    }
    case WM_PASTE:
        // With no filters, pasting is left to the edit control's default handling.
        if (FFilters.Empty())
            break;
        Paste();
        return 0;
    }
    return TControl::WndProc(message, wParam, lParam);
}

void TCustomNumEdit::Paste() {
    // Only Unicode text is pasted; other clipboard formats are ignored.
    if (!::IsClipboardFormatAvailable(CF_UNICODETEXT))
        return;
    TPasteFilter paste = FilterPaste(FFilters, GetClipboardText());
    if (paste.Refused)
        ::MessageBeep(0);
    if (!paste.Text.empty())
        ::SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(paste.Text.c_str()));
}

bool TCustomNumEdit::HandleCommand(WORD code, WORD) {
    // EN_CHANGE counts as handled even when no OnChange is set.
    if (code != EN_CHANGE)
        return false;
    if (FOnChange)
        FOnChange(*this);
    return true;
}

// The shared fields go to TCustomNumEdit; rounding mode and float format stay here for Int and
// SetFloat.
TNumericEdit::TNumericEdit(TWindow& parent, TArgs args)
    : TCustomNumEdit(parent, {.Left = args.Left,
                              .Top = args.Top,
                              .Width = args.Width,
                              .Height = args.Height,
                              .Text = args.Text,
                              .Filters = args.Filters,
                              .OnKeyPress = std::move(args.OnKeyPress),
                              .OnChange = std::move(args.OnChange)}),
      FRoundingMode(args.RoundingMode), FFloatFormat(std::move(args.FloatFormat)) {}

bool TNumericEdit::IsInteger() const {
    int value;
    // Only integer syntax is checked here, so "2.5" is not an integer even though Int would round
    // it.
    return TryTextToInt(Text(), value);
}

bool TNumericEdit::IsFloat() const {
    long double value;
    return TryTextToFloat(Text(), value, UserNumberFormat());
}

bool TNumericEdit::IsCurrency() const {
    TCurrency value;
    return TryTextToCurr(Text(), value, UserNumberFormat());
}

// Throws when the text is neither an integer nor a decimal that rounds into int range.
int TNumericEdit::Int() const {
    return TextToIntRounded(Text(), FRoundingMode, UserNumberFormat());
}

void TNumericEdit::SetInt(int value) {
    // Always writes decimal, even if hex was typed.
    SetText(std::to_wstring(value));
}

long double TNumericEdit::Float() const {
    long double value = 0;
    std::wstring text = Text();
    // Throws on unparsable or out-of-range text rather than returning a default.
    if (!TryTextToFloat(text, value, UserNumberFormat()))
        throw EVesmoError(Format(L"'%s' は有効な浮動小数点数ではありません", text.c_str()));
    return value;
}

void TNumericEdit::SetFloat(long double value) {
    // The current locale separators apply, with the general format when FFloatFormat is empty.
    SetText(FloatToText(value, FFloatFormat, UserNumberFormat()));
}

TCurrency TNumericEdit::Curr() const {
    TCurrency value = 0;
    std::wstring text = Text();
    // Throws when the text is not a decimal or exceeds the currency range.
    if (!TryTextToCurr(text, value, UserNumberFormat()))
        throw EVesmoError(Format(L"'%s' は有効な浮動小数点数ではありません", text.c_str()));
    return value;
}

void TNumericEdit::SetCurr(TCurrency value) {
    SetText(CurrToText(value, UserNumberFormat()));
}
