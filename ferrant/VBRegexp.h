// One search interface for regular expressions, carried out by the system's "VBScript.RegExp"
// automation object through late-bound IDispatch calls, and for plain text. When the object
// cannot be created the component still works in plain-text mode; regular-expression calls then
// raise the creation error's message.
#pragma once

#include "Handles.h"

#include <oaidl.h>

#include <memory>
#include <string>
#include <vector>

// One match: where it starts in the searched text (characters from 0), how long it is, its text.
class TMache {
  public:
    int FirstIndex = 0;
    int Length = 0;
    std::wstring Value;
};

// The matches of one search, in ascending order of FirstIndex; owns them.
class TMaches {
  public:
    void Add(std::unique_ptr<TMache> mache) { FMachesList.push_back(std::move(mache)); }
    int Count() const { return static_cast<int>(FMachesList.size()); }
    TMache& GetItem(int index) const { return *FMachesList.at(static_cast<size_t>(index)); }

  private:
    std::vector<std::unique_ptr<TMache>> FMachesList;
};

// Upper-cases the ASCII letters a to z only, leaving every other character as it is.
std::wstring AsciiUpperCase(std::wstring text);
// Non-overlapping occurrences of 'pattern' in 'text', left to right, compared as they are or
// with ASCII letters folded; none for an empty pattern.
std::vector<int> FindTextOccurrences(const std::wstring& text, const std::wstring& pattern,
                                     bool ignoreCase);
// Replaces the occurrences of 'pattern' (all, or the first only) by 'replacement'; with
// 'ignoreCase' letters compare by the user locale's case rules. An empty pattern changes nothing.
std::wstring ReplaceText(const std::wstring& text, const std::wstring& pattern,
                         const std::wstring& replacement, bool global, bool ignoreCase);

// Owns a BSTR.
class TBstr {
  public:
    TBstr() = default;
    explicit TBstr(const std::wstring& text);
    TBstr(TBstr&& other) noexcept : FValue(std::exchange(other.FValue, nullptr)) {}
    TBstr& operator=(TBstr&& other) noexcept;
    TBstr(const TBstr&) = delete;
    TBstr& operator=(const TBstr&) = delete;
    ~TBstr();
    BSTR Get() const { return FValue; }
    // Hands over ownership (for a VARIANT that will free it).
    BSTR Release() { return std::exchange(FValue, nullptr); }

  private:
    BSTR FValue = nullptr;
};

// Owns a VARIANT (cleared when it goes).
class TVariant {
  public:
    TVariant() { ::VariantInit(&FValue); }
    explicit TVariant(const std::wstring& text);
    explicit TVariant(bool value);
    TVariant(const TVariant&) = delete;
    TVariant& operator=(const TVariant&) = delete;
    ~TVariant() { ::VariantClear(&FValue); }
    VARIANT* Get() { return &FValue; }
    const VARIANT& Value() const { return FValue; }
    // For out-parameters: clears what is held and gives the slot.
    VARIANT* Put() {
        ::VariantClear(&FValue);
        return &FValue;
    }
    // Converts to the type; raises the conversion's error when it cannot.
    std::wstring AsString() const;
    int AsInt() const;
    bool AsBool() const;
    // The automation reference held (VT_DISPATCH), with a reference of its own.
    IDispatch* TakeDispatch();

  private:
    VARIANT FValue;
};

// A counted IDispatch reference.
class TDispatch {
  public:
    TDispatch() = default;
    explicit TDispatch(IDispatch* taken) : FValue(taken) {}
    TDispatch(TDispatch&& other) noexcept : FValue(std::exchange(other.FValue, nullptr)) {}
    TDispatch& operator=(TDispatch&& other) noexcept;
    TDispatch(const TDispatch&) = delete;
    TDispatch& operator=(const TDispatch&) = delete;
    ~TDispatch() { Reset(); }
    IDispatch* Get() const { return FValue; }
    explicit operator bool() const { return FValue != nullptr; }
    void Reset();

    DISPID IdOf(const wchar_t* name) const;
    // Calls a member by its id; 'args' in the caller's order. Raises EVesmoError with the
    // object's message when the call fails.
    void Invoke(DISPID id, WORD flags, std::vector<VARIANT*> args, VARIANT* result) const;
    void Put(DISPID id, VARIANT& value) const;

  private:
    IDispatch* FValue = nullptr;
};

class TVBRegexp {
  public:
    // 'progId' names the automation object; another one lets a test see the fallback.
    explicit TVBRegexp(const wchar_t* progId = L"VBScript.RegExp");
    ~TVBRegexp();
    TVBRegexp(const TVBRegexp&) = delete;
    TVBRegexp& operator=(const TVBRegexp&) = delete;

    bool Usable() const { return FUsable; }
    const std::wstring& RegexpErrorMessage() const { return FRegexpErrorMessage; }
    bool UsesRegexp() const { return FUsesRegexp; }
    void SetUsesRegexp(bool uses) { FUsesRegexp = uses; }
    bool Global() const { return FGlobal; }
    void SetGlobal(bool global);
    bool IgnoreCase() const { return FIgnoreCase; }
    void SetIgnoreCase(bool ignoreCase);
    const std::wstring& Pattern() const { return FPattern; }
    void SetPattern(const std::wstring& pattern);

    // The matches in 'S' (all for plain text; with Global for regular expressions).
    std::unique_ptr<TMaches> Execute(const std::wstring& S);
    std::wstring Replace(const std::wstring& S, const std::wstring& Substr);
    bool Test(const std::wstring& S);

  private:
    std::unique_ptr<TMaches> ExecuteRegexp(const std::wstring& S);
    std::unique_ptr<TMaches> ExecuteText(const std::wstring& S) const;
    std::wstring ReplaceRegexp(const std::wstring& S, const std::wstring& Substr);
    bool TestRegexp(const std::wstring& S);
    [[noreturn]] void RaiseUnusable() const;
    void PutBool(DISPID id, bool value);

    TComInit FComInit;
    bool FUsable = true;
    bool FUsesRegexp = true;
    bool FGlobal = true;
    bool FIgnoreCase = false;
    std::wstring FPattern;
    std::wstring FRegexpErrorMessage;
    TDispatch FRegexpObject;
    // Member ids, looked up once: of the object, then of its match collection and match.
    DISPID FGlobalId = 0, FIgnoreCaseId = 0, FPatternId = 0, FExecuteId = 0, FReplaceId = 0,
           FTestId = 0;
    DISPID FCountId = DISPID_UNKNOWN, FItemId = DISPID_UNKNOWN, FValueId = DISPID_UNKNOWN,
           FFirstIndexId = DISPID_UNKNOWN;
};
