#include "DdeClient.h"

namespace {

HDDEDATA CALLBACK ClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

} // namespace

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

bool TDdeClientConv::SetLink(const std::wstring& service, const std::wstring& topic) {
    Disconnect();
    if (!FClient)
        return false;
    TDdeString serviceName(FClient.Instance(), service);
    TDdeString topicName(FClient.Instance(), topic);
    if (!serviceName.Get() || !topicName.Get())
        return false;
    FConv = ::DdeConnect(FClient.Instance(), serviceName.Get(), topicName.Get(), nullptr);
    return FConv != nullptr;
}

void TDdeClientConv::Disconnect() {
    if (FConv) {
        ::DdeDisconnect(FConv);
        FConv = nullptr;
    }
    FItem.reset();
}

bool TDdeClientConv::ExecuteMacro(const std::string& ansi) {
    if (!FConv)
        return false;
    DWORD result = 0;
    // Handing the bytes over directly lets DDEML own the data handle it makes of them.
    return ::DdeClientTransaction(reinterpret_cast<BYTE*>(const_cast<char*>(ansi.data())),
                                  static_cast<DWORD>(ansi.size()), FConv, nullptr, CF_TEXT,
                                  XTYP_EXECUTE, TIMEOUT_ASYNC, &result) != nullptr;
}

bool TDdeClientConv::PokeData(const std::wstring& item, UINT format, const std::string& bytes) {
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
