/*
 * Tests the DDE server end to end, from a client that runs the way another program would.
 * RunClient runs one client function on a worker thread and keeps this thread pumping messages, so
 * the fixture's server, which lives here, can answer. SendAnsiExecute and SendPoke each open a
 * client instance, connect to a service and topic, send one transaction and free everything again.
 * They report whether the connect and the send succeeded, along with the DDE status word. The
 * fixture's conversation handler appends each arrival's lines to Received, which the tests compare
 * with what was sent.
 */
#include "Application.h"
#include "DdeServer.h"
#include "Handles.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A DDEML client on a thread of its own, as another program would be; the test thread keeps
// pumping messages for the server meanwhile.
struct TClientResult {
    // Connected is set when DdeConnect returned a conversation, Sent when DdeClientTransaction
    // returned nonzero, and Status gets the transaction's result flags, which the tests check for
    // DDE_FACK.
    bool Connected = false;
    bool Sent = false;
    DWORD Status = 0;
};

// The client function's result is copied out of job, which lives on this stack and which the
// worker writes to, so job is read only after the thread handle has been waited on.
TClientResult RunClient(const std::function<TClientResult()>& client) {
    struct TJob {
        std::function<TClientResult()> Client;
        TClientResult Result;
        bool Done = false;
    } job{client};
    // The captureless lambda converts to the plain thread function pointer that CreateThread
    // takes, and param carries &job.
    TUniqueHandleH thread(::CreateThread(
        nullptr, 0,
        [](void* param) -> DWORD {
            auto* j = static_cast<TJob*>(param);
            j->Result = j->Client();
            return 0;
        },
        &job, 0, nullptr));
    // The wait polls with a zero timeout while Application keeps dispatching, because the server's
    // replies to the connect and the transaction need this thread's message loop. A blocking wait
    // here would leave the client hanging until its own timeouts ran out.
    Application().RunUntil([&] { return ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0; },
                           20000);
    ::WaitForSingleObject(thread.Get(), 20000);
    return job.Result;
}

// A client-only DDEML instance still needs a callback, and this one answers nothing because the
// clients only make synchronous calls and read their results.
HDDEDATA CALLBACK ClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

// The extension's form of the hand-over: an ANSI client, CF_TEXT in the system code page.
TClientResult SendAnsiExecute(const std::wstring& service, const std::string& topic,
                              const std::wstring& text) {
    TClientResult result;
    DWORD instance = 0;
    if (::DdeInitializeA(&instance, &ClientCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        return result;
    // Narrowing element by element keeps the name intact only while every character is ASCII, and
    // the fixture's name uses only ASCII letters and digits.
    std::string serviceA(service.begin(), service.end());
    HSZ serviceHandle = ::DdeCreateStringHandleA(instance, serviceA.c_str(), CP_WINANSI);
    HSZ topicHandle = ::DdeCreateStringHandleA(instance, topic.c_str(), CP_WINANSI);
    HCONV conv = ::DdeConnect(instance, serviceHandle, topicHandle, nullptr);
    result.Connected = conv != nullptr;
    if (conv) {
        // With -1 as the length, the measured count includes the terminating null, so both the
        // buffer and the byte count sent below include it.
        int length =
            ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<size_t>(length), '\0');
        ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bytes.data(), length, nullptr, nullptr);
        // With a 10000 timeout the execute is synchronous, so a nonzero return means the server
        // took it, and Status receives the acknowledgement flags.
        result.Sent = ::DdeClientTransaction(reinterpret_cast<BYTE*>(bytes.data()),
                                             static_cast<DWORD>(bytes.size()), conv, nullptr,
                                             CF_TEXT, XTYP_EXECUTE, 10000, &result.Status) != 0;
        ::DdeDisconnect(conv);
    }
    ::DdeFreeStringHandle(instance, serviceHandle);
    ::DdeFreeStringHandle(instance, topicHandle);
    ::DdeUninitialize(instance);
    return result;
}

