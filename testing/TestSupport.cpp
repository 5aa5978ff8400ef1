/*
 * Test helpers: temporary folders and registry keys removed on destruction, file reading and
 * writing, a drop-files block, pumping while waiting on a condition, a thread or a child process,
 * a thread that answers a dialog, and captures of a window's pixels. The waits dispatch this
 * thread's messages, so windows made on it keep answering while a test waits. Folder and key names
 * join the process id, the tick count and a counter, so parallel test programs and repeated calls
 * get different names.
 */
#include "TestSupport.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>

namespace {

std::wstring UniqueName(const wchar_t* prefix) {
    static std::atomic<unsigned> counter{0};
    wchar_t name[96];
    // For prefix "k", process 1200, tick 5000 and counter 3 this gives "k1200_5000_3"; the atomic
    // counter separates calls made within one tick.
    swprintf(name, 96, L"%ls%lu_%lu_%u", prefix, ::GetCurrentProcessId(), ::GetTickCount(),
             counter++);
    return name;
}

void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    TFindHandle find(::FindFirstFileW((path + L"\\*").c_str(), &data));
    if (find) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring child = path + L"\\" + name;
            ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            // Depth first: each subfolder is emptied and removed before the loop goes on, so the
            // folder is empty when its own turn comes.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                ::DeleteFileW(child.c_str());
        } while (::FindNextFileW(find.Get(), &data));
    }
    // The search is closed before the folder itself is removed, so no handle of this function is
    // still open on it.
    find.Reset();
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::RemoveDirectoryW(path.c_str());
}

} // namespace

TTempDir::TTempDir() {
    wchar_t temp[MAX_PATH + 1];
    // GetTempPathW returns the length without the terminating null; its trailing backslash is
    // dropped so that exactly one separator is added below.
    DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    std::wstring base(temp, length);
    if (!base.empty() && base.back() == L'\\')
        base.pop_back();
    FPath = base + L"\\" + UniqueName(L"vesmo");
    ::CreateDirectoryW(FPath.c_str(), nullptr);
}

TTempDir::~TTempDir() {
    RemoveTree(FPath);
}

std::wstring TTempDir::MakeDir(const std::wstring& name) const {
    std::wstring path = *this / name;
    // Creates each folder below FPath from the left: for "a\\b\\c" it makes FPath\\a, then
    // FPath\\a\\b, then the full path. Results are not checked, so folders that already exist are
    // passed over.
    for (size_t slash = path.find(L'\\', FPath.size() + 1); slash != std::wstring::npos;
         slash = path.find(L'\\', slash + 1))
        ::CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
    ::CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

std::wstring TTempDir::WriteFile(const std::wstring& name, const std::string& bytes) const {
    std::wstring path = *this / name;
    size_t slash = path.find_last_of(L'\\');
    // Parents are made only when the last separator lies inside the name, e.g. "x\\y.txt" makes
    // FPath\\x; for a plain name the last separator is the one right after FPath and nothing is
    // made.
    if (slash > FPath.size())
        MakeDir(path.substr(FPath.size() + 1, slash - FPath.size() - 1));
    TFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    // CREATE_ALWAYS truncates an existing file, so empty bytes still leave an empty file; the path
    // is returned whether or not the open worked.
    if (file && !bytes.empty())
        ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return path;
}

TScratchKey::TScratchKey() : FPath(L"Software\\VesmoTest\\" + UniqueName(L"k")) {
    TRegKey key;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, FPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      key.Put(), nullptr);
}

// Removes the key's subtree and then the key itself under the current user.
TScratchKey::~TScratchKey() {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, FPath.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, FPath.c_str());
}

std::string ReadFileBytes(const std::wstring& path) {
    // The share flags let a file be read while another handle still has it open for writing.
    TFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
    std::string bytes;
    if (!file)
        return bytes;
    char buffer[65536];
    DWORD read = 0;
    // Reads 64 KiB at a time until ReadFile fails or reports 0 bytes at the end; a file that
    // cannot be opened gives an empty string.
    while (::ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read)
        bytes.append(buffer, read);
    return bytes;
}

