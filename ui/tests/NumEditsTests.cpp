// The numeric edit: its character filter, paste filtering through the real clipboard and its
// number conversions.
#include "Application.h"
#include "Clipboard.h"
#include "Errors.h"
#include "Form.h"
#include "NumEdits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const TFilterChars KDigitsAndMinus{fcAllowDecimal, fcAllowNegative, fcRejectProcess};

} // namespace

// Each case lists characters that must pass FilterAdmits and characters that must not, and the int
// cast in the message names the one that failed. The control codes in the first row, backspace and
// Ctrl+V among them, pass even a strict set, while \r, \t and \x02 are refused. The last row shows
// that allowing several kinds still refuses the characters in its Refused column.
TEST(NumEditFilter, AdmitsTheCharactersOfItsSet) {
    struct TCase {
        TFilterChars Filters;
        std::wstring Admitted, Refused;
    } cases[] = {
        {KDigitsAndMinus, L"0123456789-\x01\x03\x08\x16\x18\x1A\x1B", L"a.+ $,eEx\r\t\x02"},
        {{fcAllowPositive}, L"+5", L"-."},
        {{fcAllowHexdigit}, L"$AaFfXx9", L"Gg-"},
        {{fcAllowReal}, L".Ee", L",-"},
        {{fcAllowSeparater}, L",", L"."},
        {{}, L"a.+ \r\x3042", L""}, // an empty set admits everything
        {{fcAllowReal, fcAllowSeparater, fcAllowNegative}, L"-.,", L"\x3042\xFF10\x00B2"},
    };
    for (const auto& c : cases) {
        for (wchar_t ch : c.Admitted)
            EXPECT_TRUE(FilterAdmits(c.Filters, ch)) << static_cast<int>(ch);
        for (wchar_t ch : c.Refused)
            EXPECT_FALSE(FilterAdmits(c.Filters, ch)) << static_cast<int>(ch);
    }
}

// FilterPaste reports two things: whether any clipboard character was refused, and the text to
// insert. With fcRejectProcess a refusal empties the text ("12a3" gives ""). Without it, only the
// refused characters are left out ("12a3" gives "123").
TEST(NumEditFilter, PasteDropsOrRejects) {
    struct TCase {
        TFilterChars Filters;
        std::wstring Clip;
        bool Refused;
        std::wstring Pasted;
    } cases[] = {
        {KDigitsAndMinus, L"12a3", true, L""},
        {{fcAllowDecimal, fcAllowNegative}, L"12a3", true, L"123"},
        {KDigitsAndMinus, L"-12", false, L"-12"},
        {{fcAllowDecimal}, L"abc", true, L""},
    };
    for (const auto& c : cases) {
        TPasteFilter paste = FilterPaste(c.Filters, c.Clip);
        EXPECT_EQ(c.Refused, paste.Refused);
        EXPECT_EQ(c.Pasted, paste.Text);
    }
}

// TryTextToInt accepts leading spaces, an optional sign and the hex prefixes $ and 0x, but no
// trailing space, point or exponent. $FFFFFFFF fits 32 bits and reads as -1, while decimal
// 2147483648 is one above the int range and fails. The minimum is written -2147483647 - 1 because
// the literal 2147483648 does not fit an int.
TEST(NumEditConversion, Integers) {
    struct TCase {
        std::wstring Text;
        bool Ok;
        int Value;
    } cases[] = {
        {L"12", true, 12},         {L"-5", true, -5},
        {L"+3", true, 3},          {L"  7", true, 7},
        {L"$1F", true, 31},        {L"0x10", true, 16},
        {L"$FFFFFFFF", true, -1},  {L"-2147483648", true, -2147483647 - 1},
        {L"2147483648", false, 0}, {L"1-2", false, 0},
        {L"", false, 0},           {L"-", false, 0},
        {L"7 ", false, 0},         {L"2.5", false, 0},
        {L"$", false, 0},          {L"1e3", false, 0},
    };
    for (const auto& c : cases) {
        int value = 0;
        EXPECT_EQ(c.Ok, TryTextToInt(c.Text, value)) << c.Text.size();
        if (c.Ok) {
            EXPECT_EQ(c.Value, value);
        }
    }
}

