// The options sheet: its pages in order, values applied after OK and kept
// on Abbrechen, the folders through the user's program ini (judged by
// Python's configparser), the file types matched exactly, and the pages'
// arithmetic and switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "app/AppSettings.h"
#include "app/OptionsPages.h"
#include "app/OptionsSheet.h"
#include "app/tests/AppDialogsSupport.h"
#include "app/tests/AppTestSupport.h"
#include "disc/PropPageFreedb.h"
#include "config/CRMCounterTable.h"
#include "config/SettingsEncoding.h"
#include "config/SettingsLibrary.h"
#include "config/SettingsPlayer.h"
#include "platform/win32/base/Text.h"
#include "platform/testing/LabelFit.h"
#include "platform/win32/user/Cursor.h"

namespace {

using namespace appdlg_test;
namespace fs = std::filesystem;

// Asks the sheet for the window of the page now in front. Steps call it again after a tab change,
// because each page is a window of its own and an older handle would still name the page that was
// left.
HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
// The index is zero-based and follows the tab order checked in the first test: 0 Allgemeines, 1
// Explorer, 2 Dateiformate, 3 Pfade, 4 Audio, 5 Video, 6 Internetdatenbank, 7 Datenbank, 8
// Webradio. The page being left may refuse, so the call is a request and not a guarantee.
void ShowTab(HWND sheet, int index) { ::SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0); }
std::wstring Text(HWND window, int id) {
  // Zeroed first, so a control that does not exist reads as an empty text. Texts longer than 511
  // characters come back cut.
  wchar_t text[512] = {};
  ::GetDlgItemTextW(window, id, text, 512);
  return text;
}
// A control that is not on the page answers 0, which is also BST_UNCHECKED. A false result
// therefore does not prove that the box exists.
bool Checked(HWND page, int id) { return ::SendDlgItemMessageW(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
// Sends the button's command straight to the sheet, without mouse or focus. Because it is sent and
// not posted, the sheet has handled it when the call returns.
void Press(HWND sheet, int id) {
  ::SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(sheet, id)));
}
// Makes the folder through its host path and hands back the Windows spelling with a closing
// backslash, the form in which the tests compare folders. An existing folder is no error, since
// create_directories accepts it.
std::wstring MakeFolder(const std::string& name) {
  fs::create_directories(HostPath(name));
  return WinPath(name) + L"\\";
}
// The cursor's display count, left as it was.
int CursorCount() {
  // ShowCursor returns the count after its change, so the count before is one less. With a count
  // of 0 the first call returns 1, the second brings it back to 0, and the result is 1 - 1 = 0.
  const int count = ::ShowCursor(TRUE);
  ::ShowCursor(FALSE);
  return count - 1;
}

// Gives each test its own settings and target, which the sheet reads when it opens and writes on
// OK. The g_reg values are globals and outlive a test, so a test that depends on one sets it
// before opening the sheet.
class Options : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The target only points at the settings; both are members of the fixture and so live equally
    // long. After OK the tests read the results from either of them.
    target.settings = &settings;
    // The folders have to exist on disk. The paths page checks its fields when it is confirmed,
    // and a missing folder would bring up a message box that the scripts do not expect.
    target.libraryFolder = MakeFolder("Playlisten");
    target.musicFolder = MakeFolder("Musik");
    target.photosFolder = MakeFolder("Fotos");
    target.videosFolder = MakeFolder("Videos");
    target.tempFolder = MakeFolder("Temp");
    // These two folders are global settings and not part of the target. They get real folders
    // here, and the tests about "not chosen" overwrite the synchronisation folder with "-none-"
    // before they open the sheet.
    g_regSetup_GlobalSyncDirPath = MakeFolder("Sync").c_str();
    g_regENCODE_AudioConversionPath = MakeFolder("Konvertiert").c_str();
  }
  CAppSettings settings;
  COptionsTarget target;
};

TEST_F(Options, TheSheetShowsItsPagesInOrderUnderItsCaptionAndCountsEachOpening) {
  std::vector<std::wstring> tabs;
  std::wstring caption;
  const int cursorBefore = CursorCount();
  int cursorWhileOpen = 0;
  // The step runs while RunOptionsSheet further down is in its modal loop. It therefore writes
  // into locals captured by reference, and the expectations come after the sheet has closed.
  main.Script({[&](HWND sheet) {
    wchar_t text[64] = {};
    ::GetWindowTextW(sheet, text, 64);
    caption = text;
    // Measured inside the step, because the raised count lasts only as long as the sheet is open.
    // The test expects exactly one more than before and the old value again afterwards.
    cursorWhileOpen = CursorCount();
    HWND tab = reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    const int n = static_cast<int>(::SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      wchar_t name[64] = {};
      // The control copies the caption into the buffer given here, so the mask, the pointer and
      // the length must be set before the message is sent.
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = name;
      item.cchTextMax = 64;
      ::SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      tabs.push_back(name);
    }
    Press(sheet, IDCANCEL);
  }});
  // A running counter that other tests raise too, so the test compares differences. The two
  // openings below, both cancelled, must raise it by exactly 2.
  const int opened = g_crmMODULES_OptionsOpen;
  EXPECT_EQ(RunOptionsSheet(target, 0), IDCANCEL);
  EXPECT_EQ(caption, L"Optionen");
  EXPECT_EQ(tabs, (std::vector<std::wstring>{L"Allgemeines", L"Explorer", L"Dateiformate", L"Pfade", L"Audio",
                                             L"Video", L"Internetdatenbank", L"Datenbank", L"Webradio"}));
  EXPECT_EQ(cursorWhileOpen, cursorBefore + 1);
  EXPECT_EQ(CursorCount(), cursorBefore);

  // Opens the sheet a second time to show that the cursor count does not drift: a count raised
  // once more than it is lowered would add up over the openings.
  main.Script({[&](HWND sheet) { Press(sheet, IDCANCEL); }});
  EXPECT_EQ(RunOptionsSheet(target, 0), IDCANCEL);
  EXPECT_EQ(g_crmMODULES_OptionsOpen, opened + 2);
  EXPECT_EQ(CursorCount(), cursorBefore);
}

TEST_F(Options, TheStartPageAndTheFileTypePageOfTheWindowsVersion) {
  // The start page is named by a number and recognised by a control that belongs to it. 0 and 1569
  // both end on the general page, the first tab.
  struct Case {
    UINT start;
    int windowsVersion;
    int expectedItem;  // a control only that page has
  } cases[] = {{274, 14, CPropPage_DS::IDC_BUFFER_MS},
               {24152, 14, CPropPage_Database::IDC_FREEDB_VIEW},
               {0, 14, CPropPage_Common::IDC_TIP_OF_THE_DAY},
               {1569, 14, CPropPage_Common::IDC_TIP_OF_THE_DAY}};
  for (const Case& c : cases) {
    bool found = false;
    target.windowsVersion = c.windowsVersion;
    main.Script({[&](HWND sheet) {
      // GetDlgItem finds the control only among the children of the page in front, so a non-null
      // result shows which page the sheet opened with.
      found = ::GetDlgItem(CurrentPage(sheet), c.expectedItem) != nullptr;
      Press(sheet, IDCANCEL);
    }});
    EXPECT_EQ(RunOptionsSheet(target, c.start), IDCANCEL);
    EXPECT_TRUE(found) << c.start;
  }
  // Vista and later: the button page; before: the check boxes. Never both.
  for (int version : {14, 8}) {
    bool button = false, boxes = false;
    target.windowsVersion = version;
    main.Script({[&](HWND sheet) {
                   // Tab 2 holds whichever file type page was chosen from windowsVersion. The
                   // version is set before the sheet opens, as the choice is made with the sheet's
                   // pages.
                   ShowTab(sheet, 2);
                 },
                 [&](HWND sheet) {
                   HWND page = CurrentPage(sheet);
                   // Both pages are looked for in the same pass, so a sheet that showed the wrong
                   // one or a mixture would fail one of the two expectations below.
                   button = ::GetDlgItem(page, CPropPage_NewFileTypes::IDC_CHANGE) != nullptr;
                   boxes = ::GetDlgItem(page, CPropPage_FileTypes::IDC_CATEGORY) != nullptr;
                   Press(sheet, IDCANCEL);
                 }});
    EXPECT_EQ(RunOptionsSheet(target, 0), IDCANCEL);
    // The border lies at 10: version 14 must give the button and no boxes, version 8 the boxes and
    // no button.
    EXPECT_EQ(button, version >= 10) << version;
    EXPECT_EQ(boxes, version < 10) << version;
  }
}

