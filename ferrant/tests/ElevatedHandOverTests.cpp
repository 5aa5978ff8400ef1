// The hand-over to the elevated instance: its key, its request, the process checks at both ends
// of the pipe, and an instance offered a list by a process that is not its parent.
#include "ElevatedHandOver.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <thread>

namespace {

std::wstring Self() {
    return L"\"" + TestProgramFolder() + L"ferrant_tests.exe\"";
}

// The request's text part, as the pipe carries it after its header.
std::wstring RequestText(const std::string& bytes) {
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 12),
                        (bytes.size() - 12) / 2);
}

// A full path as the request must carry: a drive root or a UNC name, no line end or ">".
bool IsListPath(const std::wstring& path) {
    const bool drive = path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
    const bool unc = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\';
    return (drive || unc) && path.find_first_of(std::wstring(L"\r\n>\0", 4)) == std::wstring::npos;
}

} // namespace

TEST(HandOverKey, RandomHexTakenFromTheCommandLineOnlyWhenAloneAndWellFormed) {
    std::wstring a = NewHandOverKey(), b = NewHandOverKey();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_EQ(HandOverPipeName(a), L"\\\\.\\pipe\\Vesmo.Ferrant." + a);
    std::vector<std::wstring> params = {HandOverArgument(a)};
    EXPECT_EQ(TakeHandOverKey(params), a);
    EXPECT_TRUE(params.empty());
    const std::vector<std::vector<std::wstring>> refused = {
        {HandOverArgument(a), L"C:\\a.txt"},
        {HandOverArgument(a.substr(1))},
        {HandOverArgument(a + L"0")},
        {HandOverArgument(L"ABCDEF0123456789ABCDEF0123456789")},
        // A key may not lead the pipe elsewhere.
        {HandOverArgument(L"..\\..\\server\\pipe\\x0123456789abcdef01")},
        {L"/linkpipe" + a},
    };
    for (auto p : refused) {
        auto before = p;
        EXPECT_EQ(TakeHandOverKey(p), L"");
        EXPECT_EQ(p, before);
    }
}

TEST(HandOverRequest, LinesRoundTripAndAnyLineBreakEndsALine) {
    TLinkList list = {{L"C:\\s\\日本.txt", L"D:\\t\\日本.txt.lnk"},
                      {L"\\\\server\\share\\b", L"D:\\t\\b.lnk"}};
    std::string bytes = EncodeRequest(LinkOpShortcuts, list);
    DWORD header[3];
    memcpy(header, bytes.data(), sizeof header);
    EXPECT_EQ(header[0], KHandOverMagic);
    EXPECT_EQ(header[1], 5u);
    EXPECT_EQ(header[2] * 2 + 12, bytes.size());
    THandOver got;
    ASSERT_TRUE(ParseLinkLines(LinkOpShortcuts, RequestText(bytes), got));
    EXPECT_EQ(got.Op, 5u);
    EXPECT_EQ(got.Lines, list);
    ASSERT_TRUE(ParseLinkLines(6, L"C:\\a>D:\\a\rC:\\b>D:\\b\nC:\\c>D:\\c", got));
    EXPECT_EQ(got.Lines,
              (TLinkList{{L"C:\\a", L"D:\\a"}, {L"C:\\b", L"D:\\b"}, {L"C:\\c", L"D:\\c"}}));
}

TEST(HandOverRequest, MalformedLinesAreRefusedUntouched) {
    struct {
        const char* Why;
        ULONG_PTR Op;
        std::wstring Text;
    } const cases[] = {
        {"op 4", 4, L"C:\\a>D:\\a\r\n"},
        {"op 7", 7, L"C:\\a>D:\\a\r\n"},
        {"empty", 5, L""},
        {"no separator", 5, L"C:\\a D:\\a\r\n"},
        {"relative source", 5, L"a.txt>D:\\a\r\n"},
        {"relative link", 5, L"C:\\a>a.lnk\r\n"},
        {"drive-relative", 5, L"C:a>D:\\a\r\n"},
        {"rooted", 5, L"\\a>D:\\a\r\n"},
        {"empty link", 5, L"C:\\a>\r\n"},
        {"second > in link", 5, L"C:\\a>D:\\a>b\r\n"},
        {"an empty line between", 5, L"C:\\a>D:\\a\r\n\r\nC:\\b>D:\\b\r\n"},
        {"one bad line", 5, L"C:\\a>D:\\a\r\nC:\\b\r\n"},
        {"invalid character", 5, L"C:\\a|b>D:\\a\r\n"},
    };
    for (const auto& c : cases) {
        THandOver got;
        got.Op = 99;
        EXPECT_FALSE(ParseLinkLines(c.Op, c.Text, got)) << c.Why;
        EXPECT_EQ(got.Op, 99u) << c.Why;
        EXPECT_TRUE(got.Lines.empty()) << c.Why;
    }
}

