/*
 * Drives the main window end to end. Each FerrantForm test builds a TMainForm over a temporary
 * folder and settings file, then feeds it sources by command line, by a WM_DROPFILES drop, or by a
 * DDE hand-over from a second thread. It then presses keys, runs actions or reads pixels, and
 * checks the grid of names, the folder tree, the tool bar and the files sent. Open registers the
 * DDE server with Application before creating the form, and TearDown destroys the form before
 * unregistering it. Tests that need a foreground window skip themselves when the display gives
 * none.
 */
#include "MainForm.h"

#include "../../tamsel/tests/DdeClient.h"
#include "AccReader.h"
#include "AppData.h"
#include "Application.h"
#include "CatchErrors.h"
#include "FormSupport.h"
#include "Errors.h"
#include "FocusTable.h"
#include "InputSupport.h"
#include "LoopInput.h"
#include "OddPaths.h"
#include "PathShorten.h"
#include "ShellNamespace.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdio>
#include <cwchar>

namespace {

// One service name for the fixture's TDdeServer and for the client thread in HandOver, so the two
// find each other.
const wchar_t KService[] = L"FerrantTest";

// The extension's hand-over (ANSI execute, or the exact text in a UTF-16 poke) from a thread of
// its own, while this thread's loop lets the form serve it; without `idle` the loop only takes
// messages, as before the first idle moment.
bool HandOver(const std::wstring& text, bool exact = false, bool idle = true) {
    // The job lives on this thread's stack and is shared with the client thread. It stays valid
    // because HandOver waits for that thread before returning.
    struct TJob {
        std::wstring Text;
        bool Exact;
        bool Ok = false;
    } job{text, exact};
    TUniqueHandleH thread(::CreateThread(
        nullptr, 0,
        [](void* param) -> DWORD {
            auto* j = static_cast<TJob*>(param);
            // The client can only be answered while this thread keeps pumping messages below.
            // Otherwise both threads would wait on each other until their timeouts.
            TDdeTestClient client(KService, L"DdeServerConv", 10000);
            j->Ok =
                j->Exact ? client.PokeUnicode(j->Text, 20000) : client.ExecuteAnsi(j->Text, 20000);
            return 0;
        },
        &job, 0, nullptr));
    // Polls the thread without blocking, so the message loop keeps running between checks.
    auto done = [&] { return ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0; };
    // RunUntil lets the application reach idle moments. The other branch only processes messages
    // and sleeps up to 10 ms at a time in MsgWaitForMultipleObjects, for at most 20000 ticks, so
    // the form is never idle.
    if (idle) {
        Application().RunUntil(done, 20000);
    } else {
        for (DWORD start = ::GetTickCount(); !done() && ::GetTickCount() - start < 20000;) {
            Application().ProcessMessages();
            HANDLE waited = thread.Get();
            ::MsgWaitForMultipleObjects(1, &waited, FALSE, 10, QS_ALLINPUT);
        }
    }
    ::WaitForSingleObject(thread.Get(), 20000);
    // False when the client failed, or when the thread had not finished within the waits.
    return job.Ok;
}

// Answers the next input box with the text and Enter, from inside its modal loop.
void AnswerInputBox(const std::wstring& text) {
    // The handler's id is kept in a shared_ptr because the lambda has to capture it before
    // AddIdleHandler returns it. After answering once, the handler removes itself.
    auto id = std::make_shared<int>(0);
    *id = Application().AddIdleHandler([text, id](bool&) {
        // Does nothing until the box exists and is visible, so it can be installed before the
        // action that opens the box.
        HWND box = ::FindWindowW(L"TInputBox", nullptr);
        if (!box || !::IsWindowVisible(box))
            return;
        HWND edit = ::FindWindowExW(box, nullptr, L"Edit", nullptr);
        ::SetWindowTextW(edit, text.c_str());
        ::PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
        Application().RemoveIdleHandler(*id);
    });
}

void PressCtrl(HWND target, WORD key) {
    THeldKeys ctrl{VK_CONTROL};
    ::PostMessageW(target, WM_KEYDOWN, key, 1);
    // The posted key is handled inside ProcessMessages while ctrl is still in scope, before the
    // function returns.
    Application().ProcessMessages();
}

class FerrantForm : public ::testing::Test {
  protected:
    TTempDir Dir;
    TDdeServer Dde{KService};
    std::unique_ptr<TMainForm> Form;
    // The settings file lives in the temporary folder, so each test starts with no stored settings
    // unless it writes them first.
    std::wstring Ini = Dir / L"Ferrant.ini";