// The same changes, once cancelled and once confirmed.
void ChangeThings(MainWindow& main, const std::wstring& newMusic, int steps) {
  // The steps run after this function has returned, when the caller opens the sheet, so the ones
  // that need a value hold a copy of it. The tabs are visited from left to right, and the clicks
  // toggle, so the outcome depends on what was stored before the sheet opened.
  std::vector<std::function<void(HWND)>> script = {
      [](HWND sheet) {
        HWND page = CurrentPage(sheet);
        ClickItem(page, CPropPage_Common::IDC_FUNCTION_TIPS);
        ClickItem(page, CPropPage_Common::IDC_ENCODER_DIALOG);
      },
      [](HWND sheet) { ShowTab(sheet, 1); },
      [](HWND sheet) { ClickItem(CurrentPage(sheet), CPropPage_Explorer::IDC_TITLE_INFO); },
      [](HWND sheet) { ShowTab(sheet, 3); },
      [newMusic](HWND sheet) { ::SetDlgItemTextW(CurrentPage(sheet), CPropPage_Path::IDC_AUDIO, newMusic.c_str()); },
      [](HWND sheet) { ShowTab(sheet, 4); },
      [](HWND sheet) { ClickItem(CurrentPage(sheet), CPropPage_DS::IDC_BUFFER_PLUS); },
      [](HWND sheet) { ShowTab(sheet, 6); },
      [](HWND sheet) {
        ::SetDlgItemTextW(CurrentPage(sheet), CPropertyPageFreedb2::IDC_FREEDB_SERVER, L"cddb.example");
        ::SetDlgItemTextW(CurrentPage(sheet), CPropertyPageFreedb2::IDC_FREEDB_TIMEOUT, L"4500");
        // The click comes after both texts were set, so a single OK has to carry two edit fields
        // and a check box of the same page.
        ClickItem(CurrentPage(sheet), CPropertyPageFreedb2::IDC_AUTOMATIC_LOOKUP);
      },
      [](HWND sheet) { ShowTab(sheet, 7); },
      [](HWND sheet) { ClickItem(CurrentPage(sheet), CPropPage_Database::IDC_ANALYSE_AFTER_IMPORT); },
      [steps](HWND sheet) { Press(sheet, steps == 0 ? IDCANCEL : IDOK); },
  };
  // Hands over the script without starting it. The caller has to call RunOptionsSheet next, and
  // `steps` has already decided whether the last step presses Abbrechen (0) or OK (anything else).
  main.Script(std::move(script));
}

TEST_F(Options, AbbrechenKeepsEverythingAndOkAppliesThePagesAndStoresTheFolders) {
  // The start values make each toggle visible: 1 becomes 0, the dialog mode goes from 0 to 24139,
  // the title information from 0 to 1, and the scan after import from 1 to 0.
  g_regCOMMON_CtrlButtonToolTips = 1;
  g_regENCODE_LastDlgMode = 0;
  g_regSetup_ShowID3TagExplorer = 0;
  g_regLirum_ScanAfterImport = 1;
  const std::wstring oldMusic = target.musicFolder;
  const std::wstring newMusic = MakeFolder("Neue Musik");

  // The cancelled run comes first and on the same target. If it let a change through, the checks
  // right after it would fail, and the confirmed run would toggle from the wrong values.
  ChangeThings(main, newMusic, 0);
  EXPECT_EQ(RunOptionsSheet(target, 0), IDCANCEL);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(g_regCOMMON_CtrlButtonToolTips, 1);
  EXPECT_EQ(g_regENCODE_LastDlgMode, 0);
  EXPECT_EQ(g_regSetup_ShowID3TagExplorer, 0);
  EXPECT_EQ(g_regLirum_ScanAfterImport, 1);
  // The buffer size before any change: 352800 bytes, which the audio page shows as 2000 ms.
  EXPECT_EQ(settings.dsBufferSize, 352800);
  EXPECT_EQ(target.musicFolder, oldMusic);
  EXPECT_FALSE(target.foldersChanged);
  EXPECT_EQ(settings.freedbServer, L"gnudb.gnudb.org");
  EXPECT_EQ(settings.freedbConnTimeOut, 2000);
  EXPECT_EQ(settings.enableAutomaticCDDB, 0);

  ChangeThings(main, newMusic, 1);
  EXPECT_EQ(RunOptionsSheet(target, 0), IDOK);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(g_regCOMMON_CtrlButtonToolTips, 0);
  // Ticked from 0: the dialog mode is 24139, not the default 24140.
  EXPECT_EQ(g_regENCODE_LastDlgMode, 24139);
  EXPECT_EQ(g_regSetup_ShowID3TagExplorer, 1);
  // The box asks the opposite of the setting.
  EXPECT_EQ(g_regLirum_ScanAfterImport, 0);
  // One press of the plus button: 352800 + 352800 = 705600 bytes, or 4000 ms.
  EXPECT_EQ(settings.dsBufferSize, 705600);
  EXPECT_EQ(target.musicFolder, newMusic);
  // Set by a confirmed sheet whose folder differs from the one it opened with. The cancelled run
  // above, with the same edit, had to leave it false.
  EXPECT_TRUE(target.foldersChanged);
  EXPECT_EQ(settings.freedbServer, L"cddb.example");
  EXPECT_EQ(settings.freedbConnTimeOut, 4500);
  EXPECT_EQ(settings.enableAutomaticCDDB, 1);

  // The user's program ini as another program reads it.
  g_regCOMMON_CtrlButtonToolTips.Store();
  // The three settings are stored by hand before the ini is saved and read back. The music folder
  // has no such call here, so its entry has to come from the sheet's OK.
  g_regENCODE_LastDlgMode.Store();
  g_regSetup_ShowID3TagExplorer.Store();
  ASSERT_TRUE(OvConfigurationManager::GetInstance()->OpenUserProgramIni().Save());
  const std::string ini = apptest::UserIniHost();
  std::string expected;
  // The ini's value is compared as UTF-8 bytes, so the wide folder name is converted first.
  expected = sonvera::win32::WideToUtf8(newMusic.c_str());
  EXPECT_EQ(apptest::IniValue(ini, "Path", "My Music"), expected);
  // "<missing>" is the helper's answer for a key that is not there. The library folder was shown
  // on the same page but not edited, so no entry may appear for it.
  EXPECT_EQ(apptest::IniValue(ini, "Path", "Library"), "<missing>") << "only changed folders are written";
  EXPECT_EQ(apptest::IniValue(ini, "COMMON", "CtrlButtonToolTips"), "0");
  EXPECT_EQ(apptest::IniValue(ini, "ENCODE", "LastDlgMode"), "24139");
  EXPECT_EQ(apptest::IniValue(ini, "Setup", "ShowID3TagExplorer"), "1");
}

TEST_F(Options, AFolderThatDoesNotExistFailsAndTheHiddenRowsCloseUp) {
  const std::wstring existing = MakeFolder("Da");
  // A folder counts with or without its closing backslash, while an empty text does not. A drive
  // is accepted as Z: and as Z:\, but Z:x, which names something relative to the drive, is
  // refused. The cases need a machine where Z: exists and Q: does not.
  struct Case {
    std::wstring folder;
    bool valid;
  } cases[] = {{existing, true},
               {existing.substr(0, existing.size() - 1), true},
               {L"", false},
               {existing + L"fehlt\\", false},
               {L"Z:", true},
               {L"Z:\\", true},
               {L"Q:\\", false},
               {L"Z:x", false}};
  for (const Case& c : cases)
    EXPECT_EQ(CPropPage_Path::IsValidFolder(CString(c.folder.c_str())), c.valid) << sonvera::win32::WideToUtf8(c.folder.c_str());

  // The synchronisation folder's "not chosen" passes; the sheet leaves the
  // page for the next one.
  g_regSetup_GlobalSyncDirPath = L"-none-";
  // Starts at a value no tab can have, so the test also fails if the step that fills it never
  // runs.
  int activeAfterLeaving = -1;
  main.Script({[&](HWND sheet) { ShowTab(sheet, 3); },
               [&](HWND sheet) { ShowTab(sheet, 4); },
               [&](HWND sheet) {
                 // Reads the selected tab back from the tab control. If the paths page had refused
                 // to be left, this would still be 3 and not 4.
                 activeAfterLeaving = static_cast<int>(
                     ::SendMessageW(reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)), TCM_GETCURSEL, 0, 0));
                 Press(sheet, IDCANCEL);
               }});
  EXPECT_EQ(RunOptionsSheet(target, 0), IDCANCEL);
  EXPECT_EQ(activeAfterLeaving, 4);

  RECT playlists{}, conversion{}, photos{}, videos{};
  bool hidden = false;
  // A second opening, now for the layout. The rectangles are taken while the page is in front and
  // compared after the sheet is gone.
  main.Script({[&](HWND sheet) { ShowTab(sheet, 3); },
               [&](HWND sheet) {
                 HWND page = CurrentPage(sheet);
                 playlists = RectIn(page, CPropPage_Path::IDC_PLAYLISTS);
                 conversion = RectIn(page, CPropPage_Path::IDC_CONVERSION);
                 photos = RectIn(page, CPropPage_Path::IDC_PHOTOS);
                 videos = RectIn(page, CPropPage_Path::IDC_VIDEOS);
                 // Each of the four rows must be hidden; one visible row makes the whole flag
                 // false.
                 hidden = !Visible(page, CPropPage_Path::IDC_PHOTO_EDITOR) && !Visible(page, CPropPage_Path::IDC_BOUGHT) &&
                          !Visible(page, CPropPage_Path::IDC_PODCASTS) && !Visible(page, CPropPage_Path::IDC_FACEID);
                 Press(sheet, IDCANCEL);
               }});
  EXPECT_EQ(RunOptionsSheet(target, 0), IDCANCEL);
  EXPECT_TRUE(hidden);
  // The conversion row follows the playlists row as the videos row follows
  // the photos row: no gap where the hidden rows were.
  EXPECT_EQ(conversion.top - playlists.top, videos.top - photos.top);
  // Keeps the comparison above from passing on nothing: with four empty rectangles both
  // differences would be 0 and equal, but the videos row would then not lie below the photos row.
  EXPECT_GT(videos.top, photos.top);
}

