/*
 * Paths in TFileRows are found regardless of letter case, fullwidth and accented letters included,
 * while é and e stay distinct; adding a path already present returns null.
 */
#include "FileRows.h"

#include <gtest/gtest.h>

TEST(FileRowsTest, PathsAreFoundWithoutRegardToLetterCase) {
    TFileRows rows;
    TFileInfo info;
    info.Attributes = 0x21;
    TFileRow* row = rows.Add(L"C:\\Data\\Ｆｉｌｅ-é.txt", info);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Path, L"C:\\Data\\Ｆｉｌｅ-é.txt");
    // Column 3 holds the attribute letters: 0x21 gives RA.
    EXPECT_EQ(row->Texts()[3], L"RA");
    EXPECT_EQ(rows.Find(L"c:\\DATA\\ｆｉｌｅ-É.TXT"), row);
    EXPECT_EQ(rows.Find(L"C:\\Data\\Ｆｉｌｅ-é.txt"), row);
    EXPECT_EQ(rows.Find(L"C:\\Data\\Ｆｉｌｅ-e.txt"), nullptr);
    EXPECT_EQ(rows.Find(L"C:\\Data"), nullptr);
    EXPECT_EQ(rows.Add(L"C:\\DATA\\ＦＩＬＥ-É.TXT", info), nullptr);
    EXPECT_EQ(rows.Count(), 1u);

    TFileRow* other = rows.Add(L"C:\\Data\\b.txt", info);
    ASSERT_NE(other, nullptr);
    rows.Remove(row);
    EXPECT_EQ(rows.Find(L"c:\\data\\ｆｉｌｅ-é.txt"), nullptr);
    EXPECT_EQ(rows.Find(L"c:\\data\\B.TXT"), other);
    rows.Clear();
    EXPECT_EQ(rows.Count(), 0u);
    EXPECT_EQ(rows.Find(L"c:\\data\\b.txt"), nullptr);
}