TEST(HandOverRequest, RandomTextsAreTakenWholeOrRefusedUntouched) {
    static const wchar_t* const pieces[] = {L"\r\n",     L"\n",           L"\r", L">", L"C:\\a",
                                            L"\\\\s\\x", L"D:\\日本.lnk", L"a",  L":", L"\\"};
    int taken = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        std::mt19937 rng(seed);
        std::wstring text;
        if (seed % 3 == 0) { // random units, zeros and surrogates included
            for (unsigned n = rng() % 200; n > 0; --n)
                text += static_cast<wchar_t>(rng() % 4 ? rng() % 0x80 : rng());
        } else { // pieces of the real form in random order
            for (unsigned n = rng() % 24; n > 0; --n)
                text += pieces[rng() % std::size(pieces)];
        }
        const ULONG_PTR op = rng() % 6 == 0 ? rng() % 8 : LinkOpShortcuts;
        THandOver got;
        const std::string why = "seed " + std::to_string(seed);
        if (!ParseLinkLines(op, text, got)) {
            ASSERT_TRUE(got.Lines.empty()) << why;
            continue;
        }
        ++taken;
        ASSERT_EQ(op, LinkOpShortcuts) << why;
        ASSERT_FALSE(got.Lines.empty()) << why;
        for (const auto& line : got.Lines)
            ASSERT_TRUE(IsListPath(line.Source) && IsListPath(line.Link)) << why;
        // What was taken is the request again.
        THandOver back;
        ASSERT_TRUE(ParseLinkLines(op, RequestText(EncodeRequest(op, got.Lines)), back)) << why;
        ASSERT_EQ(back.Lines, got.Lines) << why;
    }
    EXPECT_GT(taken, 0); // the generator reaches the accepted form too
}

// Run as a child: succeeds when it finds the process that started it.
TEST(ProcessStamp, ChildFindsItsParent) {
    const char* expected = std::getenv("VESMO_PARENT_ID");
    if (!expected)
        GTEST_SKIP() << "runs as the child of ParentIsFound";
    TProcessStamp parent = ParentProcess();
    EXPECT_EQ(parent.Id, std::strtoul(expected, nullptr, 10));
    EXPECT_EQ(parent.Created, ProcessCreationTime(parent.Id));
}

TEST(ProcessStamp, ParentIsFound) {
    int code = RunProcess(Self() + L" --gtest_filter=ProcessStamp.ChildFindsItsParent",
                          {L"VESMO_PARENT_ID=" + std::to_wstring(::GetCurrentProcessId())});
    EXPECT_EQ(code, 0);
    EXPECT_NE(ProcessCreationTime(::GetCurrentProcessId()), 0u);
}

