/*
 * Runs the program's one DDEML server. The constructor initialises DDEML, publishes the global
 * pointer that the static callback reads, and registers the service name. Each topic object adds
 * itself to the server's topic list when built and removes itself when destroyed, so the server
 * must outlive its topics. Every transaction goes from Callback into Handle, which accepts
 * connections only to a listed topic and hands execute and poke text to that topic's handler as
 * lines.
 */
#include "DdeServer.h"

#include "Application.h"
#include "Errors.h"

#include <algorithm>
#include <map>

namespace {

// DDEML hands its callback no user data; a program has one server, on its UI thread.
TDdeServer* GServer = nullptr;

} // namespace

std::wstring TDdeServer::ServiceNameOf(const std::wstring& fileName) {
    // When there is no separator, npos + 1 wraps to 0 and the whole name is kept:
    // "C:\Tools\Cobbet.exe" gives "Cobbet.exe".
    std::wstring name = fileName.substr(fileName.find_last_of(L"\\/:") + 1);
    // Cut at the first dot, so "a.b.exe" gives "a"; a name without a dot is kept whole.
    return name.substr(0, name.find(L'.'));
}

std::wstring TDdeServer::ServiceNameOfModule() {
    std::wstring path(MAX_PATH, L'\0');
    // A truncated path comes back with a length equal to the buffer size, so the buffer doubles
    // (260, 520, ...) until the length is smaller.
    for (;;) {
        DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return ServiceNameOf(path);
}

TDdeServer::TDdeServer(std::wstring service) : FService(std::move(service)) {
    if (GServer)
        throw EVesmoError(L"DDE: a second server in one program");
    // CBF_FAIL_ADVISES and CBF_FAIL_REQUESTS make DDEML refuse those transactions without calling
    // Callback.
    UINT result = ::DdeInitializeW(&FInstance, &Callback,
                                   APPCLASS_STANDARD | CBF_FAIL_ADVISES | CBF_FAIL_REQUESTS |
                                       CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS,
                                   0);
    if (result != DMLERR_NO_ERROR)
        throw EVesmoError(Format(L"DDE: DdeInitialize 0x%04X", result));
    // Set only after DdeInitialize succeeds; until then Callback sees null and ignores the call.
    GServer = this;
    FServiceHandle = ::DdeCreateStringHandleW(FInstance, FService.c_str(), CP_WINUNICODE);
    if (!FServiceHandle || !::DdeNameService(FInstance, FServiceHandle, nullptr, DNS_REGISTER)) {
        // Read first, while the instance is still initialised; the cleanup then undoes the steps
        // in reverse order.
        UINT error = ::DdeGetLastError(FInstance);
        if (FServiceHandle)
            ::DdeFreeStringHandle(FInstance, FServiceHandle);
        GServer = nullptr;
        ::DdeUninitialize(FInstance);
        throw EVesmoError(Format(L"DDE: DdeNameService 0x%04X", error));
    }
}

// Undoes the constructor in reverse: unregister the name, free its handle, then uninitialise.
TDdeServer::~TDdeServer() {
    ::DdeNameService(FInstance, FServiceHandle, nullptr, DNS_UNREGISTER);
    ::DdeFreeStringHandle(FInstance, FServiceHandle);
    ::DdeUninitialize(FInstance);
    GServer = nullptr;
}

std::wstring TDdeServer::StringOf(HSZ handle) const {
    if (!handle)
        return {};
    // Asked with no buffer, the length excludes the terminator, so the buffer gets one more
    // character; the string is then cut to the length actually copied.
    DWORD length = ::DdeQueryStringW(FInstance, handle, nullptr, 0, CP_WINUNICODE);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    length = ::DdeQueryStringW(FInstance, handle, text.data(), length + 1, CP_WINUNICODE);
    text.resize(length);
    return text;
}

TDdeServerConv* TDdeServer::FindTopic(HSZ topic) const {
    std::wstring name = StringOf(topic);
    for (TDdeServerConv* conv : FTopics) {
        // Case-insensitive ordinal comparison; with duplicate names the first registered topic
        // wins.
        if (::CompareStringOrdinal(name.c_str(), -1, conv->Name().c_str(), -1, TRUE) == CSTR_EQUAL)
            return conv;
    }
    return nullptr;
}

HDDEDATA CALLBACK TDdeServer::Callback(UINT type, UINT format, HCONV, HSZ topic, HSZ, HDDEDATA data,
                                       ULONG_PTR, ULONG_PTR) {
    // Callbacks may come during DdeInitialize, before the server is complete.
    TDdeServer* server = GServer;
    if (!server)
        return nullptr;
    try {
        return server->Handle(type, format, topic, data);
    } catch (...) {
        // The client waits on this call: no modal box inside it.
        Application().ShowExceptionLater(std::current_exception());
        return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
    }
}

HDDEDATA TDdeServer::Handle(UINT type, UINT format, HSZ topic, HDDEDATA data) {
    switch (type) {
    case XTYP_CONNECT:
        // TRUE accepts the connection, FALSE refuses it.
        return reinterpret_cast<HDDEDATA>(static_cast<UINT_PTR>(FindTopic(topic) != nullptr));
    case XTYP_EXECUTE:
    case XTYP_POKE: {
        TDdeServerConv* conv = FindTopic(topic);
        // A poke must be UTF-16 text; an execute is taken in whatever form DDEML delivers it.
        if (!conv || (type == XTYP_POKE && format != CF_UNICODETEXT))
            return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
        DWORD size = 0;
        const BYTE* bytes = ::DdeAccessData(data, &size);
        std::wstring text;
        if (bytes) {
            // The size is in bytes, so it is halved; an odd trailing byte is dropped. Data that
            // cannot be accessed leaves the text empty, which is then refused as having no lines.
            text.assign(reinterpret_cast<const wchar_t*>(bytes), size / sizeof(wchar_t));
            ::DdeUnaccessData(data);
        }
        TStringList lines;
        for (auto& line : SplitLines(text))
            lines.Add(line);
        // No path at all is no hand-over: the receiver's list must not be emptied by it.
        if (lines.Empty())
            return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
        // A topic without a handler still acknowledges.
        if (conv->FOnExecuteMacro)
            conv->FOnExecuteMacro(*conv, lines);
        return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
    }
    // Any other transaction type is answered with null.
    return nullptr;
}

TDdeServerConv::TDdeServerConv(TDdeServer& server, std::wstring name, TExecuteMacro onExecuteMacro)
    : FServer(server), FName(std::move(name)), FOnExecuteMacro(std::move(onExecuteMacro)) {
    // The conversation registers itself with the server and removes itself again in its
    // destructor.
    FServer.FTopics.push_back(this);
}

TDdeServerConv::~TDdeServerConv() {
    std::erase(FServer.FTopics, this);
}
