/*
 * Guesses which code page a file's bytes are in and decodes them to UTF-16 text. Detection first
 * asks the system's multi-language COM service and falls back to DetectJapaneseCodePage only when
 * the service cannot be created or reports E_NOTIMPL. That fallback checks byte-order marks,
 * binary bytes, ISO-2022-JP escapes and UTF-8 validity, then weighs Shift_JIS against EUC-JP byte
 * statistics. Because the service wants writable bytes, it is handed a copy, a copy-on-write file
 * mapping, or the whole file read from its start with the position put back. TEncoding decodes
 * with a pure-ASCII fast path, its own UTF-16 loop, MultiByteToWideChar, and the COM service as a
 * last resort.
 */
#include "CodePage.h"

#include "Errors.h"
#include "Handles.h"

#include <mlang.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// The import libraries here lack this interface id.
const IID KIIDMultiLanguage2 = {
    0xDCCFC164, 0x2B38, 0x11D2, {0xB7, 0xEC, 0x00, 0xC0, 0x4F, 0x8F, 0x5D, 0x9A}};

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    // substr clamps to the size, so a buffer shorter than the prefix just compares unequal instead
    // of throwing.
    return bytes.substr(0, prefix.size()) == prefix;
}

// A control byte that text files do not hold (tab, line ends, form feed and ESC they may).
bool IsBinaryByte(unsigned char c) {
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1B;
}

bool IsValidUtf8(std::string_view bytes, bool& sawMultiByte) {
    sawMultiByte = false;
    size_t i = 0;
    while (i < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[i]);
        // The lead byte gives the count of continuation bytes: C2–DF one, E0–EF two, F0–F4 three;
        // 80–C1 and F5–FF never lead a sequence and give 99, the marker for invalid.
        size_t extra = c < 0x80                 ? 0
                       : c >= 0xC2 && c <= 0xDF ? 1
                       : (c & 0xF0) == 0xE0     ? 2
                       : c >= 0xF0 && c <= 0xF4 ? 3
                                                : 99;
        // A sequence running past the end is invalid, so a buffer cut mid-character fails:
        // "\xE3\x81" has i=0, extra=2, and 2 >= 2.
        if (extra == 99 || i + extra >= bytes.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        }
        // Pure ASCII also passes as valid; this flag lets the caller tell real UTF-8 from ASCII.
        sawMultiByte = sawMultiByte || extra > 0;
        i += extra + 1;
    }
    return true;
}

struct TDoubleByteStats {
    size_t Errors = 0;
    size_t Pairs = 0;
    size_t Kana = 0; // pairs in the hiragana/katakana rows: the commonest in Japanese text
};

TDoubleByteStats ScanShiftJis(std::string_view bytes) {
    TDoubleByteStats stats;
    // Bytes below 0x80 and the half-width katakana A1–DF stand alone; any other byte must lead a
    // two-byte pair.
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80 || (c >= 0xA1 && c <= 0xDF))
            continue;
        bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        // A non-lead byte, or a lead byte that is the buffer's last, counts as one error and the
        // scan goes on.
        if (!lead || i + 1 >= bytes.size()) {
            ++stats.Errors;
            continue;
        }
        auto t = static_cast<unsigned char>(bytes[i + 1]);
        if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) {
            ++stats.Pairs;
            // The bool adds 0 or 1; on a valid pair the trail byte is skipped by the ++i below.
            stats.Kana += c == 0x82 || c == 0x83;
            ++i;
        } else {
            ++stats.Errors;
        }
    }
    return stats;
}

TDoubleByteStats ScanEucJp(std::string_view bytes) {
    TDoubleByteStats stats;
    auto high = [](unsigned char b) { return b >= 0xA1 && b <= 0xFE; };
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80)
            continue;
        // 0x8F starts a three-byte character, so two more bytes must follow; A1–FE and 0x8E need
        // one.
        size_t need = c == 0x8F ? 2 : 1;
        if ((!high(c) && c != 0x8E && c != 0x8F) || i + need >= bytes.size()) {
            ++stats.Errors;
            continue;
        }
        bool ok = true;
        for (size_t k = 1; k <= need; ++k)
            ok = ok && high(static_cast<unsigned char>(bytes[i + k]));
        // After 0x8E the second byte is a half-width katakana, so it may not exceed DF.
        if (c == 0x8E)
            ok = ok && static_cast<unsigned char>(bytes[i + 1]) <= 0xDF;
        if (!ok) {
            ++stats.Errors;
            continue;
        }
        ++stats.Pairs;
        stats.Kana += c == 0xA4 || c == 0xA5;
        i += need;
    }
    return stats;
}