    void Open(std::vector<std::wstring> params = {}) {
        Application().SetDdeServer(&Dde);
        Form = std::make_unique<TMainForm>(
            TMainForm::TArgs{.Dde = &Dde, .Params = std::move(params), .SettingsFile = Ini});
        Form->Create();
        Form->Show();
        // Open returns only once the folder tree is filled, so a test's first check already sees
        // the tree.
        ASSERT_NO_FATAL_FAILURE(WaitForTree(*Form));
    }
    void TearDown() override {
        // Reverse of Open: the form goes first, then the server is unregistered.
        Form.reset();
        Application().SetDdeServer(nullptr);
    }
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        // Column 1 holds the names. An empty list still shows one row with an empty name.
        for (int row = 0; row < Form->NameGrid->RowCount(); ++row)
            names.push_back(Form->NameGrid->Cells(1, row));
        return names;
    }
    void Drop(const std::vector<std::wstring>& paths) {
        ::PostMessageW(Form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
        // Posted and then processed, like a drop from the shell, rather than handled inside the
        // call.
        Application().ProcessMessages();
    }
    // Most key presses in these tests are aimed at the grid's in-place name editor.
    HWND Editor() const { return Form->NameGrid->InplaceEditor()->Handle(); }
    void SelectTarget(const std::wstring& path) {
        Form->FolderView->SetPath(path);
        // Idle runs the form's idle work after the path changes, before the test checks actions or
        // presses keys.
        Application().Idle();
    }
};

bool HasNodeWithPath(TShellTreeView& tree, HTREEITEM parent, const std::wstring& path) {
    for (HTREEITEM child : tree.Children(parent)) {
        // Looks only at the direct children of parent and compares parsing paths exactly.
        if (tree.Folder(child)->PathName() == path)
            return true;
    }
    return false;
}

TEST_F(FerrantForm, StartsEmptyOnTheExpandedComputerFolder) {
    Open();
    EXPECT_TRUE(::IsWindowEnabled(Form->Handle()));
    RECT client = Form->ClientRect();
    EXPECT_EQ(client.right, 371);
    EXPECT_EQ(client.bottom, 390);
    // With no sources there is still one empty row, while the count in the status bar reads 0.
    EXPECT_EQ(Names(), std::vector<std::wstring>{L""});
    EXPECT_EQ(Form->StatusBar->PanelText(0), L"0項目");
    for (TAction* action : {Form->CopyAct, Form->MoveAct, Form->MklnkAct, Form->MksymlnkAct,
                            Form->CdSourceAct, Form->ResetAct, Form->UndoAct, Form->ReplaceAct})
        EXPECT_FALSE(action->Enabled()) << testing::PrintToString(action->Caption());
    EXPECT_EQ(Form->CdSourceAct->Caption(), L"(なし)");
    // No folder can be made in the computer folder itself.
    EXPECT_FALSE(Form->MkdirAct->Enabled());
    EXPECT_TRUE(Form->CdTargetAct->Enabled());
    // No setting yet: the last target is the desktop folder.
    EXPECT_EQ(Form->LastTarget(), Form->FolderView->RootFolder().PathName());
    EXPECT_FALSE(Form->Modified());

    // The parsing name is what the tree reports as its path for the computer folder, so the test
    // compares against it instead of a fixed string.
    std::wstring computer = SpecialFolderParsingName(CSIDL_DRIVES);
    EXPECT_EQ(Form->FolderView->Path(), computer);
    EXPECT_TRUE(Form->FolderView->IsExpanded(Form->FolderView->Selected()));
    EXPECT_FALSE(Form->FolderView->Children(Form->FolderView->Selected()).empty());
    // The folder by the name the user sees, not its class path.
    EXPECT_EQ(Form->StatusBar->PanelText(1),
              ShortenPath(Form->FolderView->SelectedFolder()->DisplayName(),
                          Form->StatusBar->ClientRect().right - 50 -
                              2 * Form->StatusBar->ClientRect().bottom,
                          Form->Font()));
    // A class path contains "::", so its absence shows that the display name is used and not the
    // parsing path.
    EXPECT_EQ(Form->StatusBar->PanelText(1).find(L"::"), std::wstring::npos);
    SelectTarget(Dir.Path());
    EXPECT_TRUE(Form->MkdirAct->Enabled()) << "a folder of the file system takes one";
    EXPECT_EQ(Form->StatusBar->PanelText(1).find(L"::"), std::wstring::npos);

    // Neither the recycle bin nor the control panel is listed, wherever the system puts them.
    TShellTreeView& tree = *Form->FolderView;
    // Both the root's children and the selected folder's children are searched, because where
    // these folders appear depends on the system.
    for (HTREEITEM parent : {tree.Root(), tree.Selected()}) {
        EXPECT_FALSE(HasNodeWithPath(tree, parent, SpecialFolderParsingName(CSIDL_BITBUCKET)));
        EXPECT_FALSE(HasNodeWithPath(tree, parent, SpecialFolderParsingName(CSIDL_CONTROLS)));
    }
    EXPECT_TRUE(HasNodeWithPath(tree, tree.Root(), computer));
}

// The namespace is read once the window is shown and has waited for input. A drop and a
// hand-over before that are taken as ever; then the tree comes with the computer folder
// selected and expanded, the status bar's path, the sources' icons and the setting, and the
// keyboard stays where it was.
TEST_F(FerrantForm, DropAndHandOverBeforeTheTreeIsFilled) {
    std::wstring first = Dir.WriteFile(L"一.txt", "1"), second = Dir.WriteFile(L"二.txt", "2");
    std::wstring stored = Dir.MakeDir(L"前回");
    // A stored last target. The form only shows it once the tree has been read.
    TAppIniFile(Ini).WriteString(L"LastTarget", L"Folder", stored);
    Application().SetDdeServer(&Dde);
    Form = std::make_unique<TMainForm>(TMainForm::TArgs{.Dde = &Dde, .SettingsFile = Ini});
    Form->Create();
    Form->Show();
    // The focused control at show time must still have the keyboard after the tree arrives.
    HWND focus = ::GetFocus();
    EXPECT_TRUE(focus && ::IsChild(Form->Handle(), focus));
    ::SendMessageW(Form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({second})), 0);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"二.txt"});
    // With idle false the loop never idles, so the hand-over is served while the tree is still
    // unread. Its two lines replace the dropped name, in the order given.
    ASSERT_TRUE(HandOver(first + L"\r\n" + second + L"\r\n", false, false));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"一.txt", L"二.txt"}));
    EXPECT_EQ(Form->StatusBar->PanelText(0), L"2項目");
    EXPECT_FALSE(Form->FolderView->HasRoot()) << "the tree waited for the first idle";
    EXPECT_EQ(Form->ShellImages, nullptr);

    // Shown, idle and waiting for input: then it comes. The buttons that need a target show
    // as they will with it, so they do not turn grey and back meanwhile.
    Application().Idle();
    // After one idle the tree is not yet filled, yet the buttons already show their final state.
    EXPECT_FALSE(Form->FolderViewFilled());
    // Reads the tool bar buttons' state rather than the actions, since the buttons are what the
    // user sees turn grey.
    auto targetButtonsEnabled = [this] {
        std::vector<bool> enabled;
        for (TAction* action : {Form->CopyAct, Form->MoveAct, Form->MklnkAct, Form->MkdirAct})
            enabled.push_back(Form->ActionToolBar->ButtonState(*action) & TBSTATE_ENABLED);
        return enabled;
    };
    // The computer folder takes items but no new folder.
    const std::vector<bool> onComputer = {true, true, true, false};
    EXPECT_EQ(targetButtonsEnabled(), onComputer);
    // The same states before and after the tree is filled show that the buttons did not flicker.
    ASSERT_NO_FATAL_FAILURE(WaitForTree(*Form));
    Application().Idle();
    EXPECT_EQ(targetButtonsEnabled(), onComputer);
    std::wstring computer = SpecialFolderParsingName(CSIDL_DRIVES);
    EXPECT_EQ(Form->FolderView->Path(), computer);
    EXPECT_TRUE(Form->FolderView->IsExpanded(Form->FolderView->Selected()));
    // The status bar shows a path exactly when the computer folder has a parsing name.
    EXPECT_EQ(Form->StatusBar->PanelText(1).empty(), computer.empty());
    ASSERT_NE(Form->ShellImages, nullptr);
    // Icons for both sources were fetched once the image list existed, even though the sources
    // arrived before it.
    EXPECT_GE(Form->SourceIconIndex(0), 0);
    EXPECT_GE(Form->SourceIconIndex(1), 0);
    EXPECT_EQ(Form->LastTarget(), stored);
    // The caption is the stored path, shortened by ShortenPath at width 128 in the form's font.
    EXPECT_EQ(Form->CdTargetAct->Caption(), ShortenPath(stored, 128, Form->Font()));
    EXPECT_TRUE(Form->CdSourceAct->Enabled());
    EXPECT_EQ(::GetFocus(), focus);
    EXPECT_EQ(Form->NameGrid->Row(), 0);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"一.txt", L"二.txt"}));
}

