/*
 * Wraps the system's late-bound regular-expression automation object behind one search interface,
 * with a plain-text search for when regular expressions are off or the object cannot be created.
 * TBstr, TVariant and TDispatch own the BSTRs, VARIANTs and IDispatch references that each
 * automation call passes or returns, so every exit path frees them. TVBRegexp looks up the
 * object's member ids once in its constructor and sends Global, IgnoreCase and Pattern to the
 * object whenever they change. Execute, Replace and Test pick plain-text or regular-expression
 * work from FUsesRegexp, and only the regular-expression path needs the object.
 */
#include "VBRegexp.h"

#include "Errors.h"

#include <algorithm>

namespace {

// Frees the strings an automation call filled in, on every path out.
struct TExcepInfo {
    EXCEPINFO Info{};
    ~TExcepInfo() {
        ::SysFreeString(Info.bstrSource);
        ::SysFreeString(Info.bstrDescription);
        ::SysFreeString(Info.bstrHelpFile);
    }
    // Runs any deferred fill-in first so that the description exists. The object's own description
    // comes first; otherwise the message is built from scode when scode is a failure, else from
    // the call's HRESULT.
    std::wstring Message(HRESULT result) {
        if (Info.pfnDeferredFillIn)
            Info.pfnDeferredFillIn(&Info);
        if (Info.bstrDescription && *Info.bstrDescription)
            return std::wstring(Info.bstrDescription, ::SysStringLen(Info.bstrDescription));
        return SysErrorMessage(static_cast<DWORD>(FAILED(Info.scode) ? Info.scode : result));
    }
};

[[noreturn]] void RaiseResult(HRESULT result) {
    throw EVesmoError(SysErrorMessage(static_cast<DWORD>(result)));
}

void Check(HRESULT result) {
    if (FAILED(result))
        RaiseResult(result);
}

// Upper case by the user locale; the mapping keeps the length of UTF-16 text for case changes.
std::wstring LocaleUpperCase(const std::wstring& text) {
    if (text.empty())
        return text;
    std::wstring upper(text.size(), L'\0');
    // Maps into a buffer of the same length. If the mapped length differs, it falls back to the
    // in-place conversion, so that indices found in the upper-cased copy still point into the
    // original text.
    int length =
        ::LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, text.data(),
                       static_cast<int>(text.size()), upper.data(), static_cast<int>(upper.size()));
    if (length != static_cast<int>(text.size())) {
        upper = text;
        ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    }
    return upper;
}

} // namespace

// ---- Plain text

std::wstring AsciiUpperCase(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}

std::vector<int> FindTextOccurrences(const std::wstring& text, const std::wstring& pattern,
                                     bool ignoreCase) {
    std::vector<int> found;
    if (pattern.empty())
        return found;
    // Folds the ASCII letters only. Both strings keep their length, so the positions found here
    // are positions in 'text'.
    const std::wstring subject = ignoreCase ? AsciiUpperCase(text) : text;
    const std::wstring wanted = ignoreCase ? AsciiUpperCase(pattern) : pattern;
    // Restarts after the end of each match, so occurrences never overlap: "aa" in "aaaa" gives 0
    // and 2.
    for (size_t at = subject.find(wanted); at != std::wstring::npos;
         at = subject.find(wanted, at + wanted.size()))
        found.push_back(static_cast<int>(at));
    return found;
}

std::wstring ReplaceText(const std::wstring& text, const std::wstring& pattern,
                         const std::wstring& replacement, bool global, bool ignoreCase) {
    if (pattern.empty())
        return text;
    // ReplaceText finds the matches in the upper-cased copies but copies from the original text,
    // which works because LocaleUpperCase keeps the length. Example: "aXbX" with pattern "x",
    // global, gives "a" + replacement + "b" + replacement. Without global the loop stops after the
    // first match and the rest is copied whole.
    const std::wstring subject = ignoreCase ? LocaleUpperCase(text) : text;
    const std::wstring wanted = ignoreCase ? LocaleUpperCase(pattern) : pattern;
    std::wstring result;
    size_t from = 0;
    for (size_t at = subject.find(wanted); at != std::wstring::npos;
         at = subject.find(wanted, from)) {
        result.append(text, from, at - from).append(replacement);
        from = at + wanted.size();
        if (!global)
            break;
    }
    return result.append(text, from, std::wstring::npos);
}

// ---- Automation values

TBstr::TBstr(const std::wstring& text)
    : FValue(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
    // A null result from the allocator means it ran out of memory, so it is raised as bad_alloc
    // rather than kept as an empty string.
    if (!FValue)
        throw std::bad_alloc();
}

TBstr& TBstr::operator=(TBstr&& other) noexcept {
    if (this != &other) {
        ::SysFreeString(FValue);
        FValue = std::exchange(other.FValue, nullptr);
    }
    return *this;
}

TBstr::~TBstr() {
    ::SysFreeString(FValue);
}

TVariant::TVariant(const std::wstring& text) {
    ::VariantInit(&FValue);
    TBstr value(text);
    FValue.vt = VT_BSTR;
    // Ownership passes to the VARIANT, and the destructor's VariantClear frees the string.
    FValue.bstrVal = value.Release();
}

