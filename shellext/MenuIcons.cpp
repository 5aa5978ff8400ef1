#include "MenuIcons.h"

#include <algorithm>
#include <cstring>

namespace {

// Functions of newer systems, looked up once: the module still loads where they are missing.
struct TDpiFunctions {
    HANDLE(WINAPI* GetThreadDpiAwarenessContext)() = nullptr;
    int(WINAPI* GetAwarenessFromDpiAwarenessContext)(HANDLE) = nullptr;
    UINT(WINAPI* GetDpiForWindow)(HWND) = nullptr;
    UINT(WINAPI* GetDpiForSystem)() = nullptr;
    int(WINAPI* GetSystemMetricsForDpi)(int, UINT) = nullptr;
};

template <typename F> void Find(HMODULE module, const char* name, F& function) {
    function = reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

const TDpiFunctions& DpiFunctions() {
    static const TDpiFunctions functions = [] {
        TDpiFunctions found;
        HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        Find(user32, "GetThreadDpiAwarenessContext", found.GetThreadDpiAwarenessContext);
        Find(user32, "GetAwarenessFromDpiAwarenessContext",
             found.GetAwarenessFromDpiAwarenessContext);
        Find(user32, "GetDpiForWindow", found.GetDpiForWindow);
        Find(user32, "GetDpiForSystem", found.GetDpiForSystem);
        Find(user32, "GetSystemMetricsForDpi", found.GetSystemMetricsForDpi);
        return found;
    }();
    return functions;
}

// DPI_AWARENESS values.
constexpr int DpiUnaware = 0, DpiPerMonitorAware = 2;

class TScreenDC {
  public:
    TScreenDC() : FDC(::GetDC(nullptr)) {}
    ~TScreenDC() {
        if (FDC)
            ::ReleaseDC(nullptr, FDC);
    }
    TScreenDC(const TScreenDC&) = delete;
    TScreenDC& operator=(const TScreenDC&) = delete;
    HDC Get() const { return FDC; }

  private:
    HDC FDC;
};

BITMAPINFO TopDown32(int size) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

bool ReadPixels(HDC dc, HBITMAP bitmap, int size, std::vector<RGBQUAD>& pixels) {
    BITMAP shape{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof(shape), &shape) || shape.bmWidth != size ||
        shape.bmHeight < size)
        return false;
    BITMAPINFO info = TopDown32(size);
    pixels.assign(static_cast<size_t>(size) * size, RGBQUAD{});
    return ::GetDIBits(dc, bitmap, 0, size, pixels.data(), &info, DIB_RGB_COLORS) == size;
}

} // namespace

UINT MenuDpi() {
    const TDpiFunctions& api = DpiFunctions();
    if (api.GetThreadDpiAwarenessContext && api.GetAwarenessFromDpiAwarenessContext) {
        const int awareness =
            api.GetAwarenessFromDpiAwarenessContext(api.GetThreadDpiAwarenessContext());
        if (awareness == DpiUnaware)
            return USER_DEFAULT_SCREEN_DPI;
        if (awareness == DpiPerMonitorAware && api.GetDpiForWindow)
            if (HWND window = ::GetActiveWindow())
                if (UINT dpi = api.GetDpiForWindow(window))
                    return dpi;
    }
    if (api.GetDpiForSystem)
        return api.GetDpiForSystem();
    TScreenDC screen;
    const int dpi = screen.Get() ? ::GetDeviceCaps(screen.Get(), LOGPIXELSY) : 0;
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

int MenuIconSize(UINT dpi) {
    const TDpiFunctions& api = DpiFunctions();
    // Systems without the function scale the process as a whole: the plain metric fits.
    return api.GetSystemMetricsForDpi ? api.GetSystemMetricsForDpi(SM_CXSMICON, dpi)
                                      : ::GetSystemMetrics(SM_CXSMICON);
}

void PremultiplyPixels(std::vector<RGBQUAD>& pixels, const std::vector<RGBQUAD>& mask) {
    const bool hasAlpha = std::any_of(pixels.begin(), pixels.end(),
                                      [](const RGBQUAD& pixel) { return pixel.rgbReserved != 0; });
    for (size_t i = 0; i < pixels.size(); ++i) {
        RGBQUAD& pixel = pixels[i];
        if (!hasAlpha) {
            const bool transparent = i < mask.size() && mask[i].rgbRed != 0;
            pixel =
                transparent ? RGBQUAD{} : RGBQUAD{pixel.rgbBlue, pixel.rgbGreen, pixel.rgbRed, 255};
            continue;
        }
        const unsigned alpha = pixel.rgbReserved;
        auto scale = [alpha](BYTE channel) {
            return static_cast<BYTE>((channel * alpha + 127) / 255);
        };
        pixel.rgbBlue = scale(pixel.rgbBlue);
        pixel.rgbGreen = scale(pixel.rgbGreen);
        pixel.rgbRed = scale(pixel.rgbRed);
    }
}

TGdiObject MenuBitmap(HINSTANCE module, UINT iconId, int size) {
    if (size <= 0)
        return {};
    TIconHandle icon(static_cast<HICON>(
        ::LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
    ICONINFO parts{};
    if (!icon || !::GetIconInfo(icon.Get(), &parts))
        return {};
    const TGdiObject colour(parts.hbmColor), maskBitmap(parts.hbmMask);
    std::vector<RGBQUAD> pixels, mask;
    {
        TScreenDC screen;
        if (!screen.Get() || !ReadPixels(screen.Get(), parts.hbmColor, size, pixels))
            return {};
        if (!ReadPixels(screen.Get(), parts.hbmMask, size, mask))
            mask.clear();
    }
    PremultiplyPixels(pixels, mask);

    BITMAPINFO info = TopDown32(size);
    void* bits = nullptr;
    TGdiObject bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return {};
    std::memcpy(bits, pixels.data(), pixels.size() * sizeof(RGBQUAD));
    return bitmap;
}
