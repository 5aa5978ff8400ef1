#include "ContentsCopy.h"

#include "Errors.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Makes every line break of a text given piece by piece CR LF, and ends the last line.
class TLineBreaks {
  public:
    explicit TLineBreaks(TTextSink& sink) : FSink(sink) {}

    void Add(std::wstring_view text) {
        size_t run = 0; // where the plain characters not yet given on begin
        for (size_t i = 0; i < text.size(); ++i) {
            wchar_t c = text[i];
            if (FPendingCr) {
                FPendingCr = false;
                Break();
                if (c == L'\n') { // the LF of a CR LF
                    run = i + 1;
                    continue;
                }
            }
            if (c == L'\r' || c == L'\n') {
                Plain(text.substr(run, i - run));
                run = i + 1;
                if (c == L'\r')
                    FPendingCr = true; // a CR LF or a lone CR: the next character tells
                else
                    Break();
            }
        }
        Plain(text.substr(run));
    }

    void End() {
        if (FPendingCr || FLineOpen)
            Break();
        FPendingCr = false;
    }

  private:
    void Plain(std::wstring_view text) {
        if (text.empty())
            return;
        FSink.Append(text);
        FLineOpen = true;
    }
    void Break() {
        FSink.Append(L"\r\n");
        FLineOpen = false;
    }

    TTextSink& FSink;
    bool FPendingCr = false;
    bool FLineOpen = false;
};

// Reads on until the buffer holds `want` bytes or the file ends; a read error ends it too,
// as it always has: the text is what could be read.
void ReadUpTo(HANDLE file, std::string& buffer, size_t want) {
    while (buffer.size() < want) {
        size_t old = buffer.size();
        DWORD part = static_cast<DWORD>(std::min<size_t>(want - old, 1u << 24));
        buffer.resize(old + part);
        DWORD read = 0;
        BOOL ok = ::ReadFile(file, buffer.data() + old, part, &read, nullptr);
        buffer.resize(old + (ok ? read : 0));
        if (!ok || read == 0)
            return;
    }
}

// An encoding whose bytes mean the same wherever a chunk begins after a line break: the
// ASCII-based code pages the system decodes by itself (CR and LF are never part of another
// character there) and UTF-16. Shift states (ISO-2022, HZ, UTF-7) run on across lines.
bool DecodesInChunks(UINT codePage) {
    if (codePage == 1200 || codePage == 1201)
        return true;
    bool stateful =
        (codePage >= 50220 && codePage <= 50229) || codePage == 52936 || codePage == 65000;
    return !stateful && ::IsValidCodePage(codePage);
}

// Where a chunk of an ASCII-based encoding may end: after its last CR or LF; 0 for none.
size_t CutAfterLastBreak(const std::string& bytes) {
    for (size_t i = bytes.size(); i > 0; --i)
        if (bytes[i - 1] == '\n' || bytes[i - 1] == '\r')
            return i;
    return 0;
}

struct TCountSink : TTextSink {
    unsigned long long Length = 0;
    void Append(std::wstring_view text) override { Length += text.size(); }
};

// Writes into a block of a known capacity, never beyond it.
class TBlockSink : public TTextSink {
  public:
    TBlockSink(wchar_t* data, size_t capacity) : FData(data), FCapacity(capacity) {}
    void Append(std::wstring_view text) override {
        size_t part = std::min(text.size(), FCapacity - FLength);
        std::memcpy(FData + FLength, text.data(), part * sizeof(wchar_t));
        FLength += part;
    }
    size_t Length() const { return FLength; }

  private:
    wchar_t* FData;
    size_t FCapacity;
    size_t FLength = 0;
};