TEST(OptionsFileTypes, ExtensionsMatchExactlyAndTheCategoriesShowTheirRows) {
  // The whole extension has to match, with case ignored: .MP3 finds the row spelled .mp3. A
  // shorter text (.mp, .mpe), a longer one (.mp33), a missing dot or a trailing blank finds
  // nothing, and neither does an empty or a null text.
  struct Case {
    const wchar_t* asked;
    const wchar_t* found;  // null: no row
  } cases[] = {{L".mp3", L".mp3"}, {L".MP3", L".mp3"}, {L".mp", nullptr},     {L".mp33", nullptr},
               {L".mpe", nullptr}, {L".mpeg", L".mpeg"}, {L".jpe", L".jpe"}, {L".jpeg", L".jpeg"},
               {L".ovp", nullptr}, {L".ovpl", L".ovpl"}, {L"mp3", nullptr},  {L"", nullptr},
               {nullptr, nullptr}, {L".au", L".au"},     {L".aus", L".aus"}, {L".flac ", nullptr}};
  for (const Case& c : cases) {
    // Called with the null pointer as well; the lookup has to answer null and not read through it.
    const CFileTypeRow* row = FindFileTypeRow(c.asked);
    const std::string name = c.asked != nullptr ? sonvera::win32::WideToUtf8(c.asked) : "(null)";
    if (c.found == nullptr) {
      EXPECT_EQ(row, nullptr) << name;
    } else {
      // ASSERT and not EXPECT: the next line reads through the row, so the test has to stop here
      // if there is none.
      ASSERT_NE(row, nullptr) << name;
      EXPECT_STREQ(row->extension, c.found) << name;
    }
  }
  // Collects a category's extensions in the order of its rows. The vectors are compared element by
  // element, so a changed order fails as well as a missing or an added row.
  auto names = [](UINT category) {
    std::vector<std::wstring> out;
    for (const CFileTypeRow* row : GetFileTypeCategoryRows(category)) out.push_back(row->extension);
    return out;
  };
  EXPECT_EQ(names(CPropPage_FileTypes::kStrAudio),
            (std::vector<std::wstring>{L".wav", L".mp3", L".wma", L".ogg", L".cda", L".aac", L".mp4", L".m4a", L".au",
                                       L".aif", L".snd", L".asf", L".mp2", L".mpa", L".flac"}));
  EXPECT_EQ(names(CPropPage_FileTypes::kStrVideo),
            (std::vector<std::wstring>{L".mpg", L".mpeg", L".avi", L".ovv", L".wmv"}));
  EXPECT_EQ(names(CPropPage_FileTypes::kStrPlaylists),
            (std::vector<std::wstring>{L".vuz", L".m3u", L".pls", L".cue", L".ovpl", L".xspf"}));
  // The table does hold picture rows: .jpe and .jpeg are found by name in the cases above. The
  // category list leaves them out, so lookup and offer are separate questions.
  EXPECT_TRUE(names(CPropPage_FileTypes::kStrPhotos).empty()) << "picture rows are never offered";
  // A category number that the table does not know gives an empty list and no error.
  EXPECT_TRUE(names(4711).empty());
}

// The program's associations as a fake records them.
class FakeRegistration : public IFileTypeRegistration {
 public:
  std::set<std::wstring> ours;      // open with the program
  std::set<std::wstring> userOurs;  // the user's own choice names the program
  // Kept as lists and not as sets, so a type claimed or released twice shows up as two entries.
  std::vector<std::wstring> claimed, released;
  int checks = 0, defaultPrograms = 0;
  bool CheckFileType(const wchar_t* e) override { return ours.count(e) != 0; }
  // A claim is recorded but not added to `ours`. CheckFileType therefore goes on answering with
  // the state the test set up, even after the page has claimed a type.
  void ClaimFileType(const wchar_t* e) override { claimed.push_back(e); }
  bool IsDefaultFor(const wchar_t* e) override { return userOurs.count(e) != 0; }
  void ReleaseUserChoice(const wchar_t* e) override { released.push_back(e); }
  // Joins a fixed prefix and the extension. The same text is the key under FILETYPE in the common
  // ini, which the check box test looks up.
  std::wstring GetProgID(const wchar_t* e) override { return std::wstring(L"ORVEL_SONVERA17_") + e; }
  void CheckAssociations() override { ++checks; }
  void ShowDefaultProgramsUI() override { ++defaultPrograms; }
};

// Finds a check box by the extension text its user data points to, since the ids only number the
// boxes. The search ends at the first missing id or after 100 ids and then gives null. Each box it
// meets must carry a valid pointer, as the text is read without a check.
HWND BoxOf(HWND page, const wchar_t* extension) {
  for (int id = CPropPage_FileTypes::IDC_FIRST_BOX; id < CPropPage_FileTypes::IDC_FIRST_BOX + 100; ++id) {
    HWND box = ::GetDlgItem(page, id);
    if (box == nullptr) break;
    if (std::wstring(reinterpret_cast<const wchar_t*>(::GetWindowLongPtrW(box, GWLP_USERDATA))) == extension)
      return box;
  }
  return nullptr;
}

TEST_F(Options, TheCheckBoxPageClaimsTickedTypesAndReleasesOnlyItsOwn) {
  FakeRegistration registration;
  // Both types open with the program and so start ticked, but only .ogg is also the user's own
  // choice. That difference decides below which of the two is released when both are unticked.
  registration.ours = {L".mp3", L".ogg"};
  registration.userOurs = {L".ogg"};
  target.fileTypes = &registration;
  // Any version below 10 brings up the page with the check boxes; the default target shows the
  // button page.
  target.windowsVersion = 8;
  int boxes = 0;
  bool mp3Ticked = false;
  size_t claimsAfterFirstLeave = 0;
  int checksAfterSecondLeave = 0;
  main.Script({[&](HWND sheet) { ShowTab(sheet, 2); },
               [&](HWND sheet) {
                 HWND page = CurrentPage(sheet);
                 // The ids run without a gap, so the first missing one ends the count. The
                 // expected 15 is the number of rows in the audio category.
                 for (int id = CPropPage_FileTypes::IDC_FIRST_BOX; ::GetDlgItem(page, id) != nullptr; ++id) ++boxes;
                 mp3Ticked = ::SendMessageW(BoxOf(page, L".mp3"), BM_GETCHECK, 0, 0) == BST_CHECKED;
                 ClickOn(BoxOf(page, L".mp3"));  // off: another program's choice stays
                 ClickOn(BoxOf(page, L".ogg"));  // off: the user's choice of ours goes
                 ClickOn(BoxOf(page, L".wav"));  // on
               },
               [&](HWND sheet) { ShowTab(sheet, 3); },
               [&](HWND sheet) {
                 // Read while the sheet is still open: the claim is made when the tab is left, not
                 // on OK. That is why it stands at the end although the sheet is cancelled.
                 claimsAfterFirstLeave = registration.claimed.size();
                 ShowTab(sheet, 2);
               },
               [&](HWND sheet) { ShowTab(sheet, 3); },
               [&](HWND sheet) {
                 // The second visit to the tab made no click. Had leaving it registered the types
                 // again, this would be 2.
                 checksAfterSecondLeave = registration.checks;
                 Press(sheet, IDCANCEL);
               }});
  EXPECT_EQ(RunOptionsSheet(target, 0), IDCANCEL);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(boxes, 15);
  EXPECT_TRUE(mp3Ticked);
  // Exactly one claim: the types that were merely unticked must not be claimed, and .wav must not
  // be claimed again by the second leaving or by the end of the sheet.
  EXPECT_EQ(registration.claimed, std::vector<std::wstring>{L".wav"});
  EXPECT_EQ(registration.released, std::vector<std::wstring>{L".ogg"});
  EXPECT_EQ(claimsAfterFirstLeave, 1u);
  EXPECT_EQ(checksAfterSecondLeave, 1) << "leaving the tab without a click registers nothing";
  const std::string common = apptest::CommonIniHost();
  EXPECT_EQ(apptest::IniValue(common, "FILETYPE", "ORVEL_SONVERA17_.wav"), "1");
  // .mp3 was ticked at first and then unticked, so it was never claimed from this page and gets no
  // entry.
  EXPECT_EQ(apptest::IniValue(common, "FILETYPE", "ORVEL_SONVERA17_.mp3"), "<missing>");
}

