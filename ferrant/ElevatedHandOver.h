// The hand-over of a link list from Ferrant to the elevated instance it starts, over a named pipe
// whose two ends know each other by process. No window: the waits answer the caller's messages
// through a pump it gives.
//
// The channel. The first instance creates "\\.\pipe\Vesmo.Ferrant.<key>" (the key: 32 random
// hexadecimal digits) as the first and only instance of that name, local clients only, open to
// this user and to elevated administrators (an elevation by another account runs as that
// account), and starts the elevated instance with the one argument "/linkpipe:<key>". It takes
// as client only the process it started. The elevated instance connects at identification level
// (the server cannot act with its rights) and talks only to a server that is its parent (same
// process identifier and creation time) and runs this same program file (same file identity):
// any other program could start an instance with a key and serve that pipe itself.
//
// On the wire, numbers are 32-bit little-endian:
//   request, first to elevated: KHandOverMagic, the operation (5 shortcuts, 6 symbolic links),
//     the count n of UTF-16 units that follow, then the n units: every line "Source>Link" followed
//     by CR LF, both full paths;
//   answer, elevated to first: KHandOverMagic, then 0 when every link was made, else the code
//     (Win32 or HRESULT) of the first failure, ERROR_INVALID_DATA for a request refused whole.
#pragma once

#include "Handles.h"
#include "Links.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// The operation codes the request carries.
constexpr ULONG_PTR LinkOpShortcuts = 5;
constexpr ULONG_PTR LinkOpSymbolicLinks = 6;
ULONG_PTR LinkOpOf(TLinkKind kind);

constexpr DWORD KHandOverMagic = 0x314C4656; // "VFL1"
// The most UTF-16 units a request may carry.
constexpr DWORD KHandOverMaxUnits = 1u << 26;

// Answers the thread's waiting messages while a wait goes on.
using TPump = std::function<void()>;

// 128 bits from the system's random source as 32 lowercase hexadecimal digits. Throws
// EVesmoError when the source fails.
std::wstring NewHandOverKey();
std::wstring HandOverPipeName(const std::wstring& key);
// The command-line argument that names the pipe to the elevated instance.
std::wstring HandOverArgument(const std::wstring& key);
// When `params` is exactly one well-formed pipe argument: removes it and gives the key;
// otherwise leaves `params` alone and gives "".
std::wstring TakeHandOverKey(std::vector<std::wstring>& params);

struct THandOver {
    ULONG_PTR Op = 0;
    TLinkList Lines;
};
std::string EncodeRequest(ULONG_PTR op, const TLinkList& list);
// Reads the lines of a request: at least one, each "Source>Link" with two full paths, ended by
// CR LF, a lone CR or a lone LF (the last may have none). False for anything else, with `result`
// untouched.
bool ParseLinkLines(ULONG_PTR op, const std::wstring& text, THandOver& result);

// A process and its creation time: an identifier alone may have been reused.
struct TProcessStamp {
    DWORD Id = 0;
    ULONGLONG Created = 0;
    explicit operator bool() const { return Id != 0; }
};
// The process's creation time; 0 when it cannot be opened or has ended.
ULONGLONG ProcessCreationTime(DWORD processId);
// The full path of the program the process runs; "" when it cannot be asked.
std::wstring ProcessImagePath(DWORD processId);
// The process runs the program file this process runs (compared by file identity).
bool RunsThisProgram(DWORD processId);
// The process that started this one, from a process snapshot, trusted only when it was created
// before this one, still runs and runs this same program; empty otherwise.
TProcessStamp ParentProcess();

// How the first instance's side ended.
enum THandOverEnd {
    heAnswered,   // the elevated instance answered; its code is the result
    heNoAnswer,   // it ended, never connected, broke off or the time was up
    heNotStarted, // it could not be started; the code says why
};
struct THandOverResult {
    THandOverEnd End = heNoAnswer;
    DWORD Code = 0;
};

// The first instance's end of the pipe.
class THandOverServer {
  public:
    // Creates the pipe under a new key. Throws EVesmoError with the system's text when it cannot.
    THandOverServer();
    const std::wstring& Key() const { return FKey; }
    // Waits up to `connectMs` for `process` to connect, turning any other client away; sends the
    // request and waits up to `answerMs` for the answer. Ends early when the process does.
    THandOverResult Exchange(HANDLE process, ULONG_PTR op, const TLinkList& list, DWORD connectMs,
                             DWORD answerMs, const TPump& pump);

  private:
    bool Accept(HANDLE process, ULONGLONG deadline, const TPump& pump);
    std::wstring FKey;
    TFileHandle FPipe;
};

// The elevated instance's end: the pipe of the key, when its server is `parent`; an empty
// handle when there is none within `timeoutMs`, or it is anyone else's.
TFileHandle ConnectToHandOver(const std::wstring& key, const TProcessStamp& parent,
                              DWORD timeoutMs);
// Reads and checks the request; false when it does not come within `timeoutMs` or is malformed.
bool ReadHandOver(HANDLE pipe, DWORD timeoutMs, THandOver& request);
bool WriteHandOverAnswer(HANDLE pipe, DWORD code, DWORD timeoutMs);