// A source held open for the copy, and what identifies its file.
struct TOpenSource {
    TFileHandle Own; // empty when an earlier entry is the same file
    HANDLE Handle = nullptr;
    BY_HANDLE_FILE_INFORMATION Identity{};
    bool Identified = false;
    unsigned long long Size = 0;
    std::unique_ptr<TEncoding> Encoding;
};

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// The entry before `count` that holds the file of `path` open, when its own open was refused
// for that.
const TOpenSource* HeldAlready(const std::wstring& path, const std::vector<TOpenSource>& open,
                               size_t count) {
    // An open for no data access passes any sharing.
    TFileHandle probe(::CreateFileW(path.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION identity{};
    if (!probe || !::GetFileInformationByHandle(probe.Get(), &identity))
        return nullptr;
    for (size_t i = 0; i < count; ++i)
        if (open[i].Identified && SameFile(open[i].Identity, identity))
            return &open[i];
    return nullptr;
}

} // namespace

bool StreamFileText(HANDLE file, const TEncoding& encoding, TTextSink& sink, const TByteTick& tick,
                    size_t chunkBytes) {
    LARGE_INTEGER start{};
    ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
    TLineBreaks lines(sink);
    chunkBytes = std::max<size_t>(chunkBytes, 4);
    const UINT codePage = encoding.CodePage();
    const bool utf16 = codePage == 1200 || codePage == 1201;

    if (!DecodesInChunks(codePage)) {
        std::string bytes;
        LARGE_INTEGER size{};
        ::GetFileSizeEx(file, &size);
        ReadUpTo(file, bytes, static_cast<size_t>(size.QuadPart));
        if (tick && !tick(bytes.size()))
            return false;
        lines.Add(encoding.Decode(bytes));
        lines.End();
        return true;
    }

    std::string bytes; // read and not yet decoded
    std::wstring text; // one buffer for every chunk: fresh memory costs more than decoding
    bool atStart = true, ended = false;
    while (!ended) {
        const size_t before = bytes.size();
        ReadUpTo(file, bytes, before + chunkBytes);
        ended = bytes.size() < before + chunkBytes;
        if (tick && !tick(bytes.size() - before))
            return false;
        if (atStart) {
            std::string_view preamble = encoding.Preamble();
            if (bytes.size() < preamble.size() && !ended)
                continue;
            if (!preamble.empty() && std::string_view(bytes).starts_with(preamble))
                bytes.erase(0, preamble.size());
            atStart = false;
        }
        // UTF-16 in whole code units; the others after a line break, or read on.
        size_t cut = ended   ? bytes.size()
                     : utf16 ? bytes.size() - bytes.size() % 2
                             : CutAfterLastBreak(bytes);
        if (cut == 0 && !ended)
            continue;
        encoding.DecodePart(std::string_view(bytes).substr(0, cut), text);
        bytes.erase(0, cut);
        size_t nul = text.find(L'\0');
        lines.Add(std::wstring_view(text).substr(0, nul));
        if (nul != std::wstring::npos)
            break;
    }
    lines.End();
    return true;
}

TGlobalMem BuildContentsBlock(const std::vector<std::wstring>& sources, TInsertName insert,
                              const TCopyProgress& progress) {
    std::vector<TOpenSource> open(sources.size());
    unsigned long long total = 0, done = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        TOpenSource& source = open[i];
        source.Own = TryOpenSourceFile(sources[i]);
        if (source.Own) {
            source.Handle = source.Own.Get();
            source.Identified =
                ::GetFileInformationByHandle(source.Handle, &source.Identity) != FALSE;
        } else {
            // A path listed twice is refused by our own handle: it is read through that one.
            DWORD error = ::GetLastError();
            const TOpenSource* held =
                error == ERROR_SHARING_VIOLATION ? HeldAlready(sources[i], open, i) : nullptr;
            if (!held)
                ThrowOpenError(sources[i], error);
            source.Handle = held->Handle;
        }
        LARGE_INTEGER size{};
        if (::GetFileSizeEx(source.Handle, &size))
            source.Size = static_cast<unsigned long long>(size.QuadPart);
        total += 3 * source.Size;
    }
    auto tick = [&](unsigned long long bytes) {
        done += bytes;
        return !progress || progress(done, total);
    };
    for (TOpenSource& source : open) {
        source.Encoding = EncodingForCodePage(DetectStreamCodePage(0, 0, source.Handle));
        if (!tick(source.Size))
            return {};
    }
    auto pass = [&](TTextSink& sink) {
        return WriteContentsText(sources, insert, sink, [&](size_t i) {
            return StreamFileText(open[i].Handle, *open[i].Encoding, sink, tick);
        });
    };
    TCountSink count;
    if (!pass(count))
        return {};
    const size_t length = static_cast<size_t>(count.Length);
    TGlobalMem block(::GlobalAlloc(GMEM_MOVEABLE, (length + 1) * sizeof(wchar_t)));
    if (!block)
        throw std::bad_alloc();
    {
        TGlobalLock<wchar_t> text(block.Get());
        if (!text.Get())
            throw std::bad_alloc();
        TBlockSink write(text.Get(), length);
        if (!pass(write))
            return {};
        text.Get()[write.Length()] = L'\0';
    }
    return block;
}
