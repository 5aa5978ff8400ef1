// An owned image list (HIMAGELIST), for tool bars and list views.
#pragma once

#include <windows.h>
#include <commctrl.h>

class TImageList {
  public:
    // Small images cut from a bitmap resource strip; `transparent` marks the background.
    // Throws EVesmoError when the bitmap is missing.
    TImageList(HINSTANCE instance, UINT bitmapId, int width, int height, COLORREF transparent,
               UINT colorFlags = ILC_COLOR4);
    ~TImageList();
    TImageList(const TImageList&) = delete;
    TImageList& operator=(const TImageList&) = delete;

    HIMAGELIST Handle() const { return FHandle; }
    int Count() const { return ::ImageList_GetImageCount(FHandle); }

  private:
    HIMAGELIST FHandle = nullptr;
};
