#include "DdeClient.h"

#include <dde.h>

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

HDDEDATA CALLBACK ClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

DWORD WindowProcess(HWND window) {
    DWORD process = 0;
    if (window)
        ::GetWindowThreadProcessId(window, &process);
    return process;
}

// The process of the server window at the other end of a DDEML conversation.
DWORD PartnerProcess(HCONV conv) {
    CONVINFO info{};
    info.cb = sizeof info;
    if (!::DdeQueryConvInfo(conv, QID_SYNC, &info))
        return 0;
    return WindowProcess(info.hwndPartner);
}

HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ClientCallback), &module);
    return module;
}

// How long one step of a conversation without DDEML may take: the answer to the connection,
// to the transaction, to its end.
constexpr DWORD KInitiateMs = 1000;
constexpr DWORD KAnswerMs = 5000;
constexpr DWORD KTerminateMs = 1000;
constexpr char KRawClass[] = "VesmoDdeClient";

} // namespace

// A client conversation made with the DDE messages themselves, offered to the windows of one
// process only. Its window is an ANSI one, so a server takes an execute's text as ANSI (as from
// an ANSI DDEML client) and converts it for itself.
class TRawDdeConv {
  public:
    // Gives nothing when no window of the process takes the service and topic.
    static std::unique_ptr<TRawDdeConv> Connect(const std::wstring& service,
                                                const std::wstring& topic, DWORD process);
    ~TRawDdeConv();
    TRawDdeConv(const TRawDdeConv&) = delete;
    TRawDdeConv& operator=(const TRawDdeConv&) = delete;

    bool Execute(const std::string& ansi);
    bool Poke(const std::wstring& item, UINT format, const std::string& bytes);

  private:
    explicit TRawDdeConv(DWORD process) : FProcess(process) {}
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    // Handles this window's DDE messages until `done` or the time is up; other messages of the
    // thread stay queued for their owner.
    template <typename F> bool WaitFor(F done, DWORD ms);
    // Posts the message and waits for the server's answer: its status and its second value.
    enum TPosted { psNotPosted, psNoAnswer, psAnswered };
    TPosted PostAndWait(UINT message, LPARAM lParam, WORD& status, UINT_PTR& value);

    DWORD FProcess;
    HWND FWindow = nullptr;
    HWND FServer = nullptr;
    bool FInitiating = false;
    bool FAnswered = false;
    WORD FStatus = 0;
    UINT_PTR FValue = 0;
    bool FTerminated = false;
};

std::unique_ptr<TRawDdeConv> TRawDdeConv::Connect(const std::wstring& service,
                                                  const std::wstring& topic, DWORD process) {
    HINSTANCE module = ThisModule();
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = KRawClass;
    // Already there when another thread converses at the same time.
    if (!::RegisterClassExA(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    std::unique_ptr<TRawDdeConv> conv(new TRawDdeConv(process));
    conv->FWindow = ::CreateWindowExA(0, KRawClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      module, conv.get());
    if (!conv->FWindow)
        return nullptr;

    std::vector<HWND> windows;
    struct TFind {
        DWORD Process;
        std::vector<HWND>& Windows;
    } find{process, windows};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* f = reinterpret_cast<TFind*>(param);
            if (WindowProcess(window) == f->Process)
                f->Windows.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    ATOM serviceAtom = ::GlobalAddAtomW(service.c_str());
    ATOM topicAtom = ::GlobalAddAtomW(topic.c_str());
    conv->FInitiating = true;
    for (HWND window : windows) {
        if (conv->FServer)
            break;
        DWORD_PTR unused = 0;
        ::SendMessageTimeoutW(window, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(conv->FWindow),
                              MAKELPARAM(serviceAtom, topicAtom), SMTO_ABORTIFHUNG, KInitiateMs,
                              &unused);
    }
    conv->FInitiating = false;
    ::GlobalDeleteAtom(serviceAtom);
    ::GlobalDeleteAtom(topicAtom);
    if (!conv->FServer)
        return nullptr;
    return conv;
}

TRawDdeConv::~TRawDdeConv() {
    if (FServer && !FTerminated &&
        ::PostMessageW(FServer, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(FWindow), 0))
        WaitFor([this] { return FTerminated; }, KTerminateMs);
    if (FWindow)
        ::DestroyWindow(FWindow);
    // Fails while another thread's conversation still has a window; the last one removes it.
    ::UnregisterClassA(KRawClass, ThisModule());
}

LRESULT CALLBACK TRawDdeConv::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        ::SetWindowLongPtrA(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* conv = reinterpret_cast<TRawDdeConv*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (conv && message >= WM_DDE_FIRST && message <= WM_DDE_LAST)
        return conv->Handle(message, wParam, lParam);
    return ::DefWindowProcA(window, message, wParam, lParam);
}

LRESULT TRawDdeConv::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND from = reinterpret_cast<HWND>(wParam);
    if (message == WM_DDE_ACK && FInitiating) {
        // Sent, not posted: the atoms are in lParam as they stand, and are ours to delete.
        if (!FServer && WindowProcess(from) == FProcess)
            FServer = from;
        else
            ::PostMessageW(from, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(FWindow), 0);
        ::GlobalDeleteAtom(LOWORD(lParam));
        ::GlobalDeleteAtom(HIWORD(lParam));
        return 0;
    }
    if (message == WM_DDE_ACK && from == FServer) {
        UINT_PTR low = 0, high = 0;
        ::UnpackDDElParam(WM_DDE_ACK, lParam, &low, &high);
        ::FreeDDElParam(WM_DDE_ACK, lParam);
        FStatus = static_cast<WORD>(low);
        FValue = high;
        FAnswered = true;
        return 0;
    }
    if (message == WM_DDE_TERMINATE && from == FServer) {
        FTerminated = true;
        return 0;
    }
    return 0;
}

template <typename F> bool TRawDdeConv::WaitFor(F done, DWORD ms) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, FWindow, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE))
            ::DispatchMessageA(&msg);
        if (done())
            return true;
        DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= ms)
            return false;
        // Short steps: other posted messages of the thread wake the wait without being ours.
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(ms - elapsed, 20),
                                    QS_POSTMESSAGE | QS_SENDMESSAGE);
    }
}