// The service takes the bytes as writable; `bytes` may be handed to it as they are.
int ServiceDetect(CHAR* bytes, size_t length, DWORD flags, UINT preferred, bool& answered) {
    // answered stays false only when the service cannot be created or reports E_NOTIMPL; any other
    // failure is an answer of -1, which the caller returns without falling back.
    answered = false;
    TComInit com;
    ComPtr<IMultiLanguage2> service;
    if (FAILED(::CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER,
                                  KIIDMultiLanguage2,
                                  reinterpret_cast<void**>(service.GetAddressOf()))))
        return -1;
    INT size = static_cast<INT>(length);
    // Room for a single candidate, so only the service's first answer is read.
    DetectEncodingInfo info[1]{};
    INT count = 1;
    HRESULT result = service->DetectInputCodepage(flags, preferred, bytes, &size, info, &count);
    if (result == E_NOTIMPL)
        return -1;
    answered = true;
    return result == S_OK && count > 0 ? static_cast<int>(info[0].nCodePage) : -1;
}

// The service's answer, or our own detector's where the service cannot detect.
int DetectWritable(DWORD flags, UINT preferred, CHAR* bytes, size_t length) {
    bool answered = false;
    int codePage = ServiceDetect(bytes, length, flags, preferred, answered);
    if (answered)
        return codePage;
    return DetectJapaneseCodePage(std::string_view(bytes, length));
}

// A private, writable view of a whole file: the service may write to it, the file never
// changes. Empty for an empty file or where the file cannot be mapped.
class TFileView {
  public:
    // PAGE_WRITECOPY with FILE_MAP_COPY gives copy-on-write pages, so the service's writes stay
    // private; the size check turns away empty files and files larger than size_t can hold.
    explicit TFileView(HANDLE file) {
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(file, &size) || size.QuadPart <= 0 ||
            static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX)
            return;
        TUniqueHandleH mapping(::CreateFileMappingW(file, nullptr, PAGE_WRITECOPY, 0, 0, nullptr));
        if (!mapping)
            return;
        FData = static_cast<CHAR*>(::MapViewOfFile(mapping.Get(), FILE_MAP_COPY, 0, 0, 0));
        // FSize is set only on success, so Size() is 0 whenever Mapped() is false.
        if (FData)
            FSize = static_cast<size_t>(size.QuadPart);
    }
    ~TFileView() {
        if (FData)
            ::UnmapViewOfFile(FData);
    }
    TFileView(const TFileView&) = delete;
    TFileView& operator=(const TFileView&) = delete;
    CHAR* Data() const { return FData; }
    size_t Size() const { return FSize; }
    bool Mapped() const { return FData != nullptr; }

  private:
    CHAR* FData = nullptr;
    size_t FSize = 0;
};

} // namespace

int DetectJapaneseCodePage(std::string_view bytes) {
    // A byte-order mark decides before anything else, even when binary bytes follow it.
    if (StartsWith(bytes, "\xFF\xFE"))
        return 1200;
    if (StartsWith(bytes, "\xFE\xFF"))
        return 1201;
    if (StartsWith(bytes, "\xEF\xBB\xBF"))
        return 65001;
    bool ascii = true;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        // A single disallowed control byte anywhere makes the whole buffer binary (-1), even after
        // pages of Japanese text.
        if (IsBinaryByte(b))
            return -1;
        ascii = ascii && b < 0x80;
    }
    if (ascii) {
        // Seven-bit ISO-2022-JP is told from plain ASCII only by its escape sequences; other ASCII
        // gives -1, which EncodingForCodePage turns into the ANSI code page.
        bool escapes = bytes.find("\x1B$B") != bytes.npos || bytes.find("\x1B$@") != bytes.npos;
        return escapes ? 50220 : -1;
    }
    bool multiByte = false;
    if (IsValidUtf8(bytes, multiByte) && multiByte)
        return 65001;
    TDoubleByteStats sjis = ScanShiftJis(bytes), euc = ScanEucJp(bytes);
    bool sjisFits = sjis.Errors == 0 && sjis.Pairs > 0;
    bool eucFits = euc.Errors == 0 && euc.Pairs > 0;
    // When both fit, more pairs in the kana rows decides and a tie goes to EUC-JP. Example:
    // "\x82\xA0" is one Shift_JIS kana pair, but 0x82 is not an EUC-JP lead, so only sjisFits
    // holds and 932 is returned.
    if (sjisFits && eucFits)
        return euc.Kana >= sjis.Kana ? 20932 : 932;
    if (sjisFits)
        return 932;
    if (eucFits)
        return 20932;
    return -1;
}

int DetectCodePage(DWORD flags, UINT preferredCodePage, const BYTE* bytes, size_t length) {
    // The copy gives the service writable bytes and leaves the caller's const buffer untouched.
    std::vector<CHAR> buffer(bytes, bytes + length);
    return DetectWritable(flags, preferredCodePage, buffer.data(), buffer.size());
}

int DetectStreamCodePage(DWORD flags, UINT preferredCodePage, HANDLE file) {
    TFileView view(file);
    if (view.Mapped())
        return DetectWritable(flags, preferredCodePage, view.Data(), view.Size());
    // Not mappable (empty, or a file system without mappings): read it.
    LARGE_INTEGER zero{}, position{};
    ::SetFilePointerEx(file, zero, &position, FILE_CURRENT);
    ::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
    // The whole file is read in 64 KiB pieces; the loop stops at the end or at the first failed
    // read, and detection sees what was read before the saved position is put back.
    std::vector<CHAR> bytes;
    char buffer[65536];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read)
        bytes.insert(bytes.end(), buffer, buffer + read);
    ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
    return DetectWritable(flags, preferredCodePage, bytes.data(), bytes.size());
}