TEST_F(Options, TheDefaultProgramsButtonCountsAndOpensOnVistaAndLater) {
  FakeRegistration registration;
  // windowsVersion is not set here, so the test relies on the target's default choosing the page
  // with the button.
  target.fileTypes = &registration;
  // Another counter that lives longer than the test, so the check is for one more than before.
  const int before = g_crmMISC_Edit_Extensions;
  std::wstring explanation;
  main.Script({[&](HWND sheet) { ShowTab(sheet, 2); },
               [&](HWND sheet) {
                 HWND page = CurrentPage(sheet);
                 explanation = Text(page, CPropPage_NewFileTypes::IDC_EXPLANATION);
                 ClickItem(page, CPropPage_NewFileTypes::IDC_CHANGE);
               },
               [&](HWND sheet) { Press(sheet, IDCANCEL); }});
  EXPECT_EQ(RunOptionsSheet(target, 0), IDCANCEL);
  EXPECT_EQ(registration.defaultPrograms, 1);
  EXPECT_EQ(g_crmMISC_Edit_Extensions, before + 1);
  EXPECT_NE(explanation.find(L"Dateitypenverkn\u00fcpfung \u00e4ndern"), std::wstring::npos);
  // The explanation is built from a text with a place to fill in. A remaining %s would mean that
  // it was shown without its value.
  EXPECT_EQ(explanation.find(L"%s"), std::wstring::npos);
}

TEST(OptionsAudio, BufferArithmetic) {
  // Made without a target and without a window; the arithmetic below works on the page's members
  // alone.
  CPropPage_DS page(nullptr);
  // At 176400 bytes a second, 352800 bytes last 2000 ms and 1411200 bytes last 8000 ms. These two
  // sizes are also the lower and upper ends that the next checks press against.
  EXPECT_EQ(page.BytesToMs(352800), 2000);
  EXPECT_EQ(page.BytesToMs(1411200), 8000);
  // At the lower end minus does nothing, and at the upper end plus does nothing. In between, the
  // sizes used in these tests lie 352800 bytes apart.
  page.m_bufferSize = 352800;
  page.BufferMinus();
  EXPECT_EQ(page.m_bufferSize, 352800);
  page.m_bufferSize = 1411200;
  page.BufferPlus();
  EXPECT_EQ(page.m_bufferSize, 1411200);
  // Below twice the write length: the write length follows.
  page.m_bufferSize = 705600;
  // The smaller buffer of 352800 bytes no longer holds two writes of 300000, so the write length
  // drops to 352800 / 2 = 176400.
  page.m_writeLength = 300000;
  page.BufferMinus();
  EXPECT_EQ(page.m_bufferSize, 352800);
  EXPECT_EQ(page.m_writeLength, 176400);

  // Cleared after the sound buffer checks, so that the last expectation speaks for the file buffer
  // alone.
  page.m_changed = false;
  // Minus halves and plus doubles, within limits. 262144 becomes 131072. Halving 32768 would fall
  // below the write length of 88200, so the result is 131072, the smallest power of two that holds
  // it. Plus does not look at the write length: 32768 becomes 65536. The least size is 32768,
  // reached from 1 and from 0, and doubling 0x80000000 would wrap to 0 in 32 bits, so it stops at
  // 0xFFFFFFFF.
  struct Case {
    unsigned from;
    int writeLength;
    bool plus;
    unsigned expected;
  } cases[] = {{32768, 88200, false, 131072}, {262144, 88200, false, 131072}, {1, 0, false, 32768},
               {32768, 88200, true, 65536},  {0x80000000u, 0, true, 0xFFFFFFFFu}, {0, 0, true, 32768}};
  for (const Case& c : cases) {
    page.m_fileBufferSize = c.from;
    page.m_writeLength = c.writeLength;
    if (c.plus) page.FileBufferPlus();
    else page.FileBufferMinus();
    EXPECT_EQ(page.m_fileBufferSize, c.expected) << c.from << (c.plus ? " +" : " -");
  }
  EXPECT_FALSE(page.m_changed) << "the file buffer is handed over after every OK";
}

TEST_F(Options, StandardShowsTheStandardSizesWithoutAPlayEngine) {
  // None of the three is a standard size (1058400 bytes would be 6000 ms), so the values seen
  // later can only come from the button.
  settings.dsBufferSize = 1058400;
  settings.dsWriteLenFast = 300000;
  settings.fileBufferSize = 65536;
  std::wstring buffer, latency, file, note;
  // Starts as true because the test expects false: a step that did not run would then be noticed.
  bool headphones = true;
  main.Script({[&](HWND sheet) { ClickItem(CurrentPage(sheet), CPropPage_DS::IDC_STANDARD); },
               [&](HWND sheet) {
                 HWND page = CurrentPage(sheet);
                 buffer = Text(page, CPropPage_DS::IDC_BUFFER_MS);
                 latency = Text(page, CPropPage_DS::IDC_LATENCY_TEXT);
                 file = Text(page, CPropPage_DS::IDC_FILE_BUFFER);
                 note = Text(page, CPropPage_DS::IDC_DEVICE_NOTE);
                 headphones = Checked(page, CPropPage_DS::IDC_HEADPHONES_ACTIVE);
                 Press(sheet, IDOK);
               }});
  EXPECT_EQ(RunOptionsSheet(target, CPropPage_DS::IDD), IDOK);
  // The standard buffer of 352800 bytes shown as time. The latency below follows in the same way
  // from the write length: 88200 bytes at 176400 a second are 500 ms.
  EXPECT_EQ(buffer, L"2000");
  EXPECT_EQ(latency, L"500 ms");
  EXPECT_EQ(file, L"262144");
  EXPECT_NE(note.find(L"nicht verf\u00fcgbar"), std::wstring::npos);
  EXPECT_FALSE(headphones);
  EXPECT_EQ(settings.dsBufferSize, 352800);
  EXPECT_EQ(settings.dsWriteLenFast, 88200);
  EXPECT_EQ(settings.fileBufferSize, 262144);
  // One play unit, which goes with the headphones box being off.
  EXPECT_EQ(settings.playUnits, 1);
}

TEST(OptionsVideo, LoadAndStoreCarryEveryValueAndTheReadBufferFollowsItsSize) {
  // Loaded into the page and stored into a second, fresh object. A value that the page does not
  // carry over would show that object's own default there.
  CAppSettings loaded;
  loaded.intelPIII = 0;
  loaded.intelPIV = 0;
  loaded.multiMonitorSupport = 1;
  loaded.videoReadBufferSize = 17;
  loaded.videoFillThreadPriority = 15;
  loaded.preferredDVResolution = 4;
  loaded.ddExclSurfaceWidth = 1024;
  loaded.ddDeviceGuid = L"{1234}";
  loaded.slideshowHeight = 768;
  loaded.slideshowUseWindowsResolution = 0;
  loaded.dsCorrectAspectRatio = 0;
  CPropPage_Intel page;
  page.LoadFrom(loaded);
  // The page holds the size as text, the way its field shows it; storing turns it back into the
  // number 17.
  EXPECT_EQ(page.m_readBufferSize, CString(L"17"));
  CAppSettings stored;
  page.StoreTo(stored);
  EXPECT_EQ(stored.intelPIII, 0);
  EXPECT_EQ(stored.multiMonitorSupport, 1);
  EXPECT_EQ(stored.videoReadBufferSize, 17);
  // This switch is not among the values set on `loaded`. It is derived from the size: 17 turns the
  // read buffer on.
  EXPECT_EQ(stored.enableVideoReadBuffer, 1);
  EXPECT_EQ(stored.videoFillThreadPriority, 15);
  EXPECT_EQ(stored.preferredDVResolution, 4u);
  EXPECT_EQ(stored.ddExclSurfaceWidth, 1024);
  EXPECT_EQ(stored.ddDeviceGuid, L"{1234}");
  EXPECT_EQ(stored.slideshowHeight, 768);
  EXPECT_EQ(stored.slideshowUseWindowsResolution, 0);
  EXPECT_EQ(stored.dsCorrectAspectRatio, 0);

  // A size of 1, a text that is no number and an empty field all turn the read buffer off.
  // `stored` still holds 1 from above when the loop starts, so the page has to write the 0 and may
  // not just leave the value alone.
  for (const wchar_t* size : {L"1", L"keine Zahl", L""}) {
    page.m_readBufferSize = size;
    page.StoreTo(stored);
    EXPECT_EQ(stored.enableVideoReadBuffer, 0) << sonvera::win32::WideToUtf8(size);
  }
}

