#include "DdeClient.h"
#include "HandOver.h"
#include "ShellExtTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A stand-in shares the prefix's one server with the tests running beside it, which can keep it
// from answering for seconds: the budget is long, the wait only as long as needed.
const DWORD KServeBudgetMs = 30000;

// A stand-in tool under a name of its own, so that nothing else answers to it.
class DdeClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FName = L"VesmoProbe" + std::to_wstring(::GetCurrentProcessId());
        InstallTool(FDir.Path(), FName);
        FProcess = StartProcess(L"\"" + FDir / (FName + L".exe") + L"\"");
        ASSERT_TRUE(FProcess);
    }
    void TearDown() override {
        if (::WaitForSingleObject(FProcess.Get(), 0) == WAIT_TIMEOUT)
            ::TerminateProcess(FProcess.Get(), 1);
        ::WaitForSingleObject(FProcess.Get(), 5000);
    }
    bool Connect(TDdeClientConv& conv, const std::wstring& topic) {
        return PumpUntil([&] { return conv.SetLink(FName, topic, ::GetProcessId(FProcess.Get())); },
                         KServeBudgetMs);
    }

    TTempDir FDir;
    std::wstring FName;
    TUniqueHandleH FProcess;
};

} // namespace

TEST_F(DdeClientTest, AnsiExecuteArrivesAsText) {
    TDdeClient client;
    ASSERT_TRUE(client);
    TDdeClientConv conv(client);
    ASSERT_TRUE(Connect(conv, L"DdeServerConv"));
    std::string ansi;
    ASSERT_TRUE(ToAnsiExactly(L"C:\\日本語\\a.txt\r\nC:\\b.txt\r\n", ansi));
    ASSERT_TRUE(conv.ExecuteMacro(ansi));
    conv.Disconnect();

    TReceived received;
    ASSERT_TRUE(WaitForReceived(FDir.Path(), FName, received));
    EXPECT_EQ(L"EXECUTE", received.Kind);
    EXPECT_EQ(L"C:\\日本語\\a.txt\r\nC:\\b.txt\r\n",
              received.Text.substr(0, received.Text.find(L'\0')));
}

TEST_F(DdeClientTest, UnicodePokeArrivesByteForByte) {
    TDdeClient client;
    TDdeClientConv conv(client);
    // Topics are compared without regard to case.
    ASSERT_TRUE(Connect(conv, L"ddeserverconv"));
    const std::wstring text = L"C:\\\U0001F600\\caf\u00e9.txt\r\n";
    ASSERT_TRUE(conv.PokeData(HandOverItem, CF_UNICODETEXT, ToUnicodeBytes(text)));
    conv.Disconnect();

    TReceived received;
    ASSERT_TRUE(WaitForReceived(FDir.Path(), FName, received));
    EXPECT_EQ(L"POKE", received.Kind);
    EXPECT_EQ(UINT(CF_UNICODETEXT), received.Format);
    EXPECT_EQ(L"Paths", received.Item);
    EXPECT_EQ(text + L'\0', received.Text);
}

TEST_F(DdeClientTest, OtherTopicsAndServicesAreRefused) {
    TDdeClient client;
    TDdeClientConv conv(client);
    ASSERT_TRUE(Connect(conv, L"DdeServerConv")) << "the tool is up";
    conv.Disconnect();
    const DWORD process = ::GetProcessId(FProcess.Get());
    EXPECT_FALSE(conv.SetLink(FName, L"OtherTopic", process));
    EXPECT_FALSE(conv.SetLink(FName + L"Gone", L"DdeServerConv", process));
    // The service is served, but not by this process.
    EXPECT_FALSE(conv.SetLink(FName, L"DdeServerConv", ::GetCurrentProcessId()));
    EXPECT_FALSE(conv.Connected());
    EXPECT_FALSE(conv.ExecuteMacro(std::string(1, '\0')));
}

TEST_F(DdeClientTest, OnlyTheServerInTheGivenProcessIsTalkedTo) {
    // A second instance of the same tool, serving the same service from another folder.
    TTempDir secondDir;
    InstallTool(secondDir.Path(), FName);
    TUniqueHandleH second = StartProcess(L"\"" + secondDir / (FName + L".exe") + L"\"");
    ASSERT_TRUE(second);
    const DWORD firstId = ::GetProcessId(FProcess.Get()), secondId = ::GetProcessId(second.Get());
    TDdeClient client;
    for (DWORD id : {firstId, secondId}) {
        TDdeClientConv probe(client);
        ASSERT_TRUE(
            PumpUntil([&] { return probe.SetLink(FName, L"DdeServerConv", id); }, KServeBudgetMs))
            << "both serve before either is handed anything";
    }
    // Each way in, each to one of them, while the other serves too.
    const std::wstring toFirst = L"C:\\first.txt\r\n", toSecond = L"C:\\second\U0001F600.txt\r\n";
    {
        TDdeClientConv conv(client);
        ASSERT_TRUE(conv.SetLink(FName, L"DdeServerConv", firstId));
        std::string ansi;
        ASSERT_TRUE(ToAnsiExactly(toFirst, ansi));
        ASSERT_TRUE(conv.ExecuteMacro(ansi));
    }
    {
        TDdeClientConv conv(client);
        ASSERT_TRUE(conv.SetLink(FName, L"DdeServerConv", secondId));
        ASSERT_TRUE(conv.PokeData(HandOverItem, CF_UNICODETEXT, ToUnicodeBytes(toSecond)));
    }
    TReceived first, other;
    ASSERT_TRUE(WaitForReceived(FDir.Path(), FName, first));
    ASSERT_TRUE(WaitForReceived(secondDir.Path(), FName, other));
    EXPECT_EQ(firstId, first.ProcessId);
    EXPECT_EQ(L"EXECUTE", first.Kind);
    EXPECT_EQ(toFirst, first.Text.substr(0, first.Text.find(L'\0')));
    EXPECT_EQ(secondId, other.ProcessId);
    EXPECT_EQ(L"POKE", other.Kind);
    EXPECT_EQ(toSecond + L'\0', other.Text);
}