TEST(FerrantFilter, ControlPanelFolder) {
    // Windows lists the control panel's items below its category view; Wine puts the control
    // panel itself below the computer folder, which must stay.
    EXPECT_EQ(ControlPanelFolderOf(L"::{26EE0668-A00A-44D7-9371-BEB064C98683}\\0"),
              L"::{26EE0668-A00A-44D7-9371-BEB064C98683}");
    // A trailing plain part after a class path is dropped, while a path whose last part is itself
    // a class path comes back whole.
    EXPECT_EQ(ControlPanelFolderOf(L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{21EC2020-3AEA-"
                                   L"1069-A2DD-08002B30309D}"),
              L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{21EC2020-3AEA-1069-A2DD-"
              L"08002B30309D}");
}

TEST_F(FerrantForm, CommandLineIsSortedWithoutDuplicatesAndMadeFull) {
    // The current folder is switched to the temporary one so that the relative "b.txt" resolves
    // there, then restored right after Open.
    wchar_t saved[MAX_PATH] = L"";
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    ::SetCurrentDirectoryW(Dir.Path().c_str());
    Open({L"b.txt", Dir / L"c.txt", Dir / L"A.txt", Dir / L"B.TXT"});
    ::SetCurrentDirectoryW(saved);
    // Four parameters become three. "B.TXT" repeats "b.txt" regardless of letter case, so only the
    // first spelling is kept, made into a full path, and the list is sorted.
    EXPECT_EQ(Form->Sources().Items(),
              (std::vector<std::wstring>{Dir / L"A.txt", Dir / L"b.txt", Dir / L"c.txt"}));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"A.txt", L"b.txt", L"c.txt"}));
    EXPECT_EQ(Form->StatusBar->PanelText(0), L"3項目");
    EXPECT_EQ(Form->NameGrid->Col(), 1);
    EXPECT_EQ(Form->NameGrid->Row(), 0);
    // The editor sits on the first name with the caret at its start and nothing selected.
    EXPECT_EQ(Form->NameGrid->InplaceEditor()->SelStart(), 0);
    EXPECT_EQ(Form->NameGrid->InplaceEditor()->SelLength(), 0);
    for (TAction* action : {Form->CopyAct, Form->MoveAct, Form->CdSourceAct, Form->ResetAct,
                            Form->UndoAct, Form->ReplaceAct})
        EXPECT_TRUE(action->Enabled()) << testing::PrintToString(action->Caption());
    // The source-folder action is captioned with the sources' folder, shortened like the target's.
    EXPECT_EQ(Form->CdSourceAct->Caption(), ShortenPath(Dir.Path(), 128, Form->Font()));
}

TEST_F(FerrantForm, DropsReplaceTheListAndAHandOverKeepsItsOrderFromThenOn) {
    Open();
    // 250 characters plus ".txt" make 254. With "C:\d\" that gives the 259-character path checked
    // below, kept whole.
    std::wstring longName = std::wstring(250, L'長') + L".txt";
    // "Z.TXT" repeats "z.txt" regardless of letter case and is dropped, and the names come sorted.
    Drop({L"C:\\d\\z.txt", L"C:\\d\\" + longName, L"C:\\d\\Z.TXT"});
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"z.txt", longName}));
    EXPECT_EQ(Form->Sources()[1].size(), 5 + longName.size());
    Form->NameGrid->SetCells(1, 0, L"edited.txt");
    // A second drop replaces the whole list, the edited name with it, and sorts a.txt before
    // z.txt.
    Drop({L"C:\\d\\z.txt", L"C:\\d\\a.txt"});
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a.txt", L"z.txt"}));

    // A hand-over keeps its order and its duplicates: b.txt twice, with A.txt between them.
    ASSERT_TRUE(HandOver(L"C:\\d\\b.txt\r\nC:\\d\\A.txt\r\nC:\\d\\b.txt\r\n"));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"b.txt", L"A.txt", L"b.txt"}));
    EXPECT_EQ(Form->StatusBar->PanelText(0), L"3項目");
    // Once a hand-over has been taken, later drops keep their order and duplicates too, instead of
    // being sorted.
    Drop({L"C:\\d\\z.txt", L"C:\\d\\a.txt", L"C:\\d\\z.txt"});
    EXPECT_EQ(Form->Sources().Items(),
              (std::vector<std::wstring>{L"C:\\d\\z.txt", L"C:\\d\\a.txt", L"C:\\d\\z.txt"}));
}