TRawDdeConv::TPosted TRawDdeConv::PostAndWait(UINT message, LPARAM lParam, WORD& status,
                                              UINT_PTR& value) {
    FAnswered = false;
    if (!::PostMessageW(FServer, message, reinterpret_cast<WPARAM>(FWindow), lParam))
        return psNotPosted;
    if (!WaitFor([this] { return FAnswered || FTerminated; }, KAnswerMs) || !FAnswered)
        return psNoAnswer;
    status = FStatus;
    value = FValue;
    return psAnswered;
}

bool TRawDdeConv::Execute(const std::string& ansi) {
    HGLOBAL commands = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, ansi.size());
    if (!commands)
        return false;
    if (void* data = ::GlobalLock(commands)) {
        memcpy(data, ansi.data(), ansi.size());
        ::GlobalUnlock(commands);
    }
    WORD status = 0;
    UINT_PTR returned = 0;
    // The answer hands the commands back to be freed. Without one, whether the server took them
    // is unknown and they stay: freeing them could free them twice.
    switch (PostAndWait(WM_DDE_EXECUTE, reinterpret_cast<LPARAM>(commands), status, returned)) {
    case psNotPosted:
        ::GlobalFree(commands);
        return false;
    case psNoAnswer:
        return false;
    case psAnswered:
        ::GlobalFree(reinterpret_cast<HGLOBAL>(returned));
        return (status & DDE_FACK) != 0;
    }
    return false;
}

bool TRawDdeConv::Poke(const std::wstring& item, UINT format, const std::string& bytes) {
    HGLOBAL data =
        ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, offsetof(DDEPOKE, Value) + bytes.size());
    if (!data)
        return false;
    if (auto* poke = static_cast<DDEPOKE*>(::GlobalLock(data))) {
        memset(poke, 0, offsetof(DDEPOKE, Value));
        poke->fRelease = TRUE; // a server that takes the data frees it
        poke->cfFormat = static_cast<short>(format);
        memcpy(poke->Value, bytes.data(), bytes.size());
        ::GlobalUnlock(data);
    }
    ATOM itemAtom = ::GlobalAddAtomW(item.c_str());
    LPARAM lParam = ::PackDDElParam(WM_DDE_POKE, reinterpret_cast<UINT_PTR>(data), itemAtom);
    WORD status = 0;
    UINT_PTR returnedAtom = 0;
    switch (PostAndWait(WM_DDE_POKE, lParam, status, returnedAtom)) {
    case psNotPosted:
        ::FreeDDElParam(WM_DDE_POKE, lParam);
        ::GlobalDeleteAtom(itemAtom);
        ::GlobalFree(data);
        return false;
    case psNoAnswer:
        return false; // as for an execute: the data's owner is unknown
    case psAnswered:
        ::GlobalDeleteAtom(static_cast<ATOM>(returnedAtom));
        if (!(status & DDE_FACK))
            ::GlobalFree(data);
        return (status & DDE_FACK) != 0;
    }
    return false;
}

