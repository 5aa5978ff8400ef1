// Scopes and owners for painting: BeginPaint/EndPaint, a memory context for drawing off
// screen, an owned device context.
#pragma once

#include "Handles.h"

#include <windows.h>

// BeginPaint / EndPaint for a scope.
class TPaintScope {
  public:
    explicit TPaintScope(HWND window) : FWindow(window), FDC(::BeginPaint(window, &FPaint)) {}
    ~TPaintScope() { ::EndPaint(FWindow, &FPaint); }
    TPaintScope(const TPaintScope&) = delete;
    TPaintScope& operator=(const TPaintScope&) = delete;
    HDC DC() const { return FDC; }
    const RECT& Update() const { return FPaint.rcPaint; }

  private:
    HWND FWindow;
    PAINTSTRUCT FPaint{};
    HDC FDC;
};

// A memory context with a bitmap and (optionally) a font selected; both are deselected and the
// context deleted at scope end.
class TMemoryDC {
  public:
    TMemoryDC(HDC compatible, HGDIOBJ bitmap, HGDIOBJ font = nullptr)
        : FDC(::CreateCompatibleDC(compatible)), FOldBitmap(::SelectObject(FDC, bitmap)),
          FOldFont(font ? ::SelectObject(FDC, font) : nullptr) {}
    ~TMemoryDC() {
        if (FOldFont)
            ::SelectObject(FDC, FOldFont);
        ::SelectObject(FDC, FOldBitmap);
        ::DeleteDC(FDC);
    }
    TMemoryDC(const TMemoryDC&) = delete;
    TMemoryDC& operator=(const TMemoryDC&) = delete;
    HDC DC() const { return FDC; }

  private:
    HDC FDC;
    HGDIOBJ FOldBitmap;
    HGDIOBJ FOldFont;
};

// A context made with CreateCompatibleDC / CreateDC, deleted by its owner. What is selected
// into it is not deleted with it.
struct TDCTraits {
    static HDC Invalid() { return nullptr; }
    static void Close(HDC dc) { ::DeleteDC(dc); }
};
using TOwnedDC = TUniqueHandle<HDC, TDCTraits>;