TEST_F(Options, PentiumSwitchesPullEachOther) {
  settings.intelPIII = 0;
  settings.intelPIV = 0;
  bool p3AfterP4 = false, p4AfterP3Off = true;
  // BM_SETCHECK changes the tick without telling the parent, so the click's command is sent by
  // hand afterwards. The order matters: the page's handler looks at the boxes and must find the
  // new state.
  auto click = [](HWND page, int id) {
    HWND box = ::GetDlgItem(page, id);
    const bool on = ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    ::SendMessageW(box, BM_SETCHECK, on ? BST_UNCHECKED : BST_CHECKED, 0);
    ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(box));
  };
  main.Script({[&](HWND sheet) { ShowTab(sheet, 5); },
               [&](HWND sheet) {
                 HWND page = CurrentPage(sheet);
                 // Starting with both off: ticking IV pulls III on, unticking III takes IV off
                 // again, and ticking IV once more ends with both on, which is what OK then
                 // stores.
                 click(page, CPropPage_Intel::IDC_PIV);
                 p3AfterP4 = Checked(page, CPropPage_Intel::IDC_PIII);
                 click(page, CPropPage_Intel::IDC_PIII);
                 p4AfterP3Off = Checked(page, CPropPage_Intel::IDC_PIV);
                 click(page, CPropPage_Intel::IDC_PIV);
                 Press(sheet, IDOK);
               }});
  EXPECT_EQ(RunOptionsSheet(target, 0), IDOK);
  EXPECT_TRUE(p3AfterP4);
  EXPECT_FALSE(p4AfterP3Off);
  EXPECT_EQ(settings.intelPIII, 1);
  EXPECT_EQ(settings.intelPIV, 1);
}

TEST_F(Options, ResetBringsTheMessagesBackEvenWhenTheSheetIsCancelled) {
  // Both messages start switched off: mode 0 hides the encoder dialog, and 1 marks the folder
  // question as answered for good.
  g_regENCODE_LastDlgMode = 0;
  g_regChooseDirectory_ImportCD = 1;
  bool encoderOn = false;
  main.Script({[&](HWND sheet) { ClickItem(CurrentPage(sheet), CPropPage_Common::IDC_RESET_MESSAGES); },
               [&](HWND sheet) {
                 encoderOn = Checked(CurrentPage(sheet), CPropPage_Common::IDC_ENCODER_DIALOG);
                 Press(sheet, IDCANCEL);
               }});
  EXPECT_EQ(RunOptionsSheet(target, 0), IDCANCEL);
  EXPECT_TRUE(encoderOn);
  // The reset writes the default mode 24140, whereas ticking the box by hand gives 24139. The
  // value is there although the sheet was cancelled, so the reset acts at once and does not wait
  // for OK.
  EXPECT_EQ(g_regENCODE_LastDlgMode, 24140);
  EXPECT_EQ(g_regChooseDirectory_ImportCD, 0);
}

// Counts the calls without looking at which setting changed, so the test uses one listener per
// setting.
class CountingListener : public IRegistryListener {
 public:
  void OnSettingChanged(CJorvoDRBase*) override { ++calls; }
  int calls = 0;
};

TEST_F(Options, TheCoverTitleFollowsFastCoversAndChangedSettingsTellTheirListeners) {
  g_regcommon_SpeedCoverTip = 1;
  g_regcommon_TextInSpeedCoverTip = 1;
  g_regSetup_ShowID3TagExplorer = 0;
  g_regNewsFeedCtrl_ShowCtrl = 1;
  // Locals registered with global settings. They have to be removed before the test returns, or
  // the settings would keep pointers to objects that no longer exist.
  CountingListener titles, news;
  g_regSetup_ShowID3TagExplorer.AddListener(&titles);
  g_regNewsFeedCtrl_ShowCtrl.AddListener(&news);
  bool enabledBefore = false, enabledAfter = true, tickAfter = false;
  main.Script({[&](HWND sheet) {
                 HWND page = CurrentPage(sheet);
                 enabledBefore = ::IsWindowEnabled(::GetDlgItem(page, CPropPage_Common::IDC_COVER_TITLE));
                 // The click and the look at its effect are in separate steps; the title box is
                 // read in the next one.
                 ClickItem(page, CPropPage_Common::IDC_FAST_COVER);
               },
               [&](HWND sheet) {
                 HWND page = CurrentPage(sheet);
                 enabledAfter = ::IsWindowEnabled(::GetDlgItem(page, CPropPage_Common::IDC_COVER_TITLE));
                 tickAfter = Checked(page, CPropPage_Common::IDC_COVER_TITLE);
                 // Changes a setting of the first page shortly before that page is left for tab 1.
                 // The sheet is confirmed only later, so telling the listener both on leaving and
                 // on OK would count 2.
                 ClickItem(page, CPropPage_Common::IDC_NEWS_CENTER);
               },
               [&](HWND sheet) { ShowTab(sheet, 1); },
               [&](HWND sheet) { ClickItem(CurrentPage(sheet), CPropPage_Explorer::IDC_TITLE_INFO); },
               [&](HWND sheet) { Press(sheet, IDOK); }});
  EXPECT_EQ(RunOptionsSheet(target, 0), IDOK);
  // The listeners go before the expectations are checked, as they are needed only while the sheet
  // runs.
  g_regSetup_ShowID3TagExplorer.RemoveListener(&titles);
  g_regNewsFeedCtrl_ShowCtrl.RemoveListener(&news);
  EXPECT_TRUE(enabledBefore);
  EXPECT_FALSE(enabledAfter);
  EXPECT_TRUE(tickAfter) << "disabling keeps the tick";
  EXPECT_EQ(g_regcommon_SpeedCoverTip, 0);
  // The stored value follows the tick and not the enabled state: the title keeps its 1 while the
  // fast covers go to 0.
  EXPECT_EQ(g_regcommon_TextInSpeedCoverTip, 1);
  EXPECT_EQ(g_regSetup_ShowID3TagExplorer, 1);
  EXPECT_EQ(titles.calls, 1);
  EXPECT_EQ(g_regNewsFeedCtrl_ShowCtrl, 0);
  EXPECT_EQ(news.calls, 1) << "told once, when the page was left";
}

// A play engine with two units and sizes unlike the page's standard ones, so the tests can tell
// the engine's values from defaults. Tests fill in `devices` themselves; left empty, the list
// stands for a machine without sound output.
class FakeAudio : public IAudioOptionsEngine {
 public:
  int units = 2;
  std::vector<Device> devices;
  int GetPlayUnitCount() override { return units; }
  unsigned GetBytesPerSecond() override { return 192000; }  // 48 kHz, 16 bits, stereo
  int GetBufferSize() override { return 705600; }
  int GetWriteLength() override { return 96000; }
  std::vector<Device> GetOutputDevices() override { return devices; }
  unsigned fileBuffer = 0x60000;
  unsigned GetFileBufferSize() override { return fileBuffer; }
  // Reports no device for a unit, so the entry the page preselects depends on what the target has
  // stored.
  bool GetUnitDevice(int, GUID&, std::wstring&) override { return false; }
  bool accept = true;
  std::vector<Change> applied;
  // Records the change even when it is going to be refused. The copy keeps the master and
  // headphone members as pointers, so what they point to has to outlive the call for the tests to
  // read it.
  bool Apply(const Change& change) override {
    applied.push_back(change);
    return accept;
  }
};

TEST_F(Options, TheAudioPageChoosesDevicesByTheirGuidAndTakesTheEnginesSizes) {
  FakeAudio audio;
  // The default entry has no GUID. Choosing it clears the stored device instead of storing one,
  // though its name is still handed back.
  IAudioOptionsEngine::Device standard{L"Standardger\u00e4t", false, {}};
  IAudioOptionsEngine::Device first{L"Karte 1", true, {0x11111111, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1}}};
  IAudioOptionsEngine::Device second{L"Karte 2", true, {0x22222222, 2, 2, {2, 2, 2, 2, 2, 2, 2, 2}}};
  audio.devices = {standard, first, second};
  target.audio = &audio;
  std::wstring buffer, latency;
  bool headphones = false;
  int masterSel = -1;
  main.Script({[&](HWND sheet) {
                 HWND page = CurrentPage(sheet);
                 buffer = Text(page, CPropPage_DS::IDC_BUFFER_MS);
                 latency = Text(page, CPropPage_DS::IDC_LATENCY_TEXT);
                 headphones = Checked(page, CPropPage_DS::IDC_HEADPHONES_ACTIVE);
                 // The choice below is made with CB_SETCURSEL, which sends no CBN_SELCHANGE. The
                 // page therefore has to read the box itself when it stores its values.
                 HWND master = ::GetDlgItem(page, CPropPage_DS::IDC_MASTER);
                 masterSel = static_cast<int>(::SendMessageW(master, CB_GETCURSEL, 0, 0));
                 ::SendMessageW(master, CB_SETCURSEL, 2, 0);  // "Karte 2"
               },
               [&](HWND sheet) { Press(sheet, IDOK); }});
  EXPECT_EQ(RunOptionsSheet(target, CPropPage_DS::IDD), IDOK);
  EXPECT_EQ(buffer, L"3675");  // 705600 bytes at 192000 bytes a second
  // The write length at the engine's own rate: 96000 bytes at 192000 a second are 500 ms. At the
  // rate used without an engine it would be 544 ms.
  EXPECT_EQ(latency, L"500 ms");
  EXPECT_TRUE(headphones) << "two play units";
  EXPECT_EQ(masterSel, 0) << "no stored device: the first entry";
  // The engine's sizes end up in the settings although the user did not touch them.
  EXPECT_EQ(settings.dsBufferSize, 705600);
  EXPECT_EQ(settings.dsWriteLenFast, 96000);
  EXPECT_EQ(settings.playUnits, 2);
  ASSERT_TRUE(target.hasMasterDevice);
  // The first field of the GUID is enough to tell the two cards apart.
  EXPECT_EQ(target.masterDevice.Data1, 0x22222222u);
  EXPECT_EQ(target.masterDeviceName, L"Karte 2");
  EXPECT_FALSE(target.hasHeadphoneDevice) << "the first entry is the default device";
  EXPECT_EQ(target.headphoneDeviceName, L"Standardger\u00e4t");

  // A stored device is chosen again; the default entry clears it.
  main.Script({[&](HWND sheet) {
                 HWND page = CurrentPage(sheet);
                 masterSel = static_cast<int>(::SendDlgItemMessageW(page, CPropPage_DS::IDC_MASTER, CB_GETCURSEL, 0, 0));
                 ::SendDlgItemMessageW(page, CPropPage_DS::IDC_MASTER, CB_SETCURSEL, 0, 0);
               },
               [&](HWND sheet) { Press(sheet, IDOK); }});
  EXPECT_EQ(RunOptionsSheet(target, CPropPage_DS::IDD), IDOK);
  // The target still holds the GUID from the first run, and the page finds it at index 2 of the
  // list, after the default entry and the first card.
  EXPECT_EQ(masterSel, 2);
  EXPECT_FALSE(target.hasMasterDevice);
}

