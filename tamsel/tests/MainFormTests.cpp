// Tamsel's window in-process, on real files: what it lists, what Apply and Cancel do to the
// items, drops, keys.
#include "ItemFixture.h"
#include "MainForm.h"
#include "DdeClient.h"
#include "OddPaths.h"

#include "Application.h"
#include "DdeServer.h"
#include "DpiSupport.h"
#include "FocusTable.h"
#include "Label.h"
#include "PathShorten.h"
#include "TestSupport.h"
#include "LoopInput.h"
#include "StatusTextHook.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// SYSTEMTIME fields in declaration order: year, month, day of week, day, hour, minute, second,
// milliseconds. The day of week is left at 0.
SYSTEMTIME Fields(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
    return SYSTEMTIME{year, month, 0, day, hour, minute, second, ms};
}

// Only the date part of PickDate and the time part of PickTime show in results. A date pick keeps
// the item's time of day, as in 2030-06-07 04:05:06.789 for the last-write time, and a time pick
// keeps the item's date, with milliseconds 0.
const SYSTEMTIME PickDate = Fields(2030, 6, 7, 22, 23, 24, 250);
const SYSTEMTIME PickTime = Fields(1999, 9, 9, 13, 14, 15, 0);

// Prints a line in gtest's style but does not mark the test skipped; the test goes on with its
// other checks.
void Skipped(const char* what) {
    std::printf("[  SKIP  ] assertion on %s\n", what);
}

class TamselFormTest : public ::testing::Test {
  protected:
    // Destroys the form, and with it its window, before the members are destroyed.
    void TearDown() override { FForm.reset(); }

