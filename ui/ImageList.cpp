/*
 * Builds and owns an image list whose cell size is the design size scaled to a DPI, filled from
 * one of several bitmap strips. The constructor and SetDpi both call Render. Render picks a strip
 * with SourceToDraw and loads it. It creates the list once, or resizes it (which empties it), then
 * adds the images either as drawn or enlarged by a whole factor onto a larger bitmap. A
 * process-wide map from handle to object lets FromHandle find the object: Render fills it when the
 * list is created and the destructor empties it.
 */
#include "ImageList.h"

#include "Errors.h"
#include "Handles.h"
#include "Window.h"

#include <algorithm>
#include <map>

namespace {

// A function-local static, so the map exists before the first constructor uses it.
std::map<HIMAGELIST, TImageList*>& Registry() {
    static std::map<HIMAGELIST, TImageList*> lists;
    return lists;
}

TGdiObject LoadStrip(HINSTANCE instance, UINT bitmapId) {
    TGdiObject bitmap(::LoadImageW(instance, MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0,
                                   LR_CREATEDIBSECTION));
    // The message comes from the error LoadImageW left behind, such as a resource id that is not
    // in the module.
    if (!bitmap)
        throw EVesmoError(SysErrorMessage(::GetLastError()));
    return bitmap;
}

// Device contexts of the screen for copying between bitmaps, released on every path.
struct TMemoryDC {
    HDC DC = ::CreateCompatibleDC(nullptr);
    HGDIOBJ Old = nullptr;
    // The bitmap that was selected before is kept so the destructor can put it back before
    // deleting the DC.
    explicit TMemoryDC(HGDIOBJ bitmap) { Old = ::SelectObject(DC, bitmap); }
    ~TMemoryDC() {
        ::SelectObject(DC, Old);
        ::DeleteDC(DC);
    }
};

} // namespace

// Render runs here, so a missing bitmap makes the constructor throw.
TImageList::TImageList(HINSTANCE instance, UINT bitmapId, int width, int height,
                       COLORREF transparent, UINT colorFlags, UINT dpi)
    : FInstance(instance), FSources{{bitmapId, width, height}}, FWidth(width), FHeight(height),
      FTransparent(transparent), FColorFlags(colorFlags), FDpi(dpi ? dpi : SystemDpi()) {
    Render();
}

TImageList::~TImageList() {
    if (FHandle) {
        Registry().erase(FHandle);
        ::ImageList_Destroy(FHandle);
    }
}

TImageList* TImageList::FromHandle(HIMAGELIST list) {
    auto found = Registry().find(list);
    return found == Registry().end() ? nullptr : found->second;
}

void TImageList::AddSource(UINT bitmapId, int width, int height) {
    // Only the chosen strip's id is remembered; sorting may move it, and a redraw happens only
    // when the new source becomes the one to draw.
    UINT drawn = SourceToDraw().BitmapId;
    FSources.push_back({bitmapId, width, height});
    std::sort(FSources.begin(), FSources.end(),
              [](const TSource& a, const TSource& b) { return a.Width < b.Width; });
    // A drawing for another DPI leaves the images as they are.
    if (SourceToDraw().BitmapId != drawn)
        Render();
}

// The largest drawing that fits the cells at the DPI, else the smallest there is.
const TImageList::TSource& TImageList::SourceToDraw() const {
    // FSources is sorted by width, so the loop ends on the widest strip that fits both ways.
    // Example: with strips of 16 and 24 pixels, 20-pixel cells take 16 and 32-pixel cells take 24.
    int width = ScaleDpi(FWidth, FDpi), height = ScaleDpi(FHeight, FDpi);
    const TSource* source = &FSources.front();
    for (const TSource& candidate : FSources) {
        if (candidate.Width <= width && candidate.Height <= height)
            source = &candidate;
    }
    return *source;
}

void TImageList::SetDpi(UINT dpi) {
    if (dpi == FDpi)
        return;
    FDpi = dpi;
    Render();
}

void TImageList::Render() {
    int width = ScaleDpi(FWidth, FDpi), height = ScaleDpi(FHeight, FDpi);
    const TSource* source = &SourceToDraw();
    TGdiObject strip = LoadStrip(FInstance, source->BitmapId);
    BITMAP info{};
    ::GetObjectW(strip.Get(), sizeof(info), &info);
    // The number of images is the strip's width divided by one image's width: a 160-pixel strip of
    // 16-pixel images gives 10.
    int count = info.bmWidth / source->Width;

    if (FHandle) {
        ::ImageList_SetIconSize(FHandle, width, height); // also removes the images
    } else {
        FHandle = ::ImageList_Create(width, height, FColorFlags | ILC_MASK, count, 0);
        if (!FHandle)
            throw EVesmoError(SysErrorMessage(ERROR_NOT_ENOUGH_MEMORY));
        Registry()[FHandle] = this;
    }
    // A strip already at the cell size is added unchanged.
    if (source->Width == width && source->Height == height) {
        ::ImageList_AddMasked(FHandle, static_cast<HBITMAP>(strip.Get()), FTransparent);
        return;
    }
    // Whole multiples only, centred in the cell: no blurred or uneven pixels.
    int factor = std::max(1, std::min(width / source->Width, height / source->Height));
    // Example: 24-pixel cells and a 16-pixel source give factor 1, drawn at 16 with an offset of
    // 4. 32-pixel cells give factor 2, filling the cell.
    int drawnWidth = source->Width * factor, drawnHeight = source->Height * factor;
    HDC screen = ::GetDC(nullptr);
    TGdiObject cells(::CreateCompatibleBitmap(screen, width * count, height));
    ::ReleaseDC(nullptr, screen);
    if (!cells)
        throw EVesmoError(SysErrorMessage(ERROR_NOT_ENOUGH_MEMORY));
    {
        TMemoryDC from(strip.Get()), to(cells.Get());
        RECT all{0, 0, width * count, height};
        // The margins around each centred image are painted in the transparent colour, so
        // ImageList_AddMasked masks them out. COLORONCOLOR copies pixels without blending them.
        HBRUSH background = ::CreateSolidBrush(FTransparent);
        ::FillRect(to.DC, &all, background);
        ::DeleteObject(background);
        ::SetStretchBltMode(to.DC, COLORONCOLOR);
        for (int i = 0; i < count; ++i) {
            ::StretchBlt(to.DC, i * width + (width - drawnWidth) / 2, (height - drawnHeight) / 2,
                         drawnWidth, drawnHeight, from.DC, i * source->Width, 0, source->Width,
                         source->Height, SRCCOPY);
        }
    }
    ::ImageList_AddMasked(FHandle, static_cast<HBITMAP>(cells.Get()), FTransparent);
}