std::wstring BoxText(HWND box, const wchar_t* part);

// After OK the engine gets the devices and the file buffer every time, the
// unit count and the sound buffer sizes only when the page changed them; a
// refused size is reported with message 33338 and the sheet's answer stays OK.
TEST_F(Options, OkHandsTheAudioValuesToTheEngineAndReportsARefusedSize) {
  FakeAudio audio;
  IAudioOptionsEngine::Device card{L"Karte 1", true, {0x11111111, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1}}};
  audio.devices = {{L"Standardger\u00e4t", false, {}}, card};
  target.audio = &audio;
  // Differs from the engine's 0x60000 on purpose, so the text in the field shows which of the two
  // the page started from.
  settings.fileBufferSize = 0x40000;
  std::wstring fileBuffer;
  main.Script({[&](HWND sheet) {
                 HWND page = CurrentPage(sheet);
                 fileBuffer = Text(page, CPropPage_DS::IDC_FILE_BUFFER);
                 ::SendDlgItemMessageW(page, CPropPage_DS::IDC_MASTER, CB_SETCURSEL, 1, 0);
                 // Doubles the engine's file buffer: 0x60000 becomes 0xC0000, or 393216 becomes
                 // 786432.
                 ClickItem(page, CPropPage_DS::IDC_FILE_PLUS);
               },
               [&](HWND sheet) { Press(sheet, IDOK); }});
  EXPECT_EQ(RunOptionsSheet(target, CPropPage_DS::IDD), IDOK);
  EXPECT_EQ(fileBuffer, L"393216") << "the engine's file buffer, not the stored one";
  ASSERT_EQ(audio.applied.size(), 1u);
  // A reference into the vector. The second opening below appends to it and may move its contents,
  // so `first` must not be used after that.
  const IAudioOptionsEngine::Change& first = audio.applied[0];
  ASSERT_NE(first.master, nullptr);
  EXPECT_EQ(first.master->Data1, 0x11111111u);
  EXPECT_EQ(first.masterName, L"Karte 1");
  EXPECT_EQ(first.headphone, nullptr) << "the default device";
  EXPECT_FALSE(first.sizesChanged) << "only the file buffer moved";
  EXPECT_EQ(first.fileBufferSize, 0xC0000);
  EXPECT_EQ(settings.fileBufferSize, 0xC0000);

  // Headphones off and a larger buffer: the page reports a change; the
  // engine refuses and the user is told.
  audio.accept = false;
  // Filled by the third step of the next script. That step is given the message box, which appears
  // after OK, and must close it or RunOptionsSheet would not return.
  std::wstring message;
  main.Script({[&](HWND sheet) {
                 HWND page = CurrentPage(sheet);
                 // The box is ticked at first because the engine reports two units, so one click
                 // turns the headphones off and leaves one unit.
                 ClickItem(page, CPropPage_DS::IDC_HEADPHONES_ACTIVE);
                 ClickItem(page, CPropPage_DS::IDC_BUFFER_PLUS);
               },
               [&](HWND sheet) { Press(sheet, IDOK); },
               [&](HWND box) {
                 message = BoxText(box, L"SoundBuffer");
                 ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
               }});
  EXPECT_EQ(RunOptionsSheet(target, CPropPage_DS::IDD), IDOK);
  EXPECT_EQ(message, L"SoundBufferChanging Failed");
  ASSERT_EQ(audio.applied.size(), 2u);
  const IAudioOptionsEngine::Change& second = audio.applied[1];
  EXPECT_TRUE(second.sizesChanged);
  EXPECT_EQ(second.playUnits, 1);
  EXPECT_EQ(second.bufferSize, 705600 + CPropPage_DS::kBufferStep);
  // The write length stays as it was, since the larger buffer still holds far more than two
  // writes.
  EXPECT_EQ(second.writeLength, 96000);
  // The engine's own value again and not the 0xC0000 stored by the first run: the fake does not
  // take over what it is handed, and the page starts from what the engine reports.
  EXPECT_EQ(second.fileBufferSize, 0x60000);

  // Cancel hands nothing over.
  main.Script({[&](HWND sheet) { Press(sheet, IDCANCEL); }});
  EXPECT_EQ(RunOptionsSheet(target, CPropPage_DS::IDD), IDCANCEL);
  EXPECT_EQ(audio.applied.size(), 2u);
}

// Global because the opener is a plain function pointer and cannot capture a local of the test.
std::vector<int> g_detailsOpened;
// Notes the unit, or -1 if no parent window came with the call, so a missing parent fails the
// comparison as well.
void RecordDetails(int unit, CWnd* parent) { g_detailsOpened.push_back(parent != nullptr ? unit : -1); }

// The "Details" buttons open the properties of their unit's device through
// the opener the play engine sets; without one they do nothing.
TEST_F(Options, TheDetailsButtonsOpenTheirUnitsDevice) {
  FakeAudio audio;
  // At least one device is needed: with an empty list the sheet would end before its page could be
  // used.
  audio.devices = {{L"Standardger\u00e4t", false, {}}};
  target.audio = &audio;
  g_detailsOpened.clear();
  SetDSDeviceDetailsOpener(&RecordDetails);
  main.Script({[&](HWND sheet) {
                 // The headphones are clicked first, so the order 1, 0 in the result shows that
                 // each button passes its own unit: 1 for the headphones, 0 for the master.
                 HWND page = CurrentPage(sheet);
                 ClickItem(page, CPropPage_DS::IDC_DETAILS_HEADPHONE);
                 ClickItem(page, CPropPage_DS::IDC_DETAILS_MASTER);
               },
               [&](HWND sheet) {
                 // The opener is taken away while the sheet is still open. The click that follows
                 // must add nothing to the list, which therefore ends with two entries.
                 SetDSDeviceDetailsOpener(nullptr);
                 ClickItem(CurrentPage(sheet), CPropPage_DS::IDC_DETAILS_MASTER);
               },
               [&](HWND sheet) { Press(sheet, IDCANCEL); }});
  EXPECT_EQ(RunOptionsSheet(target, CPropPage_DS::IDD), IDCANCEL);
  // Repeated after the sheet, so that the opener is gone for later tests even if the step above
  // did not run.
  SetDSDeviceDetailsOpener(nullptr);
  EXPECT_EQ(g_detailsOpened, (std::vector<int>{1, 0}));
}

TEST_F(Options, AnEngineWithoutOutputDevicesEndsTheSheetAsCancelled) {
  FakeAudio audio;
  target.audio = &audio;
  settings.dsBufferSize = 1058400;
  std::wstring message;
  // The one step is given the message box, not the sheet. No step presses Abbrechen, so IDCANCEL
  // has to come from the sheet itself.
  main.Script({[&](HWND box) {
    wchar_t text[256] = {};
    // Looks through the box's children for the message, since the icon and the button are children
    // too and their texts do not contain the word.
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
      ::GetWindowTextW(child, text, 256);
      if (std::wstring(text).find(L"Soundkartentreiber") != std::wstring::npos) message = text;
    }
    ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }});
  EXPECT_EQ(RunOptionsSheet(target, CPropPage_DS::IDD), IDCANCEL);
  EXPECT_EQ(message, L"Es ist kein Soundkartentreiber verf\u00fcgbar!!");
  EXPECT_EQ(settings.dsBufferSize, 1058400) << "nothing is applied";
}

