#include "Registry.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(Registry, OpenKeyIsRelativeToTheCurrentKeyUnlessItStartsWithABackslash) {
    TScratchKey scratch;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(scratch.Path(), true));
    EXPECT_EQ(scratch.Path(), reg.CurrentPath());

    ASSERT_TRUE(reg.OpenKey(L"a\\b", true));
    EXPECT_EQ(scratch.Path() + L"\\a\\b", reg.CurrentPath());

    ASSERT_TRUE(reg.OpenKey(L"\\" + scratch.Path() + L"\\a", false));
    EXPECT_EQ(scratch.Path() + L"\\a", reg.CurrentPath());
    EXPECT_TRUE(reg.HasSubKeys());
    EXPECT_FALSE(reg.OpenKey(L"missing", false));
    EXPECT_EQ(scratch.Path() + L"\\a", reg.CurrentPath()) << "a failed open keeps the key";
}

TEST(Registry, ValuesRoundTripAndWrongTypesRaise) {
    TScratchKey scratch;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(scratch.Path(), false));
    reg.WriteString(L"", L"既定値");
    reg.WriteString(L"s", L"C:\\フォルダ\\");
    reg.WriteInteger(L"i", -3);

    EXPECT_EQ(L"既定値", reg.ReadString(L""));
    EXPECT_EQ(L"C:\\フォルダ\\", reg.ReadString(L"s"));
    EXPECT_EQ(-3, reg.ReadInteger(L"i"));
    EXPECT_THROW(reg.ReadInteger(L"s"), ERegistryError);
    EXPECT_THROW(reg.ReadString(L"i"), ERegistryError);
    EXPECT_THROW(reg.ReadString(L"missing"), ERegistryError);
    std::vector<std::wstring> names = reg.GetValueNames();
    std::sort(names.begin(), names.end()); // the registry gives no order
    EXPECT_EQ((std::vector<std::wstring>{L"", L"i", L"s"}), names);
}

TEST(Registry, DeleteKeyRemovesTheWholeSubtree) {
    TScratchKey scratch;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(scratch.Path() + L"\\x\\y\\z", true));
    reg.WriteString(L"v", L"1");
    ASSERT_TRUE(reg.OpenKey(L"\\" + scratch.Path(), false));
    EXPECT_TRUE(reg.DeleteKey(L"x"));
    EXPECT_FALSE(reg.KeyExists(L"x"));
    EXPECT_FALSE(reg.DeleteKey(L"x"));
}