TEST_F(FerrantForm, HandOverOfPathsThatAreNoneListsEachLineAsGiven) {
    TCatchErrors errors;
    Open();
    std::vector<std::wstring> lines = OddPaths();
    std::wstring text;
    for (const auto& line : lines)
        text += line + L"\r\n";
    // exact sends the text as a UTF-16 poke, so no line passes through a code page.
    ASSERT_TRUE(HandOver(text, true));
    Application().Idle();
    EXPECT_EQ(Form->Sources().Items(), lines);
    EXPECT_EQ(Names().size(), lines.size());
    EXPECT_EQ(Form->StatusBar->PanelText(0), std::to_wstring(lines.size()) + L"項目");
    // The grid paints and edits them like any name.
    ::RedrawWindow(Form->NameGrid->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_INVALIDATE);
    Form->NameGrid->SetRow(static_cast<int>(lines.size()) - 1);
    Application().ProcessMessages();
    EXPECT_EQ(errors.Messages, std::vector<std::wstring>{});
}

TEST_F(FerrantForm, CopySendsEachSourceUnderItsGridNameAndCloses) {
    std::wstring a = Dir.WriteFile(L"src\\a.txt", "a"), b = Dir.WriteFile(L"src\\b.txt", "b"),
                 c = Dir.WriteFile(L"src\\c.txt", "c");
    std::wstring target = Dir.MakeDir(L"dst");
    Open({a, b, c});
    SelectTarget(target);
    // Row 1 gets a name with a folder part, and row 2 a full path outside the target.
    Form->NameGrid->SetCells(1, 1, L"sub\\b2.txt");
    Form->NameGrid->SetCells(1, 2, Dir / L"elsewhere\\c3.txt");
    // Ctrl+C in the name editor is the copy action, not the clipboard's.
    PressCtrl(Editor(), 'C');
    EXPECT_TRUE(Form->Closed());
    EXPECT_EQ(ReadFileBytes(target + L"\\a.txt"), "a");
    EXPECT_EQ(ReadFileBytes(target + L"\\sub\\b2.txt"), "b");
    EXPECT_EQ(ReadFileBytes(Dir / L"elsewhere\\c3.txt"), "c");
    // A copy leaves every source in place.
    EXPECT_TRUE(FileExists(a) && FileExists(b) && FileExists(c));
    // The chosen target is stored as the last target in the settings file.
    EXPECT_EQ(TAppIniFile(Ini).ReadString(L"LastTarget", L"Folder", L""), target);
}

TEST_F(FerrantForm, TargetOutsideTheCodePageIsTheNextStartsTarget) {
    // An ANSI file of an earlier version, with a value of the user's beside ours.
    Dir.WriteFile(L"Ferrant.ini", "[LastTarget]\r\nFolder=C:\\\r\n[Other]\r\nKeep=\x92\x6c\r\n");
    std::wstring a = Dir.WriteFile(L"src\\a.txt", "a");
    // A folder name whose characters no single ANSI code page holds together.
    std::wstring target = Dir.MakeDir(L"Café 한글 😀");
    Open({a});
    SelectTarget(target);
    PressCtrl(Editor(), 'C');
    ASSERT_TRUE(Form->Closed());
    EXPECT_EQ(ReadFileBytes(target + L"\\a.txt"), "a");
    // The form is destroyed before the file is read, so the check sees what the next start will
    // see.
    Form.reset();
    // The user's value in another section must read back as the same text after the form has
    // rewritten the file.
    EXPECT_EQ(TAppIniFile(Ini).ReadString(L"Other", L"Keep", L""), L"値");

    TCatchErrors errors;
    Open();
    // A second start finds the stored target whole, and navigating to it raises no error.
    EXPECT_EQ(Form->LastTarget(), target);
    Form->CdTargetAct->Execute();
    EXPECT_EQ(Form->FolderView->Path(), target);
    EXPECT_EQ(errors.Messages, std::vector<std::wstring>{});
}

