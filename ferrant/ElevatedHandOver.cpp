/*
 * Hands a list of link lines from one process to another run of the same program through a named
 * pipe, and gets one answer code back. The server side makes a pipe named by a random key that
 * only the user and administrators may open. It waits for the given process to connect, turning
 * any other client away, writes the request and reads an 8-byte answer. The client side takes the
 * key from its only argument and accepts the pipe only if its server is the parent that started
 * it, runs the same image and predates it. It then reads and parses the request and writes the
 * answer. All pipe I/O is overlapped under a deadline, with messages optionally answered while
 * waiting.
 */
#include "ElevatedHandOver.h"

#include "Delivery.h"
#include "Errors.h"
#include "Paths.h"

#include <bcrypt.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstring>

namespace {

const wchar_t KPipePrefix[] = L"\\\\.\\pipe\\Vesmo.Ferrant.";
const wchar_t KArgumentPrefix[] = L"/linkpipe:";
// 16 random bytes as two hex digits each.
constexpr size_t KKeyLength = 32;
constexpr DWORD KPipeBuffer = 64 * 1024;

// Exactly 32 lowercase hex digits, the form NewHandOverKey makes.
bool IsKey(const std::wstring& text) {
    return text.size() == KKeyLength && std::all_of(text.begin(), text.end(), [](wchar_t c) {
               return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f');
           });
}

bool IsListPath(const std::wstring& path) {
    // `| 0x20` folds an ASCII capital to lower case for the drive-letter test.
    bool drive = path.size() >= 3 && ((path[0] | 0x20) >= L'a' && (path[0] | 0x20) <= L'z') &&
                 path[1] == L':' && path[2] == L'\\';
    // A UNC path: two backslashes, then no third.
    bool unc = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
    return (drive || unc) && !HasInvalidPathChars(path);
}

// Native byte order; memcpy needs no alignment in the buffer.
void Append(std::string& bytes, DWORD value) {
    char raw[sizeof value];
    memcpy(raw, &value, sizeof value);
    bytes.append(raw, sizeof value);
}

DWORD Read32(const char* bytes) {
    DWORD value = 0;
    memcpy(&value, bytes, sizeof value);
    return value;
}

// An absolute tick deadline, so chunked transfers share one limit.
ULONGLONG DeadlineAfter(DWORD ms) {
    return ::GetTickCount64() + ms;
}

enum TWaitEnd { weSignalled, weProcessEnded, weTimeOut };

// Waits for the event, answering messages through `pump` meanwhile (none without one); the
// event wins when the process has ended at the same time.
TWaitEnd WaitPumping(HANDLE event, HANDLE process, ULONGLONG deadline, const TPump& pump) {
    // Without a process only the event is waited on.
    HANDLE handles[2] = {event, process};
    DWORD count = process ? 2 : 1;
    for (;;) {
        ULONGLONG now = ::GetTickCount64();
        if (now >= deadline)
            return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0 ? weSignalled : weTimeOut;
        // Capped below INFINITE, so a far deadline is never read as no limit.
        DWORD ms = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 0x7FFFFFFF));
        // With a pump, input already queued but seen also wakes the wait, so the pump answers it.
        DWORD result = pump ? ::MsgWaitForMultipleObjectsEx(count, handles, ms, QS_ALLINPUT,
                                                            MWMO_INPUTAVAILABLE)
                            : ::WaitForMultipleObjects(count, handles, FALSE, ms);
        if (result == WAIT_OBJECT_0)
            return weSignalled;
        if (result == WAIT_OBJECT_0 + 1 && process)
            return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0 ? weSignalled : weProcessEnded;
        // WAIT_OBJECT_0 + count is queued input, which only the pumping wait gives; a failed wait
        // counts as a time-out.
        if (result == WAIT_OBJECT_0 + count && pump)
            pump();
        else if (result == WAIT_FAILED)
            return weTimeOut;
    }
}