// The text of a message box's static that holds `part`.
std::wstring BoxText(HWND box, const wchar_t* part) {
  // Walks the direct children in their window order and returns the first text that contains
  // `part`; an empty result means that none did.
  wchar_t text[512] = {};
  for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    ::GetWindowTextW(child, text, 512);
    if (std::wstring(text).find(part) != std::wstring::npos) return text;
  }
  return {};
}

TEST_F(Options, AnInvalidFolderKeepsTheSheetOnThePathsPageUntilItIsCorrected) {
  // A path below the test's folder that is never made, so it has a valid form but cannot be
  // verified.
  const std::wstring missing = WinPath("gibt es nicht") + L"\\";
  std::wstring message;
  int activeAfter = -1;
  // The second step posts the OK instead of sending it. Handling it opens a message box with a
  // modal loop of its own, and a sent message would hold the step until that box was closed, while
  // closing it is the work of the next step.
  main.Script({[&](HWND sheet) { ShowTab(sheet, 3); },
               [&](HWND sheet) {
                 ::SetDlgItemTextW(CurrentPage(sheet), CPropPage_Path::IDC_AUDIO, missing.c_str());
                 ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
               },
               [&](HWND box) {
                 message = BoxText(box, L"verifiziert");
                 ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
               },
               [&](HWND sheet) {
                 // Asked after the box was closed: tab 3 still in front shows that the refused OK
                 // left the sheet open on the same page.
                 activeAfter = static_cast<int>(::SendMessageW(
                     reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)), TCM_GETCURSEL, 0, 0));
                 ::SetDlgItemTextW(CurrentPage(sheet), CPropPage_Path::IDC_AUDIO, target.musicFolder.c_str());
               },
               [&](HWND sheet) { Press(sheet, IDOK); }});
  EXPECT_EQ(RunOptionsSheet(target, 0), IDOK);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(message, L"Der Pfad '" + missing + L"' kann nicht verifiziert werden!\nBitte geben Sie einen korrekten Pfad ein.");
  EXPECT_EQ(activeAfter, 3);
  // The field was edited twice but ends with the folder it began with. The flag compares the
  // outcome and does not count edits.
  EXPECT_FALSE(target.foldersChanged);
}

}  // namespace

// The database page's excerpt box and the similarity analysis behind it: a
// recording stand-in of the technology.
namespace similarity_fake {
// The hooks are plain functions, so what they record lives at namespace level and is reset before
// each case. The length is in milliseconds: 90000 is the 90 second excerpt, 0 stands for whole
// titles.
DWORD scanLength = 90000;
std::vector<DWORD> lengthsSet;
std::vector<UINT> asked;
std::wstring askedText;
UINT askedType = 0;
int answer = IDYES;
int resets = 0;
DWORD Get() { return scanLength; }
// Records the call and also takes over the length, so a later Get sees what the page has set.
void Set(DWORD ms) {
  lengthsSet.push_back(ms);
  scanLength = ms;
}
bool Reset() {
  ++resets;
  return true;
}
// Takes the place of the question to the user: it notes what was asked and returns the prepared
// answer at once, without opening a window.
int Ask(UINT id, const wchar_t* text, UINT type) {
  asked.push_back(id);
  askedText = text != nullptr ? text : L"";
  askedType = type;
  return answer;
}
}  // namespace similarity_fake

TEST(OptionsDatabase, TheExcerptBoxSetsTheScanLengthAndAYesResetsEveryAnalysis) {
  namespace f = similarity_fake;
  CPropPage_Database::SimilarityAnalysis analysis;
  analysis.getScanLength = &f::Get;
  analysis.setScanLength = &f::Set;
  analysis.resetAllAnalyses = &f::Reset;
  analysis.ask = &f::Ask;
  // Registered for the page class as a whole and not for one page, so it is set back to null after
  // the cases.
  CPropPage_Database::SetSimilarityAnalysis(&analysis);
  struct Case {
    DWORD before;
    int excerpt;  // the box after the user
    int answer;
    std::vector<DWORD> set;
    bool asked;
    int resets;
  };
  // Setting the length and resetting the analyses are separate results. A changed box sets the
  // length and asks, and only the answer yes resets. An unchanged box does neither: 12345 loads as
  // ticked and stays 12345, without being rounded to 90000.
  const Case cases[] = {
      {90000, 1, IDYES, {}, false, 0},      // unchanged: nothing asked
      {0, 0, IDYES, {}, false, 0},          // unchanged, whole titles
      {90000, 0, IDYES, {0}, true, 1},      // off: whole titles, reset on yes
      {0, 1, IDYES, {90000}, true, 1},      // on: the 90 seconds
      {90000, 0, IDNO, {0}, true, 0},       // no keeps the analyses, the length applies
      {12345, 1, IDYES, {}, false, 0},      // any length but 0 counts as the excerpt
  };
  for (const Case& c : cases) {
    // Everything the hooks record is put back, so a case sees nothing of the one before it.
    f::scanLength = c.before;
    f::lengthsSet.clear();
    f::asked.clear();
    f::answer = c.answer;
    f::resets = 0;
    CAppSettings settings;
    CPropPage_Database page;
    page.LoadFrom(settings);
    // The box comes from the technology's scan length and not from the settings object, which is
    // fresh in each case.
    EXPECT_EQ(page.m_excerpt, c.before != 0 ? 1 : 0) << c.before;
    // Sets the member as the user's click would leave it. Load and store need no window, so the
    // sheet is not opened here.
    page.m_excerpt = c.excerpt;
    page.StoreTo(settings);
    // The list holds each length in turn, so a second, needless call with the same value would
    // fail too.
    EXPECT_EQ(f::lengthsSet, c.set) << c.before << " " << c.excerpt;
    EXPECT_EQ(!f::asked.empty(), c.asked) << c.before << " " << c.excerpt;
    EXPECT_EQ(f::resets, c.resets) << c.before << " " << c.excerpt;
    if (c.asked) {
      EXPECT_EQ(f::asked, std::vector<UINT>{59829});
      EXPECT_EQ(f::askedText,
                L"Wollen Sie nun alle ermittelten \u00c4hnlichkeitsinformationen aus der Datenbank l\u00f6schen?");
      EXPECT_EQ(f::askedType, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    }
  }
  // Without the technology the box changes nothing.
  CPropPage_Database::SetSimilarityAnalysis(nullptr);
  f::lengthsSet.clear();
  f::asked.clear();
  f::resets = 0;
  CAppSettings settings;
  CPropPage_Database page;
  page.LoadFrom(settings);
  // The fake's length is still 12345 from the last case. A box that loads as 0 shows that the page
  // no longer asks the removed hooks.
  EXPECT_EQ(page.m_excerpt, 0);
  page.m_excerpt = 1;
  page.StoreTo(settings);
  EXPECT_TRUE(f::lengthsSet.empty());
  EXPECT_TRUE(f::asked.empty());
  EXPECT_EQ(f::resets, 0);
}

// A page that is only looked at changes nothing: "Übernehmen" stays off
// after each tab is shown (each page makes its window on its first visit).
TEST_F(Options, OnlyVisitingThePagesLeavesUebernehmenOff) {
  std::vector<std::wstring> lit;
  std::vector<std::function<void(HWND)>> steps;
  const wchar_t* const names[] = {L"Allgemeines", L"Explorer", L"Dateiformate", L"Pfade",
                                  L"Audio",       L"Video",    L"Datenbank"};
  for (int i = 0; i < 7; ++i) {
    // A click on the tab, as a person changes the page.
    steps.push_back([i](HWND sheet) {
      HWND tab = reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
      // The tab's rectangle is in the tab control's own coordinates. It has to be mapped to the
      // screen before the click is aimed at its middle.
      RECT r{};
      ::SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
      ::MapWindowPoints(tab, nullptr, reinterpret_cast<POINT*>(&r), 2);
      sonvera::controls::tests::raw::ClickScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    });
    // The index is captured by value, because the loop variable is gone when the steps run.
    // Everything else the step uses is a local that lives until the sheet has closed.
    steps.push_back([&, i](HWND sheet) {
      if (::IsWindowEnabled(::GetDlgItem(sheet, ID_APPLY_NOW))) lit.push_back(names[i]);
    });
  }
  steps.push_back([](HWND sheet) { Press(sheet, IDCANCEL); });
  main.Script(steps);
  EXPECT_EQ(RunOptionsSheet(target, 0), IDCANCEL);
  // Compared with an empty list instead of testing empty(), so that a failure prints the names.
  EXPECT_EQ(lit, std::vector<std::wstring>{}) << "pages that lit Übernehmen by being shown";
}

// The synchronisation folder's stored "not chosen" ("-none-") is shown as an
// empty field, and OK with the field left empty keeps it.
TEST_F(Options, TheSyncFolderNotChosenShowsEmptyAndStaysNotChosen) {
  g_regSetup_GlobalSyncDirPath = L"-none-";
  // Starts with a text the field is not expected to show; an empty result then has to come from
  // the page.
  std::wstring shown = L"?";
  main.Script({[&](HWND sheet) { ShowTab(sheet, 3); },
               [&](HWND sheet) {
                 shown = Text(CurrentPage(sheet), CPropPage_Path::IDC_SYNC);
                 Press(sheet, IDOK);
               }});
  EXPECT_EQ(RunOptionsSheet(target, 0), IDOK);
  EXPECT_EQ(shown, L"");
  // The empty field must be turned back into the stored "-none-". Storing it as it is shown would
  // lose the mark for "not chosen".
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(g_regSetup_GlobalSyncDirPath)), L"-none-");
}