TEST_F(FerrantForm, MoveRemovesTheSourcesAndStoresAnUnchangedTargetNotAgain) {
    std::wstring a = Dir.WriteFile(L"src\\a.txt", "a"), b = Dir.WriteFile(L"src\\b.txt", "b");
    std::wstring target = Dir.MakeDir(L"dst");
    TAppIniFile(Ini).WriteString(L"LastTarget", L"Folder", target);
    // An old stamp on the file shows whether it was written again.
    {
        TFileHandle file(::CreateFileW(Ini.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
        // A fixed old stamp. SetFileTime is given only the last-write time and leaves the other
        // two times as they are.
        FILETIME old{0x10000000, 0x01c00000};
        ::SetFileTime(file.Get(), nullptr, nullptr, &old);
    }
    WIN32_FILE_ATTRIBUTE_DATA before{}, after{};
    ::GetFileAttributesExW(Ini.c_str(), GetFileExInfoStandard, &before);
    Open({a, b});
    EXPECT_EQ(Form->LastTarget(), target);
    SelectTarget(target);
    Form->NameGrid->SetCells(1, 0, L"名前.txt");
    PressCtrl(Editor(), 'M');
    EXPECT_TRUE(Form->Closed());
    EXPECT_FALSE(FileExists(a));
    EXPECT_FALSE(FileExists(b));
    EXPECT_EQ(ReadFileBytes(target + L"\\名前.txt"), "a");
    EXPECT_EQ(ReadFileBytes(target + L"\\b.txt"), "b");
    ::GetFileAttributesExW(Ini.c_str(), GetFileExInfoStandard, &after);
    // An unchanged write time shows that the form did not rewrite the settings, because the target
    // equals the one already stored.
    EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0);
}

TEST_F(FerrantForm, InvalidNameSendsNothingAndKeepsTheWindow) {
    TCatchErrors errors;
    std::wstring a = Dir.WriteFile(L"src\\a.txt", "a"), b = Dir.WriteFile(L"src\\b.txt", "b");
    std::wstring target = Dir.MakeDir(L"dst");
    Open({a, b});
    SelectTarget(target);
    // A character not allowed in paths, in the second name only.
    Form->NameGrid->SetCells(1, 1, L"b|.txt");
    PressCtrl(Editor(), 'C');
    EXPECT_EQ(errors.Messages, std::vector<std::wstring>{L"パスに無効な文字が含まれています"});
    EXPECT_FALSE(Form->Closed());
    EXPECT_FALSE(FileExists(target + L"\\a.txt"));
    // Nothing is sent, not even the valid first name, and the grid keeps the bad name as typed.
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a.txt", L"b|.txt"}));
    EXPECT_FALSE(Form->Modified());
}

TEST_F(FerrantForm, FolderCreationSelectsTheNewFolderAndRefusesInvalidNames) {
    TCatchErrors errors;
    std::wstring target = Dir.MakeDir(L"dst");
    Open();
    SelectTarget(target);
    // The answer is installed before the key, because the box is modal and the press does not
    // return until the box closes.
    AnswerInputBox(L"新しい");
    PressCtrl(Form->FolderView->Handle(), 'D');
    EXPECT_TRUE(errors.Messages.empty()) << testing::PrintToString(errors.Messages);
    EXPECT_NE(::GetFileAttributesW((target + L"\\新しい").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // The new folder is made and becomes the selected folder in the tree.
    EXPECT_EQ(Form->FolderView->Path(), target + L"\\新しい");

    SelectTarget(target);
    AnswerInputBox(L"a|b");
    PressCtrl(Form->FolderView->Handle(), 'D');
    EXPECT_EQ(errors.Messages, std::vector<std::wstring>{L"パスに無効な文字が含まれています"});
    // A refused name leaves the tree on the target folder and creates nothing.
    EXPECT_EQ(Form->FolderView->Path(), target);
    EXPECT_EQ(::GetFileAttributesW((target + L"\\a|b").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FerrantForm, NavigationToHomeAndToAVanishedTarget) {
    TCatchErrors errors;
    std::wstring gone = Dir.MakeDir(L"gone");
    TAppIniFile(Ini).WriteString(L"LastTarget", L"Folder", gone);
    ::RemoveDirectoryW(gone.c_str());
    Open();
    EXPECT_EQ(Form->CdTargetAct->Caption(), ShortenPath(gone, 128, Form->Font()));
    Form->CdHomeAct->Execute();
    EXPECT_EQ(Form->FolderView->Path(), SpecialFolderParsingName(CSIDL_PROFILE));
    EXPECT_TRUE(Form->CdTargetAct->Enabled());
    // Through the drop-down list, as the user picks it: the fourth item.
    ::PostMessageW(Form->Handle(), WM_KEYDOWN, VK_UP, 1);
    ::PostMessageW(Form->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    // Index 7 is the folder list button, the eighth entry in the reader test's table.
    int chdir = 7;
    RECT button = Form->ActionToolBar->ButtonRect(chdir);
    // Clicks 3 pixels from the right edge, on the drop-down arrow rather than on the button face.
    ClickAt(Form->ActionToolBar->Handle(), button.right - 3, (button.top + button.bottom) / 2);
    // A vanished target gives one error naming its path, and the tree stays on the home folder.
    EXPECT_EQ(errors.Messages, std::vector<std::wstring>{L"パス設定エラー : \"" + gone + L"\""});
    EXPECT_EQ(Form->FolderView->Path(), SpecialFolderParsingName(CSIDL_PROFILE));
    EXPECT_EQ(Form->ActionToolBar->DropDownOf(chdir)->ItemCaption(0), L"デスクトップ(&Z)");
    Form->CdRootAct->Execute();
    EXPECT_EQ(Form->FolderView->Selected(), Form->FolderView->Root());
}

TEST_F(FerrantForm, ResetAndUndoBringBackSourceNames) {
    Open({L"C:\\d\\a.txt", L"C:\\d\\b.txt", L"C:\\d\\c.txt"});
    Form->NameGrid->SetCells(1, 0, L"x");
    Form->NameGrid->SetCells(1, 2, L"y");
    Form->NameGrid->SetRow(2);
    // Undo restores only the current row: row 2 gets c.txt back, row 0 keeps x, and the editor
    // shows the restored name.
    Form->UndoAct->Execute();
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"x", L"b.txt", L"c.txt"}));
    EXPECT_EQ(Form->NameGrid->InplaceEditor()->Text(), L"c.txt");
    Form->NameGrid->SetCells(1, 1, L"z");
    // Reset restores every row, row 1's new edit included.
    Form->ResetAct->Execute();
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt"}));
}

TEST_F(FerrantForm, CaretStaysAtItsPlaceFromRowToRow) {
    Open({L"C:\\d\\1abcdefgh.txt", L"C:\\d\\2abcdefgh.txt", L"C:\\d\\3abcdefgh.txt",
          L"C:\\d\\4.md"});
    Form->NameGrid->SetFocus();
    Form->NameGrid->SetRow(1);
    ::UpdateWindow(Form->NameGrid->Handle());
    TInplaceEdit& editor = *Form->NameGrid->InplaceEditor();
    editor.SetSelStart(5);
    PressKey(VK_DOWN, editor.Handle());
    ::UpdateWindow(Form->NameGrid->Handle());
    EXPECT_EQ(Form->NameGrid->Row(), 2);
    // A caret at 5 stays at 5 when moving to a name at least that long.
    EXPECT_EQ(editor.SelStart(), 5);
    EXPECT_EQ(editor.SelLength(), 0);
    // A shorter name: the caret at its end.
    PressKey(VK_DOWN, editor.Handle());
    ::UpdateWindow(Form->NameGrid->Handle());
    EXPECT_EQ(Form->NameGrid->Row(), 3);
    // "4.md" has four characters, so the caret that was at 5 ends up at 4.
    EXPECT_EQ(editor.SelStart(), 4);
    EXPECT_EQ(editor.SelLength(), 0);
}

TEST_F(FerrantForm, IconsAreDrawnForSourcesThatExist) {
    std::wstring kept = Dir.WriteFile(L"a.txt", "a"), gone = Dir.WriteFile(L"b.txt", "b");
    std::wstring folder = Dir.MakeDir(L"c");
    Open({kept, gone, folder});
    ::DeleteFileW(gone.c_str());
    Form->NameGrid->Invalidate();
    ::UpdateWindow(Form->NameGrid->Handle());
    TClientImage image(Form->NameGrid->Handle());
    // Counts the pixels in a 16x16 square of column 0 that differ from the cell's corner pixel.
    // More than 20 means an icon is drawn; none means an empty cell.
    auto inkIn = [&](int row) {
        RECT cell = Form->NameGrid->CellRect(0, row);
        COLORREF background = image.Pixel(cell.left + 1, cell.top + 1);
        int differing = 0;
        for (int y = cell.top + 2; y < cell.top + 18; ++y)
            for (int x = cell.left + 2; x < cell.left + 18; ++x)
                differing += image.Pixel(x, y) != background;
        return differing;
    };
    EXPECT_GT(inkIn(0), 20);
    EXPECT_EQ(inkIn(1), 0);
    // A folder source gets an icon like a file source does.
    EXPECT_GT(inkIn(2), 20);
    EXPECT_EQ(Form->SourceIconIndex(1), -1);
    EXPECT_GE(Form->SourceIconIndex(2), 0);
}

// The name editor with 30 sources: its row scrolled below and above the view, a name longer
// than the grid is wide, a selection while the keyboard is elsewhere, and where its text stands.
TEST_F(FerrantForm, NameEditorStaysWithItsRowAndInView) {
    std::vector<std::wstring> sources;
    for (int i = 0; i < 30; ++i) {
        wchar_t name[32];
        std::swprintf(name, 32, L"name%02d.txt", i);
        sources.push_back(Dir.WriteFile(name, "x"));
    }
    Open(sources);
    ::SetForegroundWindow(Form->Handle());
    TTextGrid& grid = *Form->NameGrid;
    grid.SetFocus();
    // Without the keyboard on the grid, the caret and editor checks below would not apply, so the
    // test skips.
    if (!grid.Focused())
        GTEST_SKIP() << "the grid did not get the keyboard on this display";
    grid.SetRow(10);
    // The caret is carried into the row when it is painted.
    ::UpdateWindow(grid.Handle());
    TInplaceEdit& editor = *grid.InplaceEditor();
    HWND gridWindow = grid.Handle();
    // The editor is shown over row 10's cell, inside the grid's client area.
    auto editorInView = [&]() -> testing::AssertionResult {
        if (!editor.Shown())
            return testing::AssertionFailure() << "hidden";
        RECT shown = editor.Bounds(), client = grid.ClientRect(), cell = grid.CellRect(1, 10);
        if (shown.left < client.left || shown.top < client.top || shown.right > client.right ||
            shown.bottom > client.bottom)
            return testing::AssertionFailure() << "outside the grid's view";
        if (shown.left != cell.left || shown.top != cell.top)
            return testing::AssertionFailure() << "not over its cell";
        return testing::AssertionSuccess();
    };
    ASSERT_TRUE(editorInView());

    struct {
        const char* Where;
        WORD Scroll;
        const wchar_t* Typed;
    } scrolled[] = {{"below the view", SB_TOP, L"下"}, {"above the view", SB_BOTTOM, L"上"}};
    for (const auto& c : scrolled) {
        SCOPED_TRACE(c.Where);
        ::SendMessageW(gridWindow, WM_VSCROLL, c.Scroll, 0);
        ASSERT_TRUE(grid.TopRow() > 10 || grid.Model().LastVisibleRow() < 10);
        EXPECT_FALSE(editor.Shown());
        EXPECT_EQ(::GetFocus(), gridWindow) << "the keyboard stays with the grid";
        // Typing brings the row back into view, shows the editor on it, and moves the keyboard
        // into the editor.
        LoopText(c.Typed);
        EXPECT_TRUE(editorInView());
        EXPECT_EQ(::GetFocus(), editor.Handle());
    }
    // The typed text went into row 10, where the caret was.
    EXPECT_EQ(grid.Cells(1, 10), L"下上name10.txt");
    EXPECT_EQ(grid.Cells(1, 9), L"name09.txt");
    EXPECT_EQ(grid.Cells(1, 11), L"name11.txt");

    // A name wider than the grid: the cell runs under the scroll bar, the editor stops at the
    // view's edge and the caret at the end of the name is in view.
    grid.SetCells(1, 10, std::wstring(60, L'長') + L".txt");
    ASSERT_GT(grid.CellRect(1, 10).right, grid.ClientRect().right);
    LoopKey(VK_END);
    EXPECT_TRUE(editorInView());
    POINT caret{};
    ::GetCaretPos(&caret);
    RECT inside = editor.ClientRect();
    EXPECT_GE(caret.x, inside.left);
    EXPECT_LT(caret.x, inside.right);
    EXPECT_EQ(editor.SelStart(), 64);

    // A selection shows while the keyboard is elsewhere (as a match the replace dialog found).
    grid.SetCells(1, 10, L"name10.txt");
    editor.SetSelStart(2);
    editor.SetSelLength(3);
    ::SetFocus(Form->FolderView->Handle());
    // ES_NOHIDESEL keeps an edit control's selection drawn after it loses the focus.
    EXPECT_TRUE(::GetWindowLongW(editor.Handle(), GWL_STYLE) & ES_NOHIDESEL);
    {
        TClientImage shot(editor.Handle(), true);
        RECT area = editor.ClientRect();
        int selected = 0;
        // More than 20 pixels in the highlight colour show that the three selected characters are
        // drawn while the tree has the keyboard.
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                selected += shot.Pixel(x, y) == ::GetSysColor(COLOR_HIGHLIGHT);
        EXPECT_GT(selected, 20) << "the selection is not drawn";
    }

    // The editor's text stands where the grid draws the other rows' text.
    grid.SetTopRow(8);
    editor.SetSelStart(0);
    TClientImage shot(gridWindow, true);
    // Finds the first dark pixel, with a colour sum under 300, within the cell's first 40 columns.
    // The search runs by rows for the top offset, then by columns for the left offset, both
    // relative to the cell, and gives -1 where nothing dark is found.
    auto inkAt = [&](int row) {
        RECT cell = grid.CellRect(1, row);
        POINT first{-1, -1};
        for (int y = cell.top; y < cell.bottom && first.y < 0; ++y)
            for (int x = cell.left; x < cell.left + 40; ++x) {
                COLORREF c = shot.Pixel(x, y);
                if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 300) {
                    first.y = y - cell.top;
                    break;
                }
            }
        for (int x = cell.left; x < cell.left + 40 && first.x < 0; ++x)
            for (int y = cell.top; y < cell.bottom; ++y) {
                COLORREF c = shot.Pixel(x, y);
                if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 300) {
                    first.x = x - cell.left;
                    break;
                }
            }
        return first;
    };
    POINT edited = inkAt(10), painted = inkAt(9);
    std::printf("name text at (%ld, %ld) in the editor, (%ld, %ld) in a painted row\n", edited.x,
                edited.y, painted.x, painted.y);
    EXPECT_GE(painted.y, 0);
    // Equal offsets mean the editor's text sits exactly where the grid paints the other rows'
    // text.
    EXPECT_EQ(edited.x, painted.x);
    EXPECT_EQ(edited.y, painted.y);
}

// ---- By keys alone

// The keyboard in the window, on the name editor, as a user finds it; false when this display
// activates no window.
bool Activate(TMainForm& form, HWND control) {
    ::SetForegroundWindow(form.Handle());
    Application().ProcessMessages();
    // A display that does not give this window the foreground returns false, so the callers skip
    // instead of failing.
    if (::GetActiveWindow() != form.Handle())
        return false;
    ::SetFocus(control);
    return ::GetFocus() == control;
}

TEST_F(FerrantForm, EveryToolBarItemAnswersItsAccessKey) {
    std::wstring a = Dir.WriteFile(L"src\\a.txt", "a"), b = Dir.WriteFile(L"src\\b.txt", "b");
    std::wstring target = Dir.MakeDir(L"dst"), last = Dir.MakeDir(L"前回");
    TAppIniFile(Ini).WriteString(L"LastTarget", L"Folder", last);
    Open({a, b});
    SelectTarget(target);
    if (!Activate(*Form, Editor()))
        GTEST_SKIP() << "the window was not activated on this display";
    const int Alt = VK_MENU;

    // Undo (R) brings back the current row's name, reset (S) every name.
    Form->NameGrid->SetCells(1, 0, L"x");
    Form->NameGrid->SetCells(1, 1, L"y");
    Form->NameGrid->SetRow(1);
    // Alt+R undoes row 1 only; Alt+S then resets row 0 too.
    LoopKey('R', {Alt});
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"x", L"b.txt"}));
    LoopKey('S', {Alt});
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a.txt", L"b.txt"}));

    // The folder list (T) answers its items' keys: home (Y), the last target (W).
    {
        // TMenuKeys feeds the given keys to the next menu. Alt+T opens the folder list with its
        // first item highlighted, and Y picks home.
        TMenuKeys menu({'Y'});
        LoopKey('T', {Alt});
        ASSERT_TRUE(menu.Delivered());
        EXPECT_EQ(menu.Selected(), 0);
    }
    EXPECT_EQ(Form->FolderView->Path(), SpecialFolderParsingName(CSIDL_PROFILE));
    {
        TMenuKeys menu({'W'});
        LoopKey('T', {Alt});
        ASSERT_TRUE(menu.Delivered());
        // The last target's item shows its path, with the item's own key after it.
        ASSERT_EQ(menu.Items().size(), 4u);
        EXPECT_EQ(menu.Items()[3], ShortenPath(last, 128, Form->Font()) + L"(&W)");
    }
    EXPECT_EQ(Form->FolderView->Path(), last);
    EXPECT_EQ(::GetFocus(), Editor()) << "the keyboard stays in the name";

    // Folder creation (U) asks for the name.
    AnswerInputBox(L"新規");
    LoopKey('U', {Alt});
    EXPECT_EQ(Form->FolderView->Path(), last + L"\\新規");

    // Replace (Q) shows its dialog.
    LoopKey('Q', {Alt});
    ASSERT_TRUE(Form->ReplaceDialog);
    EXPECT_TRUE(::IsWindowVisible(Form->ReplaceDialog->Handle()));
    // Hidden again so that later keys reach the editor and not the dialog.
    Form->ReplaceDialog->SetVisible(false);
    ::SetFocus(Editor());

    // Copy (Y) sends and closes.
    SelectTarget(target);
    // On the tool bar Alt+Y is copy, while inside the folder list's menu Y chose home: each menu
    // has its own access keys.
    LoopKey('Y', {Alt});
    EXPECT_TRUE(Form->Closed());
    EXPECT_EQ(ReadFileBytes(target + L"\\a.txt"), "a");
    EXPECT_EQ(ReadFileBytes(target + L"\\b.txt"), "b");
}