// One overlapped operation on the pipe, waited for; on any other end it is cancelled and
// finished before its buffer goes. Gives the bytes moved, or false.
template <typename TStart>
bool Complete(HANDLE pipe, TStart start, HANDLE process, ULONGLONG deadline, const TPump& pump,
              DWORD& moved) {
    // A manual-reset event, as the OVERLAPPED event must be.
    TUniqueHandleH event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return false;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.Get();
    // A start that is still pending is the normal case, not a failure.
    if (!start(overlapped) && ::GetLastError() != ERROR_IO_PENDING)
        return false;
    if (WaitPumping(event.Get(), process, deadline, pump) != weSignalled) {
        ::CancelIoEx(pipe, &overlapped);
        ::GetOverlappedResult(pipe, &overlapped, &moved, TRUE);
        return false;
    }
    return ::GetOverlappedResult(pipe, &overlapped, &moved, FALSE) != FALSE;
}

bool Transfer(HANDLE pipe, bool write, char* data, DWORD size, HANDLE process, ULONGLONG deadline,
              const TPump& pump) {
    DWORD done = 0;
    // A pipe may move fewer bytes than asked, so the rest is sent or read again until all are
    // done.
    while (done < size) {
        DWORD moved = 0;
        auto start = [&](OVERLAPPED& overlapped) {
            return write ? ::WriteFile(pipe, data + done, size - done, nullptr, &overlapped)
                         : ::ReadFile(pipe, data + done, size - done, nullptr, &overlapped);
        };
        // Zero bytes moved counts as failure, so a closed pipe cannot keep the loop going.
        if (!Complete(pipe, start, process, deadline, pump, moved) || moved == 0)
            return false;
        done += moved;
    }
    return true;
}

// This user, and administrators with their rights in force.
std::wstring PipeSecurity() {
    TUniqueHandleH token;
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw))
        throw EVesmoError(SysErrorMessage(::GetLastError()));
    token.Reset(raw);
    // The first call only gets the size the user information needs.
    DWORD size = 0;
    ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    wchar_t* sid = nullptr;
    if (!size || !::GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size) ||
        !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid))
        throw EVesmoError(SysErrorMessage(::GetLastError()));
    std::wstring text = std::wstring(L"D:P(A;;GA;;;") + sid + L")(A;;GA;;;BA)";
    ::LocalFree(sid);
    return text;
}

} // namespace

ULONG_PTR LinkOpOf(TLinkKind kind) {
    // Any kind other than lkShortcut gives the symbolic-link operation.
    return kind == lkShortcut ? LinkOpShortcuts : LinkOpSymbolicLinks;
}

std::wstring NewHandOverKey() {
    unsigned char bytes[16];
    // Throws when the system's random generator fails, rather than use a weaker key.
    NTSTATUS status =
        ::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status))
        throw EVesmoError(SysErrorMessage(ERROR_GEN_FAILURE));
    std::wstring key;
    for (unsigned char b : bytes)
        key += Format(L"%02x", b);
    return key;
}

std::wstring HandOverPipeName(const std::wstring& key) {
    return KPipePrefix + key;
}

std::wstring HandOverArgument(const std::wstring& key) {
    return KArgumentPrefix + key;
}

std::wstring TakeHandOverKey(std::vector<std::wstring>& params) {
    // std::size counts the terminating NUL, hence one less.
    size_t prefix = std::size(KArgumentPrefix) - 1;
    // Only a single parameter with the prefix and a well-formed key counts. The list is emptied
    // only then, so the key is not read as an ordinary parameter.
    if (params.size() != 1 || params[0].compare(0, prefix, KArgumentPrefix) != 0)
        return L"";
    std::wstring key = params[0].substr(prefix);
    if (!IsKey(key))
        return L"";
    params.clear();
    return key;
}

// Layout: magic, operation, text length in UTF-16 units, then the text's bytes; ReadHandOver reads
// the same 12-byte header. Each line is "source>link" ending in CRLF.
std::string EncodeRequest(ULONG_PTR op, const TLinkList& list) {
    std::wstring text;
    for (const TLinkLine& line : list)
        text += line.Source + L">" + line.Link + L"\r\n";
    std::string bytes;
    Append(bytes, KHandOverMagic);
    Append(bytes, static_cast<DWORD>(op));
    Append(bytes, static_cast<DWORD>(text.size()));
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
}

