// The sending side of the hand-over, as the shell extension does it, for tests and the
// benchmark: an ANSI execute, or the exact text as a UTF-16 poke.
#pragma once

#include <windows.h>
#include <ddeml.h>

#include <string>

class TDdeTestClient {
  public:
    // Connects to service and topic, retrying until the deadline or until 'process' ends
    // (a starting program serves its topic a little after it runs).
    TDdeTestClient(const std::wstring& service, const std::wstring& topic, DWORD timeoutMs,
                   HANDLE process = nullptr);
    ~TDdeTestClient();
    TDdeTestClient(const TDdeTestClient&) = delete;
    TDdeTestClient& operator=(const TDdeTestClient&) = delete;

    bool Connected() const { return FConv != nullptr; }
    // CF_TEXT in the system code page with its NUL, as XTYP_EXECUTE; true when acknowledged.
    bool ExecuteAnsi(const std::wstring& text, DWORD timeoutMs = 60000);
    // CF_UNICODETEXT as XTYP_POKE; true when acknowledged.
    bool PokeUnicode(const std::wstring& text, DWORD timeoutMs = 60000);

  private:
    DWORD FInstance = 0;
    HSZ FService = nullptr;
    HSZ FTopic = nullptr;
    HCONV FConv = nullptr;
};