// TextToIntRounded first rounds to four decimals, as a currency value, and then to an integer by
// the mode. rmNearest sends ties to the even neighbour (2.5 to 2, -3.5 to -4), rmDown goes toward
// minus infinity, rmUp toward plus infinity and rmTruncate toward zero. Because of the first step,
// 2.50001 becomes 2.5000 and then 2, and 0.00001 becomes 0 even under rmUp.
TEST(NumEditConversion, IntRoundsThroughCurrency) {
    TNumberFormat dot;
    struct TCase {
        std::wstring Text;
        TRoundingMode Mode;
        int Expected;
    } cases[] = {
        {L"2.5", rmNearest, 2},    {L"3.5", rmNearest, 4},
        {L"2.5", rmDown, 2},       {L"2.5", rmUp, 3},
        {L"2.5", rmTruncate, 2},   {L"-2.5", rmTruncate, -2},
        {L"-2.5", rmDown, -3},     {L"-2.5", rmUp, -2},
        {L"-2.5", rmNearest, -2},  {L"-3.5", rmNearest, -4},
        {L"2.5001", rmNearest, 3}, {L"2.50001", rmNearest, 2}, // four decimals first
        {L"1e2", rmNearest, 100},  {L"0.00001", rmUp, 0},
        {L"0.0001", rmUp, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Expected, TextToIntRounded(c.Text, c.Mode, dot))
            << c.Text.size() << " mode " << c.Mode;
    // Non-numbers and 1e10, which is beyond the int range, raise EVesmoError with the text quoted
    // in the message checked below. ADD_FAILURE catches any call that returns instead of throwing.
    for (const wchar_t* bad : {L"abc", L"", L"1-2", L"1e10", L"."}) {
        try {
            TextToIntRounded(bad, rmNearest, dot);
            ADD_FAILURE() << "no error";
        } catch (const EVesmoError& e) {
            EXPECT_EQ(Format(L"'%s' は有効な整数値ではありません", bad), e.Message());
        }
    }
}

// TCurrency holds the value times 10000, so 12.34567 is 123457. The fifth decimal is rounded with
// ties to even (0.00005 gives 0, 0.00015 gives 2). The range is that of a signed 64-bit integer:
// 922337203685477.5807 is the largest text accepted, and one unit more fails. The comma format
// takes ',' as its decimal point.
TEST(NumEditConversion, CurrencyAndFloatTexts) {
    TNumberFormat dot, comma{L',', L'.'};
    struct TCase {
        std::wstring Text;
        TNumberFormat Format;
        bool Ok;
        TCurrency Value;
    } cases[] = {
        {L"12.34567", dot, true, 123457},
        {L"0.00005", dot, true, 0},
        {L"0.00015", dot, true, 2},
        {L"-1.5", dot, true, -15000},
        {L"1,5", comma, true, 15000},
        {L"1.5", comma, false, 0},
        {L"922337203685477.5807", dot, true, 9223372036854775807LL},
        {L"922337203685477.5808", dot, false, 0},
        {L"1.2.3", dot, false, 0},
        {L"1e-2", dot, true, 100},
    };
    for (const auto& c : cases) {
        TCurrency value = 0;
        EXPECT_EQ(c.Ok, TryTextToCurr(c.Text, value, c.Format)) << c.Text.size();
        if (c.Ok) {
            EXPECT_EQ(c.Value, value);
        }
    }
    // CurrToText drops trailing zeros of the four decimals, and drops the point too when nothing
    // is left after it: 123400 gives 12.34 and 30000 gives 3.
    EXPECT_EQ(L"12.34", CurrToText(123400, dot));
    EXPECT_EQ(L"-0,0005", CurrToText(-5, comma));
    EXPECT_EQ(L"3", CurrToText(30000, dot));

    // TryTextToFloat allows spaces around the text and an exponent. It needs digits before the e
    // and the format's own decimal point.
    long double f = 0;
    EXPECT_TRUE(TryTextToFloat(L" -1.25e1 ", f, dot));
    EXPECT_EQ(-12.5L, f);
    EXPECT_FALSE(TryTextToFloat(L"1,25", f, dot));
    EXPECT_FALSE(TryTextToFloat(L"e5", f, dot));
    // An empty format gives the general form, which switches to an exponent for 1e20. Otherwise
    // the text is a pattern with digit placeholders, grouping and quoted literals.
    EXPECT_EQ(L"1.5", FloatToText(1.5L, L"", dot));
    EXPECT_EQ(L"1E20", FloatToText(1e20L, L"", dot));
    EXPECT_EQ(L"1,234.50", FloatToText(1234.5L, L"#,##0.00", dot));
    EXPECT_EQ(L"0.5", FloatToText(0.5L, L"0.###", dot));
    EXPECT_EQ(L"-$3.0", FloatToText(-3.0L, L"\"$\"0.0", dot));
}

namespace {

// A form with one numeric edit that uses the strict KDigitsAndMinus set. Changes counts OnChange
// calls.
class TEditForm : public TForm {
  public:
    TEditForm() : TForm({.Caption = L"数値", .ClientWidth = 200, .ClientHeight = 80}) {}
    std::unique_ptr<TNumericEdit> Edit;
    int Changes = 0;

  protected:
    void CreateControls() override {
        Edit = std::make_unique<TNumericEdit>(
            *this, TNumericEdit::TArgs{.Left = 8,
                                       .Top = 8,
                                       .Width = 100,
                                       .Filters = KDigitsAndMinus,
                                       .OnChange = [this](TCustomNumEdit&) { ++Changes; }});
    }
};

class NumericEditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FForm.Create();
        FForm.Show();
        FForm.Edit->SetFocus();
    }
    // Posted to the focused edit and handled by the application's own loop.
    void Type(const std::wstring& text) {
        for (wchar_t c : text)
            ::PostMessageW(FForm.Edit->Handle(), WM_CHAR, c, 1);
        // The characters are posted rather than sent, so ProcessMessages runs them through the
        // edit's normal handling, filter included, before the test reads the text.
        Application().ProcessMessages();
    }
    // The caret is moved to the end so that typed or pasted text follows the given text.
    void SetText(const std::wstring& text) {
        FForm.Edit->SetText(text);
        ::SendMessageW(FForm.Edit->Handle(), EM_SETSEL, text.size(), text.size());
    }
    TEditForm FForm;
};

} // namespace