bool ParseLinkLines(ULONG_PTR op, const std::wstring& text, THandOver& result) {
    // Only the two known operations are accepted.
    if (op != LinkOpShortcuts && op != LinkOpSymbolicLinks)
        return false;
    THandOver parsed;
    parsed.Op = op;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        // Split at the first '>'; a line without one fails the whole request.
        size_t separator = line.find(L'>');
        if (separator == std::wstring::npos)
            return false;
        TLinkLine link{line.substr(0, separator), line.substr(separator + 1)};
        if (!IsListPath(link.Source) || !IsListPath(link.Link))
            return false;
        parsed.Lines.push_back(std::move(link));
        // CRLF is skipped as one break, a lone CR or LF as one. An empty line between two breaks
        // has no '>' and fails the request.
        start =
            end + (end + 1 < text.size() && text[end] == L'\r' && text[end + 1] == L'\n' ? 2 : 1);
    }
    // No lines, as for empty text, is a failure. `result` changes only on success.
    if (parsed.Lines.empty())
        return false;
    result = std::move(parsed);
    return true;
}

ULONGLONG ProcessCreationTime(DWORD processId) {
    TUniqueHandleH process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    FILETIME created{}, exited{}, kernel{}, user{};
    // 0 when the process cannot be opened or has ended; callers read 0 as no match.
    if (!process || !::GetProcessTimes(process.Get(), &created, &exited, &kernel, &user))
        return 0;
    // A process that has ended is no peer to trust.
    DWORD code = 0;
    if (!::GetExitCodeProcess(process.Get(), &code) || code != STILL_ACTIVE)
        return 0;
    // The creation FILETIME as one 64-bit value.
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::wstring ProcessImagePath(DWORD processId) {
    TUniqueHandleH process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return L"";
    // Room for the longest path the system allows; `size` comes back as the length written.
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (!::QueryFullProcessImageNameW(process.Get(), 0, path.data(), &size))
        return L"";
    path.resize(size);
    return path;
}

bool RunsThisProgram(DWORD processId) {
    std::wstring other = ProcessImagePath(processId);
    std::wstring own = ProcessImagePath(::GetCurrentProcessId());
    TFileId a, b;
    // Compares the file identity of both images, so two spellings of one executable still match.
    return !other.empty() && !own.empty() && FileIdOf(other, true, a) && FileIdOf(own, true, b) &&
           a == b;
}

TProcessStamp ParentProcess() {
    TFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return {};
    DWORD self = ::GetCurrentProcessId(), parent = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    // Walks the process snapshot for this process's own entry, which holds its parent's id.
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more;
         more = ::Process32NextW(snapshot.Get(), &entry))
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    if (parent == 0 || parent == self)
        return {};
    ULONGLONG parentCreated = ProcessCreationTime(parent);
    ULONGLONG selfCreated = ProcessCreationTime(self);
    // A process made after this one cannot have started it: its identifier was reused.
    if (parentCreated == 0 || selfCreated == 0 || parentCreated > selfCreated)
        return {};
    // Any other program could start this one and serve a pipe of its own choosing.
    if (!RunsThisProgram(parent))
        return {};
    // Id and creation time together, so ConnectToHandOver can tell this parent from a later
    // process given the same id.
    return {parent, parentCreated};
}

THandOverServer::THandOverServer() : FKey(NewHandOverKey()) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            PipeSecurity().c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        throw EVesmoError(SysErrorMessage(::GetLastError()));
    SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
    // One instance only, and FILE_FLAG_FIRST_PIPE_INSTANCE fails if the name already exists.
    // Remote clients are rejected.
    FPipe.Reset(::CreateNamedPipeW(
        HandOverPipeName(FKey).c_str(),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        KPipeBuffer, KPipeBuffer, 0, &security));
    // Taken before LocalFree, which may change the last error.
    DWORD error = ::GetLastError();
    ::LocalFree(descriptor);
    if (!FPipe)
        throw EVesmoError(SysErrorMessage(error));
}

