// A small DDEML client: one instance, one conversation, one posted transaction.
//
// The hand-over to a tool: service = the tool's name, topic "DdeServerConv", then one of
//   - XTYP_EXECUTE of CF_TEXT: the paths in the ANSI code page, each followed by CR LF, and a
//     NUL. Used whenever the code page holds every character of the selection exactly.
//   - XTYP_POKE of CF_UNICODETEXT with the item "Paths" (HandOverItem below): the same text
//     in UTF-16 with a NUL. Used when some character would not survive the ANSI text.
//     A Unicode execute is not used for this: some DDEML implementations re-read it in the
//     ANSI code page on the way.
// Both are posted without waiting for the tool's answer.
//
// The instance is an ANSI one (DdeInitializeA): the system then knows the execute text is
// ANSI and converts it for a Unicode server. DDEML instances belong to the thread that made
// them, and DdeUninitialize must not run under the loader lock, so the extension makes one
// per hand-over on the calling thread and ends it there, never in DllMain.
//
// Every running instance of a tool serves the same service, so a conversation is made only with
// the server in the process the extension started: among all conversations for the service
// (DdeConnectList), the one whose partner window belongs to that process. Where the system's
// list names no server although one answers a plain connection (some DDEML implementations do
// not build lists), the conversation is made without DDEML, by the DDE messages themselves,
// with that process's windows alone.
#pragma once

#include <windows.h>
#include <ddeml.h>

#include <memory>
#include <string>

inline constexpr wchar_t HandOverItem[] = L"Paths";

class TDdeClient {
  public:
    TDdeClient();
    ~TDdeClient();
    TDdeClient(const TDdeClient&) = delete;
    TDdeClient& operator=(const TDdeClient&) = delete;

    DWORD Instance() const { return FInstance; }
    explicit operator bool() const { return FInstance != 0; }

  private:
    DWORD FInstance = 0;
};

// A DDE string handle, freed with its instance's DdeFreeStringHandle.
class TDdeString {
  public:
    TDdeString(DWORD instance, const std::wstring& text);
    ~TDdeString();
    TDdeString(const TDdeString&) = delete;
    TDdeString& operator=(const TDdeString&) = delete;
    HSZ Get() const { return FHandle; }

  private:
    DWORD FInstance;
    HSZ FHandle;
};

class TRawDdeConv;

class TDdeClientConv {
  public:
    explicit TDdeClientConv(const TDdeClient& client);
    ~TDdeClientConv();
    TDdeClientConv(const TDdeClientConv&) = delete;
    TDdeClientConv& operator=(const TDdeClientConv&) = delete;

    // One connection attempt to the server of the service and topic that runs in the process
    // `serverProcessId`; true when connected. Servers in other processes are never talked to.
    bool SetLink(const std::wstring& service, const std::wstring& topic, DWORD serverProcessId);
    bool Connected() const { return FConv != nullptr || FRaw != nullptr; }
    void Disconnect();

    // Posts an execute of CF_TEXT; 'ansi' carries its terminating NUL. True when the
    // transaction was accepted.
    bool ExecuteMacro(const std::string& ansi);
    // Posts a poke of the bytes in the given clipboard format.
    bool PokeData(const std::wstring& item, UINT format, const std::string& bytes);

  private:
    const TDdeClient& FClient;
    HCONV FConv = nullptr;
    // The list FConv came from, ended with it.
    HCONVLIST FList = nullptr;
    // The conversation made without DDEML, when the system's list could not be used.
    std::unique_ptr<TRawDdeConv> FRaw;
    // An item name stays alive as long as the conversation that posted it.
    std::unique_ptr<TDdeString> FItem;
};
