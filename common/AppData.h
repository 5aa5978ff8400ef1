// Settings files under the per-user application-data folder, and the ini-file class over them.
#pragma once

#include "IniText.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The special folder (a CSIDL value), a backslash and the relative name; the folders of the
// relative name are created when missing. The file itself is not touched.
std::wstring SpecialFolderFileName(int csidl, const std::wstring& relativeName);

// SpecialFolderFileName under the roaming application-data folder.
std::wstring AppDataFileName(const std::wstring& relativeName);

// A Windows profile (ini) file, read as the profile functions read it. Every read reads the
// file anew (a missing file reads as empty), values whole whatever their length; a file saved as
// UTF-8, with or without a byte-order mark, reads as UTF-8 (see DecodeIniBytes).
// A write never edits the file in place: the whole new content goes to a temporary file beside
// it, which replaces the file in one step once it is on the disk, keeping its attributes and
// every line the write does not change. A new file is UTF-16 with its byte-order mark, so it
// holds every character; an ANSI file stays ANSI while its code page holds its text, any other
// becomes UTF-16. When a write cannot finish (the temporary file cannot be made, the file is
// read-only, cannot be read or decoded exactly, or changed since it was read), the file stays
// exactly as it was and the write raises one message that names it and says why.
class TIniFile {
  public:
    explicit TIniFile(std::wstring fileName);
    virtual ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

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
    // Each line is key=value, in file order, the value as ReadString gives it.
    std::vector<std::wstring> ReadSectionValues(const std::wstring& section) const;
    bool SectionExists(const std::wstring& section) const;
    bool ValueExists(const std::wstring& section, const std::wstring& ident) const;
    void EraseSection(const std::wstring& section);
    void DeleteKey(const std::wstring& section, const std::wstring& ident);

    // The writes made while an update is open reach the file together, in one replacement,
    // when it is committed; reads meanwhile see them. An update that ends without Commit (an
    // error on the way) leaves the file as it was. Inside another update of the same object an
    // update joins it.
    class TUpdate {
      public:
        explicit TUpdate(TIniFile& ini);
        ~TUpdate();
        TUpdate(const TUpdate&) = delete;
        TUpdate& operator=(const TUpdate&) = delete;
        void Commit();

      private:
        TIniFile& FIni;
        bool FOwn;
    };

  private:
    struct TContent;
    struct TOpenUpdate;
    struct TReadCache;

    // The file as it is now; 'known' (when given) is what an earlier read found, which is not
    // read again while the file is the same one, of the same size and time.
    TContent Load(const BY_HANDLE_FILE_INFORMATION* known = nullptr) const;
    // Calls 'read' with the text as the file holds it now, or as the open update has made it.
    void Read(const std::function<void(const TIniText&)>& read) const;
    void Change(const std::function<void(TIniText&)>& change);
    void Save(const TContent& before, const TIniText& after) const;
    [[noreturn]] void WriteFailed(const std::wstring& reason) const;

    std::wstring FFileName;
    std::unique_ptr<TOpenUpdate> FUpdate;
    // Several reads of one file (a tool reading its sections) read and decode it once.
    mutable std::unique_ptr<TReadCache> FReadCache;
};

class TAppIniFile : public TIniFile {
  public:
    using TIniFile::TIniFile;

    // Writes 'value' between apostrophes, so leading and trailing blanks survive a read.
    void WriteQuotedString(const std::wstring& section, const std::wstring& ident,
                           const std::wstring& value);
    // Erases the section only when it holds at least one key.
    void DeleteSection(const std::wstring& section);
    // Erases every section, in one write.
    void Clear();
};
