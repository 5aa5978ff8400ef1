// The replace dialog on Ferrant's own window: shown modelessly over the tree, reporting in the
// status bar, and Replace All leaving the caret where the last replacement ended.
#include "MainForm.h"

#include "Application.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The settings file is kept in the temporary folder beside the three files, and the grid lists
// them in the order given.
TEST(FerrantReplace, DialogOverTheTreeEditsTheNames) {
    TTempDir dir;
    std::vector<std::wstring> paths;
    for (const wchar_t* name : {L"cat cat.txt", L"photo.jpg", L"x.png"})
        paths.push_back(dir.WriteFile(name, "x"));
    TMainForm form({.Params = paths, .SettingsFile = dir / L"Ferrant.ini"});
    form.Create();
    form.Show();
    Application().Idle();
    ASSERT_TRUE(form.ReplaceAct->Execute());
    Application().ProcessMessages();
    ASSERT_NE(nullptr, form.ReplaceDialog);
    TReplaceDialog& dialog = *form.ReplaceDialog;
    EXPECT_TRUE(dialog.Visible());
    // The dialog is owned by the main form while the form stays enabled, which is what makes it
    // modeless rather than modal.
    EXPECT_EQ(form.Handle(), ::GetWindow(dialog.Handle(), GW_OWNER));
    EXPECT_TRUE(form.Enabled()) << "modeless";
    RECT tree, placed;
    ::GetWindowRect(form.FolderView->Handle(), &tree);
    ::GetWindowRect(dialog.Handle(), &placed);
    // Only the top edges are compared: the dialog is placed level with the folder tree.
    EXPECT_EQ(tree.top, placed.top);

    // Panel 1's text is saved here so the test can check that cancelling the search restores it.
    const std::wstring path = form.StatusBar->PanelText(1);
    dialog.FindEdt->SetText(L"zzz");
    dialog.FindButton->Click();
    EXPECT_EQ(L"テキストが見つかりません: \"zzz\"", form.StatusBar->PanelText(1));
    dialog.CancelButton->Click();
    EXPECT_FALSE(dialog.Visible());
    EXPECT_EQ(path, form.StatusBar->PanelText(1)) << "FindStop shows the folder again";

    form.ReplaceAct->Execute();
    dialog.FindEdt->SetText(L"o");
    dialog.ReplaceEdt->SetText(L"0");
    // Replace All starts from this caret, so every "o" in the current name lies at or after it.
    form.NameGrid->InplaceEditor()->SetSelStart(0);
    dialog.ReplaceAllButton->Click();
    Application().ProcessMessages();
    std::vector<std::wstring> names;
    for (int row = 0; row < form.NameGrid->RowCount(); ++row)
        names.push_back(form.NameGrid->Cells(1, row));
    // Only "photo.jpg" holds an "o". Both of its "o"s become "0", and the other two names stay as
    // they were.
    EXPECT_EQ((std::vector<std::wstring>{L"cat cat.txt", L"ph0t0.jpg", L"x.png"}), names);
    EXPECT_EQ(1, form.NameGrid->Row());
    // The last replacement is the "o" at index 4 of "photo.jpg", with length 1, so the caret ends
    // at 4 + 1 = 5.
    EXPECT_EQ(5, form.NameGrid->InplaceEditor()->SelStart()) << "after the last replacement";
    EXPECT_EQ(L"ph0t0.jpg", form.NameGrid->InplaceEditor()->Text());
}
