// An owned image list (HIMAGELIST), for tool bars and list views. Its images are the size of the
// 96-DPI layout scaled to a DPI, cut from the bitmap drawn nearest that size: a larger drawing
// is chosen where one exists, and a smaller one is enlarged only by whole multiples (pixel
// doubling) and centred, never stretched by a fraction, so images stay sharp at any scaling.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

class TImageList {
  public:
    // Small images cut from a bitmap resource strip of `width` x `height` cells (the 96-DPI
    // size); `transparent` marks the background. `dpi` 0 is the system DPI. Throws
    // EVesmoError when the bitmap is missing.
    TImageList(HINSTANCE instance, UINT bitmapId, int width, int height, COLORREF transparent,
               UINT colorFlags = ILC_COLOR4, UINT dpi = 0);
    ~TImageList();
    TImageList(const TImageList&) = delete;
    TImageList& operator=(const TImageList&) = delete;

    // The same images drawn at a larger cell size, used where the DPI asks for that size or
    // more. Throws EVesmoError when the bitmap is missing.
    void AddSource(UINT bitmapId, int width, int height);
    // Redraws every image at the DPI; the handle stays the same.
    void SetDpi(UINT dpi);
    UINT Dpi() const { return FDpi; }

    HIMAGELIST Handle() const { return FHandle; }
    int Count() const { return ::ImageList_GetImageCount(FHandle); }
    // The object of an image list made by this class; nullptr for any other.
    static TImageList* FromHandle(HIMAGELIST list);

  private:
    struct TSource {
        UINT BitmapId;
        int Width, Height;
    };
    const TSource& SourceToDraw() const;
    void Render();

    HINSTANCE FInstance;
    std::vector<TSource> FSources; // by growing width
    int FWidth, FHeight;           // design units
    COLORREF FTransparent;
    UINT FColorFlags;
    UINT FDpi;
    HIMAGELIST FHandle = nullptr;
};