std::wstring ReadTextFile(const std::wstring& path) {
    const std::string bytes = ReadFileBytes(path);
    // A UTF-16 little-endian byte order mark: the rest is taken as wchar_t units and an odd last
    // byte is dropped. Without one, the bytes are decoded in the system ANSI code page.
    if (bytes.starts_with("\xFF\xFE"))
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2),
                            (bytes.size() - 2) / sizeof(wchar_t));
    const int length = static_cast<int>(bytes.size());
    std::wstring text(static_cast<size_t>(length), L'\0');
    // One wchar_t per byte is room enough, since an ANSI code page makes no more units than bytes;
    // the string is cut to the count written, and a failed conversion, which returns 0, gives an
    // empty string.
    text.resize(static_cast<size_t>(
        ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, text.data(), length)));
    return text;
}

bool FileExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

HGLOBAL MakeDrop(const std::vector<std::wstring>& paths) {
    // The list is each path with its null and then one more null, hence the start at 1: {"a",
    // "bc"} needs 2 + 3 + 1 = 6 wchar_t.
    size_t chars = 1;
    for (const auto& p : paths)
        chars += p.size() + 1;
    // GHND zero-fills the block, so the nulls and the other DROPFILES fields are already 0 and
    // only the characters are copied. The caller owns the returned memory.
    HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    // pFiles is the offset of the list from the block's start; the list begins right after the
    // header.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* out = reinterpret_cast<wchar_t*>(drop + 1);
    for (const auto& p : paths) {
        std::copy(p.begin(), p.end(), out);
        out += p.size() + 1;
    }
    ::GlobalUnlock(memory);
    return memory;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        // The queue is drained before done is asked, so done sees what the dispatched messages
        // did; then the loop waits at most 10 ms for new input.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (done())
            return true;
        // Unsigned subtraction keeps the elapsed time right across a tick-count wrap; a timeout of
        // 0 still gives one pass.
        if (::GetTickCount() - start >= timeoutMs)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void PumpFor(DWORD ms) {
    // The condition never holds, so this pumps for the whole time.
    PumpUntil([] { return false; }, ms);
}

bool PumpWhileOnThread(const std::function<void()>& work, DWORD timeoutMs) {
    struct TJob {
        // The job only refers to work, which stays in the caller's frame while the thread runs it.
        const std::function<void()>& Work;
    } job{work};
    TUniqueHandleH thread(::CreateThread(
        nullptr, 0,
        [](void* param) -> DWORD {
            static_cast<TJob*>(param)->Work();
            return 0;
        },
        &job, 0, nullptr));
    bool ended = PumpUntil([&] { return ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0; },
                           timeoutMs);
    ::WaitForSingleObject(thread.Get(), INFINITE); // the work uses the caller's frame
    return ended;
}

TMessageBoxWatcher::TMessageBoxWatcher(std::wstring caption, DWORD timeoutMs, WPARAM answer)
    : FCaption(std::move(caption)), FTimeout(timeoutMs), FAnswer(answer) {
    // The watcher polls from its own thread, because this thread will be inside the box's loop
    // once the caller's next steps open it.
    FThread.Reset(::CreateThread(nullptr, 0, &Run, this, 0, nullptr));
}

TMessageBoxWatcher::~TMessageBoxWatcher() {
    // Destruction waits for the thread, which ends once it has answered a box or its timeout has
    // passed.
    Wait();
}

bool TMessageBoxWatcher::Wait() {
    // Safe to call again: after the first call the handle is reset and FSeen is returned as it
    // stands.
    if (FThread) {
        ::WaitForSingleObject(FThread.Get(), INFINITE);
        FThread.Reset();
    }
    return FSeen;
}

HWND TMessageBoxWatcher::OwnDialog() {
    struct TSearch {
        DWORD Pid;
        HWND Found;
    } search{::GetCurrentProcessId(), nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<TSearch*>(param);
            wchar_t name[16] = L"";
            ::GetClassNameW(window, name, 16);
            DWORD pid = 0;
            ::GetWindowThreadProcessId(window, &pid);
            // Takes the first visible window of the dialog class that belongs to this process, in
            // EnumWindows order.
            if (pid != s->Pid || std::wstring(name) != L"#32770" || !::IsWindowVisible(window))
                return TRUE;
            s->Found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

DWORD WINAPI TMessageBoxWatcher::Run(void* param) {
    auto* self = static_cast<TMessageBoxWatcher*>(param);
    DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < self->FTimeout) {
        HWND box =
            self->FCaption.empty() ? OwnDialog() : ::FindWindowW(L"#32770", self->FCaption.c_str());
        if (box && ::IsWindowVisible(box)) {
            // The message text is the static control with id 0xFFFF.
            wchar_t text[4096] = L"";
            ::GetDlgItemTextW(box, 0xFFFF, text, 4096);
            self->FText = text;
            self->FSeen = true;
            // The answer is posted, so this thread never waits on the dialog's thread; with no
            // answer given, OK is chosen if the box has one, else Cancel.
            if (self->FAnswer)
                ::PostMessageW(box, WM_COMMAND, self->FAnswer, 0);
            else if (::GetDlgItem(box, IDOK))
                ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            else
                ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            return 0;
        }
        ::Sleep(20);
    }
    // The box was not seen within the timeout, polled every 20 ms; FSeen stays false.
    return 0;
}

namespace {

std::vector<wchar_t> EnvironmentBlock(const std::vector<std::wstring>& overrides) {
    std::map<std::wstring, std::wstring> variables;
    wchar_t* current = ::GetEnvironmentStringsW();
    for (const wchar_t* p = current; *p; p += wcslen(p) + 1) {
        std::wstring line = p;
        // Searching from index 1 keeps a leading '=' inside the name, for entries of the form
        // "=C:=C:\\...".
        size_t eq = line.find(L'=', 1);
        if (eq != std::wstring::npos)
            variables[line.substr(0, eq)] = line.substr(eq + 1);
    }
    ::FreeEnvironmentStringsW(current);
    for (const std::wstring& line : overrides) {
        size_t eq = line.find(L'=', 1);
        // An override without '=' sets the variable to empty rather than removing it: "FOO" gives
        // FOO=.
        variables[line.substr(0, eq)] = eq == std::wstring::npos ? L"" : line.substr(eq + 1);
    }
    std::vector<wchar_t> block;
    // The map yields one entry per name in sorted order, an override replacing the inherited
    // value; the extra null after the loop ends the block.
    for (const auto& [name, value] : variables) {
        std::wstring line = name + L"=" + value;
        block.insert(block.end(), line.begin(), line.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

} // namespace

TUniqueHandleH StartProcess(const std::wstring& commandLine,
                            const std::vector<std::wstring>& environment) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets a copy.
    std::wstring mutableLine = commandLine;
    std::vector<wchar_t> block;
    // With no overrides the block stays empty, a null environment is passed and the child inherits
    // this process's.
    if (!environment.empty())
        block = EnvironmentBlock(environment);
    if (!::CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE,
                          CREATE_UNICODE_ENVIRONMENT, block.empty() ? nullptr : block.data(),
                          nullptr, &startup, &info))
        return TUniqueHandleH();
    ::CloseHandle(info.hThread);
    // Only the process handle is kept; a failed start returns an empty handle.
    return TUniqueHandleH(info.hProcess);
}

int RunProcess(const std::wstring& commandLine, const std::vector<std::wstring>& environment,
               DWORD timeoutMs) {
    TUniqueHandleH process = StartProcess(commandLine, environment);
    // Both a failed start and a timeout, after which the child is terminated, give -1.
    if (!process)
        return -1;
    // A child's DDE broadcast may send to our windows: keep answering while waiting.
    if (!PumpUntil([&] { return ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0; },
                   timeoutMs)) {
        ::TerminateProcess(process.Get(), 1);
        return -1;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.Get(), &code);
    return static_cast<int>(code);
}

std::wstring TestProgramFolder() {
    // The buffer is large enough for an extended-length path; the folder returned keeps its
    // trailing backslash.
    std::wstring path(32768, L'\0');
    DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::wstring TestOutputDir() {
    wchar_t value[1024];
    DWORD length = ::GetEnvironmentVariableW(L"VESMO_TEST_OUTPUT", value, 1024);
    std::wstring folder;
    // A length of 0 means the variable is unset, and 1024 or more means it did not fit, so the
    // folder next to the test program is used.
    if (length && length < 1024) {
        folder = value;
        // ctest hands us a Unix path; Wine maps / to drive Z:.
        if (!folder.empty() && folder[0] == L'/') {
            for (wchar_t& c : folder)
                if (c == L'/')
                    c = L'\\';
            // e.g. "/tmp/out" becomes "Z:\\tmp\\out".
            folder = L"Z:" + folder;
        }
    } else {
        folder = TestProgramFolder() + L"test-output";
    }
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // SHCreateDirectoryExW also makes the missing parent folders.
    return folder;
}

TClientImage::TClientImage(HWND window, bool fromScreen) {
    RECT rect;
    ::GetClientRect(window, &rect);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = rect.right;
    // A negative height makes the DIB top-down, so row y of the bitmap is client row y.
    info.bmiHeader.biHeight = -rect.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    FBitmap.Reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    FDC = ::CreateCompatibleDC(nullptr);
    FOld = ::SelectObject(FDC, FBitmap.Get());
    if (!fromScreen) {
        ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(FDC), PRF_CLIENT);
        return;
    }
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Some systems put what was painted on the screen a moment later.
    PumpFor(100);
    // Copies from the screen at the client origin, so whatever covers the window on screen is
    // captured as well.
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    HDC screen = ::GetDC(nullptr);
    ::BitBlt(FDC, 0, 0, rect.right, rect.bottom, screen, origin.x, origin.y, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
}

TClientImage::~TClientImage() {
    ::SelectObject(FDC, FOld);
    ::DeleteDC(FDC);
}

std::pair<int, int> TClientImage::InkColumns(const RECT& rect) const {
    int first = -1, last = -1;
    for (int x = rect.left; x < rect.right; ++x)
        for (int y = rect.top; y < rect.bottom; ++y) {
            COLORREF c = Pixel(x, y);
            // A pixel is ink when R + G + B is under 300, e.g. (90, 90, 90) sums to 270; a column
            // stops at its first ink pixel. The result is the first and last columns with ink, or
            // -1, -1 when there are none.
            if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    return {first, last};
}

bool SaveScreenshot(HWND window, const std::wstring& bmpPath) {
    RECT rect;
    // A null window captures the whole primary screen.
    if (window)
        ::GetWindowRect(window, &rect);
    else
        rect = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return false;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height makes the DIB bottom-up, the row order a BMP file stores, so the bits are
    // written unchanged.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    TGdiObject bitmap(::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    HGDIOBJ old = ::SelectObject(memory, bitmap.Get());
    ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    // Bits stay null when the DIB could not be made; the check comes after the DCs are released so
    // neither is left open.
    if (!bits)
        return false;

    // 24-bit rows are padded to a multiple of 4 bytes: width 5 takes 15 bytes and gets a stride of
    // 16.
    DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    DWORD imageSize = stride * static_cast<DWORD>(height);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    // The pixels follow the two headers directly, with no color table.
    header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    header.bfSize = header.bfOffBits + imageSize;
    TFileHandle file(
        ::CreateFileW(bmpPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    return ::WriteFile(file.Get(), &header, sizeof(header), &written, nullptr) &&
           ::WriteFile(file.Get(), &info.bmiHeader, sizeof(BITMAPINFOHEADER), &written, nullptr) &&
           ::WriteFile(file.Get(), bits, imageSize, &written, nullptr);
}
