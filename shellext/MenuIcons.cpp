/*
 * Builds a menu item bitmap from an icon resource at the menu's small-icon size. MenuBitmap first
 * tries OwnImagePixels, which walks the resource's icon directory for a 32-bit entry of exactly
 * that width and decodes it with IconImagePixels. Failing that, ScaledPixels has LoadImageW make
 * an icon of that size and reads its colour and mask bitmaps back. Both paths end in
 * PremultiplyPixels, and the pixels are then copied into a top-down 32-bit DIB section. MenuDpi
 * and MenuIconSize choose the size, calling the newer DPI functions through pointers looked up
 * once in user32.
 */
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
    // Converts the FARPROC to the member's own pointer type; a missing export leaves the member
    // null, and each caller tests for that.
    function = reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

const TDpiFunctions& DpiFunctions() {
    // A function-local static: the lookup runs once, on first use, and C++ makes that
    // initialisation thread-safe.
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
    // A negative height makes the rows top-down, row 0 first, the order IconImagePixels and
    // PremultiplyPixels work in.
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// The resource's own image for the size: the entry of its directory of that width in 32 bits.
bool OwnImagePixels(HINSTANCE module, UINT iconId, int size, std::vector<RGBQUAD>& pixels) {
#pragma pack(push, 2)
    // Packed to 2 so the struct is 14 bytes, the size of an entry in an RT_GROUP_ICON directory;
    // the entries follow a 6-byte header whose count is the WORD at offset 4.
    struct TGroupEntry {
        BYTE Width, Height, ColorCount, Reserved;
        WORD Planes, BitCount;
        DWORD BytesInRes;
        WORD Id;
    };
#pragma pack(pop)
    auto resource = [module](LPCWSTR id, LPCWSTR type, DWORD& bytes) -> const BYTE* {
        HRSRC found = ::FindResourceW(module, id, type);
        HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
        bytes = found ? ::SizeofResource(module, found) : 0;
        return loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
    };
    DWORD bytes = 0;
    const BYTE* group = resource(MAKEINTRESOURCEW(iconId), RT_GROUP_ICON, bytes);
    if (!group || bytes < 6)
        return false;
    const WORD count = *reinterpret_cast<const WORD*>(group + 4);
    // Stops at any entry that would run past the resource's bytes, so a count larger than the data
    // can hold reads no further.
    for (WORD i = 0; i < count && 6 + (i + 1) * sizeof(TGroupEntry) <= bytes; ++i) {
        TGroupEntry entry;
        std::memcpy(&entry, group + 6 + i * sizeof(TGroupEntry), sizeof(entry));
        // A width byte of 0 stands for 256 in icon directories, so a 256-pixel request matches an
        // entry stored as 0.
        if ((entry.Width ? entry.Width : 256) != size || entry.BitCount != 32)
            continue;
        DWORD imageBytes = 0;
        const BYTE* image = resource(MAKEINTRESOURCEW(entry.Id), RT_ICON, imageBytes);
        // The first matching entry decides: if its image does not decode, no later entry is tried
        // and MenuBitmap falls back to ScaledPixels.
        return image && IconImagePixels(image, imageBytes, size, pixels);
    }
    return false;
}

bool ReadPixels(HDC dc, HBITMAP bitmap, int size, std::vector<RGBQUAD>& pixels) {
    BITMAP shape{};
    // Bitmaps taller than the size still pass; GetDIBits below is asked for only size scan lines.
    if (!bitmap || !::GetObjectW(bitmap, sizeof(shape), &shape) || shape.bmWidth != size ||
        shape.bmHeight < size)
        return false;
    BITMAPINFO info = TopDown32(size);
    pixels.assign(static_cast<size_t>(size) * size, RGBQUAD{});
    // GetDIBits converts the bitmap, the 1-bit mask included, to the 32-bit layout of 'info';
    // success needs all size lines copied.
    return ::GetDIBits(dc, bitmap, 0, size, pixels.data(), &info, DIB_RGB_COLORS) == size;
}

} // namespace

