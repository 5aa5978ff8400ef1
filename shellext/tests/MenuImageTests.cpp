// Icon images as the menu items need them, from the bytes of an icon resource: rows top first,
// colours premultiplied by alpha, the mask standing in for alpha where an image has none.
#include "MenuIcons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A 32-bit icon image of 2 by 2 pixels as an icon resource stores it: the header (of twice the
// height), the colours bottom row first, then the mask (a 32-bit row each), bottom row first.
std::string IconImage(const DWORD (&topDown)[4], const BYTE (&maskTopDown)[2],
                      bool withMask = true) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = 2;
    header.biHeight = 4;
    header.biPlanes = 1;
    header.biBitCount = 32;
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof(header));
    const DWORD colours[4] = {topDown[2], topDown[3], topDown[0], topDown[1]};
    bytes.append(reinterpret_cast<const char*>(colours), sizeof(colours));
    if (withMask) {
        const DWORD mask[2] = {maskTopDown[1], maskTopDown[0]};
        bytes.append(reinterpret_cast<const char*>(mask), sizeof(mask));
    }
    return bytes;
}

std::vector<DWORD> Pixels(const std::string& image, int size) {
    std::vector<RGBQUAD> pixels;
    if (!IconImagePixels(reinterpret_cast<const BYTE*>(image.data()), image.size(), size, pixels))
        return {};
    std::vector<DWORD> values(pixels.size());
    std::memcpy(values.data(), pixels.data(), values.size() * sizeof(DWORD));
    return values;
}

} // namespace

TEST(MenuImage, RowsComeTopFirstWithColoursPremultiplied) {
    // 0xAARRGGBB, top row first; the mask is ignored where the image has alpha.
    const DWORD image[4] = {0xFF102030, 0x80FF8000, 0x00FFFFFF, 0x40404040};
    EXPECT_EQ((std::vector<DWORD>{0xFF102030, 0x80804000, 0x00000000, 0x40101010}),
              Pixels(IconImage(image, {0x80, 0x00}), 2));
}

TEST(MenuImage, AnImageWithoutAlphaTakesItFromItsMask) {
    // Mask bits: the top row's left pixel and the bottom row's right one are transparent.
    const DWORD image[4] = {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC};
    EXPECT_EQ((std::vector<DWORD>{0x00000000, 0xFF445566, 0xFF778899, 0x00000000}),
              Pixels(IconImage(image, {0x80, 0x40}), 2));
    EXPECT_EQ((std::vector<DWORD>{0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC}),
              Pixels(IconImage(image, {0, 0}, false), 2))
        << "no mask stored: all opaque";
}

TEST(MenuImage, OtherImagesAreRefused) {
    const DWORD image[4] = {};
    const std::string good = IconImage(image, {0, 0});
    EXPECT_TRUE(Pixels(good, 3).empty()) << "another size";
    EXPECT_TRUE(Pixels(good.substr(0, good.size() - 12), 2).empty()) << "cut short";
    std::string eightBits = good;
    reinterpret_cast<BITMAPINFOHEADER*>(eightBits.data())->biBitCount = 8;
    EXPECT_TRUE(Pixels(eightBits, 2).empty());
    EXPECT_TRUE(Pixels("\x89PNG\r\n\x1a\n", 2).empty());
    EXPECT_TRUE(Pixels(good, 0).empty());
}
