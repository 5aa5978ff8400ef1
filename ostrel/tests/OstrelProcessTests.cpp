// Ostrel.exe as its own process: started with a program and a document, Enter runs the program
// and the window closes, leaving the histories in the user's Ostrel.ini.
#include "AppData.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The concatenation needs TestProgramFolder to end in a separator; the same holds for the recorder
// path built below.
std::wstring DistFile(const wchar_t* name) {
    return TestProgramFolder() + L"..\\dist\\" + name;
}

// The user's settings file, put back as it was afterwards.
class TSavedFile {
  public:
    // Records whether the file existed and its bytes, then deletes it so Ostrel starts with no
    // saved histories. Members initialise in declaration order (FPath, FExisted, FOld), so both
    // reads see FPath after it is moved in.
    explicit TSavedFile(std::wstring path)
        : FPath(std::move(path)), FExisted(FileExists(FPath)), FOld(ReadFileBytes(FPath)) {
        ::DeleteFileW(FPath.c_str());
    }
    // Removes whatever the test wrote, then rewrites the old bytes only if the file existed
    // before, so a file that was absent stays absent. CREATE_ALWAYS truncates, so an empty
    // original comes back empty.
    ~TSavedFile() {
        ::DeleteFileW(FPath.c_str());
        if (FExisted) {
            TFileHandle file(::CreateFileW(FPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
            DWORD written = 0;
            ::WriteFile(file.Get(), FOld.data(), static_cast<DWORD>(FOld.size()), &written,
                        nullptr);
        }
    }

  private:
    std::wstring FPath;
    bool FExisted;
    std::string FOld;
};

TEST(OstrelProcess, ProgramAndDocumentOnTheCommandLineRunWithEnter) {
    ASSERT_TRUE(FileExists(DistFile(L"Ostrel.exe"))) << "build Ostrel first";
    TTempDir dir;
    std::wstring settings = AppDataFileName(L"Marrowby\\Vesmo\\Ostrel.ini");
    TSavedFile saved(settings);
    std::wstring record = dir / L"record.txt";
    std::wstring document = dir.WriteFile(L"a document.txt", "text");
    std::wstring recorder = TestProgramFolder() + L"ostrel_recorder.exe";
    // Each path is quoted because the document name holds a space. OSTREL_RECORD tells the
    // recorder where to write, and PATHEXT limits program extensions to .COM and .EXE, so the
    // recorder's .exe qualifies.
    TUniqueHandleH ostrel = StartProcess(L"\"" + DistFile(L"Ostrel.exe") + L"\" \"" + recorder +
                                             L"\" \"" + document + L"\"",
                                         {L"OSTREL_RECORD=" + record, L"PATHEXT=.COM;.EXE"});
    ASSERT_TRUE(ostrel);
    TEndOnExit endOnExit(ostrel.Get());
    // The Open button takes the keyboard once the paths are in: then Enter runs.
    HWND open = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Accepts the main form only when it belongs to the started process, so an Ostrel
            // window from elsewhere is ignored. On a null window pid stays 0 and the check fails.
            HWND window = ::FindWindowW(L"TMainForm", L"Ostrel");
            DWORD pid = 0;
            ::GetWindowThreadProcessId(window, &pid);
            if (!window || pid != ::GetProcessId(ostrel.Get()))
                return false;
            // Reads which control has keyboard focus on the window's GUI thread; `open` is set
            // only while that control carries the Open button's caption.
            GUITHREADINFO info{sizeof(info)};
            ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info);
            wchar_t caption[32] = L"";
            ::GetWindowTextW(info.hwndFocus, caption, 32);
            open = std::wstring(caption) == L"実行" ? info.hwndFocus : nullptr;
            return open != nullptr;
        },
        15000));
    ::PostMessageW(open, WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageW(open, WM_KEYUP, VK_RETURN, 0xC0000001);
    ASSERT_EQ(::WaitForSingleObject(ostrel.Get(), 15000), WAIT_OBJECT_0) << "Ostrel did not close";
    // The recorder is a separate process and may still be writing after Ostrel exits, so the file
    // is polled until it holds more than a couple of characters.
    ASSERT_TRUE(PumpUntil([&] { return ReadFileBytes(record).size() > 4; }, 15000));
    std::string bytes = ReadFileBytes(record);
    // The recorder writes raw wchar_t with no byte-order mark, so the bytes reinterpret directly
    // and half the byte count is the character count.
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    std::wstring commandLine = text.substr(0, text.find(L'\n'));
    // The document must be the last argument with no surrounding quotes, since a quoted one would
    // end in a quote mark.
    EXPECT_TRUE(commandLine.ends_with(L" " + document)) << testing::PrintToString(commandLine);
    TAppIniFile ini(settings);
    // Only entry "0" is checked in the File and Parameters sections, holding the program and the
    // document just run.
    EXPECT_EQ(ini.ReadString(L"File", L"0", L""), recorder);
    EXPECT_EQ(ini.ReadString(L"Parameters", L"0", L""), document);
}

} // namespace