TDdeClient::TDdeClient() {
    if (::DdeInitializeA(&FInstance, ClientCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        FInstance = 0;
}

TDdeClient::~TDdeClient() {
    if (FInstance)
        ::DdeUninitialize(FInstance);
}

TDdeString::TDdeString(DWORD instance, const std::wstring& text)
    : FInstance(instance),
      FHandle(instance ? ::DdeCreateStringHandleW(instance, text.c_str(), CP_WINUNICODE)
                       : nullptr) {}

TDdeString::~TDdeString() {
    if (FHandle)
        ::DdeFreeStringHandle(FInstance, FHandle);
}

TDdeClientConv::TDdeClientConv(const TDdeClient& client) : FClient(client) {}

TDdeClientConv::~TDdeClientConv() {
    Disconnect();
}

bool TDdeClientConv::SetLink(const std::wstring& service, const std::wstring& topic,
                             DWORD serverProcessId) {
    Disconnect();
    if (!FClient || !serverProcessId)
        return false;
    TDdeString serviceName(FClient.Instance(), service);
    TDdeString topicName(FClient.Instance(), topic);
    if (!serviceName.Get() || !topicName.Get())
        return false;

    bool listed = false;
    if (HCONVLIST list = ::DdeConnectList(FClient.Instance(), serviceName.Get(), topicName.Get(),
                                          nullptr, nullptr)) {
        std::vector<HCONV> others;
        for (HCONV conv = nullptr; (conv = ::DdeQueryNextServer(list, conv)) != nullptr;) {
            listed = true;
            if (!FConv && PartnerProcess(conv) == serverProcessId)
                FConv = conv;
            else
                others.push_back(conv);
        }
        for (HCONV conv : others)
            ::DdeDisconnect(conv);
        if (FConv) {
            FList = list;
            return true;
        }
        ::DdeDisconnectList(list);
    }
    if (listed)
        return false; // others serve; the started process does not yet
    // An empty list: nobody serves yet, or the system builds no lists. A plain connection
    // tells which.
    HCONV single = ::DdeConnect(FClient.Instance(), serviceName.Get(), topicName.Get(), nullptr);
    if (!single)
        return false;
    if (PartnerProcess(single) == serverProcessId) {
        FConv = single;
        return true;
    }
    ::DdeDisconnect(single);
    FRaw = TRawDdeConv::Connect(service, topic, serverProcessId);
    return FRaw != nullptr;
}

void TDdeClientConv::Disconnect() {
    if (FList) {
        ::DdeDisconnectList(FList);
        FList = nullptr;
        FConv = nullptr;
    } else if (FConv) {
        ::DdeDisconnect(FConv);
        FConv = nullptr;
    }
    FRaw.reset();
    FItem.reset();
}

bool TDdeClientConv::ExecuteMacro(const std::string& ansi) {
    if (FRaw)
        return FRaw->Execute(ansi);
    if (!FConv)
        return false;
    DWORD result = 0;
    // Handing the bytes over directly lets DDEML own the data handle it makes of them.
    return ::DdeClientTransaction(reinterpret_cast<BYTE*>(const_cast<char*>(ansi.data())),
                                  static_cast<DWORD>(ansi.size()), FConv, nullptr, CF_TEXT,
                                  XTYP_EXECUTE, TIMEOUT_ASYNC, &result) != nullptr;
}

bool TDdeClientConv::PokeData(const std::wstring& item, UINT format, const std::string& bytes) {
    if (FRaw)
        return FRaw->Poke(item, format, bytes);
    if (!FConv)
        return false;
    FItem = std::make_unique<TDdeString>(FClient.Instance(), item);
    if (!FItem->Get())
        return false;
    DWORD result = 0;
    return ::DdeClientTransaction(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                  static_cast<DWORD>(bytes.size()), FConv, FItem->Get(), format,
                                  XTYP_POKE, TIMEOUT_ASYNC, &result) != nullptr;
}