TEST_F(FerrantForm, F10WalksTheToolBarPastGreyButtonsAndDownOpensTheFolderList) {
    Open();
    if (!Activate(*Form, Editor()))
        GTEST_SKIP() << "the window was not activated on this display";
    TToolBar& bar = *Form->ActionToolBar;
    LoopKey(VK_F10);
    EXPECT_EQ(::GetFocus(), bar.Handle());
    // Records the focused button's index, then the index after each of three Right presses.
    std::vector<int> seen{bar.FocusIndex()};
    for (int i = 0; i < 3; ++i) {
        LoopKey(VK_RIGHT);
        seen.push_back(bar.FocusIndex());
    }
    // Without sources, in the computer folder (where no folder can be made), only open and the
    // folder list can be pressed.
    EXPECT_EQ(seen, (std::vector<int>{0, 7, 0, 7}));
    LoopKey(VK_LEFT);
    EXPECT_EQ(bar.FocusIndex(), 0);
    // Left from 0 wraps around to 7.
    LoopKey(VK_LEFT);
    ASSERT_EQ(bar.FocusIndex(), 7);
    {
        // Down on the folder list button opens its menu; Escape closes it and returns the keyboard
        // to the bar.
        TMenuKeys menu({VK_ESCAPE});
        LoopKey(VK_DOWN);
        ASSERT_TRUE(menu.Delivered());
        ASSERT_EQ(menu.Items().size(), 4u);
        EXPECT_EQ(menu.Items()[0], L"デスクトップ(&Z)");
        EXPECT_EQ(menu.Items()[1], L"ホーム(&Y)");
        // The third item is the source folder's. It reads "(なし)" while there are no sources, like
        // CdSourceAct's caption.
        EXPECT_EQ(menu.Items()[2], L"(なし)(&X)");
        EXPECT_EQ(menu.Selected(), 0);
    }
    EXPECT_EQ(::GetFocus(), bar.Handle());
    {
        TMenuKeys menu({VK_RETURN});
        LoopKey(VK_DOWN);
    }
    // Enter on the first item selects the tree's root and returns the keyboard to the name editor.
    EXPECT_EQ(Form->FolderView->Selected(), Form->FolderView->Root());
    EXPECT_EQ(::GetFocus(), Editor());

    // With sources the send buttons are stops too; Escape gives the keyboard back.
    Drop({Dir.WriteFile(L"a.txt", "a")});
    Application().Idle();
    LoopKey(VK_F10);
    LoopKey(VK_RIGHT);
    // One source enables the send buttons, so Right now stops at button 1.
    EXPECT_EQ(bar.FocusIndex(), 1);
    LoopKey(VK_ESCAPE);
    EXPECT_EQ(::GetFocus(), Editor());
    EXPECT_FALSE(Form->Closed());
}

