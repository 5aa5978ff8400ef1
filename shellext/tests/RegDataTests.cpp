/*
 * Tests TRegData's DeletePath, ClearValues and typed reads with defaults, each against a scratch
 * registry key. DeletePathTest builds handler-key shapes below the scratch key with TRegistry,
 * deletes through a TRegData opened at that key, and checks that this key is still current and
 * open after every delete. The DeletePath cases cover a sibling, parents emptied by the delete, an
 * ancestor holding a value, and leaves or ancestors that do not exist.
 */
#include "RegData.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds the handler-key shape below a scratch key standing in for Software\Classes.
class DeletePathTest : public ::testing::Test {
  protected:
    // Creates every key along the path, since OpenKey is called with create set; a value name also
    // writes "data" there, which leaves that key non-empty for DeletePath.
    void Make(const std::wstring& path, const wchar_t* value = nullptr) {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(FScratch.Path() + L"\\" + path, true));
        if (value)
            reg.WriteString(value, L"data");
    }
    bool Exists(const std::wstring& path) {
        TRegistry reg;
        return reg.KeyExists(FScratch.Path() + L"\\" + path);
    }
    // Whatever DeletePath removes below it, the object's current key must still be the scratch
    // key, and still open.
    void DeleteFromClasses(const std::wstring& path) {
        TRegData reg;
        ASSERT_TRUE(reg.OpenKey(FScratch.Path(), false));
        reg.DeletePath(path);
        EXPECT_EQ(FScratch.Path(), reg.CurrentPath()) << "the current key is restored";
        EXPECT_TRUE(reg.CurrentKey() != nullptr);
    }
    TScratchKey FScratch;
    // The handler path that every DeletePath case deletes.
    const std::wstring FHandler = L"*\\shellex\\ContextMenuHandlers\\X";
};

} // namespace

TEST_F(DeletePathTest, SiblingKeepsTheParent) {
    Make(L"*\\shellex\\ContextMenuHandlers\\X");
    Make(L"*\\shellex\\ContextMenuHandlers\\Y");
    DeleteFromClasses(FHandler);
    EXPECT_FALSE(Exists(L"*\\shellex\\ContextMenuHandlers\\X"));
    EXPECT_TRUE(Exists(L"*\\shellex\\ContextMenuHandlers\\Y"));
}

// Removing X empties ContextMenuHandlers, then shellex, then "*", so all three go; the walk stops
// at the current key, and Other is never touched.
TEST_F(DeletePathTest, EmptiedParentsGoUpToTheCurrentKey) {
    Make(L"*\\shellex\\ContextMenuHandlers\\X");
    Make(L"Other");
    DeleteFromClasses(FHandler);
    EXPECT_FALSE(Exists(L"*"));
    EXPECT_TRUE(Exists(L"Other"));
    EXPECT_TRUE(Exists(L"")) << "the current key itself is never deleted";
}

// The value on "*" stops the upward walk, although every key below it was emptied.
TEST_F(DeletePathTest, AncestorHoldingValuesSurvivesWithItsValues) {
    Make(L"*\\shellex\\ContextMenuHandlers\\X");
    Make(L"*", L"UserSetting");
    DeleteFromClasses(FHandler);
    EXPECT_FALSE(Exists(L"*\\shellex"));
    ASSERT_TRUE(Exists(L"*"));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(FScratch.Path() + L"\\*", false));
    EXPECT_EQ(L"data", reg.ReadString(L"UserSetting"));
}

// X is missing and ContextMenuHandlers still holds Y, so no key is left empty and nothing is
// removed.
TEST_F(DeletePathTest, MissingLeafWithSiblingsDeletesNothing) {
    Make(L"*\\shellex\\ContextMenuHandlers\\Y");
    DeleteFromClasses(FHandler);
    EXPECT_TRUE(Exists(L"*\\shellex\\ContextMenuHandlers\\Y"));
}

// Even when the leaf is absent, the empty chain above it is pruned up to the current key.
TEST_F(DeletePathTest, MissingLeafUnderEmptyParentStillWalksUp) {
    Make(L"*\\shellex\\ContextMenuHandlers");
    DeleteFromClasses(FHandler);
    EXPECT_FALSE(Exists(L"*"));
}

// No key on the path exists; the call returns without an exception and leaves the scratch key in
// place.
TEST_F(DeletePathTest, MissingAncestorEndsQuietly) {
    DeleteFromClasses(L"nowhere\\at\\all");
    EXPECT_TRUE(Exists(L""));
}

TEST(RegData, ClearValuesRemovesEveryValueButNoSubkey) {
    TScratchKey scratch;
    TRegData reg;
    ASSERT_TRUE(reg.OpenKey(scratch.Path(), false));
    reg.WriteString(L"", L"default");
    reg.WriteString(L"Ferrant", L"C:\\a\\");
    reg.WriteInteger(L"n", 1);
    // Creating "sub" makes it the current key; the leading backslash on the next line goes back to
    // the scratch key by a path from the root, not one below sub.
    ASSERT_TRUE(reg.OpenKey(L"sub", true));
    ASSERT_TRUE(reg.OpenKey(L"\\" + scratch.Path(), false));

    // The unnamed default value is among the values that must go, and "sub" must stay.
    reg.ClearValues();

    EXPECT_TRUE(reg.GetValueNames().empty());
    EXPECT_TRUE(reg.KeyExists(L"sub"));
}

TEST(RegData, ReadsWithDefaults) {
    TScratchKey scratch;
    TRegData reg;
    ASSERT_TRUE(reg.OpenKey(scratch.Path(), false));
    reg.WriteString(L"s", L"text");
    reg.WriteInteger(L"i", 0);
    reg.WriteInteger(L"j", 5);

    // A missing value gives the default, while a stored 5 is returned as it is.
    EXPECT_EQ(42, reg.ReadIntDef(L"missing", 42));
    EXPECT_EQ(5, reg.ReadIntDef(L"j", 42));
    EXPECT_TRUE(reg.ReadBoolDef(L"missing", true));
    // A stored 0 reads as false and a stored 5 reads as true, whatever default is passed.
    EXPECT_FALSE(reg.ReadBoolDef(L"i", true));
    EXPECT_TRUE(reg.ReadBoolDef(L"j", false));
    EXPECT_EQ(L"dflt", reg.ReadStrDef(L"missing", L"dflt"));
    EXPECT_EQ(L"text", reg.ReadStrDef(L"s", L"dflt"));
    // A value of the wrong type is an error, not the default.
    EXPECT_THROW(reg.ReadIntDef(L"s", 42), ERegistryError);
    EXPECT_THROW(reg.ReadBoolDef(L"s", true), ERegistryError);
    EXPECT_THROW(reg.ReadStrDef(L"j", L"dflt"), ERegistryError);
}