// Run as a child of the pipe tests: with VESMO_SLEEP, lives on for a while connecting to
// nothing; with VESMO_FORGE_KEY and VESMO_FORGE_LINK, is a third process that serves the pipe of
// that key with a list, as a forger that read the key would (exit code 0 when a client answered,
// 3 when none did).
TEST(HandOverPipe, ChildProcess) {
    const wchar_t* key = _wgetenv(L"VESMO_FORGE_KEY");
    const wchar_t* link = _wgetenv(L"VESMO_FORGE_LINK");
    if (_wgetenv(L"VESMO_SLEEP")) {
        ::Sleep(10000);
        return;
    }
    if (!key || !link)
        GTEST_SKIP() << "runs as a child of the other pipe tests";
    TFileHandle pipe(::CreateNamedPipeW(HandOverPipeName(key).c_str(), PIPE_ACCESS_DUPLEX,
                                        PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
    ASSERT_TRUE(pipe);
    ASSERT_TRUE(::ConnectNamedPipe(pipe.Get(), nullptr) ||
                ::GetLastError() == ERROR_PIPE_CONNECTED);
    std::wstring target = TestProgramFolder() + L"ferrant_tests.exe";
    std::string request = EncodeRequest(LinkOpShortcuts, {{target, link}});
    DWORD written = 0, read = 0;
    ::WriteFile(pipe.Get(), request.data(), DWORD(request.size()), &written, nullptr);
    char answer[8];
    bool answered = ::ReadFile(pipe.Get(), answer, sizeof answer, &read, nullptr) && read;
    std::exit(answered ? 0 : 3);
}

TEST(HandOverPipe, AnyClientButTheStartedProcessIsTurnedAway) {
    TUniqueHandleH started =
        StartProcess(Self() + L" --gtest_filter=HandOverPipe.ChildProcess", {L"VESMO_SLEEP=1"});
    ASSERT_TRUE(started);
    THandOverServer server;
    // Another process (this one, to the server) knows the name and offers a forged answer.
    bool forgerConnected = false, forgerHeard = false;
    std::thread forger([&] {
        std::wstring name = HandOverPipeName(server.Key());
        for (int i = 0; i < 100 && !forgerConnected; ++i) {
            TFileHandle pipe(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
            if (!pipe) {
                ::Sleep(20);
                continue;
            }
            forgerConnected = true;
            DWORD forged[2] = {KHandOverMagic, 0}, written = 0;
            ::WriteFile(pipe.Get(), forged, sizeof forged, &written, nullptr);
            char request[12];
            DWORD read = 0;
            forgerHeard = ::ReadFile(pipe.Get(), request, sizeof request, &read, nullptr) && read;
        }
    });
    auto start = std::chrono::steady_clock::now();
    THandOverResult result = server.Exchange(
        started.Get(), LinkOpShortcuts, {{L"C:\\a", L"C:\\b.lnk"}}, 1500, 1500, [] { PumpFor(0); });
    forger.join();
    EXPECT_TRUE(forgerConnected);
    EXPECT_FALSE(forgerHeard) << "the request went to a process that was not started for it";
    EXPECT_EQ(result.End, heNoAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ::TerminateProcess(started.Get(), 0);

    // A process that ends without connecting ends the wait at once.
    TUniqueHandleH quick = StartProcess(Self() + L" --gtest_filter=None.None");
    ASSERT_TRUE(quick);
    THandOverServer second;
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(second
                  .Exchange(quick.Get(), LinkOpShortcuts, {{L"C:\\a", L"C:\\b.lnk"}}, 60000, 60000,
                            nullptr)
                  .End,
              heNoAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(HandOverPipe, AListFromAnyoneButTheParentIsRefused) {
    TTempDir dir;
    std::wstring key = NewHandOverKey();
    TUniqueHandleH forger =
        StartProcess(Self() + L" --gtest_filter=HandOverPipe.ChildProcess",
                     {L"VESMO_FORGE_KEY=" + key, L"VESMO_FORGE_LINK=" + (dir / L"evil.lnk")});
    ASSERT_TRUE(forger);
    // The forger's pipe is up before the instance looks for it.
    ASSERT_TRUE(
        PumpUntil([&] { return ::WaitNamedPipeW(HandOverPipeName(key).c_str(), 50); }, 20000));
    // This process starts the instance, so it is its parent, running the same program; the
    // pipe's server is not its parent.
    TUniqueHandleH instance =
        StartProcess(Self() + L" --gtest_filter=FerrantElevated.Instance " + HandOverArgument(key));
    ASSERT_TRUE(instance);
    EXPECT_TRUE(
        PumpUntil([&] { return ::WaitForSingleObject(instance.Get(), 0) == WAIT_OBJECT_0; }, 30000))
        << "the instance ends after refusing";
    EXPECT_EQ(::WaitForSingleObject(forger.Get(), 20000), DWORD(WAIT_OBJECT_0));
    DWORD code = 0;
    ::GetExitCodeProcess(forger.Get(), &code);
    EXPECT_EQ(code, 3u) << "the forger got no answer";
    EXPECT_FALSE(FileExists(dir / L"evil.lnk"));
    if (::WaitForSingleObject(instance.Get(), 0) != WAIT_OBJECT_0)
        ::TerminateProcess(instance.Get(), 1);
    if (::WaitForSingleObject(forger.Get(), 0) != WAIT_OBJECT_0)
        ::TerminateProcess(forger.Get(), 1);
}