TEST_F(FerrantForm, TreeMenuShowsAccessKeysAndShortcutsAndAnswersThem) {
    std::wstring target = Dir.MakeDir(L"dst");
    Open({Dir.WriteFile(L"a.txt", "a")});
    SelectTarget(target);
    if (!Activate(*Form, Form->FolderView->Handle()))
        GTEST_SKIP() << "the window was not activated on this display";
    {
        TMenuKeys menu({VK_ESCAPE});
        LoopKey(VK_F10, {VK_SHIFT});
        ASSERT_TRUE(menu.Delivered());
        // Shift+F10 opens the tree's context menu. Each item shows its access key and, after a
        // tab, its shortcut; the empty string is the separator.
        EXPECT_EQ(menu.Items(), (std::vector<std::wstring>{
                                    L"フォルダの作成(&U)\tCtrl+D", L"", L"コピー(&Y)\tCtrl+C",
                                    L"移動(&X)\tCtrl+M", L"ショートカットの作成(&W)\tCtrl+L",
                                    L"シンボリックリンクの作成(&V)\tCtrl+S"}));
    }
    AnswerInputBox(L"メニューから");
    {
        TMenuKeys menu({'U'});
        // The context-menu key opens the same menu, and U takes folder creation.
        LoopKey(VK_APPS);
        ASSERT_TRUE(menu.Delivered());
    }
    EXPECT_EQ(Form->FolderView->Path(), target + L"\\メニューから");
}

