#include "PathShorten.h"

namespace {

const wchar_t* const KEllipsis = L"...\\";

// Drops the first folder of a folder part, leaving "...\" in its place.
std::wstring CutFirstFolder(std::wstring folders) {
    if (folders == L"\\")
        return {};
    bool rooted = !folders.empty() && folders.front() == L'\\';
    if (rooted)
        folders.erase(0, 1);
    // Only the mark of an earlier cut goes here: a folder whose name begins with "." is a
    // folder like any other.
    if (folders.starts_with(KEllipsis))
        folders.erase(0, 4);
    size_t slash = folders.find(L'\\');
    folders = slash == std::wstring::npos ? std::wstring() : KEllipsis + folders.substr(slash + 1);
    return rooted ? L"\\" + folders : folders;
}

} // namespace

std::wstring ShortenPath(const std::wstring& path, int maxWidth, const TTextWidthFunc& textWidth) {
    std::wstring drive = path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : std::wstring();
    std::wstring rest = path.substr(drive.size());
    size_t lastSlash = rest.rfind(L'\\');
    std::wstring folders =
        lastSlash == std::wstring::npos ? std::wstring() : rest.substr(0, lastSlash + 1);
    std::wstring name = rest.substr(folders.size());
    while (textWidth(drive + folders + name) > maxWidth && (!drive.empty() || !folders.empty())) {
        if (folders == L"\\...\\") {
            drive.clear();
            folders = KEllipsis;
        } else if (folders == L"\\" && !drive.empty()) {
            // "C:" without its "\" would name another folder (the drive's current one).
            drive.clear();
            folders.clear();
        } else if (!folders.empty()) {
            folders = CutFirstFolder(std::move(folders));
        } else {
            drive.clear();
        }
    }
    return drive + folders + name;
}

namespace {

// A screen DC with a font selected, for measuring.
class TMeasureDC {
  public:
    explicit TMeasureDC(HFONT font)
        : FDC(::GetDC(nullptr)),
          FOld(::SelectObject(FDC, font ? font : ::GetStockObject(DEFAULT_GUI_FONT))) {}
    ~TMeasureDC() {
        ::SelectObject(FDC, FOld);
        ::ReleaseDC(nullptr, FDC);
    }
    TMeasureDC(const TMeasureDC&) = delete;
    TMeasureDC& operator=(const TMeasureDC&) = delete;
    int Width(const std::wstring& text) const {
        SIZE size{};
        ::GetTextExtentPoint32W(FDC, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

  private:
    HDC FDC;
    HGDIOBJ FOld;
};

} // namespace

int TextWidth(HFONT font, const std::wstring& text) {
    return TMeasureDC(font).Width(text);
}

std::wstring ShortenPath(const std::wstring& path, int maxWidth, HFONT font) {
    TMeasureDC dc(font);
    return ShortenPath(path, maxWidth, [&dc](const std::wstring& text) { return dc.Width(text); });
}
