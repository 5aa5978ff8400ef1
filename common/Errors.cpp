/*
 * Builds the texts the user sees from error codes, formats and resources, and turns any caught
 * exception into a message. ExceptionMessage and IsNotice rethrow the stored exception, and the
 * order of the catch clauses picks the case. SysErrorMessage falls back to Format when the system
 * has no text for a code.
 */
#include "Errors.h"

#include <cstdarg>
#include <cwchar>
#include <new>
#include <vector>

std::wstring SysErrorMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address
    // into 'buffer', whose address is passed cast as the buffer; that memory must go back through
    // LocalFree.
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                        FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                    nullptr);
    std::wstring text;
    if (length && buffer)
        text.assign(buffer, length);
    if (buffer)
        ::LocalFree(buffer);
    // System messages end in a line break, sometimes after a space; these are stripped so the text
    // fits inside a sentence.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    // A code with no system text still gives something to show: 0x1234 reads "0x00001234".
    if (text.empty())
        text = Format(L"0x%08X", static_cast<unsigned>(code));
    return text;
}

std::wstring Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The length is measured on a copy because using a va_list consumes it, and 'args' must still
    // be fresh for the second call. The count excludes the terminator, hence the extra slot; a
    // zero or failing (negative) count gives an empty string.
    int length = _vscwprintf(format, copy);
    va_end(copy);
    std::wstring text;
    if (length > 0) {
        std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
        _vsnwprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(args);
    return text;
}

std::wstring LoadStr(HINSTANCE instance, UINT id) {
    const wchar_t* text = nullptr;
    // With a zero buffer size LoadStringW hands out a pointer into the resource itself.
    int length = ::LoadStringW(instance, id, reinterpret_cast<wchar_t*>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

bool IsNotice(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const EVesmoNotice&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::wstring ExceptionMessage(std::exception_ptr error) {
    try {
        // EVesmoError comes before std::exception, from which it derives, so its wide message
        // wins; notices land here too.
        std::rethrow_exception(error);
    } catch (const EVesmoError& e) {
        return e.Message();
    } catch (const std::bad_alloc&) {
        return L"メモリが不足しています。";
    } catch (const std::exception& e) {
        // what() is widened one char per character, with no code-page conversion.
        std::string what = e.what();
        return std::wstring(what.begin(), what.end());
    } catch (...) {
        return L"不明なエラーが発生しました。";
    }
}
