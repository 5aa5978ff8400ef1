// Random and malformed input at the extension's boundaries: the selection's drop block, the
// media a data object gives, and the command calls. Every case is replayable from its seed.
#include "HandOver.h"
#include "ShellExt.h"
#include "ShellExtTestSupport.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <random>

namespace {

// Cases per boundary; each case is seeded by its own number.
constexpr unsigned Cases = 3000;

using TRandom = std::mt19937;

unsigned Below(TRandom& random, unsigned n) {
    return n ? std::uniform_int_distribution<unsigned>(0, n - 1)(random) : 0;
}

// A path-like run of non-NUL characters: ASCII, Japanese, stray surrogates, anything.
std::wstring RandomName(TRandom& random, unsigned maxLength) {
    std::wstring name(Below(random, maxLength + 1), L'a');
    for (wchar_t& c : name) {
        switch (Below(random, 4)) {
        case 0:
            c = static_cast<wchar_t>(0x20 + Below(random, 0x5F));
            break;
        case 1:
            c = static_cast<wchar_t>(0x3041 + Below(random, 0x50));
            break;
        case 2:
            c = static_cast<wchar_t>(0xD800 + Below(random, 0x800));
            break;
        default:
            c = static_cast<wchar_t>(1 + Below(random, 0xFFFF));
            break;
        }
    }
    return name;
}

// The same for an ANSI list: bytes 1..255, lead bytes and all.
std::string RandomAnsiName(TRandom& random, unsigned maxLength) {
    std::string name(Below(random, maxLength + 1), 'a');
    for (char& c : name)
        c = static_cast<char>(1 + Below(random, 255));
    return name;
}

template <typename TChar> void AppendChars(std::string& bytes, const std::basic_string<TChar>& s) {
    bytes.append(reinterpret_cast<const char*>(s.data()), s.size() * sizeof(TChar));
}

std::wstring AnsiToWide(const std::string& ansi) {
    std::wstring wide(ansi.size(), L'\0');
    wide.resize(::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                      wide.data(), static_cast<int>(wide.size())));
    return wide;
}

// What a drop list holds, worked out independently of the reader: the characters from the
// offset (a trailing odd byte dropped) must contain an empty string, i.e. start with a NUL or
// hold two in a row; the paths are what comes before it. False when there is none.
template <typename TChar>
bool ExpectedList(const std::string& tail, std::vector<std::wstring>& paths) {
    std::basic_string<TChar> chars(reinterpret_cast<const TChar*>(tail.data()),
                                   tail.size() / sizeof(TChar));
    if (!chars.empty() && chars[0] == 0)
        return true;
    const TChar pair[2] = {0, 0};
    const size_t end = chars.find(std::basic_string<TChar>(pair, 2));
    if (end == std::basic_string<TChar>::npos)
        return false;
    size_t start = 0;
    while (start <= end) {
        size_t stop = chars.find(TChar(0), start);
        std::basic_string<TChar> item = chars.substr(start, stop - start);
        if constexpr (sizeof(TChar) == 1)
            paths.push_back(AnsiToWide(item));
        else
            paths.push_back(item);
        start = stop + 1;
    }
    return true;
}

// One random drop block: a well-formed list, then perhaps cut, padded, given a lying offset
// or header, or replaced by plain junk.
struct TDropCase {
    std::string Bytes; // the whole block, header included
    bool Valid = false;
    std::vector<std::wstring> Paths;
};

