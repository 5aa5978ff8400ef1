// The hand-over from a file manager whose ANSI code page is 1252. This program runs under
// that code page as a whole; the tool it starts inherits it.
#include "HandOver.h"
#include "ShellExt.h"
#include "ShellExtTestSupport.h"

#include <gtest/gtest.h>

namespace {

class CodePage1252 : public RegisteredHandlerTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(1252u, ::GetACP()) << "run this program with LANG=en_US.UTF-8";
        RegisteredHandlerTest::SetUp();
    }
    // Hands one file of the given name to Ferrant, started from a fresh tools folder, and expects
    // success with no failure box within 1500 ms.
    TReceived HandOver(const std::wstring& name) {
        std::wstring path = FDir.WriteFile(name, "x");
        ComPtr<IDataObject> data = ShellDataObject({path});
        EXPECT_TRUE(data);
        EXPECT_EQ(S_OK, InitializeWith(FHandler.Get(), data.Get()));
        std::wstring tools = FDir.MakeDir(L"tools");
        ::DeleteFileW((tools + L"\\Ferrant.received").c_str());
        InstallTool(tools, L"Ferrant");
        SetToolFolder(L"Ferrant", tools.c_str());
        HRESULT result = E_UNEXPECTED;
        std::wstring box =
            ObserveMessageBox([&] { result = InvokeOffset(FHandler.Get(), 0); }, 1500);
        EXPECT_EQ(S_OK, result);
        EXPECT_EQ(L"", box);
        TReceived received;
        EXPECT_TRUE(WaitForReceived(tools, L"Ferrant", received));
        EXPECT_EQ(1252u, received.CodePage) << "the tool runs the same code page";
        return received;
    }
    TTempDir FDir;
};

} // namespace

TEST_F(CodePage1252, JapaneseNamesArriveIntact) {
    // Japanese names are outside code page 1252, so ToAnsiExactly fails and the path goes as
    // Unicode data, ending in CR LF and a null.
    TReceived received = HandOver(L"日本語.txt");
    EXPECT_EQ(L"POKE", received.Kind);
    EXPECT_EQ(FDir / L"日本語.txt" + L"\r\n" + L'\0', received.Text);
}

TEST_F(CodePage1252, WhatTheCodePageHoldsGoesAsAnsiText) {
    TReceived received = HandOver(L"caf\u00e9.txt");
    // A name the code page holds exactly goes as an ANSI macro, compared up to its first null.
    EXPECT_EQ(L"EXECUTE", received.Kind);
    EXPECT_EQ(FDir / L"caf\u00e9.txt" + L"\r\n",
              received.Text.substr(0, received.Text.find(L'\0')));
}

TEST_F(CodePage1252, LookAlikesAreNotExact) {
    std::string ansi;
    EXPECT_TRUE(ToAnsiExactly(L"caf\u00e9", ansi));
    // A character the conversion would replace with a near one counts as not exact.
    EXPECT_FALSE(ToAnsiExactly(L"\u0101", ansi)) << "ā would become a";
    EXPECT_FALSE(ToAnsiExactly(L"日本語", ansi));
}
