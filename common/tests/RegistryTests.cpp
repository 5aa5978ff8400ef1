/*
 * Checks TRegistry on a scratch key: a key path is relative to the current key unless it starts
 * with a backslash, and a failed open keeps the current key. Values written come back; reading one
 * with the wrong type, or one that is missing, raises ERegistryError. DeleteKey removes a whole
 * subtree. Values written raw with RegSetValueExW, of any type and length, read as their text or
 * number or raise that error.
 */
#include "Registry.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(Registry, OpenKeyIsRelativeToTheCurrentKeyUnlessItStartsWithABackslash) {
    TScratchKey scratch;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(scratch.Path(), true));
    EXPECT_EQ(scratch.Path(), reg.CurrentPath());

    // A path without a leading backslash opens below the current key, here the scratch key.
    ASSERT_TRUE(reg.OpenKey(L"a\\b", true));
    EXPECT_EQ(scratch.Path() + L"\\a\\b", reg.CurrentPath());

    // A leading backslash makes the path absolute, taken from the same root as the scratch key's
    // path.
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
    // The empty name writes the key's default value.
    reg.WriteString(L"", L"既定値");
    reg.WriteString(L"s", L"C:\\フォルダ\\");
    reg.WriteInteger(L"i", -3);

    EXPECT_EQ(L"既定値", reg.ReadString(L""));
    EXPECT_EQ(L"C:\\フォルダ\\", reg.ReadString(L"s"));
    EXPECT_EQ(-3, reg.ReadInteger(L"i"));
    EXPECT_THROW(reg.ReadInteger(L"s"), ERegistryError);
    EXPECT_THROW(reg.ReadString(L"i"), ERegistryError);
    // A missing value raises, just as a value of the wrong type does.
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
    // x has y and z below it, and deletion still succeeds for the whole subtree.
    EXPECT_TRUE(reg.DeleteKey(L"x"));
    EXPECT_FALSE(reg.KeyExists(L"x"));
    // Deleting a key that is gone returns false instead of raising.
    EXPECT_FALSE(reg.DeleteKey(L"x"));
}

// Values written by hand or by another program: any type and size gives the text or number, or
// ERegistryError; never a crash or a value with its terminator in it.
TEST(Registry, OddValuesGiveTheirDataOrTheTypeError) {
    TScratchKey scratch;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(scratch.Path(), false));
    // Writes the raw data through the key handle, so TRegistry's own writers cannot add the
    // terminator or fix the size.
    auto put = [&](const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
        ASSERT_EQ(::RegSetValueExW(reg.CurrentKey(), name, 0, type, static_cast<const BYTE*>(data),
                                   bytes),
                  ERROR_SUCCESS);
    };
    const std::wstring huge(100000, L'長');
    const wchar_t noZero[] = {L'C', L':', L'\\', L'a'};
    const wchar_t inner[] = L"C:\\a\0junk";
    const DWORD qword[2] = {5, 6};
    const WORD small = 9;
    // The size includes the terminating NUL: 100,001 characters at two bytes each.
    put(L"huge", REG_SZ, huge.c_str(), DWORD((huge.size() + 1) * 2));
    put(L"noZero", REG_SZ, noZero, sizeof(noZero));
    // Nine bytes are four whole characters and half of a fifth.
    put(L"oddBytes", REG_SZ, L"C:\\ab", 9);
    put(L"empty", REG_SZ, nullptr, 0);
    // 18 bytes are the 8 characters plus the NUL, at two bytes each.
    put(L"expand", REG_EXPAND_SZ, L"%TEMP%\\x", 18);
    put(L"inner", REG_SZ, inner, sizeof(inner));
    // Ten bytes: a, NUL, b, NUL and the list's closing NUL.
    put(L"multi", REG_MULTI_SZ, L"a\0b\0", 10);
    put(L"binary", REG_BINARY, "\x01\x02\x03", 3);
    put(L"qword", REG_QWORD, qword, sizeof(qword));
    // A DWORD value only two bytes long, which ReadInteger still reads as 9.
    put(L"shortDword", REG_DWORD, &small, sizeof(small));
    // A DWORD value eight bytes long, which ReadInteger rejects.
    put(L"longDword", REG_DWORD, qword, sizeof(qword));

    EXPECT_EQ(reg.ReadString(L"huge"), huge);
    EXPECT_EQ(reg.ReadString(L"noZero"), L"C:\\a");
    EXPECT_EQ(reg.ReadString(L"oddBytes"), L"C:\\a"); // the half character is dropped
    EXPECT_EQ(reg.ReadString(L"empty"), L"");
    EXPECT_EQ(reg.ReadString(L"expand"), L"%TEMP%\\x"); // as stored, not expanded
    EXPECT_EQ(reg.ReadString(L"inner"), L"C:\\a"); // ends at its first NUL
    // A string read raises for the list, binary and numeric types alike.
    for (const wchar_t* name : {L"multi", L"binary", L"qword", L"shortDword"})
        EXPECT_THROW(reg.ReadString(name), ERegistryError) << name;
    // ReadInteger raises for a string, even one of digits, for the other types, and for a DWORD
    // longer than four bytes.
    for (const wchar_t* name : {L"huge", L"multi", L"binary", L"qword", L"longDword"})
        EXPECT_THROW(reg.ReadInteger(name), ERegistryError) << name;
    EXPECT_EQ(reg.ReadInteger(L"shortDword"), 9);
}