// The filter works per character, so "-" is admitted after a digit and leaves "1-2". That text is
// no integer, so Int throws.
TEST_F(NumericEditTest, StartsAtZeroAndFiltersTypedCharacters) {
    EXPECT_EQ(L"0", FForm.Edit->Text());
    EXPECT_EQ(0, FForm.Changes) << "the initial text is no change";
    EXPECT_EQ(0, FForm.Edit->Int());

    SetText(L"1");
    Type(L"a.+ \x3042");
    EXPECT_EQ(L"1", FForm.Edit->Text());
    Type(L"-2");
    EXPECT_EQ(L"1-2", FForm.Edit->Text());
    EXPECT_FALSE(FForm.Edit->IsInteger());
    EXPECT_THROW(FForm.Edit->Int(), EVesmoError);
    Type(L"\b\b");
    EXPECT_EQ(L"1", FForm.Edit->Text()) << "backspace passes the filter";
    EXPECT_TRUE(FForm.Edit->IsInteger());
    EXPECT_GT(FForm.Changes, 0);
}

// With fcRejectProcess, "12a3" is refused whole. After the flag is removed, the same paste drops
// "a" and inserts 123 at the caret, which is still at the end. When text is selected the paste
// replaces it.
TEST_F(NumericEditTest, PastesThroughTheClipboardWithAndWithoutRejection) {
    SetClipboardText(FForm.Handle(), L"12a3");
    SetText(L"9");
    Type(L"\x16"); // Ctrl+V: the edit pastes through WM_PASTE
    EXPECT_EQ(L"9", FForm.Edit->Text()) << "a paste with a refused character is refused whole";

    FForm.Edit->SetFilters({fcAllowDecimal, fcAllowNegative});
    ::SendMessageW(FForm.Edit->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(L"9123", FForm.Edit->Text());
    EXPECT_EQ(9123, FForm.Edit->Int());

    SetClipboardText(FForm.Handle(), L"-45");
    FForm.Edit->SelectAll();
    Type(L"\x16");
    EXPECT_EQ(L"-45", FForm.Edit->Text()) << "the paste replaces the selection";

    FForm.Edit->SetFilters({});
    SetClipboardText(FForm.Handle(), L"x.y");
    FForm.Edit->SelectAll();
    ::SendMessageW(FForm.Edit->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(L"x.y", FForm.Edit->Text()) << "without filters the usual paste runs";
}

// "2.5" is a float and a currency but not an integer text, yet Int still converts it by the
// rounding mode: 2 at first and 3 under rmUp. SetFloat writes its value through the format set
// before it.
TEST_F(NumericEditTest, ReadsAndWritesNumbers) {
    FForm.Edit->SetText(L"2.5");
    EXPECT_FALSE(FForm.Edit->IsInteger());
    EXPECT_TRUE(FForm.Edit->IsFloat());
    EXPECT_TRUE(FForm.Edit->IsCurrency());
    EXPECT_EQ(2, FForm.Edit->Int());
    FForm.Edit->SetRoundingMode(rmUp);
    EXPECT_EQ(3, FForm.Edit->Int());
    EXPECT_EQ(25000, FForm.Edit->Curr());
    EXPECT_EQ(2.5L, FForm.Edit->Float());

    FForm.Edit->SetInt(-42);
    EXPECT_EQ(L"-42", FForm.Edit->Text());
    FForm.Edit->SetCurr(12345);
    EXPECT_EQ(L"1.2345", FForm.Edit->Text());
    FForm.Edit->SetFloatFormat(L"0.00");
    FForm.Edit->SetFloat(2.0L / 3.0L);
    EXPECT_EQ(L"0.67", FForm.Edit->Text());
    FForm.Edit->SetText(L"abc");
    EXPECT_THROW(FForm.Edit->Float(), EVesmoError);
    EXPECT_THROW(FForm.Edit->Curr(), EVesmoError);
}
