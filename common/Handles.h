// Move-only owners for Win32 handles. Each knows how to release what it holds.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <utility>

// Owns at most one value of T. Traits::Invalid() is the empty value and Traits::Close releases a
// held one; Reset and the destructor close it unless Release gave it away first. A move transfers
// ownership and leaves the source empty, so each handle is closed exactly once.
template <typename T, typename Traits> class TUniqueHandle {
  public:
    TUniqueHandle() = default;
    explicit TUniqueHandle(T value) : FValue(value) {}
    TUniqueHandle(TUniqueHandle&& other) noexcept : FValue(other.Release()) {}
    TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
        // A self-move is skipped, so the held handle stays as it is.
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    TUniqueHandle(const TUniqueHandle&) = delete;
    TUniqueHandle& operator=(const TUniqueHandle&) = delete;
    ~TUniqueHandle() { Reset(); }

    T Get() const { return FValue; }
    explicit operator bool() const { return FValue != Traits::Invalid(); }
    // After Release the caller owns the value and must close it.
    T Release() { return std::exchange(FValue, Traits::Invalid()); }
    void Reset(T value = Traits::Invalid()) {
        if (FValue != Traits::Invalid())
            Traits::Close(FValue);
        FValue = value;
    }
    // For out-parameters: releases what is held and gives the slot.
    T* Put() {
        // Closing first keeps an API that writes into the slot from overwriting, and so leaking, a
        // handle already held.
        Reset();
        return &FValue;
    }

  private:
    T FValue = Traits::Invalid();
};

struct THandleTraits {
    static HANDLE Invalid() { return nullptr; }
    static void Close(HANDLE h) { ::CloseHandle(h); }
};
// CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so file handles need their own
// empty value.
struct TFileHandleTraits {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { ::CloseHandle(h); }
};
// Search handles from FindFirstFileW are closed with FindClose, not CloseHandle.
struct TFindHandleTraits {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { ::FindClose(h); }
};
struct TRegKeyTraits {
    static HKEY Invalid() { return nullptr; }
    static void Close(HKEY h) { ::RegCloseKey(h); }
};
struct TGdiTraits {
    static HGDIOBJ Invalid() { return nullptr; }
    static void Close(HGDIOBJ h) { ::DeleteObject(h); }
};
struct TGlobalTraits {
    static HGLOBAL Invalid() { return nullptr; }
    static void Close(HGLOBAL h) { ::GlobalFree(h); }
};
struct TModuleTraits {
    static HMODULE Invalid() { return nullptr; }
    static void Close(HMODULE h) { ::FreeLibrary(h); }
};
struct TMenuTraits {
    static HMENU Invalid() { return nullptr; }
    static void Close(HMENU h) { ::DestroyMenu(h); }
};
struct TIconTraits {
    static HICON Invalid() { return nullptr; }
    static void Close(HICON h) { ::DestroyIcon(h); }
};
// Item-ID lists from the shell are allocated by the COM task allocator, so CoTaskMemFree releases
// them.
struct TPidlTraits {
    static LPITEMIDLIST Invalid() { return nullptr; }
    static void Close(LPITEMIDLIST p) { ::CoTaskMemFree(p); }
};

using TUniqueHandleH = TUniqueHandle<HANDLE, THandleTraits>; // process, thread, event
using TFileHandle = TUniqueHandle<HANDLE, TFileHandleTraits>;
using TFindHandle = TUniqueHandle<HANDLE, TFindHandleTraits>;
using TRegKey = TUniqueHandle<HKEY, TRegKeyTraits>;
using TGdiObject = TUniqueHandle<HGDIOBJ, TGdiTraits>;
using TGlobalMem = TUniqueHandle<HGLOBAL, TGlobalTraits>;
using TModule = TUniqueHandle<HMODULE, TModuleTraits>;
using TMenuHandle = TUniqueHandle<HMENU, TMenuTraits>;
using TIconHandle = TUniqueHandle<HICON, TIconTraits>;
using TPidl = TUniqueHandle<LPITEMIDLIST, TPidlTraits>;

// Locks an HGLOBAL for the lifetime of the object.
template <typename T> class TGlobalLock {
  public:
    // GlobalLock returns null on failure; Get then gives null, and the destructor unlocks only a
    // lock that succeeded.
    explicit TGlobalLock(HGLOBAL h) : FHandle(h), FData(static_cast<T*>(::GlobalLock(h))) {}
    TGlobalLock(const TGlobalLock&) = delete;
    TGlobalLock& operator=(const TGlobalLock&) = delete;
    ~TGlobalLock() {
        if (FData)
            ::GlobalUnlock(FHandle);
    }
    T* Get() const { return FData; }
    // GlobalSize is the block's allocated size, which may exceed the size requested or the data
    // written into it.
    SIZE_T Size() const { return ::GlobalSize(FHandle); }

  private:
    HGLOBAL FHandle;
    T* FData;
};

// Balances CoInitializeEx for an object's lifetime; callers that need COM hold one.
class TComInit {
  public:
    // S_FALSE (COM already initialised on this thread) also counts as success and needs its own
    // CoUninitialize; a failure such as a different apartment model is not balanced.
    explicit TComInit(DWORD model = COINIT_APARTMENTTHREADED)
        : FResult(::CoInitializeEx(nullptr, model)) {}
    TComInit(const TComInit&) = delete;
    TComInit& operator=(const TComInit&) = delete;
    ~TComInit() {
        if (SUCCEEDED(FResult))
            ::CoUninitialize();
    }
    // Lets the holder check whether COM is usable on this thread.
    HRESULT Result() const { return FResult; }

  private:
    HRESULT FResult;
};
