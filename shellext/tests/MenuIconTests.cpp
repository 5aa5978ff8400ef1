// The classic menu's items carry their tools' icons as the file manager's own items do: 32-bit
// top-down bitmaps with premultiplied alpha, at the small-icon size of the menu's DPI, owned by
// the handler. Built twice: for the display of 96 DPI and for one of VESMO_TEST_DPI.
#include "ShellExt.h"
#include "ShellExtTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

const wchar_t* const Tools[] = {L"Ferrant", L"Cobbet", L"Tamsel"};

// The calling thread's DPI awareness for the object's lifetime.
class TThreadDpiAwareness {
  public:
    // The first of the contexts (DPI_AWARENESS_CONTEXT values) the system takes.
    explicit TThreadDpiAwareness(std::initializer_list<INT_PTR> contexts) {
        auto set = reinterpret_cast<HANDLE(WINAPI*)(HANDLE)>(reinterpret_cast<void (*)()>(
            ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
        FSet = set;
        for (INT_PTR context : contexts)
            if (set && (FOld = set(reinterpret_cast<HANDLE>(context))) != nullptr)
                return;
    }
    ~TThreadDpiAwareness() {
        if (FOld)
            FSet(FOld);
    }
    TThreadDpiAwareness(const TThreadDpiAwareness&) = delete;
    TThreadDpiAwareness& operator=(const TThreadDpiAwareness&) = delete;
    explicit operator bool() const { return FOld != nullptr; }

  private:
    HANDLE(WINAPI* FSet)(HANDLE) = nullptr;
    HANDLE FOld = nullptr;
};

constexpr INT_PTR Unaware = -1, PerMonitorAware = -3, PerMonitorAwareV2 = -4;

// What an item must show: the icon's own image for the size, top row first, as 0xAARRGGBB.
// Our drawings are either opaque or transparent, so premultiplied they keep their colours or
// are all zero.
std::vector<DWORD> ExpectedPixels(const std::string& image, int size) {
    std::vector<DWORD> pixels;
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
    const size_t maskStride = (size + 31) / 32 * 4;
    if (image.size() < sizeof(*header) || header->biWidth != size || header->biBitCount != 32 ||
        image.size() < header->biSize + size * size * 4 + maskStride * size) {
        ADD_FAILURE() << "the icon has no 32-bit image of " << size << " pixels";
        return pixels;
    }
    const auto* colours = reinterpret_cast<const DWORD*>(image.data() + header->biSize);
    const auto* mask = reinterpret_cast<const BYTE*>(colours + size * size);
    for (int y = 0; y < size; ++y) {
        const int row = size - 1 - y; // stored bottom-up
        for (int x = 0; x < size; ++x) {
            DWORD pixel = colours[row * size + x];
            const bool masked = mask[row * maskStride + x / 8] & (0x80 >> (x % 8));
            EXPECT_TRUE(pixel >> 24 == 0 || pixel >> 24 == 255);
            pixels.push_back(masked || pixel >> 24 == 0 ? 0 : pixel);
        }
    }
    return pixels;
}

class MenuIconTest : public RegisteredHandlerTest {
  protected:
    void SetUp() override {
        RegisteredHandlerTest::SetUp();
        for (const wchar_t* tool : Tools)
            SetToolFolder(tool, L"C:\\Tools\\");
    }
    // The images of our three items in a fresh menu of the handler.
    std::vector<HBITMAP> ItemImages(IContextMenu* handler) {
        TMenuHandle menu(::CreatePopupMenu());
        ::AppendMenuW(menu.Get(), MF_STRING, 1, L"開く(&O)");
        EXPECT_EQ(MAKE_HRESULT(SEVERITY_SUCCESS, 0, 3),
                  handler->QueryContextMenu(menu.Get(), 0, 100, 0x7FFF, CMF_NORMAL));
        std::vector<HBITMAP> images;
        for (UINT offset = 0; offset < CommandCount; ++offset) {
            MENUITEMINFOW item{};
            item.cbSize = sizeof(item);
            item.fMask = MIIM_BITMAP | MIIM_ID;
            EXPECT_TRUE(::GetMenuItemInfoW(menu.Get(), 1 + offset, TRUE, &item));
            EXPECT_EQ(100 + offset, item.wID);
            images.push_back(item.hbmpItem);
        }
        return images;
    }
};

} // namespace

TEST_F(MenuIconTest, ItemsCarryTheirToolsIconAtTheMenusSizeUntilTheHandlerGoes) {
    // As the file manager: aware of each monitor's DPI, its window active.
    TThreadDpiAwareness aware({PerMonitorAwareV2, PerMonitorAware});
    if (!aware)
        GTEST_SKIP() << "this system sets no DPI awareness per thread";
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr,
                                    nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    ::SetForegroundWindow(window);
    ::SetActiveWindow(window);
    const int size = ::MulDiv(16, VESMO_TEST_DPI, 96);

    const std::vector<HBITMAP> images = ItemImages(FHandler.Get());
    for (UINT offset = 0; offset < CommandCount; ++offset) {
        SCOPED_TRACE(testing::PrintToString(Tools[offset]));
        DIBSECTION section{};
        ASSERT_EQ(int(sizeof(section)), ::GetObjectW(images[offset], sizeof(section), &section))
            << "a DIB section";
        EXPECT_EQ(32, section.dsBm.bmBitsPixel);
        EXPECT_EQ(size, section.dsBmih.biWidth);
        // Some systems report a top-down section's height positive: the pixels below show
        // the top row first.
        EXPECT_EQ(size, std::abs(section.dsBmih.biHeight));
        ASSERT_TRUE(section.dsBm.bmBits);
        const auto* bits = static_cast<const DWORD*>(section.dsBm.bmBits);
        const std::vector<DWORD> shown(bits, bits + size * size);
        EXPECT_EQ(
            ExpectedPixels(IconImage(FActivated->Handle(), CommandAt(offset).Icon, size), size),
            shown)
            << "the tool's own image for " << size << " pixels, top row first";
        int transparent = 0, opaque = 0;
        for (DWORD pixel : shown) {
            transparent += pixel >> 24 == 0;
            opaque += pixel >> 24 == 255;
        }
        EXPECT_GT(transparent, 0);
        EXPECT_GT(opaque, 0);
    }
    EXPECT_EQ(3u, std::set<HBITMAP>(images.begin(), images.end()).size());
    EXPECT_EQ(images, ItemImages(FHandler.Get())) << "one set per handler, however many menus";

    FHandler.Reset();
    for (HBITMAP image : images)
        EXPECT_EQ(0u, ::GetObjectType(image)) << "freed with the handler";
    ::DestroyWindow(window);
}

TEST_F(MenuIconTest, AThreadTheSystemScalesGetsTheDesignSize) {
    TThreadDpiAwareness unaware({Unaware});
    if (!unaware)
        GTEST_SKIP() << "this system sets no DPI awareness per thread";
    for (HBITMAP image : ItemImages(FHandler.Get())) {
        BITMAP shape{};
        ASSERT_TRUE(::GetObjectW(image, sizeof(shape), &shape));
        EXPECT_EQ(16, shape.bmWidth);
        EXPECT_EQ(16, shape.bmHeight);
    }
}
