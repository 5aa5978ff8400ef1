// The receiving side of the DDE hand-over. A program starts one TDdeServer before creating its
// main window; the service is the executable's file name up to its first ".". A form offers a
// topic through a TDdeServerConv; connections to it are accepted with the topic compared
// without regard to case. Two ways in, both answered DDE_FACK and handed to OnExecuteMacro as
// lines (CR LF, lone CR, lone LF end a line; the text ends at its first NUL; a text of no
// lines is refused, DDE_FNOTPROCESSED, and not handed on):
//  - XTYP_EXECUTE (a CF_TEXT execute arrives converted to UTF-16, we are a Unicode server);
//  - XTYP_POKE of CF_UNICODETEXT data, with any item name: text that must arrive exactly.
#pragma once

#include "StringList.h"

#include <windows.h>
#include <ddeml.h>

#include <functional>
#include <string>
#include <vector>

class TDdeServerConv;

class TDdeServer {
  public:
    // Registers the service (see ServiceNameOfModule) with DdeNameService. Throws EVesmoError
    // when DDEML cannot be initialised or the name not registered.
    explicit TDdeServer(std::wstring service = ServiceNameOfModule());
    ~TDdeServer();
    TDdeServer(const TDdeServer&) = delete;
    TDdeServer& operator=(const TDdeServer&) = delete;

    const std::wstring& Service() const { return FService; }
    DWORD Instance() const { return FInstance; }
    // The executable's file name up to its first "." ("Cobbet.exe" gives "Cobbet").
    static std::wstring ServiceNameOfModule();
    // The part of a file name (no folder) up to its first ".".
    static std::wstring ServiceNameOf(const std::wstring& fileName);

  private:
    friend class TDdeServerConv;
    static HDDEDATA CALLBACK Callback(UINT type, UINT format, HCONV conv, HSZ topic, HSZ item,
                                      HDDEDATA data, ULONG_PTR, ULONG_PTR);
    HDDEDATA Handle(UINT type, UINT format, HSZ topic, HDDEDATA data);
    TDdeServerConv* FindTopic(HSZ topic) const;
    std::wstring StringOf(HSZ handle) const;

    std::wstring FService;
    DWORD FInstance = 0;
    HSZ FServiceHandle = nullptr;
    std::vector<TDdeServerConv*> FTopics;
};

// A topic of the server; its name is the topic ("DdeServerConv" for the tools' main forms).
class TDdeServerConv {
  public:
    using TExecuteMacro = std::function<void(TDdeServerConv& sender, const TStringList& lines)>;

    TDdeServerConv(TDdeServer& server, std::wstring name, TExecuteMacro onExecuteMacro);
    ~TDdeServerConv();
    TDdeServerConv(const TDdeServerConv&) = delete;
    TDdeServerConv& operator=(const TDdeServerConv&) = delete;

    const std::wstring& Name() const { return FName; }

  private:
    friend class TDdeServer;
    TDdeServer& FServer;
    std::wstring FName;
    TExecuteMacro FOnExecuteMacro;
};