// The paths page marks itself changed when a folder is edited, not when the
// focus walks through its fields or when it fills them again on a later
// visit: "Übernehmen" stays off until a field is typed into.
TEST_F(Options, ThePathsPageLightsUebernehmenOnlyWhenAFolderIsEdited) {
  // Pairs a label with the state of the button, in order, so a failure shows at which point the
  // button came on.
  std::vector<std::pair<std::string, bool>> seen;
  auto look = [&](const char* what) {
    // `look` returns the step to run later, so the step keeps its own copy of the label pointer
    // and refers to `seen`, which outlives the sheet.
    return [&seen, what](HWND sheet) { seen.emplace_back(what, ::IsWindowEnabled(::GetDlgItem(sheet, ID_APPLY_NOW))); };
  };
  // Fetched anew on each use, so the handle belongs to the page that is in front at that moment.
  auto field = [](HWND sheet) { return ::GetDlgItem(CurrentPage(sheet), CPropPage_Path::IDC_AUDIO); };
  // An edit control reports a change both when the program fills it and when the user types. The
  // page must tell the two apart, or showing it would already light the button. WM_CHAR goes to
  // the field as a keystroke would and has to be the one step that counts.
  main.Script({[](HWND sheet) { ShowTab(sheet, 3); }, look("shown"),
               [&](HWND sheet) { ::SetFocus(field(sheet)); }, look("a field focused"),
               [&](HWND sheet) { ::SetFocus(::GetDlgItem(CurrentPage(sheet), CPropPage_Path::IDC_TEMP)); },
               look("the next field focused"),
               [](HWND sheet) { ShowTab(sheet, 4); }, look("left for Audio"),
               [](HWND sheet) { ShowTab(sheet, 3); }, look("shown again"),
               [&](HWND sheet) {
                 ::SetFocus(field(sheet));
                 ::SendMessageW(field(sheet), WM_CHAR, L'x', 0);
               },
               look("typed into"),
               [](HWND sheet) { Press(sheet, IDCANCEL); }});
  EXPECT_EQ(RunOptionsSheet(target, 0), IDCANCEL);
  const std::vector<std::pair<std::string, bool>> expected = {{"shown", false},          {"a field focused", false},
                                                              {"the next field focused", false},
                                                              {"left for Audio", false}, {"shown again", false},
                                                              {"typed into", true}};
  EXPECT_EQ(seen, expected);
}


// The video page offers full screen at the desktop's own resolution under
// the words the box shows.
TEST_F(Options, TheVideoPageOffersTheDesktopsResolution) {
  std::wstring text;
  bool visible = false;
  main.Script({[&](HWND sheet) { ShowTab(sheet, 5); }, [&](HWND sheet) {
    HWND page = CurrentPage(sheet);
    text = Text(page, CPropPage_Intel::IDC_USE_WINDOWS_RES);
    // Reads the control's own style bit. IsWindowVisible would also depend on the windows around
    // it.
    visible = (::GetWindowLongW(::GetDlgItem(page, CPropPage_Intel::IDC_USE_WINDOWS_RES), GWL_STYLE) & WS_VISIBLE) != 0;
    Press(sheet, IDCANCEL);
  }});
  EXPECT_EQ(RunOptionsSheet(target, 0), IDCANCEL);
  EXPECT_EQ(text, L"Aufl\u00f6sung des Desktops verwenden");
  EXPECT_TRUE(visible);
}

// The full-screen record shows its mode and its display ("- default -" for
// the primary one); "Einstellen" chooses them unless the desktop's own
// resolution is used.
TEST_F(Options, TheVideoPageShowsTheFullScreenDisplayAndLetsItBeChosen) {
  // The page keeps two full-screen records, chosen by a combo box: entry 0 with this mode and no
  // desktop resolution, and entry 1 for the photo show, which uses the desktop's.
  settings.ddExclSurfaceWidth = 800;
  settings.ddExclSurfaceHeight = 600;
  settings.ddExclSurfaceBpp = 16;
  settings.useWindowsResolution = 0;
  settings.slideshowUseWindowsResolution = 1;
  std::wstring mode, display;
  // Both flags start opposite to what is expected, so a step that did not run cannot pass for a
  // result.
  bool setEnabled = false, setEnabledForDesktop = true;
  main.Script({[&](HWND sheet) { ShowTab(sheet, 5); }, [&](HWND sheet) {
    HWND page = CurrentPage(sheet);
    mode = Text(page, CPropPage_Intel::IDC_MODE_TEXT);
    display = Text(page, CPropPage_Intel::IDC_MONITOR_TEXT);
    // Read before the chooser moves to the other record. As CB_SETCURSEL sends no notification,
    // the step then sends CBN_SELCHANGE itself, and the page brings its button up to date on it.
    setEnabled = ::IsWindowEnabled(::GetDlgItem(page, CPropPage_Intel::IDC_SET_MODE)) != FALSE;
    // The photo show's record keeps the desktop's resolution.
    HWND chooser = ::GetDlgItem(page, CPropPage_Intel::IDC_FULLSCREEN);
    ::SendMessageW(chooser, CB_SETCURSEL, 1, 0);
    ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(CPropPage_Intel::IDC_FULLSCREEN, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(chooser));
    setEnabledForDesktop = ::IsWindowEnabled(::GetDlgItem(page, CPropPage_Intel::IDC_SET_MODE)) != FALSE;
    Press(sheet, IDCANCEL);
  }});
  EXPECT_EQ(RunOptionsSheet(target, 0), IDCANCEL);
  EXPECT_EQ(mode, L"800 x 600 x 16");
  EXPECT_EQ(display, L"- default -");
  EXPECT_TRUE(setEnabled);
  EXPECT_FALSE(setEnabledForDesktop);
}

// No page of the sheet cuts a label at its control's edge: each visible
// static, check box, radio and push button of each page holds its whole
// caption in its own font.
TEST_F(Options, NoPageCutsALabelAtItsControlsEdge) {
  std::vector<std::wstring> cut;
  int measured = 0;
  std::vector<std::function<void(HWND)>> steps;
  // Two steps for each of the nine tabs: the first shows the page, the second measures it.
  for (int tab = 0; tab < 9; ++tab) {
    steps.push_back([tab](HWND sheet) { ShowTab(sheet, tab); });
    steps.push_back([&, tab](HWND sheet) {
      HWND page = CurrentPage(sheet);
      for (HWND child = ::GetWindow(page, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // Counts each child window, whether it has a label or not. The check for more than 50 at
        // the end keeps the test from passing when pages were empty or never shown.
        ++measured;
        const std::wstring why = sonvera::testing::WhyLabelIsCut(child);
        // An empty reason means that the label fits. The tab number is put in front because the
        // controls of several pages end up in one list.
        if (!why.empty()) cut.push_back(L"tab " + std::to_wstring(tab) + L": " + why);
      }
    });
  }
  steps.push_back([](HWND sheet) { Press(sheet, IDCANCEL); });
  main.Script(std::move(steps));
  EXPECT_EQ(RunOptionsSheet(target, 0), IDCANCEL);
  EXPECT_GT(measured, 50);
  std::wstring all;
  for (const std::wstring& line : cut) all += line + L"\n";
  EXPECT_TRUE(cut.empty()) << sonvera::win32::WideToUtf8(all);
}


// Every dialog template the process holds once the sheet has registered its
// pages, laid out by the dialog manager in the template's own font: no
// visible label is cut at its control's edge.
TEST_F(Options, NoRegisteredDialogTemplateCutsALabel) {
  // Opened and cancelled just to get the templates registered; the measuring comes after the sheet
  // is gone.
  main.Script({[&](HWND sheet) { Press(sheet, IDCANCEL); }});
  EXPECT_EQ(RunOptionsSheet(target, 0), IDCANCEL);
  std::vector<std::wstring> cut;
  // Pages are child templates: they hang in the program's window.
  const size_t templates = sonvera::testing::CutLabelsOfRegisteredDialogs(main.GetSafeHwnd(), cut);
  // The sheet alone has nine pages, so fewer templates would mean that the search missed some of
  // them.
  EXPECT_GE(templates, 9u);
  std::wstring all;
  for (const std::wstring& line : cut) all += line + L"\n";
  EXPECT_TRUE(cut.empty()) << templates << " templates\n" << sonvera::win32::WideToUtf8(all);
}
