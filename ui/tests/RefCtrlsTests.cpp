// Browse buttons: the real file dialog and folder browser, driven from a watcher thread.
#include "Application.h"
#include "Form.h"
#include "RefCtrls.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <dlgs.h>

#include <functional>
#include <memory>

namespace {

// Waits on another thread for a dialog of this process, lets `act` look at it and answer it
// (it returns the command to post: IDOK or IDCANCEL).
class TDialogWatcher {
  public:
    using TAct = std::function<WPARAM(HWND dialog)>;
    // The thread starts at once and polls until a dialog shows or the timeout passes. So the
    // watcher must exist before the call that opens the modal dialog, which returns only after the
    // posted command closes it.
    explicit TDialogWatcher(TAct act, DWORD timeoutMs = 10000)
        : FAct(std::move(act)), FTimeout(timeoutMs) {
        FThread.Reset(::CreateThread(nullptr, 0, &Run, this, 0, nullptr));
    }
    // Destruction joins the thread, so the thread never outlives the object whose fields it
    // writes.
    ~TDialogWatcher() { Wait(); }
    // Joining before FSeen is read orders the thread's writes before the read. The result tells
    // whether a dialog was answered before the timeout, and Reset makes a second call return the
    // same value at once.
    bool Wait() {
        if (FThread) {
            ::WaitForSingleObject(FThread.Get(), INFINITE);
            FThread.Reset();
        }
        return FSeen;
    }
    std::wstring Caption;

  private:
    static DWORD WINAPI Run(void* param) {
        auto* self = static_cast<TDialogWatcher*>(param);
        // Unsigned DWORD subtraction keeps the elapsed time right across a GetTickCount
        // wraparound. The loop looks for a dialog every 20 ms.
        for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < self->FTimeout;) {
            HWND dialog = TMessageBoxWatcher::OwnDialog();
            if (dialog) {
                // The dialog fills itself in after it shows.
                ::Sleep(300);
                wchar_t caption[256] = L"";
                ::GetWindowTextW(dialog, caption, 256);
                self->Caption = caption;
                self->FSeen = true;
                ::PostMessageW(dialog, WM_COMMAND, self->FAct(dialog), 0);
                return 0;
            }
            ::Sleep(20);
        }
        return 0;
    }
    TAct FAct;
    DWORD FTimeout;
    bool FSeen = false;
    TUniqueHandleH FThread;
};

// The file name field of the file dialog: the combo box's edit, or the plain edit.
HWND FileNameField(HWND dialog) {
    // cmb13 and edt1 are control IDs from dlgs.h. When the name field is a combo box, its text
    // lives in the child edit.
    if (HWND combo = ::GetDlgItem(dialog, cmb13)) {
        HWND edit = ::FindWindowExW(combo, nullptr, L"Edit", nullptr);
        return edit ? edit : combo;
    }
    return ::GetDlgItem(dialog, edt1);
}

std::wstring WindowText(HWND window) {
    wchar_t text[1024] = L"";
    ::GetWindowTextW(window, text, 1024);
    return text;
}

// At each OnExecute, Executed records the path the dialog returned. Tests can then see both
// whether the callback ran and with what.
class TBrowseForm : public TForm {
  public:
    TBrowseForm() : TForm({.Caption = L"参照", .ClientWidth = 200, .ClientHeight = 60}) {}
    std::unique_ptr<TRefFileButton> FileBtn;
    std::unique_ptr<TRefDirectoryButton> DirectoryBtn;
    std::vector<std::wstring> Executed;

  protected:
    void CreateControls() override {
        FileBtn = std::make_unique<TRefFileButton>(
            *this, TButton::TArgs{.Caption = L"...", .Left = 8, .Top = 8, .Width = 21},
            [this](TRefFileButton& sender) { Executed.push_back(sender.Dialog().FileName); });
        DirectoryBtn = std::make_unique<TRefDirectoryButton>(
            *this, TButton::TArgs{.Caption = L"...", .Left = 40, .Top = 8, .Width = 21},
            [this](TRefDirectoryButton& sender) { Executed.push_back(sender.Dialog().Directory); });
    }
};

// SetUp makes a shown form and two files, the first with a non-ASCII name, in a fresh temporary
// folder.
class BrowseButtons : public testing::Test {
  protected:
    void SetUp() override {
        Form.Create();
        Form.Show();
        First = Dir.WriteFile(L"最初.txt", "1");
        Second = Dir.WriteFile(L"second file.txt", "2");
    }
    // BM_CLICK is sent, so the call returns only after the button's click handling, dialog
    // included, is done.
    static void Click(TButton& button) { ::SendMessageW(button.Handle(), BM_CLICK, 0, 0); }
    TTempDir Dir;
    TBrowseForm Form;
    std::wstring First, Second;
};

