// Shortening a path to a pixel width: the drive, then the folders from the front are replaced
// by "...", C:\a\b\file.txt becoming C:\...\b\file.txt, then C:\...\file.txt, then
// ...\file.txt, then file.txt. The file name is never cut, so the result may still be wider.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// The width of a text in pixels.
using TTextWidthFunc = std::function<int(const std::wstring& text)>;

// The path shortened until `textWidth` of it is at most `maxWidth`.
std::wstring ShortenPath(const std::wstring& path, int maxWidth, const TTextWidthFunc& textWidth);
// The same, measured in a font on the screen.
std::wstring ShortenPath(const std::wstring& path, int maxWidth, HFONT font);
// The width of a text in pixels in a font on the screen.
int TextWidth(HFONT font, const std::wstring& text);