    // make_unique builds the new form before the assignment destroys the previous one. The
    // returned reference stays valid until the next Open or TearDown.
    TMainForm& Open(std::vector<std::wstring> paths = {}) {
        FForm = std::make_unique<TMainForm>(std::move(paths));
        FForm->Create();
        return *FForm;
    }
    // A file (or folder) with the start times and attributes.
    std::wstring MakeItem(const std::wstring& name, DWORD attributes = 0, bool zone = false,
                          bool folder = false) {
        // A folder is only created. A file gets the text "content" as its data.
        std::wstring path = folder ? FDir.MakeDir(name) : FDir.WriteFile(name, "content");
        if (zone)
            WriteZoneIdentifier(path);
        // Times are set before attributes, and the times read back into FFirst are the baseline
        // that ExpectUnchanged and SameTicks compare against.
        EXPECT_TRUE(SetItemTimes(path, StartTimes()));
        if (attributes)
            ::SetFileAttributesW(path.c_str(), attributes);
        // FFirst holds the last item made; tests that make several items copy it aside after each
        // one.
        FFirst = ReadItemTimes(path);
        return path;
    }
    // As the user does it: the control's click reaches its parent.
    void Press(TControl& control) {
        ::SendMessageW(::GetParent(control.Handle()), WM_COMMAND,
                       MAKEWPARAM(control.Id(), BN_CLICKED),
                       reinterpret_cast<LPARAM>(control.Handle()));
    }
    // The check state is set before the click reaches the parent, so the form reads the new state
    // when it handles BN_CLICKED.
    void Tick(TCheckBox& box, bool ticked = true) {
        ::SendMessageW(box.Handle(), BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
        Press(box);
    }
    // The key-up lParam sets the previous-state and transition bits, matching a real release of
    // the space bar.
    void Space(TToggleSwitch& toggle) {
        ::SendMessageW(toggle.Handle(), WM_KEYDOWN, VK_SPACE, 0);
        ::SendMessageW(toggle.Handle(), WM_KEYUP, VK_SPACE, 0xC0000000);
    }
    // A picker is applied only when its check box is ticked, so every pick also ticks it.
    void Pick(TDateTimePicker& picker, const SYSTEMTIME& value) {
        picker.SetDateTime(value);
        picker.SetChecked(true);
    }
    // The form receives the same WM_DROPFILES message a shell drop sends.
    void Drop(const std::vector<std::wstring>& paths) {
        ::SendMessageW(FForm->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
    }
    int Rows() { return FForm->ResultView->Count(); }
    std::wstring Cell(int row, int column) { return FForm->ResultView->ItemText(row, column); }
    // Compares with FFirst to the exact tick. The creation time is compared only where the
    // platform can set it, since otherwise it may differ.
    void ExpectUnchanged(const std::wstring& path) {
        TItemTimes now = ReadItemTimes(path);
        EXPECT_TRUE(SameTicks(now.LastWrite, FFirst.LastWrite));
        EXPECT_TRUE(SameTicks(now.LastAccess, FFirst.LastAccess));
        if (Can.SetsCreationTime) {
            EXPECT_TRUE(SameTicks(now.Creation, FFirst.Creation));
        }
    }

    // Platform abilities, used to skip checks this system cannot meet.
    const TPlatformAbilities& Can = TPlatformAbilities::Get();
    TTempDir FDir;
    TItemTimes FFirst;
    std::unique_ptr<TMainForm> FForm;
};

TDateTime LocalValue(const SYSTEMTIME& fields) {
    return SystemTimeToDateTime(fields);
}

} // namespace

TEST_F(TamselFormTest, ListsWhatItReadsAndWritesNothingAtStart) {
    std::wstring plain = MakeItem(L"plain.txt");
    TItemTimes plainFirst = FFirst;
    // 0x27 is read-only, hidden, system and archive; with the zone mark, the attribute cell reads
    // "RHSAZ".
    std::wstring marked = MakeItem(L"marked.txt", 0x27, true);
    TItemTimes markedFirst = FFirst;
    std::wstring midnight = FDir.WriteFile(L"midnight.txt", "x");
    TItemTimes times = StartTimes();
    times.LastWrite = LocalFileTime(2024, 3, 5, 0, 0, 0, 0);
    ASSERT_TRUE(SetItemTimes(midnight, times));
    std::wstring folder = MakeItem(L"フォルダ", 0, false, true);
    TItemTimes folderFirst = FFirst;

    // Six paths are handed over, but only the four items made here are listed: the path that does
    // not exist and the drive root give no rows.
    TMainForm& form = Open({plain, marked, midnight, folder, FDir / L"missing.txt", L"C:\\"});
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(Cell(0, 0), plain);
    EXPECT_EQ(Cell(1, 0), marked);
    EXPECT_EQ(Cell(3, 0), folder);
    EXPECT_EQ(form.FindRow(FDir / L"missing.txt"), nullptr);

    EXPECT_EQ(Cell(1, 4), L"RHSAZ");
    // Some platforms keep the archive bit on every file, so an empty cell is checked only where it
    // can be cleared.
    if (Can.ClearsFileArchive)
        EXPECT_EQ(Cell(0, 4), L"");
    else
        Skipped("an empty attribute cell: this platform keeps ARCHIVE on every file");
    // The folder was made with no attributes, so its cell is empty.
    EXPECT_EQ(Cell(3, 4), L"");

    // Column 2 is the last-write time, shown with its milliseconds as the first value shows.
    EXPECT_EQ(Cell(0, 2), DateTimeText(LocalValue(Fields(2021, 2, 3, 4, 5, 6, 789))));
    EXPECT_EQ(Cell(0, 3), DateTimeText(LocalValue(Fields(2022, 3, 4, 5, 6, 7, 890))));
    // A time of day other than midnight is shown after a space following the date.
    EXPECT_NE(Cell(0, 2).find(L' '), std::wstring::npos);
    // Midnight shows the date alone.
    EXPECT_EQ(Cell(2, 2), DateTimeText(LocalValue(Fields(2024, 3, 5, 0, 0, 0, 0))));
    EXPECT_EQ(Cell(2, 2).find(L' '), std::wstring::npos);
    EXPECT_NE(Cell(2, 2).find(L"2024"), std::wstring::npos);

    // Each item was opened for writing, and nothing changed.
    FFirst = plainFirst;
    ExpectUnchanged(plain);
    FFirst = markedFirst;
    ExpectUnchanged(marked);
    FFirst = folderFirst;
    ExpectUnchanged(folder);
    // Listing left all four attribute bits and the zone mark in place.
    EXPECT_EQ(ItemAttributes(marked) & 0x27, 0x27u);
    EXPECT_TRUE(FileNameExists(ZoneIdentifierName(marked)));

    // Sorting by a time column orders by the text shown.
    form.ResultView->SortByIndex(2, false);
    for (int row = 1; row < Rows(); ++row)
        EXPECT_LE(CompareListTexts(Cell(row - 1, 2), Cell(row, 2)), 0);
}

TEST_F(TamselFormTest, AtStartThePickersHoldNowAndNothingIsTicked) {
    // Read before the form opens, so the year and month agree unless the month changes in between.
    SYSTEMTIME before;
    ::GetLocalTime(&before);
    TMainForm& form = Open();
    EXPECT_EQ(form.PropertyPage->ActivePageIndex(), 0);
    EXPECT_EQ(form.PropertyPage->TabCaption(0), L"日時");
    EXPECT_EQ(form.PropertyPage->TabCaption(1), L"属性");
    SYSTEMTIME shown = form.CreationDatePic->DateTime();
    EXPECT_EQ(shown.wYear, before.wYear);
    EXPECT_EQ(shown.wMonth, before.wMonth);
    for (TDateTimePicker* picker :
         {form.CreationDatePic.get(), form.CreationTimePic.get(), form.ModifyDatePic.get(),
          form.ModifyTimePic.get(), form.AccessDatePic.get(), form.AccessTimePic.get()}) {
        EXPECT_FALSE(picker->Checked());
        // Every picker starts unticked and holds the same value as the creation date picker.
        EXPECT_EQ(LocalValue(picker->DateTime()), LocalValue(shown));
    }
    for (TCheckBox* box : {form.ReadonlyChk.get(), form.HiddenChk.get(), form.SystemChk.get(),
                           form.ArchiveChk.get(), form.ZoneChk.get()})
        EXPECT_FALSE(box->Checked());
    for (TToggleSwitch* toggle : {form.ReadonlyTgl.get(), form.HiddenTgl.get(),
                                  form.SystemTgl.get(), form.ArchiveTgl.get()}) {
        EXPECT_FALSE(toggle->IsOn());
        // Each switch stays disabled until its box is ticked, and reads オフ.
        EXPECT_FALSE(toggle->Enabled());
        EXPECT_EQ(toggle->Text(), L"オフ");
    }
    EXPECT_EQ(form.Text(), L"Tamsel");
    // The window accepts dropped files and is registered under its own class name.
    EXPECT_TRUE(::GetWindowLongW(form.Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    wchar_t className[32] = L"";
    ::GetClassNameW(form.Handle(), className, 32);
    EXPECT_STREQ(className, L"TMainForm");
}

TEST_F(TamselFormTest, AttributeBoxEnablesItsSwitchWithoutMovingIt) {
    TMainForm& form = Open();
    // Looking up a control by name returns the same object as the member.
    EXPECT_EQ(form.FindComponent(L"HiddenTgl"), form.HiddenTgl.get());
    // Ticking the hidden box enables only its own switch and does not turn it on.
    Tick(*form.HiddenChk);
    EXPECT_TRUE(form.HiddenTgl->Enabled());
    EXPECT_FALSE(form.HiddenTgl->IsOn());
    EXPECT_FALSE(form.ReadonlyTgl->Enabled());
    Space(*form.HiddenTgl);
    EXPECT_TRUE(form.HiddenTgl->IsOn());
    EXPECT_EQ(form.HiddenTgl->Text(), L"オン");
    // Unticking disables the switch but keeps its on state.
    Tick(*form.HiddenChk, false);
    EXPECT_FALSE(form.HiddenTgl->Enabled());
    EXPECT_TRUE(form.HiddenTgl->IsOn());
    // A disabled switch does not move.
    Space(*form.HiddenTgl);
    EXPECT_TRUE(form.HiddenTgl->IsOn());
    // The zone box enables none of the switches.
    Tick(*form.ZoneChk);
    EXPECT_FALSE(form.HiddenTgl->Enabled());
}

// The attribute page, hidden at start, is made when it is first shown or one of its controls
// is reached. Until then its settings are the unticked ones; made, its switches show the
// selected row and its controls have the form's font.
TEST_F(TamselFormTest, AttributePageIsMadeAtItsFirstNeed) {
    std::wstring path = MakeItem(L"lazy.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    TMainForm& form = Open({path});
    // The attribute page has no child windows until it is needed.
    EXPECT_FALSE(form.AttributeTab->Made());
    EXPECT_EQ(::GetWindow(form.AttributeTab->Handle(), GW_CHILD), nullptr);
    // Apply works with the page unmade: the date applies, and the attributes stay as read because
    // every attribute box counts as unticked.
    Pick(*form.ModifyDatePic, PickDate);
    Press(*form.ApplyButton);
    // Selecting a row fills the controls, but it does not make the page.
    form.ResultView->SetSelected(0);
    EXPECT_FALSE(form.AttributeTab->Made());
    EXPECT_TRUE(HasLocalTime(ReadItemTimes(path).LastWrite, {2030, 6, 7, 4, 5, 6, 789}));
    EXPECT_TRUE(ItemAttributes(path) & FILE_ATTRIBUTE_HIDDEN);

    // Showing the page makes it. Its switches then show the selected row (hidden on, read-only
    // off) and stay disabled because their boxes are unticked.
    form.PropertyPage->SetActivePageIndex(1);
    ASSERT_TRUE(form.AttributeTab->Made());
    ASSERT_TRUE(form.HiddenTgl.IfMade());
    EXPECT_TRUE(form.HiddenTgl.IfMade()->IsOn());
    EXPECT_FALSE(form.ReadonlyTgl.IfMade()->IsOn());
    EXPECT_FALSE(form.HiddenTgl.IfMade()->Enabled());
    EXPECT_FALSE(form.ZoneChk.IfMade()->Checked());
    // The caption carries its access key, &H.
    EXPECT_EQ(form.HiddenChk->Text(), L"隠しファイル(&H): ");
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(form.HiddenChk->Handle(), WM_GETFONT, 0, 0)),
              form.Font());

    // Reaching a control, by name or by its member, makes the page too.
    TMainForm& byName = Open();
    // Each Open replaces the form, so each of the next two checks starts with an unmade page.
    TWindow* found = byName.FindComponent(L"ZoneChk");
    EXPECT_TRUE(byName.AttributeTab->Made());
    EXPECT_EQ(found, byName.ZoneChk.IfMade());
    TMainForm& byMember = Open();
    // Reaching the box through the member makes the page, after which IfMade returns the control.
    EXPECT_FALSE(byMember.ArchiveChk->Checked());
    EXPECT_TRUE(byMember.AttributeTab->Made());
    EXPECT_NE(byMember.ArchiveChk.IfMade(), nullptr);
}

TEST_F(TamselFormTest, ApplyWithEachCombinationOfControls) {
    // Each step is one user action; a case's steps run in order before Apply is pressed.
    enum TStep { CreationDate, ModifyTime, AccessBoth, ReadonlyOn, HiddenOff, BoxUnticked };
    const struct {
        const char* Name;
        std::vector<TStep> Steps;
        DWORD Attributes;
        std::optional<TLocal> Creation, Modify, Access;
        DWORD Expected;
    } cases[] = {
        {"creation date only",
         {CreationDate},
         0x20,
         TLocal{2030, 6, 7, 3, 4, 5, 678},
         {},
         {},
         0x20},
        {"modification time only",
         {ModifyTime},
         0x20,
         {},
         TLocal{2021, 2, 3, 13, 14, 15, 0},
         {},
         0x20},
        {"access date and time",
         {AccessBoth},
         0x20,
         {},
         {},
         TLocal{2030, 6, 7, 13, 14, 15, 0},
         0x20},
        {"read-only on, hidden off", {ReadonlyOn, HiddenOff}, 0x22, {}, {}, {}, 0x21},
        {"box unticked, switch on", {BoxUnticked}, 0x20, {}, {}, {}, 0x20},
        {"time and read-only together",
         {ModifyTime, ReadonlyOn},
         0x20,
         {},
         TLocal{2021, 2, 3, 13, 14, 15, 0},
         {},
         0x21},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new file per case, so each case starts from the start times and its own attributes.
        std::wstring path = MakeItem(L"case" + std::to_wstring(number++) + L".txt", c.Attributes);
        TMainForm& form = Open({path});
        for (TStep step : c.Steps) {
            switch (step) {
            case CreationDate:
                Pick(*form.CreationDatePic, PickDate);
                break;
            case ModifyTime:
                Pick(*form.ModifyTimePic, PickTime);
                break;
            case AccessBoth:
                Pick(*form.AccessDatePic, PickDate);
                Pick(*form.AccessTimePic, PickTime);
                break;
            case ReadonlyOn:
                Tick(*form.ReadonlyChk);
                Space(*form.ReadonlyTgl);
                break;
            case HiddenOff:
                // The box is ticked and the switch left off, so Apply clears hidden: 0x22 (hidden,
                // archive) becomes 0x21 (read-only, archive) with the read-only step.
                Tick(*form.HiddenChk); // its switch stays off
                break;
            case BoxUnticked:
                // The switch is turned on while the box is ticked, then the box is unticked, so
                // Apply leaves system as it was.
                Tick(*form.SystemChk);
                Space(*form.SystemTgl);
                Tick(*form.SystemChk, false);
                break;
            }
        }
        Press(*form.ApplyButton);
        TItemTimes now = ReadItemTimes(path);
        // A time with an expected value must now read as that local time; one without must be
        // unchanged to the tick.
        auto check = [&](const FILETIME& actual, const FILETIME& first,
                         const std::optional<TLocal>& expected) {
            if (expected)
                EXPECT_TRUE(HasLocalTime(actual, *expected));
            else
                EXPECT_TRUE(SameTicks(actual, first));
        };
        check(now.LastWrite, FFirst.LastWrite, c.Modify);
        check(now.LastAccess, FFirst.LastAccess, c.Access);
        if (Can.SetsCreationTime)
            check(now.Creation, FFirst.Creation, c.Creation);
        else
            Skipped("the creation time: this platform cannot set it");
        // Only the read-only, hidden and system bits are compared, since the archive bit may
        // differ between platforms.
        EXPECT_EQ(ItemAttributes(path) & 0x7, c.Expected & 0x7);
        // The row shows the item as it is now.
        EXPECT_EQ(Cell(0, 2), DateTimeText(FileTimeToLocalDateTime(now.LastWrite)));
        EXPECT_EQ(Cell(0, 4), AttributeLetters(static_cast<WORD>(ItemAttributes(path)), false));
        // The form is destroyed first, then the attributes this case set are cleared, so the next
        // case begins without them.
        FForm.reset();
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(TamselFormTest, SecondApplyAfterUntickingPutsTheFirstReadValuesBack) {
    std::wstring path = MakeItem(L"twice.txt", FILE_ATTRIBUTE_ARCHIVE);
    TMainForm& form = Open({path});
    Pick(*form.ModifyDatePic, PickDate);
    Tick(*form.ReadonlyChk);
    Space(*form.ReadonlyTgl);
    Press(*form.ApplyButton);
    // The date is applied and the time of day kept, and the row now shows R first in its attribute
    // cell.
    EXPECT_TRUE(HasLocalTime(ReadItemTimes(path).LastWrite, {2030, 6, 7, 4, 5, 6, 789}));
    EXPECT_TRUE(ItemAttributes(path) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Cell(0, 4).substr(0, 1), L"R");

    // Selecting the row shows the first-read values, not what is on disk now.
    form.ResultView->SetSelected(0);
    // Both modify pickers show the first-read 2021 value, though the file now holds 2030.
    EXPECT_EQ(LocalValue(form.ModifyDatePic->DateTime()),
              LocalValue(Fields(2021, 2, 3, 4, 5, 6, 789)));
    EXPECT_EQ(LocalValue(form.ModifyTimePic->DateTime()),
              LocalValue(Fields(2021, 2, 3, 4, 5, 6, 789)));
    EXPECT_TRUE(form.ModifyDatePic->Checked()); // filling never ticks or clears
    EXPECT_FALSE(form.CreationDatePic->Checked());
    // The read-only switch shows the first-read state (off) while the file is read-only now; the
    // box stays ticked from before.
    EXPECT_FALSE(form.ReadonlyTgl->IsOn());
    EXPECT_TRUE(form.ReadonlyChk->Checked());

    // With the modify date unticked and the read-only box unticked, the second Apply writes the
    // first-read values back.
    form.ModifyDatePic->SetChecked(false);
    Tick(*form.ReadonlyChk, false);
    Press(*form.ApplyButton);
    ExpectUnchanged(path); // to the 100 ns
    EXPECT_FALSE(ItemAttributes(path) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(TamselFormTest, CancelAfterSeveralAppliesRestoresButTheZoneMarkStaysDeleted) {
    std::wstring file =
        MakeItem(L"restore.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, true);
    TItemTimes fileFirst = FFirst;
    std::wstring folder = MakeItem(L"folder", 0, false, true);
    TItemTimes folderFirst = FFirst;
    TMainForm& form = Open({file, folder});
    ASSERT_EQ(Rows(), 2);
    // Ticking the zone box with nothing else removes the zone mark, and the read-only box ticked
    // with its switch off clears read-only.
    Tick(*form.ZoneChk);
    Tick(*form.ReadonlyChk); // off
    Pick(*form.ModifyDatePic, PickDate);
    // Apply acts on both rows, the file and the folder.
    Press(*form.ApplyButton);
    EXPECT_FALSE(FileNameExists(ZoneIdentifierName(file)));
    EXPECT_EQ(Cell(0, 4).find(L'Z'), std::wstring::npos);
    EXPECT_FALSE(ItemAttributes(file) & FILE_ATTRIBUTE_READONLY);

    Pick(*form.AccessTimePic, PickTime);
    Tick(*form.HiddenChk);
    Space(*form.HiddenTgl);
    // The second Apply still carries the modify date, and also the access time and hidden on.
    Press(*form.ApplyButton);
    EXPECT_TRUE(ItemAttributes(file) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(ItemAttributes(folder) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(HasLocalTime(ReadItemTimes(folder).LastWrite, {2030, 6, 7, 4, 5, 6, 789}));

    // Cancel puts both items back to their first-read times and attributes and closes the window;
    // the deleted zone mark is not recreated.
    Press(*form.CancelButton);
    EXPECT_TRUE(form.Closed());
    EXPECT_EQ(ItemAttributes(file) & 0x7, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ItemAttributes(folder) & 0x7, 0u);
    EXPECT_TRUE(ItemAttributes(folder) & FILE_ATTRIBUTE_DIRECTORY);
    FFirst = fileFirst;
    ExpectUnchanged(file);
    FFirst = folderFirst;
    ExpectUnchanged(folder);
    EXPECT_FALSE(FileNameExists(ZoneIdentifierName(file)));
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(TamselFormTest, SamePathTwiceOrInOtherCaseGivesOneRow) {
    std::wstring path = MakeItem(L"Twice.txt");
    // Same file, other case.
    std::wstring upper = FDir.Path() + L"\\TWICE.TXT";
    TMainForm& form = Open();
    Pick(*form.ModifyDatePic, PickDate);
    // Three drops of one item give one row with the first spelling. The drop applies at once, so
    // the picked date reaches the file.
    Drop({path, upper, path});
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(0, 0), path);
    // Row lookup ignores case.
    EXPECT_EQ(form.FindRow(upper), form.RowAt(0));
    EXPECT_TRUE(HasLocalTime(ReadItemTimes(path).LastWrite, {2030, 6, 7, 4, 5, 6, 789}));
}

TEST_F(TamselFormTest, HandedOverPathsThatAreNoneAreSkippedAndTheRealItemsListed) {
    std::wstring path = MakeItem(L"Real.txt");
    // The real item goes in at index 3 among the odd paths, and the lines are joined with CRLF
    // into one poke.
    std::vector<std::wstring> paths = OddPaths();
    paths.insert(paths.begin() + 3, path);
    std::wstring text;
    for (const auto& line : paths)
        text += line + L"\r\n";
    // The process id makes the service name unique to this test process.
    TDdeServer server(L"TamselOddPaths" + std::to_wstring(::GetCurrentProcessId()));
    Application().SetDdeServer(&server);
    TMainForm& form = Open();
    bool acknowledged = false;
    // The client runs while this thread keeps pumping, so the server on this thread can answer the
    // poke.
    EXPECT_TRUE(PumpWhileOnThread([&] {
        TDdeTestClient client(server.Service(), L"DdeServerConv", 10000);
        acknowledged = client.PokeUnicode(text);
    }));
    // The server is detached from the application before it goes out of scope.
    Application().SetDdeServer(nullptr);
    EXPECT_TRUE(acknowledged);
    // Waits until rows appear and Apply is enabled again, which marks the handed-over list as
    // taken in.
    ASSERT_TRUE(PumpUntil([&] { return Rows() > 0 && form.ApplyButton->Enabled(); }, 20000));
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(0, 0), path);
    // Listing wrote nothing to the real item.
    ExpectUnchanged(path);
}

TEST_F(TamselFormTest, DropReplacesTheListAndAppliesAtOnce) {
    std::wstring first = MakeItem(L"first.txt");
    std::wstring second = MakeItem(L"second.txt");
    // A name longer than 260 characters is taken whole.
    std::wstring longFolder = L"\\\\?\\" + FDir.Path();
    std::vector<std::wstring> created;
    for (int level = 0; level < 3; ++level) {
        longFolder += L"\\" + std::wstring(90, static_cast<wchar_t>(L'a' + level));
        ASSERT_TRUE(::CreateDirectoryW(longFolder.c_str(), nullptr));
        created.push_back(longFolder);
    }
    std::wstring longFile = longFolder + L"\\長い名前.txt";
    {
        TFileHandle file(
            ::CreateFileW(longFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(file);
    }
    ASSERT_GT(longFile.size(), 300u);

    TMainForm& form = Open({first});
    ASSERT_EQ(Rows(), 1);
    // The hidden switch is set before the drop, so the drop both replaces the list and applies
    // hidden to the new items.
    Tick(*form.HiddenChk);
    Space(*form.HiddenTgl);
    Drop({second, FDir / L"missing.txt", longFile});
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(0, 0), second);
    EXPECT_EQ(Cell(1, 0), longFile);
    // The first item is no longer listed and was never applied, so it stays visible.
    EXPECT_EQ(form.FindRow(first), nullptr);
    EXPECT_TRUE(ItemAttributes(second) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(ItemAttributes(longFile) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(ItemAttributes(first) & FILE_ATTRIBUTE_HIDDEN);

    // The form is destroyed before the long file and its folders are removed, deepest folder
    // first.
    FForm.reset();
    ::SetFileAttributesW(longFile.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(longFile.c_str());
    for (auto folder = created.rbegin(); folder != created.rend(); ++folder)
        ::RemoveDirectoryW(folder->c_str());
}

TEST_F(TamselFormTest, EnterAppliesAndClosesEscapeRestoresAndCloses) {
    std::wstring path = MakeItem(L"keys.txt");
    TMainForm& form = Open({path});
    Tick(*form.HiddenChk);
    Space(*form.HiddenTgl);
    ::PostMessageW(form.ResultView->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    Application().ProcessMessages();
    EXPECT_TRUE(form.Closed());
    EXPECT_TRUE(ItemAttributes(path) & FILE_ATTRIBUTE_HIDDEN);

    // A new baseline, since the file's state after the first form is what Escape must bring back.
    FFirst = ReadItemTimes(path);
    TMainForm& second = Open({path});
    Tick(*second.HiddenChk); // off
    Pick(*second.ModifyDatePic, PickDate);
    // Apply clears hidden and sets the date; Escape then restores both and closes.
    Press(*second.ApplyButton);
    EXPECT_FALSE(ItemAttributes(path) & FILE_ATTRIBUTE_HIDDEN);
    ::PostMessageW(second.ResultView->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    Application().ProcessMessages();
    EXPECT_TRUE(second.Closed());
    EXPECT_TRUE(ItemAttributes(path) & FILE_ATTRIBUTE_HIDDEN);
    ExpectUnchanged(path);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(TamselFormTest, LabelAccessKeysFocusTheirDatePickers) {
    TMainForm& form = Open({MakeItem(L"access.txt")});
    struct {
        UINT Key;
        TDateTimePicker& Picker;
    } cases[] = {
        {'C', *form.CreationDatePic}, {'M', *form.ModifyDatePic}, {'A', *form.AccessDatePic}};
    for (const auto& c : cases) {
        ::SetFocus(form.ResultView->Handle());
        // Alt plus the label's access key moves the focus to the date picker the label names.
        LoopKey(c.Key, {VK_MENU});
        EXPECT_EQ(c.Picker.Handle(), ::GetFocus()) << "Alt+" << static_cast<char>(c.Key);
    }
}

// The page keys of a property sheet: the tab strip between the list and the page's controls,
// Ctrl+Tab / Ctrl+PageDown on and their partners back round the ends, and access keys of the
// other page's controls showing that page and acting.
TEST_F(TamselFormTest, PageKeysAndAccessKeysOfTheOtherPage) {
    TMainForm& form = Open({MakeItem(L"pages.txt")});
    form.Show();
    ::SetForegroundWindow(form.Handle());
    Application().ProcessMessages();
    // Keys go to the foreground window, so without activation the checks cannot hold.
    if (::GetActiveWindow() != form.Handle())
        GTEST_SKIP() << "the window was not activated on this display";
    TTabControl& tabs = *form.PropertyPage;
    auto focus = [] { return ::GetFocus(); };

    ::SetFocus(form.ResultView->Handle());
    // Tab order runs list, tab strip, then the shown page's first control; Shift+Tab walks back.
    LoopKey(VK_TAB);
    EXPECT_EQ(focus(), tabs.Handle()) << "the strip comes after the list";
    LoopKey(VK_TAB);
    EXPECT_EQ(focus(), form.CreationDatePic->Handle());
    LoopKey(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(focus(), tabs.Handle());
    LoopKey(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(focus(), form.ResultView->Handle());
    ::SetFocus(tabs.Handle());
    // Right arrow on the strip shows the attribute page, and Tab then reaches its first box.
    LoopKey(VK_RIGHT);
    EXPECT_EQ(tabs.ActivePageIndex(), 1) << "arrow keys on the strip change the page";
    EXPECT_TRUE(::IsWindowVisible(form.AttributeTab->Handle()));
    LoopKey(VK_TAB);
    EXPECT_EQ(focus(), form.ReadonlyChk->Handle());

    struct {
        UINT Key;
        std::vector<int> Held;
        int Page;
    } steps[] = {
        {VK_TAB, {VK_CONTROL}, 0},           {VK_TAB, {VK_CONTROL}, 1},
        {VK_TAB, {VK_CONTROL, VK_SHIFT}, 0}, {VK_TAB, {VK_CONTROL, VK_SHIFT}, 1},
        {VK_NEXT, {VK_CONTROL}, 0},          {VK_PRIOR, {VK_CONTROL}, 1},
    };
    for (const auto& step : steps) {
        LoopKey(step.Key, step.Held);
        EXPECT_EQ(tabs.ActivePageIndex(), step.Page) << "key " << step.Key;
        // Exactly one page is visible after each key, and the keyboard never leaves the window.
        EXPECT_TRUE(::IsWindowVisible(tabs.Page(step.Page).Handle()));
        EXPECT_FALSE(::IsWindowVisible(tabs.Page(1 - step.Page).Handle()));
        EXPECT_TRUE(KeyboardInWindow(form.Handle()));
    }

    // From the attribute page: a label of the date page focuses its picker there.
    LoopKey('C', {VK_MENU});
    EXPECT_EQ(tabs.ActivePageIndex(), 0);
    EXPECT_EQ(focus(), form.CreationDatePic->Handle());
    // From the date page: a box of the attribute page is ticked, its switch comes on.
    LoopKey('R', {VK_MENU});
    EXPECT_EQ(tabs.ActivePageIndex(), 1);
    EXPECT_EQ(focus(), form.ReadonlyChk->Handle());
    EXPECT_TRUE(form.ReadonlyChk->Checked());
    EXPECT_TRUE(form.ReadonlyTgl->Enabled());
    // A key both pages use is the shown page's: アーカイブ(&A) here, アクセス日時(&A) there.
    LoopKey('A', {VK_MENU});
    EXPECT_EQ(tabs.ActivePageIndex(), 1);
    EXPECT_TRUE(form.ArchiveChk->Checked());
    // Ctrl+Tab back to the date page, where Alt+A now belongs to the access date label.
    LoopKey(VK_TAB, {VK_CONTROL});
    LoopKey('A', {VK_MENU});
    EXPECT_EQ(tabs.ActivePageIndex(), 0);
    EXPECT_EQ(focus(), form.AccessDatePic->Handle());
    LoopKey('Z', {VK_MENU});
    EXPECT_EQ(tabs.ActivePageIndex(), 1);
    EXPECT_TRUE(form.ZoneChk->Checked());
    EXPECT_TRUE(KeyboardInWindow(form.Handle()));
}

// The attribute page, never shown yet, reached by the access key of one of its boxes or by a
// page key: its controls are made then, the box reached has the keyboard (and is ticked, as
// its access key does), the switches show the selected row, the captions come in the form's
// font and the switches start after them.
TEST_F(TamselFormTest, NeverShownPageReachedByItsKeys) {
    // Letter keys act as the box's access key and tick it; page keys only show the page.
    const struct {
        const char* Why;
        UINT Key;
        std::vector<int> Held;
        bool Ticks; // the access key of 隠しファイル(&H)
    } cases[] = {
        {"Alt+H", 'H', {VK_MENU}, true},
        {"H alone, from a button", 'H', {}, true},
        {"Ctrl+Tab", VK_TAB, {VK_CONTROL}, false},
        {"Ctrl+PageUp", VK_PRIOR, {VK_CONTROL}, false},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        // Hidden and system are set so that, once made, their switches come on from the selected
        // row.
        std::wstring path = MakeItem(L"keys" + std::to_wstring(run++) + L".txt",
                                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        TMainForm& form = Open({path});
        form.Show();
        ::SetForegroundWindow(form.Handle());
        Application().ProcessMessages();
        if (::GetActiveWindow() != form.Handle())
            GTEST_SKIP() << "the window was not activated on this display";
        form.ResultView->SetSelected(0);
        // A plain letter is an access key where the focused control takes no characters.
        ::SetFocus(c.Held.empty() ? form.OKButton->Handle() : form.ResultView->Handle());
        ASSERT_FALSE(form.AttributeTab->Made());

        LoopKey(c.Key, c.Held);
        EXPECT_EQ(form.PropertyPage->ActivePageIndex(), 1);
        ASSERT_TRUE(form.AttributeTab->Made());
        EXPECT_TRUE(::IsWindowVisible(form.AttributeTab->Handle()));
        ASSERT_TRUE(form.HiddenChk.IfMade() && form.HiddenTgl.IfMade());
        EXPECT_TRUE(form.HiddenTgl.IfMade()->IsOn());
        EXPECT_TRUE(form.SystemTgl.IfMade()->IsOn());
        EXPECT_FALSE(form.ReadonlyTgl.IfMade()->IsOn());
        // Only the access-key cases tick the box, and with it enable the switch.
        EXPECT_EQ(form.HiddenChk.IfMade()->Checked(), c.Ticks);
        EXPECT_EQ(form.HiddenTgl.IfMade()->Enabled(), c.Ticks);
        if (c.Ticks) {
            EXPECT_EQ(::GetFocus(), form.HiddenChk.IfMade()->Handle());
        }
        EXPECT_TRUE(KeyboardInWindow(form.Handle()));
        EXPECT_EQ(
            reinterpret_cast<HFONT>(::SendMessageW(form.HiddenChk->Handle(), WM_GETFONT, 0, 0)),
            form.Font());
        // The caption is whole, and the switch starts at least Scale(13) after it.
        EXPECT_TRUE(
            CaptionFits(form.HiddenChk->Handle(), form.Scale(13), form.HiddenTgl->Handle()));
        // The ticked box applies as ever: the row keeps its other attributes.
        if (c.Ticks) {
            // Turning the switch off and applying clears hidden only; system stays because its box
            // is unticked.
            form.HiddenTgl->SetState(tssOff);
            Press(*form.ApplyButton);
            EXPECT_EQ(ItemAttributes(path) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
                      DWORD(FILE_ATTRIBUTE_SYSTEM));
        }
    }
}

// Each caption shows whole in the window's font, and the controls beside it start after it.
TEST_F(TamselFormTest, CaptionsAreWholeBeforeTheirControls) {
    TMainForm& form = Open();
    form.Show();
    std::pair<TWindow*, TWindow*> labels[] = {{form.CreationLbl.get(), form.CreationDatePic.get()},
                                              {form.ModifyLbl.get(), form.ModifyDatePic.get()},
                                              {form.AccessLbl.get(), form.AccessDatePic.get()}};
    // Labels need no gap before their pickers.
    for (auto [label, picker] : labels)
        EXPECT_TRUE(CaptionFits(label->Handle(), 0, picker->Handle())) << label->Text();
    std::pair<TWindow*, TWindow*> boxes[] = {{form.ReadonlyChk.get(), form.ReadonlyTgl.get()},
                                             {form.HiddenChk.get(), form.HiddenTgl.get()},
                                             {form.SystemChk.get(), form.SystemTgl.get()},
                                             {form.ArchiveChk.get(), form.ArchiveTgl.get()}};
    for (auto [box, toggle] : boxes) {
        EXPECT_TRUE(CaptionFits(box->Handle(), form.Scale(13), toggle->Handle())) << box->Text();
        SIZE ideal{};
        // BCM_GETIDEALSIZE can fail; its width is checked only when it succeeds.
        if (::SendMessageW(box->Handle(), BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal))) {
            EXPECT_GE(box->Bounds().right - box->Bounds().left, ideal.cx) << box->Text();
        }
    }
    // Reports the positions for inspection without asserting on them.
    std::printf("system box ends at %ld px; the switches start at %ld px (the layout's 117)\n",
                form.SystemChk->Bounds().right, form.SystemTgl->Bounds().left);
    // The zone box keeps its distance from the switches.
    EXPECT_GE(form.ZoneChk->Bounds().left - form.ReadonlyTgl->Bounds().right, form.Scale(16));
}

// The file-name column shows each full path, shortened in the middle where it does not fit so
// the file name stays in view; the whole path is the row's, shown in a tip.
TEST_F(TamselFormTest, FileNameColumnShortensPathsInTheMiddle) {
    std::wstring deep = MakeItem(L"長いフォルダの名前が続きます_まだ続きます_もう少し\\a.txt");
    // A path short enough for the column; only read, never written.
    const std::wstring shallow = L"C:\\windows";
    TMainForm& form = Open({deep, shallow});
    form.Show();
    TListViewAf& list = *form.ResultView;
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(0, 0), deep);
    EXPECT_EQ(form.FindRow(deep), form.RowAt(0));
    // The shown text keeps the path's first three characters, then "...\", and ends with the file
    // name.
    std::wstring shown = list.ShownText(0, 0);
    EXPECT_TRUE(shown.starts_with(deep.substr(0, 3) + L"...\\")) << testing::PrintToString(shown);
    EXPECT_TRUE(shown.ends_with(L"\\a.txt"));
    EXPECT_EQ(list.ShownText(1, 0), shallow);

    // What the cell draws is the short form: its ink ends where that text ends, well before
    // the column's edge (a path cut at its end would run to it).
    auto font = reinterpret_cast<HFONT>(::SendMessageW(list.Handle(), WM_GETFONT, 0, 0));
    RECT cell{};
    ListView_GetSubItemRect(list.Handle(), 0, 0, LVIR_LABEL, &cell);
    // Well under the cell width, so a cut at the end (which would run to the edge) is told apart
    // from the short form.
    ASSERT_LT(TextWidth(font, shown), (cell.right - cell.left) * 2 / 3) << "a short form";
    TClientImage image(list.Handle());
    // Ink width of the drawn cell, compared within 3 px to the measured width of the short form.
    auto [first, last] = image.InkColumns(cell);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(last - first + 1, TextWidth(font, shown), 3);

    POINT inCell{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    // Where the text is shortened, the tip gives the whole path.
    EXPECT_EQ(list.TipTextAt(inCell), deep);
    // The tip asks the list when the mouse rests on the cell.
    POINT screen = inCell;
    ::ClientToScreen(list.Handle(), &screen);
    // The tip is checked only when the cursor can be moved onto the cell.
    if (::SetCursorPos(screen.x, screen.y)) {
        ::SendMessageW(list.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(inCell.x, inCell.y));
        // The tip whose tool is the list's.
        HWND tip = nullptr;
        // Searches top-level tooltip windows for the one whose first tool belongs to the list.
        for (HWND window = ::FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr);
             window && !tip; window = ::FindWindowExW(nullptr, window, TOOLTIPS_CLASSW, nullptr)) {
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof(tool);
            if (::SendMessageW(window, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool)) &&
                tool.hwnd == list.Handle())
                tip = window;
        }
        ASSERT_NE(tip, nullptr);
        // The tip's display-info request, sent to the list as the tip would send it; the list
        // fills lpszText.
        NMTTDISPINFOW asked{};
        asked.hdr = {tip, 0, TTN_GETDISPINFOW};
        ::SendMessageW(list.Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&asked));
        EXPECT_STREQ(asked.lpszText, deep.c_str());
    }
    RECT fits{};
    ListView_GetSubItemRect(list.Handle(), 1, 0, LVIR_LABEL, &fits);
    // A cell shown whole, and a cell in another column, give no tip.
    EXPECT_EQ(list.TipTextAt({fits.left + 4, (fits.top + fits.bottom) / 2}), L"");
    RECT other{};
    ListView_GetSubItemRect(list.Handle(), 0, 2, LVIR_LABEL, &other);
    EXPECT_EQ(list.TipTextAt({other.left + 4, (other.top + other.bottom) / 2}), L"");

    // Sorting goes by the whole paths.
    list.SortByIndex(0, false);
    EXPECT_EQ(Cell(0, 0), shallow < deep ? shallow : deep);
    list.SortByIndex(0, true);
    EXPECT_EQ(Cell(0, 0), shallow < deep ? deep : shallow);
    SaveScreenshot(form.Handle(), TestOutputDir() + L"\\tamsel-paths.bmp");
}

// One test per focus case listed for Tamsel, each run against a shown window.
class TamselFocus : public TamselFormTest, public testing::WithParamInterface<TFocusCase> {};

TEST_P(TamselFocus, KeyboardStaysInTheWindow) {
    TMainForm& form = Open({MakeItem(L"focus.txt")});
    form.Show();
    RunFocusCase(GetParam(), form.Handle());
}

INSTANTIATE_TEST_SUITE_P(FocusTable, TamselFocus, testing::ValuesIn(FocusCasesOf("Tamsel")),
                         FocusCaseName);

TEST_F(TamselFormTest, ScreenshotOfBothTabs) {
    std::wstring path = MakeItem(L"見本.txt", FILE_ATTRIBUTE_ARCHIVE, true);
    MakeItem(L"フォルダ", FILE_ATTRIBUTE_HIDDEN, false, true);
    TMainForm& form = Open({path, FDir / L"フォルダ"});
    form.Show();
    Pick(*form.ModifyDatePic, PickDate);
    PumpFor(300);
    std::wstring folder = TestOutputDir() + L"\\";
    EXPECT_TRUE(SaveScreenshot(form.Handle(), folder + L"tamsel-datetime.bmp"));
    form.PropertyPage->SetActivePageIndex(1);
    Tick(*form.ReadonlyChk);
    Space(*form.ReadonlyTgl);
    Tick(*form.ZoneChk);
    PumpFor(300);
    EXPECT_TRUE(SaveScreenshot(form.Handle(), folder + L"tamsel-attributes.bmp"));
    EXPECT_TRUE(::IsWindowVisible(form.AttributeTab->Handle()));
    EXPECT_FALSE(::IsWindowVisible(form.DateTimeTab->Handle()));
    EXPECT_EQ(form.ReadonlyTgl->Text(), L"オン");
}

namespace {

// Every text the status bar is given while the scope lasts, with whether the form's Apply
// button was off at that moment. `OnText` hears each text as it is set.
struct TStatusTexts {
    struct TSample {
        std::wstring Text;
        bool ApplyOff;
    };
    // Each text is recorded with Apply's enabled state at that moment, then passed to OnText if it
    // is set.
    TStatusTexts(HWND statusBar, HWND applyButton)
        : Hook(statusBar, [this, applyButton](const std::wstring& text) {
              Samples.push_back({text, !::IsWindowEnabled(applyButton)});
              if (OnText)
                  OnText(text);
          }) {}
    std::vector<TSample> Samples;
    std::function<void(const std::wstring&)> OnText;
    // Declared last so it is built after Samples and OnText, which its callback uses, and
    // destroyed before them.
    TStatusTextHook Hook;
};

// A click as the loop delivers it: the form hears of it when it next takes its messages.
void PostClick(TControl& control) {
    ::PostMessageW(::GetParent(control.Handle()), WM_COMMAND, MAKEWPARAM(control.Id(), BN_CLICKED),
                   reinterpret_cast<LPARAM>(control.Handle()));
}

} // namespace

class TamselLongWorkTest : public TamselFormTest {
  protected:
    // i / 100 places the 700 items in folders d0 to d6, one hundred per folder.
    static constexpr int ItemCount = 700;
    void SetUp() override {
        // Seven folders: the work goes folder by folder.
        for (int i = 0; i < ItemCount; ++i)
            FItems.push_back(MakeItem(L"d" + std::to_wstring(i / 100) + L"\\item" +
                                      std::to_wstring(i) + L".txt"));
    }
    // True when the last write carries the picked date with the items' start time of day.
    bool Applied(const std::wstring& path) {
        return HasLocalTime(ReadItemTimes(path).LastWrite, {2030, 6, 7, 4, 5, 6, 789});
    }
    // All items share start times, so the last item's FFirst serves for each; untouched also means
    // not hidden.
    bool Untouched(const std::wstring& path) {
        return SameTicks(ReadItemTimes(path).LastWrite, FFirst.LastWrite) &&
               !(ItemAttributes(path) & FILE_ATTRIBUTE_HIDDEN);
    }
    std::vector<std::wstring> FItems;
};

// While an Apply runs, the status bar counts, the window answers, and what the user does
// meanwhile waits: a second Apply starts nothing, a drop is taken over afterwards.
TEST_F(TamselLongWorkTest, ApplyShowsProgressAndWhatComesMeanwhileWaits) {
    TMainForm& form = Open(FItems);
    // The first panel shows the item count.
    EXPECT_EQ(form.StatusBar->PanelText(0), std::to_wstring(ItemCount) + L"項目");
    form.Show();
    // Answering at every step, the work is sure to take what waits in the queue.
    form.ProgressInterval = 0;
    Pick(*form.ModifyDatePic, PickDate);
    // The attribute page is shown: its controls are what the user reaches meanwhile.
    form.PropertyPage->SetActivePageIndex(1);
    std::wstring dropped = MakeItem(L"dropped.txt");
    // Hooked before the click, so every progress text is captured.
    TStatusTexts status(form.StatusBar->Handle(), form.ApplyButton->Handle());
    PostClick(*form.ApplyButton);
    // What the user does meanwhile, queued behind the click. Hidden now ticked: a second
    // Apply would hide every item.
    ::PostMessageW(form.HiddenChk->Handle(), BM_SETCHECK, BST_CHECKED, 0);
    PostClick(*form.HiddenChk);
    ::PostMessageW(form.HiddenTgl->Handle(), WM_KEYDOWN, VK_SPACE,
                   loop_input::KeyData(VK_SPACE, false, false));
    ::PostMessageW(form.HiddenTgl->Handle(), WM_KEYUP, VK_SPACE,
                   loop_input::KeyData(VK_SPACE, true, false));
    // A second Apply and a drop wait in the queue behind the first Apply.
    PostClick(*form.ApplyButton);
    ::PostMessageW(form.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({dropped})), 0);
    // The drop having replaced the list and Apply being enabled again marks that everything queued
    // has run.
    PumpUntil([&] { return Rows() == 1 && form.ApplyButton->Enabled(); }, 20000);

    std::vector<std::wstring> counts;
    bool applyWasOff = true;
    for (const TStatusTexts::TSample& sample : status.Samples)
        if (sample.Text.find(L" / " + std::to_wstring(ItemCount)) != std::wstring::npos) {
            counts.push_back(sample.Text);
            applyWasOff = applyWasOff && sample.ApplyOff;
        }
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    EXPECT_GE(counts.size(), 3u) << "the count went up while the window answered";
    // Apply was disabled at every progress text.
    EXPECT_TRUE(applyWasOff);
    EXPECT_TRUE(form.HiddenChk->Checked()) << "the window answered during the work";
    // Every item got the date but not hidden, so the queued second Apply started no new work.
    for (const std::wstring& path : FItems) {
        ASSERT_TRUE(Applied(path)) << testing::PrintToString(path);
        ASSERT_FALSE(ItemAttributes(path) & FILE_ATTRIBUTE_HIDDEN);
    }
    // The drop came after, with the settings as they were then.
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(0, 0), dropped);
    // The drop was applied with the settings as they stood afterwards, hidden on included.
    EXPECT_TRUE(Applied(dropped));
    EXPECT_TRUE(ItemAttributes(dropped) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(form.StatusBar->PanelText(0), L"1項目");
}

// The title-bar close during an Apply ends it between groups: every item is applied or left
// as it was, none halfway, and the window closes.
TEST_F(TamselLongWorkTest, CloseDuringApplyLeavesEachItemAppliedOrUntouched) {
    TMainForm& form = Open(FItems);
    form.Show();
    Pick(*form.ModifyDatePic, PickDate);
    Tick(*form.HiddenChk);
    Space(*form.HiddenTgl);
    form.ProgressInterval = 0;
    // The close comes once the count shows a first item done.
    TStatusTexts status(form.StatusBar->Handle(), form.ApplyButton->Handle());
    bool closeSent = false;
    // Posts one close once a progress text shows that at least one item is done (anything but "...
    // 0 / ").
    status.OnText = [&](const std::wstring& text) {
        if (!closeSent && text.find(L" / ") != std::wstring::npos &&
            text.find(L"... 0 / ") == std::wstring::npos) {
            closeSent = true;
            ::PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
        }
    };
    PostClick(*form.ApplyButton);
    PumpUntil([&] { return form.Closed(); }, 20000);
    ASSERT_TRUE(closeSent);
    EXPECT_TRUE(form.Closed());
    int applied = 0, untouched = 0;
    for (const std::wstring& path : FItems) {
        bool hidden = ItemAttributes(path) & FILE_ATTRIBUTE_HIDDEN;
        // Each item must be either fully applied (date and hidden) or untouched; the attributes
        // are then reset for cleanup.
        if (Applied(path) && hidden)
            ++applied;
        else if (Untouched(path))
            ++untouched;
        else
            ADD_FAILURE() << "halfway: " << testing::PrintToString(path);
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    EXPECT_GT(applied, 0);
    EXPECT_GT(untouched, 0) << "the close ended the work early";
    // Applied items form the start of the list: the work went first to last.
    for (int i = 0; i < applied; ++i)
        EXPECT_TRUE(Applied(FItems[static_cast<size_t>(i)]));
}
