// Stands in for a tool's DDE side. Serves the service named after its own file name (up to
// the first "."), accepts the topic "DdeServerConv" in any letter case, and writes what the
// first execute or poke brings to "<name>.received" beside itself, then ends.
// The file is UTF-16: a header line "<EXECUTE|POKE> <code page> <process id> <format>
// <item>", LF, then the text exactly as received.
// Beside it, "<name>.delay" (milliseconds as text) postpones serving, and "<name>.exit"
// makes it end at once without serving.
#include <windows.h>
#include <ddeml.h>

#include <cwchar>
#include <string>

namespace {

DWORD Instance = 0;
std::wstring OutputPath;
bool Received = false;

std::wstring QueryString(HSZ handle) {
    if (!handle)
        return std::wstring();
    wchar_t text[256] = L"";
    ::DdeQueryStringW(Instance, handle, text, 256, CP_WINUNICODE);
    return text;
}

std::wstring DataText(HDDEDATA data) {
    DWORD size = ::DdeGetData(data, nullptr, 0, 0);
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    ::DdeGetData(data, reinterpret_cast<BYTE*>(text.data()), size, 0);
    text.resize(size / sizeof(wchar_t));
    return text;
}

void Record(const wchar_t* kind, UINT format, HSZ item, HDDEDATA data) {
    std::wstring header = std::wstring(kind) + L" " + std::to_wstring(::GetACP()) + L" " +
                          std::to_wstring(::GetCurrentProcessId()) + L" " +
                          std::to_wstring(format) + L" " + QueryString(item) + L"\n";
    std::wstring content = header + DataText(data);
    std::wstring temp = OutputPath + L".part";
    HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ::WriteFile(file, content.data(), static_cast<DWORD>(content.size() * sizeof(wchar_t)),
                    &written, nullptr);
        ::CloseHandle(file);
        ::MoveFileExW(temp.c_str(), OutputPath.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    Received = true;
}

HDDEDATA CALLBACK Callback(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA data,
                           ULONG_PTR, ULONG_PTR) {
    switch (type) {
    case XTYP_CONNECT:
        return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(
            ::CompareStringOrdinal(QueryString(topic).c_str(), -1, L"DdeServerConv", -1, TRUE) ==
            CSTR_EQUAL));
    case XTYP_EXECUTE:
        if (!Received)
            Record(L"EXECUTE", format, item, data);
        return reinterpret_cast<HDDEDATA>(DDE_FACK);
    case XTYP_POKE:
        if (!Received)
            Record(L"POKE", format, item, data);
        return reinterpret_cast<HDDEDATA>(DDE_FACK);
    default:
        return nullptr;
    }
}

std::wstring ReadSmallFile(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::wstring();
    char buffer[64] = "";
    DWORD read = 0;
    ::ReadFile(file, buffer, sizeof(buffer) - 1, &read, nullptr);
    ::CloseHandle(file);
    return std::wstring(buffer, buffer + read);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t module[32768];
    DWORD length = ::GetModuleFileNameW(nullptr, module, 32768);
    std::wstring path(module, length);
    size_t slash = path.find_last_of(L'\\');
    std::wstring folder = path.substr(0, slash + 1);
    std::wstring name = path.substr(slash + 1);
    name = name.substr(0, name.find(L'.'));
    OutputPath = folder + name + L".received";

    if (::GetFileAttributesW((folder + name + L".exit").c_str()) != INVALID_FILE_ATTRIBUTES)
        return 3;
    std::wstring delay = ReadSmallFile(folder + name + L".delay");
    if (!delay.empty())
        ::Sleep(static_cast<DWORD>(_wtoi(delay.c_str())));

    if (::DdeInitializeW(&Instance, Callback,
                         APPCLASS_STANDARD | CBF_FAIL_ADVISES | CBF_FAIL_REQUESTS |
                             CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS,
                         0) != DMLERR_NO_ERROR)
        return 2;
    HSZ service = ::DdeCreateStringHandleW(Instance, name.c_str(), CP_WINUNICODE);
    ::DdeNameService(Instance, service, nullptr, DNS_REGISTER);

    // Serve until something arrived (then a moment more, for the client's disconnect), or
    // give up after a while so that no test leaves it behind.
    const DWORD start = ::GetTickCount();
    DWORD receivedAt = 0;
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        DWORD now = ::GetTickCount();
        if (Received && !receivedAt)
            receivedAt = now;
        if ((receivedAt && now - receivedAt > 200) || now - start > 30000)
            break;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    ::DdeNameService(Instance, service, nullptr, DNS_UNREGISTER);
    ::DdeFreeStringHandle(Instance, service);
    ::DdeUninitialize(Instance);
    return Received ? 0 : 1;
}
