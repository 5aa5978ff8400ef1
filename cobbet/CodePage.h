// Which code page a file's bytes are in, and the encoding a file is read with.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

// The system's multi-language service's answer for the whole buffer, or -1. Where the service
// cannot be created or cannot detect (E_NOTIMPL), our own detector answers instead.
int DetectCodePage(DWORD flags, UINT preferredCodePage, const BYTE* bytes, size_t length);
// DetectCodePage of the whole content of an open file; the file position is kept. The content
// is looked at through a mapping of the file, not copied into memory.
int DetectStreamCodePage(DWORD flags, UINT preferredCodePage, HANDLE file);

// Our own detector: UTF-16 LE (1200) / BE (1201) and UTF-8 (65001) by byte-order mark, UTF-8 by
// validity, ISO-2022-JP (50220) by its escape sequences, Shift_JIS (932) or EUC-JP (20932) by
// byte statistics; -1 for plain ASCII, binary data or anything else.
int DetectJapaneseCodePage(std::string_view bytes);

// How a file is decoded.
class TEncoding {
  public:
    explicit TEncoding(UINT codePage) : FCodePage(codePage) {}
    UINT CodePage() const { return FCodePage; }
    // The encoding's own byte-order mark (empty for those that have none).
    std::string_view Preamble() const;
    // Decodes the bytes (invalid sequences become replacement characters); a leading
    // byte-order mark is skipped only when it is this encoding's own. The text ends at its
    // first NUL.
    std::wstring Decode(std::string_view bytes) const;
    // Decodes a part of a text as it stands (no mark is skipped, NULs stay) into `text`,
    // replacing what it held and reusing its storage.
    void DecodePart(std::string_view bytes, std::wstring& text) const;

  private:
    UINT FCodePage;
};

// The encoding for a detected code page: 932, 1200, 1201, 20932 (also for 51932), 50220,
// 65001; anything else and -1 give the system ANSI code page.
std::unique_ptr<TEncoding> EncodingForCodePage(int codePage);
