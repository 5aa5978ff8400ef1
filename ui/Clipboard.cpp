/*
 * Puts text on the clipboard and reads it back as CF_UNICODETEXT. The clipboard is opened with
 * retries and closed by a guard object on every exit, a throw included.
 */
#include "Clipboard.h"

#include "Errors.h"
#include "Handles.h"

#include <cstring>

namespace {

// Another program (a clipboard viewer, the system mirroring it elsewhere) may hold the
// clipboard for a moment: keep trying for about a second before giving up.
bool OpenClipboardRetrying(HWND owner) {
    // 40 tries 25 ms apart make up the second of waiting.
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (::OpenClipboard(owner))
            return true;
        ::Sleep(25);
    }
    return false;
}

struct TClipboardCloser {
    ~TClipboardCloser() { ::CloseClipboard(); }
};

} // namespace

void SetClipboardText(HWND owner, const std::wstring& text) {
    // The NUL is copied too: 3 characters take (3 + 1) × 2 = 8 bytes.
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    TGlobalMem memory(::GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory)
        throw std::bad_alloc();
    {
        // The lock ends with this block, so the memory is unlocked before the clipboard takes it.
        TGlobalLock<wchar_t> lock(memory.Get());
        if (!lock.Get())
            throw std::bad_alloc();
        std::memcpy(lock.Get(), text.c_str(), bytes);
    }
    SetClipboardBlock(owner, std::move(memory));
}

void SetClipboardBlock(HWND owner, TGlobalMem text) {
    if (!OpenClipboardRetrying(owner)) {
        // The error is read at once, before any other call can change the last error.
        DWORD error = ::GetLastError();
        throw EVesmoError(
            Format(L"クリップボード %s を開けません", SysErrorMessage(error).c_str()));
    }
    TClipboardCloser closer;
    ::EmptyClipboard();
    // On failure the throw comes before Release, so the block stays with text.
    if (!::SetClipboardData(CF_UNICODETEXT, text.Get()))
        throw EVesmoError(SysErrorMessage(::GetLastError()));
    text.Release(); // the clipboard owns it now
}

std::wstring GetClipboardText() {
    if (!OpenClipboardRetrying(nullptr))
        return {};
    TClipboardCloser closer;
    HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
    if (!data)
        return {};
    TGlobalLock<wchar_t> lock(data);
    if (!lock.Get())
        return {};
    size_t capacity = lock.Size() / sizeof(wchar_t);
    // wcsnlen stops at the block's end, so data without a NUL is not read past the block.
    return std::wstring(lock.Get(), wcsnlen(lock.Get(), capacity));
}
