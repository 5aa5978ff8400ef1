#include "ImageList.h"

#include "Errors.h"
#include "Handles.h"

TImageList::TImageList(HINSTANCE instance, UINT bitmapId, int width, int height,
                       COLORREF transparent, UINT colorFlags) {
    TGdiObject bitmap(::LoadImageW(instance, MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0,
                                   LR_CREATEDIBSECTION));
    if (!bitmap)
        throw EVesmoError(SysErrorMessage(::GetLastError()));
    BITMAP info{};
    ::GetObjectW(bitmap.Get(), sizeof(info), &info);
    FHandle = ::ImageList_Create(width, height, colorFlags | ILC_MASK, info.bmWidth / width, 0);
    if (!FHandle)
        throw EVesmoError(SysErrorMessage(ERROR_NOT_ENOUGH_MEMORY));
    ::ImageList_AddMasked(FHandle, static_cast<HBITMAP>(bitmap.Get()), transparent);
}

TImageList::~TImageList() {
    if (FHandle)
        ::ImageList_Destroy(FHandle);
}