// The exact form: XTYP_POKE of UTF-16 text.
TClientResult SendPoke(const std::wstring& service, const std::wstring& topic,
                       const std::wstring& item, const std::wstring& text,
                       UINT format = CF_UNICODETEXT) {
    TClientResult result;
    DWORD instance = 0;
    // A Unicode instance makes the service, topic and item string handles carry UTF-16 text.
    if (::DdeInitializeW(&instance, &ClientCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        return result;
    HSZ serviceHandle = ::DdeCreateStringHandleW(instance, service.c_str(), CP_WINUNICODE);
    HSZ topicHandle = ::DdeCreateStringHandleW(instance, topic.c_str(), CP_WINUNICODE);
    HSZ itemHandle = ::DdeCreateStringHandleW(instance, item.c_str(), CP_WINUNICODE);
    HCONV conv = ::DdeConnect(instance, serviceHandle, topicHandle, nullptr);
    result.Connected = conv != nullptr;
    if (conv) {
        // The null is sent as part of the data, and the size is in bytes. For example, "C:\two" is
        // 6 characters plus the null, which makes 7 × 2 = 14 bytes.
        std::wstring data = text + L'\0';
        result.Sent =
            ::DdeClientTransaction(reinterpret_cast<BYTE*>(data.data()),
                                   static_cast<DWORD>(data.size() * sizeof(wchar_t)), conv,
                                   itemHandle, format, XTYP_POKE, 10000, &result.Status) != 0;
        ::DdeDisconnect(conv);
    }
    ::DdeFreeStringHandle(instance, itemHandle);
    ::DdeFreeStringHandle(instance, serviceHandle);
    ::DdeFreeStringHandle(instance, topicHandle);
    ::DdeUninitialize(instance);
    return result;
}

class DdeServer : public testing::Test {
  protected:
    // Test programs run side by side: each takes a service of its own.
    TDdeServer Server{L"VesmoDdeTest" + std::to_wstring(::GetCurrentProcessId())};
    // There is one entry per transaction the handler accepted, each holding its lines in order.
    std::vector<std::vector<std::wstring>> Received;
    // Conv is declared after Server and Received, so it is built once both exist and destroyed
    // before either of them.
    TDdeServerConv Conv{Server, L"DdeServerConv",
                        [this](TDdeServerConv& sender, const TStringList& lines) {
                            // This checks that the handler is told which conversation object
                            // received the data.
                            EXPECT_EQ(&sender, &Conv);
                            Received.push_back(lines.Items());
                        }};
};

// Only the last path component counts, so the dot in the folder "a.b" is ignored. A name with no
// dot stays whole, and the module's own name comes from the test program's file.
TEST(DdeServerName, IsTheFileNameUpToItsFirstDot) {
    EXPECT_EQ(TDdeServer::ServiceNameOf(L"C:\\Tools\\Cobbet.exe"), L"Cobbet");
    EXPECT_EQ(TDdeServer::ServiceNameOf(L"C:\\a.b\\Ferrant.x.exe"), L"Ferrant");
    EXPECT_EQ(TDdeServer::ServiceNameOf(L"Tamsel"), L"Tamsel");
    EXPECT_EQ(TDdeServer::ServiceNameOfModule(), L"ui_tests");
}

// One execute gives one Received entry: the CRLF-separated lines arrive in order, the repeated
// path is kept, and the final CRLF adds no empty line.
TEST_F(DdeServer, AnsiExecuteArrivesAsLinesInOrderAndIsAcknowledged) {
    std::wstring text = L"C:\\データ\\b.txt\r\nC:\\A.txt\r\nC:\\A.txt\r\n";
    TClientResult result =
        RunClient([&] { return SendAnsiExecute(Server.Service(), "DdeServerConv", text); });
    ASSERT_TRUE(result.Connected);
    EXPECT_TRUE(result.Sent);
    EXPECT_TRUE(result.Status & DDE_FACK);
    ASSERT_EQ(Received.size(), 1u);
    EXPECT_EQ(Received[0],
              (std::vector<std::wstring>{L"C:\\データ\\b.txt", L"C:\\A.txt", L"C:\\A.txt"}));
}

// One text ends with a line break and the other has none, yet each yields a single line. The
// unknown topic is refused at connect, so it never reaches the handler.
TEST_F(DdeServer, TopicIsComparedWithoutRegardToCaseAndOthersAreRefused) {
    EXPECT_TRUE(RunClient([&] {
                    return SendAnsiExecute(Server.Service(), "ddeserverconv", L"x\n");
                }).Connected);
    EXPECT_TRUE(RunClient([&] {
                    return SendAnsiExecute(Server.Service(), "DDESERVERCONV", L"y");
                }).Connected);
    EXPECT_FALSE(
        RunClient([&] { return SendAnsiExecute(Server.Service(), "OtherTopic", L"z"); }).Connected);
    EXPECT_EQ(Received, (std::vector<std::vector<std::wstring>>{{L"x"}, {L"y"}}));
}

TEST_F(DdeServer, UnicodePokeWithAnyItemIsHandledLikeAnExecute) {
    // Characters no ANSI code page holds arrive exactly.
    std::wstring text = L"C:\\é\\Ωmega😀.txt\r\nC:\\データ\rC:\\last";
    // Lines split on a lone CR just as on CRLF, and the item name, here non-ASCII, plays no part
    // in the handling.
    TClientResult result =
        RunClient([&] { return SendPoke(Server.Service(), L"DdeServerConv", L"任意", text); });
    ASSERT_TRUE(result.Connected);
    EXPECT_TRUE(result.Sent);
    EXPECT_TRUE(result.Status & DDE_FACK);
    TClientResult other = RunClient(
        [&] { return SendPoke(Server.Service(), L"DdeServerConv", L"paths", L"C:\\two"); });
    EXPECT_TRUE(other.Sent);
    EXPECT_EQ(Received, (std::vector<std::vector<std::wstring>>{
                            {L"C:\\é\\Ωmega😀.txt", L"C:\\データ", L"C:\\last"}, {L"C:\\two"}}));
}

// A poke in CF_TEXT gets no acknowledgement and never reaches the handler. Sent is left unchecked;
// only the missing DDE_FACK and the empty Received are asserted.
TEST_F(DdeServer, PokeInAnotherFormatIsNotProcessed) {
    TClientResult result = RunClient(
        [&] { return SendPoke(Server.Service(), L"DdeServerConv", L"item", L"C:\\x", CF_TEXT); });
    ASSERT_TRUE(result.Connected);
    EXPECT_FALSE(result.Status & DDE_FACK);
    EXPECT_TRUE(Received.empty());
}

} // namespace