bool THandOverServer::Accept(HANDLE process, ULONGLONG deadline, const TPump& pump) {
    // Only the process behind `process` is accepted as the client.
    DWORD expected = ::GetProcessId(process);
    for (;;) {
        DWORD unused = 0;
        bool connected = Complete(
            FPipe.Get(),
            [&](OVERLAPPED& overlapped) {
                if (::ConnectNamedPipe(FPipe.Get(), &overlapped))
                    return TRUE;
                // A client that came before the call: connected already.
                if (::GetLastError() == ERROR_PIPE_CONNECTED) {
                    ::SetEvent(overlapped.hEvent);
                    return TRUE;
                }
                return FALSE;
            },
            process, deadline, pump, unused);
        ULONG client = 0;
        if (connected && ::GetNamedPipeClientProcessId(FPipe.Get(), &client) && client == expected)
            return true;
        // Gives up at the deadline or once the expected process has ended.
        if (::GetTickCount64() >= deadline ||
            (process && ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0))
            return false;
        // Anyone else is turned away; the pipe waits on for the started process.
        ::DisconnectNamedPipe(FPipe.Get());
        if (!connected)
            ::Sleep(10); // a client gone before it was seen: no busy loop
    }
}

THandOverResult THandOverServer::Exchange(HANDLE process, ULONG_PTR op, const TLinkList& list,
                                          DWORD connectMs, DWORD answerMs, const TPump& pump) {
    THandOverResult result;
    // The connect deadline and the answer deadline are separate; the answer's starts only after
    // the connect.
    if (!Accept(process, DeadlineAfter(connectMs), pump))
        return result;
    ULONGLONG deadline = DeadlineAfter(answerMs);
    std::string request = EncodeRequest(op, list);
    char answer[8];
    // Writes the request, then reads exactly 8 bytes: the magic and the answer code.
    if (!Transfer(FPipe.Get(), true, request.data(), static_cast<DWORD>(request.size()), process,
                  deadline, pump) ||
        !Transfer(FPipe.Get(), false, answer, sizeof answer, process, deadline, pump) ||
        Read32(answer) != KHandOverMagic)
        return result;
    result.End = heAnswered;
    // The code follows the magic at byte 4.
    result.Code = Read32(answer + 4);
    return result;
}

TFileHandle ConnectToHandOver(const std::wstring& key, const TProcessStamp& parent,
                              DWORD timeoutMs) {
    // Without a known parent or a well-formed key, no connection is tried.
    if (!parent || !IsKey(key))
        return {};
    std::wstring name = HandOverPipeName(key);
    ULONGLONG deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        // Opened exclusively; SECURITY_IDENTIFICATION lets the server identify this client but not
        // act as it.
        TFileHandle pipe(::CreateFileW(
            name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
            FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (pipe) {
            ULONG server = 0;
            // The pipe's server must be the recorded parent, with its creation time, so an id
            // reused by another process fails.
            if (::GetNamedPipeServerProcessId(pipe.Get(), &server) && server == parent.Id &&
                ProcessCreationTime(server) == parent.Created)
                return pipe;
            // A pipe served by anyone else is closed when the handle goes, and no retry follows.
            return {};
        }
        // Only a busy pipe is waited on, in steps of up to 100 ms, until the deadline.
        if (::GetLastError() != ERROR_PIPE_BUSY || ::GetTickCount64() >= deadline)
            return {};
        ::WaitNamedPipeW(name.c_str(), 100);
    }
}

bool ReadHandOver(HANDLE pipe, DWORD timeoutMs, THandOver& request) {
    ULONGLONG deadline = DeadlineAfter(timeoutMs);
    char header[12];
    // No process handle and no pump: only the deadline ends the wait.
    if (!Transfer(pipe, false, header, sizeof header, nullptr, deadline, nullptr) ||
        Read32(header) != KHandOverMagic)
        return false;
    DWORD units = Read32(header + 8);
    // The length is capped before anything is allocated from it.
    if (units > KHandOverMaxUnits)
        return false;
    std::wstring text(units, L'\0');
    return Transfer(pipe, false, reinterpret_cast<char*>(text.data()), units * sizeof(wchar_t),
                    nullptr, deadline, nullptr) &&
           ParseLinkLines(Read32(header + 4), text, request);
}

bool WriteHandOverAnswer(HANDLE pipe, DWORD code, DWORD timeoutMs) {
    // The 8 bytes Exchange reads: magic, then code.
    std::string answer;
    Append(answer, KHandOverMagic);
    Append(answer, code);
    return Transfer(pipe, true, answer.data(), static_cast<DWORD>(answer.size()), nullptr,
                    DeadlineAfter(timeoutMs), nullptr);
}