TEST_F(FerrantForm, AReaderFindsTheToolBarButtonsByTheirActions) {
    // The accessibility object is a COM interface, so COM is initialised for the length of the
    // test.
    TComInit com;
    Open({Dir.WriteFile(L"a.txt", "a")});
    TAccReader reader(Form->ActionToolBar->Handle());
    ASSERT_TRUE(reader.Object);
    struct {
        std::wstring Name, ShortCut;
    } const buttons[] = {
        {L"送り先を開く", L"Ctrl+O"},
        {L"コピー", L"Ctrl+C"},
        {L"移動", L"Ctrl+M"},
        {L"ショートカットの作成", L"Ctrl+L"},
        {L"シンボリックリンクの作成", L"Ctrl+S"},
        {L"", L""},
        {L"フォルダの作成", L"Ctrl+D"},
        // Ctrl+S is the symbolic link's: the folder list is reached by its access key.
        {L"フォルダの選択", L"Alt+T"},
        {L"", L""},
        {L"リセット", L"Alt+S"},
        {L"アンドゥ", L"Alt+R"},
        {L"置換", L"Alt+Q"},
    };
    long count = 0;
    ASSERT_EQ(reader.Object->get_accChildCount(&count), S_OK);
    // Separators count as children too, so the table holds them as empty entries.
    ASSERT_EQ(count, static_cast<long>(std::size(buttons)));
    for (long id = 1; id <= count; ++id) {
        // Accessible child ids start at 1, hence entry id - 1 of the table.
        EXPECT_EQ(reader.Name(id), buttons[id - 1].Name) << id;
        EXPECT_EQ(reader.ShortCut(id), buttons[id - 1].ShortCut) << id;
    }
    // Child 8, the folder list, reports the role of a button with a menu.
    EXPECT_EQ(reader.Role(8), ROLE_SYSTEM_BUTTONMENU);
}

class FerrantFocus : public FerrantForm, public testing::WithParamInterface<TFocusCase> {};

TEST_P(FerrantFocus, KeyboardStaysInTheWindow) {
    Dir.MakeDir(L"既存");
    Open({Dir.WriteFile(L"a.txt", "a"), Dir.WriteFile(L"b.txt", "b")});
    SelectTarget(Dir.Path());
    // Each case runs on a form with two sources and a target folder that already holds a
    // subfolder.
    RunFocusCase(GetParam(), Form->Handle());
}

// One test per case that FocusCasesOf gives for this program, each named by FocusCaseName.
INSTANTIATE_TEST_SUITE_P(FocusTable, FerrantFocus, testing::ValuesIn(FocusCasesOf("Ferrant")),
                         FocusCaseName);

} // namespace