TDropCase RandomDropCase(unsigned seed) {
    TRandom random(seed);
    TDropCase c;
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = Below(random, 2);
    std::string list;
    if (Below(random, 8) == 0) {
        list.resize(Below(random, 200));
        for (char& b : list)
            b = static_cast<char>(Below(random, 256));
    } else {
        const unsigned count = Below(random, 6);
        for (unsigned i = 0; i < count; ++i) {
            if (header.fWide)
                AppendChars(list, RandomName(random, 1 + Below(random, 2) * 400) + L'\0');
            else
                AppendChars(list, RandomAnsiName(random, 1 + Below(random, 2) * 400) + '\0');
        }
        list.append(header.fWide ? 2 : 1, '\0');
    }
    switch (Below(random, 6)) {
    case 0:
        list.resize(Below(random, static_cast<unsigned>(list.size()) + 1));
        break; // cut
    case 1:
        list.append(Below(random, 9), static_cast<char>(Below(random, 256)));
        break;
    case 2:
        header.pFiles = Below(random, sizeof(DROPFILES) + 2 + list.size() * 2);
        break;
    case 3:
        header.pFiles = sizeof(DROPFILES) + 1 + 2 * Below(random, 4);
        break; // odd offset
    case 4:
        header.pFiles = 0xFFFFFFF0u + Below(random, 16);
        break;
    default:
        break;
    }
    header.pt = {static_cast<LONG>(random()), static_cast<LONG>(random())};
    header.fNC = Below(random, 2);
    if (Below(random, 4) == 0)
        header.fWide = static_cast<BOOL>(random()); // any non-zero value reads as wide
    c.Bytes.assign(reinterpret_cast<const char*>(&header), sizeof(header));
    c.Bytes += list;
    if (Below(random, 16) == 0)
        c.Bytes.resize(Below(random, sizeof(DROPFILES) + 1)); // not even a header

    if (c.Bytes.size() >= sizeof(DROPFILES) && header.pFiles >= sizeof(DROPFILES) &&
        header.pFiles < c.Bytes.size()) {
        const std::string tail = c.Bytes.substr(header.pFiles);
        c.Valid =
            header.fWide ? ExpectedList<wchar_t>(tail, c.Paths) : ExpectedList<char>(tail, c.Paths);
    }
    return c;
}

HGLOBAL BlockOf(const std::string& bytes) {
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block && !bytes.empty()) {
        memcpy(::GlobalLock(block), bytes.data(), bytes.size());
        ::GlobalUnlock(block);
    }
    return block;
}

ComPtr<TShellExtension> NewExtension() {
    ComPtr<TShellExtension> extension;
    extension.Attach(new TShellExtension);
    return extension;
}

// A data object whose GetData answers with a given result and medium, and counts how often
// the medium's owner object is released.
class TMediumDataObject : public TGetDataOnlyObject {
  public:
    TMediumDataObject(HRESULT result, STGMEDIUM medium) : FResult(result), FMedium(medium) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++FRefs; }
    STDMETHODIMP_(ULONG) Release() override { return --FRefs; } // lives on the stack
    STDMETHODIMP GetData(FORMATETC*, STGMEDIUM* medium) override {
        *medium = FMedium;
        return FResult;
    }
    ULONG FRefs = 1;

  private:
    HRESULT FResult;
    STGMEDIUM FMedium;
};

// The reference count an object is left with.
ULONG RefsOf(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

const std::vector<std::wstring> Earlier = {L"C:\\earlier\\a.txt", L"D:\\日本\\b.txt"};

} // namespace

TEST(ShellExtFuzz, DropBlocksAreReadWholeOrRefusedWithNothingChanged) {
    unsigned valid = 0;
    for (unsigned seed = 1; seed <= Cases; ++seed) {
        const TDropCase c = RandomDropCase(seed);
        valid += c.Valid;
        HGLOBAL block = BlockOf(c.Bytes);
        std::vector<std::wstring> paths = Earlier;
        const bool read = ReadDropList(block, paths);
        EXPECT_EQ(c.Valid, read) << "seed " << seed << ", " << c.Bytes.size() << " bytes";
        EXPECT_EQ(c.Valid ? c.Paths : Earlier, paths) << "seed " << seed;

        // The handler keeps its earlier selection when it refuses a block.
        ComPtr<TShellExtension> extension = NewExtension();
        ASSERT_EQ(S_OK, extension->Initialize(nullptr, BlockDataObject(MakeDrop(Earlier)).Get(),
                                              nullptr));
        EXPECT_EQ(c.Valid ? S_OK : E_INVALIDARG,
                  extension->Initialize(nullptr, BlockDataObject(block).Get(), nullptr))
            << "seed " << seed;
        EXPECT_EQ(JoinPathLines(c.Valid ? c.Paths : Earlier), extension->Files())
            << "seed " << seed;
        if (HasFatalFailure() || HasFailure())
            break; // one replayable seed is enough
    }
    // The generator must reach both outcomes in quantity to test anything.
    EXPECT_GT(valid, Cases / 4);
    EXPECT_LT(valid, Cases * 3 / 4);
    std::vector<std::wstring> paths = Earlier;
    EXPECT_FALSE(ReadDropList(nullptr, paths));
    EXPECT_EQ(Earlier, paths);
}

