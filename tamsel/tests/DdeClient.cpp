/*
 * Runs a client-only DDEML instance whose callback ignores every transaction. The constructor
 * connects once or polls every 100 ms, and each send method makes one synchronous transaction and
 * reports whether the server acknowledged it. The destructor frees the conversation, both string
 * handles and the instance, skipping whatever was never made.
 */
#include "DdeClient.h"

#include <string>

namespace {

HDDEDATA CALLBACK ClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

} // namespace

TDdeTestClient::TDdeTestClient(const std::wstring& service, const std::wstring& topic,
                               DWORD timeoutMs, HANDLE process) {
    // On failure FInstance is zeroed, so every later call sees no conversation and the destructor
    // frees nothing.
    if (::DdeInitializeW(&FInstance, &ClientCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
        FInstance = 0;
        return;
    }
    FService = ::DdeCreateStringHandleW(FInstance, service.c_str(), CP_WINUNICODE);
    FTopic = ::DdeCreateStringHandleW(FInstance, topic.c_str(), CP_WINUNICODE);
    DWORD start = ::GetTickCount();
    for (;;) {
        FConv = ::DdeConnect(FInstance, FService, FTopic, nullptr);
        // Unsigned tick subtraction stays correct across the counter's wrap, and a zero timeout
        // still makes one attempt.
        if (FConv || ::GetTickCount() - start >= timeoutMs)
            break;
        if (process && ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
            break;
        ::Sleep(100);
    }
}

TDdeTestClient::~TDdeTestClient() {
    if (FConv)
        ::DdeDisconnect(FConv);
    if (FService)
        ::DdeFreeStringHandle(FInstance, FService);
    if (FTopic)
        ::DdeFreeStringHandle(FInstance, FTopic);
    if (FInstance)
        ::DdeUninitialize(FInstance);
}

bool TDdeTestClient::ExecuteAnsi(const std::wstring& text, DWORD timeoutMs) {
    if (!FConv)
        return false;
    // With length -1 the count includes the NUL, so the CF_TEXT data sent below ends with it.
    int length = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bytes.data(), length, nullptr, nullptr);
    DWORD status = 0;
    HDDEDATA result = ::DdeClientTransaction(reinterpret_cast<BYTE*>(bytes.data()),
                                             static_cast<DWORD>(bytes.size()), FConv, nullptr,
                                             CF_TEXT, XTYP_EXECUTE, timeoutMs, &status);
    return result != nullptr && (status & DDE_FACK);
}

bool TDdeTestClient::PokeUnicode(const std::wstring& text, DWORD timeoutMs) {
    if (!FConv)
        return false;
    HSZ item = ::DdeCreateStringHandleW(FInstance, L"Paths", CP_WINUNICODE);
    DWORD status = 0;
    // The byte count adds one character for the terminator; the item string handle is made for
    // each call and freed after it.
    HDDEDATA result =
        ::DdeClientTransaction(reinterpret_cast<BYTE*>(const_cast<wchar_t*>(text.c_str())),
                               static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), FConv, item,
                               CF_UNICODETEXT, XTYP_POKE, timeoutMs, &status);
    ::DdeFreeStringHandle(FInstance, item);
    return result != nullptr && (status & DDE_FACK);
}
