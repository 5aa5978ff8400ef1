// Settings files under the per-user application-data folder, and the ini-file class over them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The special folder (a CSIDL value), a backslash and the relative name; the folders of the
// relative name are created when missing. The file itself is not touched.
std::wstring SpecialFolderFileName(int csidl, const std::wstring& relativeName);

// SpecialFolderFileName under the roaming application-data folder.
std::wstring AppDataFileName(const std::wstring& relativeName);

// A Windows profile (ini) file, read and written through the profile functions, so every
// write reaches the file at once and a missing file reads as empty. Values are read whole,
// whatever their length. A file this class creates is UTF-16 with its byte-order mark, so it
// holds every character; an existing ANSI file is read as it is and converted to UTF-16
// (every value kept) only when a write brings a character its code page cannot hold.
class TIniFile {
  public:
    explicit TIniFile(std::wstring fileName) : FFileName(std::move(fileName)) {}
    virtual ~TIniFile() = default;

    const std::wstring& FileName() const { return FFileName; }

    std::wstring ReadString(const std::wstring& section, const std::wstring& ident,
                            const std::wstring& defaultValue) const;
    // An integer; "0x" starts a hexadecimal one; any other text gives the default.
    int ReadInteger(const std::wstring& section, const std::wstring& ident, int defaultValue) const;
    bool ReadBool(const std::wstring& section, const std::wstring& ident, bool defaultValue) const;
    void WriteString(const std::wstring& section, const std::wstring& ident,
                     const std::wstring& value);
    void WriteInteger(const std::wstring& section, const std::wstring& ident, int value);
    void WriteBool(const std::wstring& section, const std::wstring& ident, bool value);

    std::vector<std::wstring> ReadSection(const std::wstring& section) const;
    std::vector<std::wstring> ReadSections() const;
    // Each line is key=value, in file order, the value as ReadString gives it. The section is
    // read in one piece, so a huge one costs no more than its size.
    std::vector<std::wstring> ReadSectionValues(const std::wstring& section) const;
    bool SectionExists(const std::wstring& section) const;
    bool ValueExists(const std::wstring& section, const std::wstring& ident) const;
    void EraseSection(const std::wstring& section);
    void DeleteKey(const std::wstring& section, const std::wstring& ident);

  protected:
    // Raises "<file> に書き込めません" when the profile function fails.
    void CheckWrite(BOOL ok) const;

  private:
    // Before a write of 'text': a missing file is created as UTF-16, an ANSI file that cannot
    // hold the text is converted.
    void PrepareWrite(const std::wstring& text) const;
    // Rewrites an ANSI file as UTF-16 through a temporary file in the same folder, replacing it
    // only once every section reads back the same; raises the write error otherwise.
    void ConvertToUnicode() const;

    std::wstring FFileName;
};

class TAppIniFile : public TIniFile {
  public:
    using TIniFile::TIniFile;

    // Writes 'value' between apostrophes, so leading and trailing blanks survive a read.
    void WriteQuotedString(const std::wstring& section, const std::wstring& ident,
                           const std::wstring& value);
    // Erases the section only when it holds at least one key.
    void DeleteSection(const std::wstring& section);
    // Erases every section.
    void Clear();
};