TEST(ShellExtFuzz, OtherMediaAndFailedRequestsLeaveTheSelection) {
    ComPtr<IStream> stream;
    ASSERT_EQ(S_OK, ::CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    TMediumDataObject owner(S_OK, STGMEDIUM{});
    struct {
        const char* Name;
        HRESULT GetDataResult;
        DWORD Tymed;
        bool WithStream;
        bool WithOwner;
        HRESULT Expected;
    } rows[] = {
        {"stream", S_OK, TYMED_ISTREAM, true, false, E_INVALIDARG},
        {"stream with an owner", S_OK, TYMED_ISTREAM, true, true, E_INVALIDARG},
        {"null medium", S_OK, TYMED_NULL, false, false, E_INVALIDARG},
        {"global without a block", S_OK, TYMED_HGLOBAL, false, false, E_INVALIDARG},
        {"global of a metafile kind", S_OK, TYMED_GDI, false, false, E_INVALIDARG},
        {"refused format", DV_E_FORMATETC, TYMED_NULL, false, false, DV_E_FORMATETC},
        {"refused medium", DV_E_TYMED, TYMED_NULL, false, false, DV_E_TYMED},
        {"out of memory", E_OUTOFMEMORY, TYMED_NULL, false, false, E_OUTOFMEMORY},
        {"unexpected", E_UNEXPECTED, TYMED_NULL, false, false, E_UNEXPECTED},
    };
    for (const auto& row : rows) {
        STGMEDIUM medium{};
        medium.tymed = row.Tymed;
        if (row.WithStream)
            medium.pstm = stream.Get(), stream->AddRef();
        if (row.WithOwner)
            medium.pUnkForRelease = &owner, owner.AddRef();
        const ULONG streamRefs = RefsOf(stream.Get()) - (row.WithStream ? 1 : 0);
        const ULONG ownerRefs = owner.FRefs - (row.WithOwner ? 1 : 0);
        TMediumDataObject data(row.GetDataResult, medium);

        ComPtr<TShellExtension> extension = NewExtension();
        ASSERT_EQ(S_OK, extension->Initialize(nullptr, BlockDataObject(MakeDrop(Earlier)).Get(),
                                              nullptr));
        EXPECT_EQ(row.Expected, extension->Initialize(nullptr, &data, nullptr)) << row.Name;
        EXPECT_EQ(JoinPathLines(Earlier), extension->Files()) << row.Name;
        if (SUCCEEDED(row.GetDataResult)) {
            // What GetData handed over is given back exactly once: an interface always, and
            // the owner object too when there is one.
            EXPECT_EQ(streamRefs, RefsOf(stream.Get())) << row.Name;
            EXPECT_EQ(ownerRefs, owner.FRefs) << row.Name;
        }
        EXPECT_EQ(1u, data.FRefs) << row.Name << ": the data object is not kept";
    }
    EXPECT_EQ(1u, RefsOf(stream.Get()));
}

// The command calls against the built module, which holds the descriptions.
class ShellExtCommandFuzz : public ::testing::Test {
  protected:
    THandlerModule FModule{DistDll()};
};

TEST_F(ShellExtCommandFuzz, CommandStringsStayInsideAnyBuffer) {
    ASSERT_TRUE(FModule);
    ComPtr<IContextMenu> handler = FModule.CreateHandler();
    ASSERT_TRUE(handler);
    std::wstring descriptions[CommandCount];
    for (UINT offset = 0; offset < CommandCount; ++offset) {
        wchar_t full[256] = L"";
        ASSERT_EQ(S_OK, handler->GetCommandString(offset, GCS_VERBW, nullptr,
                                                  reinterpret_cast<char*>(full), 256));
        descriptions[offset] = full;
        ASSERT_FALSE(descriptions[offset].empty());
    }
    const UINT types[] = {GCS_VERBA, GCS_HELPTEXTA, GCS_VALIDATEA, 3,
                          GCS_VERBW, GCS_HELPTEXTW, GCS_VALIDATEW, 7,
                          0x14,      0xFFFFFFFF};
    constexpr size_t Guard = 64;
    for (unsigned seed = 1; seed <= Cases; ++seed) {
        TRandom random(seed);
        UINT_PTR offset;
        switch (Below(random, 4)) {
        case 0:
            offset = Below(random, 8);
            break;
        case 1:
            offset = static_cast<UINT_PTR>(random()) << 32 | random();
            break;
        case 2:
            offset = static_cast<UINT_PTR>(-1) - Below(random, 4);
            break;
        default:
            offset = Below(random, CommandCount);
            break;
        }
        const UINT type = types[Below(random, std::size(types))];
        const UINT cchMax = Below(random, 3) == 0 ? Below(random, 3) : Below(random, 80);
        const bool nullBuffer = Below(random, 8) == 0;
        // Room for cchMax characters of either width, and guard bytes behind it.
        std::string buffer(cchMax * sizeof(wchar_t) + Guard, '#');
        HRESULT result = handler->GetCommandString(offset, type, nullptr,
                                                   nullBuffer ? nullptr : buffer.data(), cchMax);
        const bool known = offset < CommandCount;
        EXPECT_EQ(known ? S_OK : E_INVALIDARG, result) << "seed " << seed;

        std::string expected(buffer.size(), '#');
        if (known && !nullBuffer && cchMax > 0) {
            const std::wstring& text = descriptions[offset];
            if (type == GCS_VERBW) {
                std::wstring part = text.substr(0, cchMax - 1);
                memcpy(expected.data(), part.c_str(), (part.size() + 1) * sizeof(wchar_t));
            } else if (type == GCS_VERBA) {
                std::string ansi(text.size() * 2, '\0');
                ansi.resize(::WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()),
                                                  ansi.data(), int(ansi.size()), nullptr, nullptr));
                ansi.resize(std::min<size_t>(ansi.size(), cchMax - 1));
                memcpy(expected.data(), ansi.c_str(), ansi.size() + 1);
            }
        }
        EXPECT_EQ(expected, buffer) << "seed " << seed << ": offset " << offset << ", type " << type
                                    << ", cchMax " << cchMax;
        if (HasFailure())
            break;
    }
}