UINT MenuDpi() {
    const TDpiFunctions& api = DpiFunctions();
    if (api.GetThreadDpiAwarenessContext && api.GetAwarenessFromDpiAwarenessContext) {
        const int awareness =
            api.GetAwarenessFromDpiAwarenessContext(api.GetThreadDpiAwarenessContext());
        // A DPI-unaware thread is scaled by the system, so it draws at 96.
        if (awareness == DpiUnaware)
            return USER_DEFAULT_SCREEN_DPI;
        // Only per-monitor awareness uses the active window's DPI; system-aware threads and a
        // missing window or DPI fall through to the system DPI.
        if (awareness == DpiPerMonitorAware && api.GetDpiForWindow)
            if (HWND window = ::GetActiveWindow())
                if (UINT dpi = api.GetDpiForWindow(window))
                    return dpi;
    }
    if (api.GetDpiForSystem)
        return api.GetDpiForSystem();
    // The last fallback: the screen's vertical pixels per inch, or 96 when the DC or the value is
    // missing.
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

bool IconImagePixels(const BYTE* image, size_t bytes, int size, std::vector<RGBQUAD>& pixels) {
    BITMAPINFOHEADER header;
    if (!image || size <= 0 || bytes < sizeof(header))
        return false;
    std::memcpy(&header, image, sizeof(header));
    const size_t count = static_cast<size_t>(size) * size;
    // Mask rows hold 1 bit per pixel padded to 4 bytes: size 16 gives (16 + 31) / 32 * 4 = 4
    // bytes, size 48 gives 8.
    const size_t maskStride = (static_cast<size_t>(size) + 31) / 32 * 4;
    // The height counts colour and mask together, hence twice the size; biSize may be larger than
    // BITMAPINFOHEADER, and the colours start right after it.
    if (header.biSize < sizeof(header) || header.biWidth != size || header.biHeight != 2 * size ||
        header.biBitCount != 32 || header.biCompression != BI_RGB ||
        bytes < header.biSize + count * sizeof(RGBQUAD))
        return false;
    const BYTE* colours = image + header.biSize;
    const BYTE* mask = colours + count * sizeof(RGBQUAD);
    // A missing mask is not an error: 'masked' stays all false, so an image without alpha comes
    // out wholly opaque.
    const bool hasMask = bytes >= header.biSize + count * sizeof(RGBQUAD) + maskStride * size;
    pixels.resize(count);
    std::vector<bool> masked(count);
    for (int y = 0; y < size; ++y) {
        const size_t row = static_cast<size_t>(size - 1 - y); // stored bottom-up
        std::memcpy(&pixels[y * size], colours + row * size * sizeof(RGBQUAD),
                    size * sizeof(RGBQUAD));
        if (hasMask)
            for (int x = 0; x < size; ++x)
                masked[y * size + x] = mask[row * maskStride + x / 8] & (0x80 >> (x % 8));
    }
    PremultiplyPixels(pixels, masked);
    return true;
}

void PremultiplyPixels(std::vector<RGBQUAD>& pixels, const std::vector<bool>& masked) {
    // An image whose alpha bytes are all 0 counts as having no alpha; premultiplying it would make
    // every pixel invisible.
    const bool hasAlpha = std::any_of(pixels.begin(), pixels.end(),
                                      [](const RGBQUAD& pixel) { return pixel.rgbReserved != 0; });
    for (size_t i = 0; i < pixels.size(); ++i) {
        RGBQUAD& pixel = pixels[i];
        if (!hasAlpha) {
            // Pixels past the end of 'masked', all of them when it is empty, stay opaque.
            const bool transparent = i < masked.size() && masked[i];
            pixel =
                transparent ? RGBQUAD{} : RGBQUAD{pixel.rgbBlue, pixel.rgbGreen, pixel.rgbRed, 255};
            continue;
        }
        const unsigned alpha = pixel.rgbReserved;
        auto scale = [alpha](BYTE channel) {
            // Adding 127 rounds to nearest: channel 100 at alpha 200 gives 20127 / 255 = 78, and
            // 255 at alpha 255 stays 255.
            return static_cast<BYTE>((channel * alpha + 127) / 255);
        };
        pixel.rgbBlue = scale(pixel.rgbBlue);
        pixel.rgbGreen = scale(pixel.rgbGreen);
        pixel.rgbRed = scale(pixel.rgbRed);
    }
}

namespace {

// The system's image of the icon at the size, scaled from the nearest when the icon has none
// of its own (icon objects are costly, in some systems a trip to a server each).
bool ScaledPixels(HINSTANCE module, UINT iconId, int size, std::vector<RGBQUAD>& pixels) {
    TIconHandle icon(static_cast<HICON>(
        ::LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
    ICONINFO parts{};
    if (!icon || !::GetIconInfo(icon.Get(), &parts))
        return false;
    // GetIconInfo creates colour and mask bitmaps that the caller must delete; they go into
    // holders before any return below.
    const TGdiObject colour(parts.hbmColor), maskBitmap(parts.hbmMask);
    std::vector<RGBQUAD> mask;
    TScreenDC screen;
    if (!screen.Get() || !ReadPixels(screen.Get(), parts.hbmColor, size, pixels))
        return false;
    std::vector<bool> masked;
    if (ReadPixels(screen.Get(), parts.hbmMask, size, mask))
        for (const RGBQUAD& bit : mask)
            masked.push_back(bit.rgbRed != 0);
    PremultiplyPixels(pixels, masked);
    return true;
}

} // namespace

TGdiObject MenuBitmap(HINSTANCE module, UINT iconId, int size) {
    std::vector<RGBQUAD> pixels;
    // A size of 0 or less gives an empty bitmap before any resource is touched.
    if (size <= 0 || (!OwnImagePixels(module, iconId, size, pixels) &&
                      !ScaledPixels(module, iconId, size, pixels)))
        return {};

    BITMAPINFO info = TopDown32(size);
    void* bits = nullptr;
    TGdiObject bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return {};
    // Both paths leave exactly size * size pixels, IconImagePixels by resizing and ReadPixels by
    // assigning, which is the section's size.
    std::memcpy(bits, pixels.data(), pixels.size() * sizeof(RGBQUAD));
    return bitmap;
}