std::unique_ptr<TEncoding> EncodingForCodePage(int codePage) {
    switch (codePage) {
    case 932:
    case 1200:
    case 1201:
    case 20932:
    case 50220:
    case 65001:
        return std::make_unique<TEncoding>(static_cast<UINT>(codePage));
    case 51932:
        // 51932 is decoded with 20932.
        return std::make_unique<TEncoding>(20932);
    default:
        // -1 and any unlisted code page give the system ANSI code page.
        return std::make_unique<TEncoding>(::GetACP());
    }
}

std::string_view TEncoding::Preamble() const {
    switch (FCodePage) {
    case 1200:
        return "\xFF\xFE";
    case 1201:
        return "\xFE\xFF";
    case 65001:
        return "\xEF\xBB\xBF";
    default:
        return {};
    }
}

namespace {

// For code pages that MultiByteToWideChar lacks on a system: the multi-language service.
std::wstring DecodeWithService(UINT codePage, std::string_view bytes) {
    TComInit com;
    ComPtr<IMultiLanguage2> service;
    if (FAILED(::CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER,
                                  KIIDMultiLanguage2,
                                  reinterpret_cast<void**>(service.GetAddressOf()))))
        throw EVesmoError(SysErrorMessage(ERROR_UNSUPPORTED_TYPE));
    std::vector<CHAR> source(bytes.begin(), bytes.end());
    // One UTF-16 unit per byte plus one; textSize comes back as the count written and trims the
    // string.
    std::wstring text(bytes.size() + 1, L'\0');
    DWORD mode = 0;
    UINT sourceSize = static_cast<UINT>(source.size());
    UINT textSize = static_cast<UINT>(text.size());
    HRESULT result = service->ConvertStringToUnicode(&mode, codePage, source.data(), &sourceSize,
                                                     text.data(), &textSize);
    if (FAILED(result))
        throw EVesmoError(SysErrorMessage(static_cast<DWORD>(result)));
    text.resize(textSize);
    return text;
}

} // namespace

std::wstring TEncoding::Decode(std::string_view bytes) const {
    std::string_view preamble = Preamble();
    // Only this encoding's own mark is skipped: a UTF-8 mark at the start of a 932 file stays and
    // is decoded as characters.
    if (!preamble.empty() && StartsWith(bytes, preamble))
        bytes.remove_prefix(preamble.size());
    std::wstring text;
    DecodePart(bytes, text);
    // The text ends at its first NUL.
    text.resize(std::min(text.size(), text.find(L'\0')));
    return text;
}

namespace {

// The code pages in which every byte below 0x80 stands for that character (the system's ANSI
// code pages and the Japanese ones; not UTF-16, not the shift-state ones).
bool AsciiIsItself(UINT codePage) {
    switch (codePage) {
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 20932:
    case 51932:
    case 54936:
    case 65001:
        return true;
    default:
        return codePage >= 1250 && codePage <= 1258;
    }
}

} // namespace

void TEncoding::DecodePart(std::string_view bytes, std::wstring& text) const {
    // Plain ASCII, the most of many files, needs no conversion.
    if (AsciiIsItself(FCodePage) &&
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; })) {
        // Each byte is widened to the character of the same value.
        text.resize(bytes.size());
        std::copy(bytes.begin(), bytes.end(), text.begin());
        return;
    }
    text.clear();
    if (FCodePage == 1200 || FCodePage == 1201) {
        text.resize(bytes.size() / 2);
        for (size_t i = 0; i < text.size(); ++i) {
            auto a = static_cast<unsigned char>(bytes[2 * i]),
                 b = static_cast<unsigned char>(bytes[2 * i + 1]);
            // Little-endian takes the low byte first: bytes 41 00 42 give U+0041, and the odd last
            // byte adds U+FFFD below.
            text[i] = static_cast<wchar_t>(FCodePage == 1200 ? a | b << 8 : a << 8 | b);
        }
        if (bytes.size() % 2)
            text += L'\xFFFD';
    } else if (!bytes.empty()) {
        // No code page makes more UTF-16 units than bytes: one call does, most times.
        const int size = static_cast<int>(bytes.size());
        text.resize(bytes.size());
        // The first call offers as many units as bytes; only when that is too small is the size
        // asked for and the call repeated.
        int length = ::MultiByteToWideChar(FCodePage, 0, bytes.data(), size, text.data(), size);
        if (length <= 0 && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            length = ::MultiByteToWideChar(FCodePage, 0, bytes.data(), size, nullptr, 0);
            text.resize(static_cast<size_t>(std::max(length, 0)));
            if (length > 0)
                length =
                    ::MultiByteToWideChar(FCodePage, 0, bytes.data(), size, text.data(), length);
        }
        // A failure in any of these calls passes the bytes to the service, which throws
        // EVesmoError when it cannot decode them either.
        if (length <= 0)
            text = DecodeWithService(FCodePage, bytes);
        else
            text.resize(static_cast<size_t>(length));
    }
}