TVariant::TVariant(bool value) {
    ::VariantInit(&FValue);
    FValue.vt = VT_BOOL;
    FValue.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

std::wstring TVariant::AsString() const {
    // A null BSTR counts as an empty string. Any other type is converted into a fresh variant,
    // whose own call then takes this BSTR branch.
    if (FValue.vt == VT_BSTR)
        return FValue.bstrVal ? std::wstring(FValue.bstrVal, ::SysStringLen(FValue.bstrVal))
                              : std::wstring();
    TVariant converted;
    Check(::VariantChangeType(converted.Get(), const_cast<VARIANT*>(&FValue), 0, VT_BSTR));
    return converted.AsString();
}

int TVariant::AsInt() const {
    TVariant converted;
    Check(::VariantChangeType(converted.Get(), const_cast<VARIANT*>(&FValue), 0, VT_I4));
    return converted.FValue.lVal;
}

bool TVariant::AsBool() const {
    TVariant converted;
    Check(::VariantChangeType(converted.Get(), const_cast<VARIANT*>(&FValue), 0, VT_BOOL));
    // VARIANT_TRUE is -1, so the value is tested against VARIANT_FALSE rather than against TRUE.
    return converted.FValue.boolVal != VARIANT_FALSE;
}

IDispatch* TVariant::TakeDispatch() {
    if (FValue.vt != VT_DISPATCH || !FValue.pdispVal)
        RaiseResult(DISP_E_TYPEMISMATCH);
    // Adds a reference because this variant releases its own reference when it is cleared. The
    // caller owns the returned one and wraps it in a TDispatch.
    FValue.pdispVal->AddRef();
    return FValue.pdispVal;
}

TDispatch& TDispatch::operator=(TDispatch&& other) noexcept {
    if (this != &other) {
        // Releases the reference held now before taking the other's, so no reference leaks.
        Reset();
        FValue = std::exchange(other.FValue, nullptr);
    }
    return *this;
}

void TDispatch::Reset() {
    if (FValue)
        std::exchange(FValue, nullptr)->Release();
}

DISPID TDispatch::IdOf(const wchar_t* name) const {
    DISPID id = DISPID_UNKNOWN;
    auto* names = const_cast<LPOLESTR>(name);
    Check(FValue->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id));
    return id;
}

// The VARIANTs are copied shallowly into 'reversed'. The caller's TVariants keep ownership of any
// strings or references and free them.
void TDispatch::Invoke(DISPID id, WORD flags, std::vector<VARIANT*> args, VARIANT* result) const {
    // Automation takes the arguments last first.
    std::vector<VARIANT> reversed;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        reversed.push_back(**it);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // Automation requires a property put to name its value argument DISPID_PROPERTYPUT.
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    TExcepInfo error;
    UINT argError = 0;
    HRESULT hr = FValue->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result,
                                &error.Info, &argError);
    // DISP_E_EXCEPTION means the object filled in EXCEPINFO, so its message is used. Any other
    // failure gets the system's text for the HRESULT.
    if (FAILED(hr))
        throw EVesmoError(hr == DISP_E_EXCEPTION ? error.Message(hr)
                                                 : SysErrorMessage(static_cast<DWORD>(hr)));
}

void TDispatch::Put(DISPID id, VARIANT& value) const {
    Invoke(id, DISPATCH_PROPERTYPUT, {&value}, nullptr);
}

// ---- The component

TVBRegexp::TVBRegexp(const wchar_t* progId) : FComInit(COINIT_APARTMENTTHREADED) {
    try {
        CLSID clsid{};
        Check(::CLSIDFromProgID(progId, &clsid));
        IDispatch* object = nullptr;
        Check(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                 reinterpret_cast<void**>(&object)));
        FRegexpObject = TDispatch(object);
        FGlobalId = FRegexpObject.IdOf(L"Global");
        FIgnoreCaseId = FRegexpObject.IdOf(L"IgnoreCase");
        FPatternId = FRegexpObject.IdOf(L"Pattern");
        FExecuteId = FRegexpObject.IdOf(L"Execute");
        FReplaceId = FRegexpObject.IdOf(L"Replace");
        FTestId = FRegexpObject.IdOf(L"Test");
        // Sends the same starting values as the members' initialisers (Global on, IgnoreCase off,
        // an empty pattern), so that the object and the fields agree.
        PutBool(FGlobalId, true);
        PutBool(FIgnoreCaseId, false);
        TVariant pattern{std::wstring()};
        FRegexpObject.Put(FPatternId, *pattern.Get());
    } catch (const EVesmoError& e) {
        FRegexpObject.Reset();
        FUsable = false;
        FUsesRegexp = false;
        FRegexpErrorMessage = e.Message();
    }
}

TVBRegexp::~TVBRegexp() {
    // The object goes before COM is uninitialised (FComInit is destroyed last).
    FRegexpObject.Reset();
}

void TVBRegexp::PutBool(DISPID id, bool value) {
    TVariant variant(value);
    FRegexpObject.Put(id, *variant.Get());
}