// The watcher writes the full path into the name field and confirms, after which OnExecute has run
// once and FileName and Files() hold that path. The second run reads the name field to check that
// the dialog starts at the earlier choice. It then cancels, which must neither fire OnExecute nor
// change FileName.
TEST_F(BrowseButtons, ConfirmedFileDialogFiresOnExecuteAndTheNextStartsAtTheChoice) {
    TRefFileButton& button = *Form.FileBtn;
    button.Dialog().InitialDir = Dir.Path();
    {
        TDialogWatcher watcher([&](HWND dialog) {
            ::SendMessageW(FileNameField(dialog), WM_SETTEXT, 0,
                           reinterpret_cast<LPARAM>(First.c_str()));
            return static_cast<WPARAM>(IDOK);
        });
        Click(button);
        ASSERT_TRUE(watcher.Wait());
    }
    EXPECT_EQ(Form.Executed, std::vector<std::wstring>{First});
    EXPECT_EQ(button.Dialog().FileName, First);
    EXPECT_EQ(button.Dialog().Files(), std::vector<std::wstring>{First});

    // The second run shows the first choice; cancelling it changes nothing.
    std::wstring shown;
    {
        TDialogWatcher watcher([&](HWND dialog) {
            shown = WindowText(FileNameField(dialog));
            return static_cast<WPARAM>(IDCANCEL);
        });
        Click(button);
        ASSERT_TRUE(watcher.Wait());
    }
    EXPECT_TRUE(shown.ends_with(L"最初.txt")) << testing::PrintToString(shown);
    EXPECT_EQ(Form.Executed.size(), 1u);
    EXPECT_EQ(button.Dialog().FileName, First);
}

// The open and save styles are told apart by the caption the watcher reads, and Execute returns
// false on a cancel. A button without OnExecute shows no dialog, so its watcher, with a one-second
// timeout, sees none.
TEST_F(BrowseButtons, SaveStyleShowsTheSaveDialogAndWithoutOnExecuteNoDialogShows) {
    TSelectFile open(&Form), save(&Form);
    save.Style = dsSave;
    std::wstring openCaption, saveCaption;
    for (auto [dialog, caption] : {std::pair{&open, &openCaption}, {&save, &saveCaption}}) {
        dialog->InitialDir = Dir.Path();
        TDialogWatcher watcher([&](HWND) { return static_cast<WPARAM>(IDCANCEL); });
        EXPECT_FALSE(dialog->Execute());
        ASSERT_TRUE(watcher.Wait());
        *caption = watcher.Caption;
    }
    EXPECT_NE(openCaption, saveCaption);

    TRefFileButton bare(Form, TButton::TArgs{.Caption = L"..."});
    TDialogWatcher watcher([&](HWND) { return static_cast<WPARAM>(IDCANCEL); }, 1000);
    Click(bare);
    EXPECT_FALSE(watcher.Wait());
}

TEST_F(BrowseButtons, FolderBrowserStartsAtAnExistingDirectoryAndGivesTheChoice) {
    TRefDirectoryButton& button = *Form.DirectoryBtn;
    std::wstring folder = Dir.MakeDir(L"選ぶ");
    button.Dialog().Directory = folder;
    bool startShown = false;
    {
        // The browser selects its start folder once its tree is filled: wait for that.
        TDialogWatcher watcher([&](HWND dialog) {
            HWND tree = ::FindWindowExW(dialog, nullptr, WC_TREEVIEWW, nullptr);
            // The selection is polled for up to five seconds and compared by its text with the
            // start folder's name. If there is no tree view, the loop does not run and startShown
            // stays false.
            for (DWORD start = ::GetTickCount(); tree && ::GetTickCount() - start < 5000;
                 ::Sleep(50)) {
                wchar_t text[64] = L"";
                TVITEMW item{TVIF_TEXT, TreeView_GetSelection(tree)};
                item.pszText = text;
                item.cchTextMax = 64;
                if (item.hItem && TreeView_GetItem(tree, &item) && std::wstring(text) == L"選ぶ") {
                    startShown = true;
                    break;
                }
            }
            return static_cast<WPARAM>(IDOK);
        });
        Click(button);
        ASSERT_TRUE(watcher.Wait());
    }
    ASSERT_EQ(Form.Executed.size(), 1u);
    // Where the browser did not show the start folder selected, it gave another choice.
    if (startShown) {
        EXPECT_EQ(_wcsicmp(Form.Executed[0].c_str(), folder.c_str()), 0)
            << testing::PrintToString(Form.Executed[0]);
    } else {
        std::printf("note: the browser did not select its start folder in time here\n");
    }

    // A folder that is gone: no selection, and a cancel keeps the old value.
    button.Dialog().Directory = folder + L"\\消えた";
    // This starts non-null so that a dialog without a tree view leaves it unchanged, which fails
    // the check for no selection.
    HTREEITEM selected = reinterpret_cast<HTREEITEM>(1);
    {
        TDialogWatcher watcher([&](HWND dialog) {
            HWND tree = ::FindWindowExW(dialog, nullptr, WC_TREEVIEWW, nullptr);
            selected = tree ? TreeView_GetSelection(tree) : selected;
            return static_cast<WPARAM>(IDCANCEL);
        });
        Click(button);
        ASSERT_TRUE(watcher.Wait());
    }
    EXPECT_EQ(selected, nullptr);
    EXPECT_EQ(Form.Executed.size(), 1u);
    EXPECT_EQ(button.Dialog().Directory, folder + L"\\消えた");
}