TEST_F(ShellExtCommandFuzz, InvokeRefusesTextVerbsAndUnknownOffsets) {
    ASSERT_TRUE(FModule);
    ComPtr<IContextMenu> handler = FModule.CreateHandler();
    ASSERT_TRUE(handler);
    const char* const verbs[] = {"open", "", "Ferrant", "0", "\x93\xfa\x96\x7b"};
    for (unsigned seed = 1; seed <= Cases; ++seed) {
        TRandom random(seed);
        CMINVOKECOMMANDINFOEX info{};
        info.cbSize =
            Below(random, 2) ? sizeof(CMINVOKECOMMANDINFOEX) : sizeof(CMINVOKECOMMANDINFO);
        info.fMask = static_cast<DWORD>(random());
        info.hwnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(Below(random, 0x10000)));
        info.nShow = static_cast<int>(random());
        info.lpParameters = Below(random, 2) ? "x y" : nullptr;
        info.lpVerbW = L"open";
        // Any verb that is a pointer: refused quietly, whatever the other members say.
        info.lpVerb = verbs[Below(random, std::size(verbs))];
        EXPECT_EQ(E_FAIL, handler->InvokeCommand(reinterpret_cast<CMINVOKECOMMANDINFO*>(&info)))
            << "seed " << seed;
        if (HasFailure())
            break;
    }
    // Unknown offsets, a few (each shows its box): any high bits make it a pointer.
    TRandom random(1);
    for (int i = 0; i < 8; ++i) {
        const UINT offset = CommandCount + Below(random, 0xFFFF - CommandCount);
        HRESULT result = E_UNEXPECTED;
        std::wstring box = ObserveMessageBox([&] { result = InvokeOffset(handler.Get(), offset); });
        EXPECT_EQ(E_INVALIDARG, result) << offset;
        EXPECT_EQ(L"FAIL: IContextMenu.InvokeCommand", box) << offset;
    }
}