void TVBRegexp::SetGlobal(bool global) {
    // Unchanged values skip the automation call. The field is still recorded when the object is
    // unusable, because plain-text mode reads it.
    if (global == FGlobal)
        return;
    FGlobal = global;
    if (FUsable)
        PutBool(FGlobalId, global);
}

void TVBRegexp::SetIgnoreCase(bool ignoreCase) {
    if (ignoreCase == FIgnoreCase)
        return;
    FIgnoreCase = ignoreCase;
    if (FUsable)
        PutBool(FIgnoreCaseId, ignoreCase);
}

void TVBRegexp::SetPattern(const std::wstring& pattern) {
    if (pattern == FPattern)
        return;
    FPattern = pattern;
    if (FUsable) {
        TVariant variant(pattern);
        FRegexpObject.Put(FPatternId, *variant.Get());
    }
}

void TVBRegexp::RaiseUnusable() const {
    throw EVesmoError(FRegexpErrorMessage);
}

std::unique_ptr<TMaches> TVBRegexp::Execute(const std::wstring& S) {
    // Plain-text mode is checked first, so it works even without the object.
    if (!FUsesRegexp)
        return ExecuteText(S);
    if (!FUsable)
        RaiseUnusable();
    return ExecuteRegexp(S);
}

std::unique_ptr<TMaches> TVBRegexp::ExecuteRegexp(const std::wstring& S) {
    TVariant text(S), collectionValue;
    FRegexpObject.Invoke(FExecuteId, DISPATCH_METHOD, {text.Get()}, collectionValue.Get());
    TDispatch collection(collectionValue.TakeDispatch());
    // The collection's and the match's member ids are looked up on the first result and then
    // reused for every later collection and match.
    if (FCountId == DISPID_UNKNOWN) {
        FCountId = collection.IdOf(L"Count");
        FItemId = collection.IdOf(L"Item");
    }
    TVariant count;
    collection.Invoke(FCountId, DISPATCH_PROPERTYGET, {}, count.Get());
    auto maches = std::make_unique<TMaches>();
    // Reads Count once and fetches items 0 to n-1.
    for (int i = 0, n = count.AsInt(); i < n; ++i) {
        TVariant index, itemValue;
        index.Get()->vt = VT_I4;
        index.Get()->lVal = i;
        // Item is called with both method and property-get flags, so either kind of member
        // answers.
        collection.Invoke(FItemId, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {index.Get()},
                          itemValue.Get());
        TDispatch item(itemValue.TakeDispatch());
        if (FValueId == DISPID_UNKNOWN) {
            FValueId = item.IdOf(L"Value");
            FFirstIndexId = item.IdOf(L"FirstIndex");
        }
        TVariant value, firstIndex;
        item.Invoke(FValueId, DISPATCH_PROPERTYGET, {}, value.Get());
        item.Invoke(FFirstIndexId, DISPATCH_PROPERTYGET, {}, firstIndex.Get());
        auto mache = std::make_unique<TMache>();
        mache->Value = value.AsString();
        mache->FirstIndex = firstIndex.AsInt();
        // Length is taken from the match text, since only Value and FirstIndex are read from the
        // object.
        mache->Length = static_cast<int>(mache->Value.size());
        maches->Add(std::move(mache));
    }
    return maches;
}

std::unique_ptr<TMaches> TVBRegexp::ExecuteText(const std::wstring& S) const {
    auto maches = std::make_unique<TMaches>();
    for (int at : FindTextOccurrences(S, FPattern, FIgnoreCase)) {
        auto mache = std::make_unique<TMache>();
        mache->FirstIndex = at;
        // The length and the text both come from the pattern, and the positions come from
        // FindTextOccurrences.
        mache->Length = static_cast<int>(FPattern.size());
        mache->Value = FPattern;
        maches->Add(std::move(mache));
    }
    return maches;
}

std::wstring TVBRegexp::Replace(const std::wstring& S, const std::wstring& Substr) {
    if (!FUsesRegexp)
        return ReplaceText(S, FPattern, Substr, FGlobal, FIgnoreCase);
    if (!FUsable)
        RaiseUnusable();
    return ReplaceRegexp(S, Substr);
}

std::wstring TVBRegexp::ReplaceRegexp(const std::wstring& S, const std::wstring& Substr) {
    TVariant text(S), replacement(Substr), result;
    FRegexpObject.Invoke(FReplaceId, DISPATCH_METHOD, {text.Get(), replacement.Get()},
                         result.Get());
    return result.AsString();
}

bool TVBRegexp::Test(const std::wstring& S) {
    if (!FUsesRegexp)
        return !FindTextOccurrences(S, FPattern, FIgnoreCase).empty();
    if (!FUsable)
        RaiseUnusable();
    return TestRegexp(S);
}

bool TVBRegexp::TestRegexp(const std::wstring& S) {
    TVariant text(S), result;
    FRegexpObject.Invoke(FTestId, DISPATCH_METHOD, {text.Get()}, result.Get());
    return result.AsBool();
}