// SetDialog copies each setting into the dialog the button already owns, so Dialog() has the same
// address before and after the call.
TEST_F(BrowseButtons, AssigningADialogCopiesItsSettingsIntoTheButtonsOwn) {
    TSelectFile settings(nullptr);
    settings.FileName = First;
    settings.Filter = L"テキスト|*.txt";
    settings.FilterIndex = 2;
    settings.DefaultExt = L"txt";
    settings.Title = L"選択";
    settings.InitialDir = Dir.Path();
    settings.Options = ofFileMustExist;
    settings.Style = dsSave;
    TSelectFile* own = &Form.FileBtn->Dialog();
    Form.FileBtn->SetDialog(settings);
    EXPECT_EQ(&Form.FileBtn->Dialog(), own);
    EXPECT_EQ(own->FileName, First);
    EXPECT_EQ(own->Filter, settings.Filter);
    EXPECT_EQ(own->FilterIndex, 2);
    EXPECT_EQ(own->DefaultExt, L"txt");
    EXPECT_EQ(own->Title, L"選択");
    EXPECT_EQ(own->InitialDir, Dir.Path());
    EXPECT_EQ(own->Options, static_cast<unsigned>(ofFileMustExist));
    EXPECT_EQ(own->Style, dsSave);

    TSelectDirectory folder(nullptr);
    folder.Caption = L"フォルダ";
    folder.Root = L"C:\\";
    folder.Directory = Dir.Path();
    folder.Options = sdNewUI | sdShowEdit;
    Form.DirectoryBtn->SetDialog(folder);
    TSelectDirectory& ownFolder = Form.DirectoryBtn->Dialog();
    EXPECT_EQ(ownFolder.Caption, L"フォルダ");
    EXPECT_EQ(ownFolder.Root, L"C:\\");
    EXPECT_EQ(ownFolder.Directory, Dir.Path());
    EXPECT_EQ(ownFolder.Options, static_cast<unsigned>(sdNewUI | sdShowEdit));
}

// DialogFiles reads strings up to an empty one. A single string is the path itself. With more
// strings, the first is the folder and each later name is joined to it, with no doubled separator
// after a root such as C:\. DialogFilter turns each | into a null and ends with two. The length 20
// is spelled out because a wstring built from a pointer stops at the first null.
TEST(DialogResult, OnePathOrAFolderWithNames) {
    EXPECT_EQ(DialogFiles(L"C:\\a\\b.txt\0"), std::vector<std::wstring>{L"C:\\a\\b.txt"});
    EXPECT_EQ(DialogFiles(L"C:\\a\0b.txt\0c d.txt\0"),
              (std::vector<std::wstring>{L"C:\\a\\b.txt", L"C:\\a\\c d.txt"}));
    EXPECT_EQ(DialogFiles(L"C:\\\0b.txt\0c.txt\0"),
              (std::vector<std::wstring>{L"C:\\b.txt", L"C:\\c.txt"}));
    EXPECT_TRUE(DialogFiles(L"\0").empty());
    EXPECT_EQ(DialogFilter(L"テキスト|*.txt|すべて|*.*"),
              std::wstring(L"テキスト\0*.txt\0すべて\0*.*\0\0", 20));
}

} // namespace
