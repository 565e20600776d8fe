// The tag search dialog and its comparison list headless, over a drive list
// of the test's own records: the whole-word walk of "Weitersuchen" with the
// match shown twice in one field, the comparison list's caption, its rows
// before and after, and "Ersetzen" of an emptied list writing nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/ConfigurationManager.h"
#include "media/FileInfo.h"
#include "media/WriteContentInfo.h"
#include "platform/win32/files/PathMapping.h"
#include "appgui/AutoComplete.h"
#include "appgui/SkinImages.h"
#include "tagtools/dialogs/ID3XchgListbox.h"
#include "tagtools/dialogs/TagsSearchXchgDlg.h"

namespace {

// Runs while the program's statics are set up, so the variable is there before the first test
// starts. The last argument 0 of setenv leaves a value already in the environment alone, and the
// comma expression gives the constant its 0.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Lossy on purpose of comparison only: each character from 128 up turns into one '?', so
// "Künstler" reads "K?nstler" in the expected caption below.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? char(c) : '?';
  return out;
}

// Outlives each fixture, so SetUp empties it; the message lambda captures nothing and can reach it
// here.
std::vector<std::string> g_messages;

class CFakeDriveView final : public ITagSearchHost {
 public:
  bool IsDriveViewShown() override { return true; }
  bool ReadDriveList(std::wstring& folder, std::vector<CFileInfo*>& out) override {
    folder = L"Z:\\Musik\\";
    for (CFileInfo* record : records) {
      // Each pointer handed out carries a reference of its own, apart from the one the fixture
      // holds until TearDown.
      record->AddRef();
      out.push_back(record);
    }
    return true;
  }
  // Notes each call, repeats included, so two matches in one file leave two entries.
  void SelectInDriveList(const wchar_t* path) override { selected.push_back(Narrow(path)); }
  bool SwitchAreaView(int area) override { return area == 0; }
  std::vector<CFileInfo*> records;
  std::vector<std::string> selected;
};

// Every write the tag writer tries, done or failed.
class CNotedWrites final : public IWriteBackNotices {
 public:
  void PostFileChange(const wchar_t*, const wchar_t*, DWORD) override { ++writes; }
  void ShowDeferredWhilePlaying(const wchar_t*) override { ++writes; }
  void ShowFailedWrite(const wchar_t*) override { ++writes; }
  // One count for all three outcomes: the fixture creates no files for its records, and a count of
  // finished writes alone would miss an attempt that failed.
  int writes = 0;
};

class TagsSearchXchgDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No skin image lists here: the lists' rating stars stay off quietly.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    // Static because its address stays registered after the test; TearDown does not take the
    // factory back.
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    ASSERT_TRUE(main_.Make());
    g_messages.clear();
    // Answers IDOK at once and keeps the text, so no message box waits for a user during the run.
    CID3TagsSearchXchgDlg::SetMessageShower([](const wchar_t* text, UINT) {
      g_messages.push_back(Narrow(text));
      return IDOK;
    });
    // Four cases for the whole-word search: two matches in one field, the word only as the start
    // of a longer one, a match at the end, and a field that is nothing but the word in lower case.
    const wchar_t* artists[] = {L"Rock Rock Band", L"Rocker", L"Hard Rock", L"rock"};
    int n = 0;
    for (const wchar_t* artist : artists) {
      auto* record = new CFileInfo;
      // The fixture's own reference, given back by the Release in TearDown.
      record->AddRef();
      record->SetPathText((L"Z:\\Musik\\lied" + std::to_wstring(++n) + L".mp3").c_str());
      record->SetFileType(CFileInfo::eTypeMp3);
      record->SetArtist(artist);
      host_.records.push_back(record);
    }
    SetTagSearchHost(&host_);
    CWriteContentInfo::SetNotices(&notices_);
  }
  void TearDown() override {
    infodlg_test::Pump();
    // The notices and the host are members of the fixture, so both pointers are cleared before it
    // is destroyed; otherwise they would dangle into the next test.
    CWriteContentInfo::SetNotices(nullptr);
    SetTagSearchHost(nullptr);
    CID3TagsSearchXchgDlg::SetMessageShower(nullptr);
    for (CFileInfo* record : host_.records) record->Release();
    // TearDown also runs when Make failed in SetUp, and then there may be no window to destroy.
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
  }
  static void Set(CWnd& dialog, UINT id, const wchar_t* text) {
    ::SetWindowTextW(::GetDlgItem(dialog.GetSafeHwnd(), int(id)), text);
  }
  static std::string Text(CWnd& dialog, UINT id) {
    // Zeroed, so a control without text gives an empty string; texts over 255 characters are cut.
    wchar_t text[256] = {};
    ::GetWindowTextW(::GetDlgItem(dialog.GetSafeHwnd(), int(id)), text, 256);
    return Narrow(text);
  }
  // Artist field, "rock", whole words, replaced by "Pop".
  void Prepare(CID3TagsSearchXchgDlg& dialog) {
    ::SendMessageW(::GetDlgItem(dialog.GetSafeHwnd(), CID3TagsSearchXchgDlg::IDC_CB_TAG), CB_SETCURSEL, eXchgArtist, 0);
    ::SendMessageW(::GetDlgItem(dialog.GetSafeHwnd(), CID3TagsSearchXchgDlg::IDC_RAD_FOLDER), BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessageW(::GetDlgItem(dialog.GetSafeHwnd(), CID3TagsSearchXchgDlg::IDC_RAD_ALLDATABASE), BM_SETCHECK,
                   BST_UNCHECKED, 0);
    ::SendMessageW(::GetDlgItem(dialog.GetSafeHwnd(), CID3TagsSearchXchgDlg::IDC_CHK_WORD_ONLY), BM_SETCHECK,
                   BST_CHECKED, 0);
    // The blanks are not part of the match: it is found at the very start of "Rock Rock Band", and
    // the selection is 0-4, four characters long.
    Set(dialog, CID3TagsSearchXchgDlg::IDC_EDT_SEARCH, L" rock ");
    Set(dialog, CID3TagsSearchXchgDlg::IDC_EDT_CHANGE, L"Pop");
    // The field's choice tells the dialog, which takes every control then
    // (a case alone starts from no saved search).
    ::SendMessageW(dialog.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CID3TagsSearchXchgDlg::IDC_CB_TAG, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog.GetSafeHwnd(), CID3TagsSearchXchgDlg::IDC_CB_TAG)));
  }

  infodlg_test::MainWindow main_;
  CFakeDriveView host_;
  CNotedWrites notices_;
};

TEST_F(TagsSearchXchgDlgTest, WeitersuchenShowsEachWholeWordMatchThenTheEnd) {
  CID3TagsSearchXchgDlg dialog(0);
  ASSERT_TRUE(dialog.Create(CID3TagsSearchXchgDlg::IDD, &main_));
  Prepare(dialog);
  std::vector<std::string> shown;
  // Four rounds for the matches and a fifth that finds nothing more, which brings the message and
  // clears the file name and selection.
  for (int i = 0; i < 5; ++i) {
    dialog.OnOK();
    DWORD from = 0, to = 0;
    ::SendMessageW(::GetDlgItem(dialog.GetSafeHwnd(), CID3TagsSearchXchgDlg::IDC_EDT_TAG_INFO), EM_GETSEL,
                   reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    // The selection tells the two matches in lied1.mp3 apart, as the file name is the same for
    // both.
    shown.push_back(Text(dialog, CID3TagsSearchXchgDlg::IDC_STC_TXT4) + " " + std::to_string(from) + "-" +
                    std::to_string(to));
  }
  // "Rock Rock Band" twice, "Rocker" never, then "Hard Rock" and "rock".
  EXPECT_EQ(shown, (std::vector<std::string>{"lied1.mp3 0-4", "lied1.mp3 5-9", "lied3.mp3 5-9", "lied4.mp3 0-4", " 0-0"}));
  // Stops the test here if no message came, as the next line reads the first element.
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], Narrow(CID3TagsSearchXchgDlg::kNoMoreResults));
  // Four for three files: lied1.mp3 is selected once for each of its two matches, and the last
  // round selects nothing.
  EXPECT_EQ(host_.selected.size(), 4u);
  dialog.DestroyWindow();
}

// The search and replacement edits complete from the list of the field
// chosen (artists, albums, genres, titles), follow a change of the field,
// complete nothing for track, year and comment, and lose the completion
// when the dialog is hidden.
TEST_F(TagsSearchXchgDlgTest, TheEditsCompleteFromTheChosenFieldsListUntilHidden) {
  CID3TagsSearchXchgDlg dialog(0);
  ASSERT_TRUE(dialog.Create(CID3TagsSearchXchgDlg::IDD, &main_));
  COvACManager* manager = COvACManager::GetInstance();
  ASSERT_NE(manager, nullptr);
  HWND search = ::GetDlgItem(dialog.GetSafeHwnd(), CID3TagsSearchXchgDlg::IDC_EDT_SEARCH);
  HWND change = ::GetDlgItem(dialog.GetSafeHwnd(), CID3TagsSearchXchgDlg::IDC_EDT_CHANGE);
  HWND combo = ::GetDlgItem(dialog.GetSafeHwnd(), CID3TagsSearchXchgDlg::IDC_CB_TAG);
  const struct {
    int field;
    int list;
  } cases[] = {{eXchgArtist, 0}, {eXchgAlbum, 1}, {eXchgGenre, 2}, {eXchgTitle, 3},
               {eXchgTrack, -1}, {eXchgYear, -1}, {eXchgComment, -1}};
  // The fields with a list come first, so the step from title to track checks that an attached
  // completion is taken away again.
  for (const auto& c : cases) {
    // CB_SETCURSEL sends no CBN_SELCHANGE by itself, so each round sends the notification by hand
    // after setting the field.
    EXPECT_EQ(CID3TagsSearchXchgDlg::AutoCompleteListOf(c.field), c.list) << c.field;
    ::SendMessageW(combo, CB_SETCURSEL, WPARAM(c.field), 0);
    ::SendMessageW(dialog.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CID3TagsSearchXchgDlg::IDC_CB_TAG, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(combo));
    EXPECT_EQ(manager->IsAttached(search), c.list >= 0) << c.field;
    EXPECT_EQ(manager->IsAttached(change), c.list >= 0) << c.field;
  }
  ::SendMessageW(combo, CB_SETCURSEL, WPARAM(eXchgArtist), 0);
  ::SendMessageW(dialog.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CID3TagsSearchXchgDlg::IDC_CB_TAG, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
  // The loop ends on the comment field with nothing attached. Without the artist field chosen
  // again, the two checks after OnCancel would hold even if it detached nothing.
  ASSERT_TRUE(manager->IsAttached(search));
  dialog.OnCancel();
  EXPECT_FALSE(manager->IsAttached(search));
  EXPECT_FALSE(manager->IsAttached(change));
  dialog.DestroyWindow();
}

TEST_F(TagsSearchXchgDlgTest, TheComparisonListShowsBeforeAndAfterAndAnEmptiedListWritesNothing) {
  CID3TagsSearchXchgDlg dialog(0);
  ASSERT_TRUE(dialog.Create(CID3TagsSearchXchgDlg::IDD, &main_));
  Prepare(dialog);
  CID3XhgListDlg list(&dialog, &dialog);
  ASSERT_TRUE(list.Create(CID3XhgListDlg::IDD, &dialog));
  // The caption counts files, not matches: "Rock Rock Band" has two matches but counts once, and
  // "Rocker" not at all, which makes 3.
  EXPECT_EQ(Narrow([&] {
              wchar_t text[256] = {};
              ::GetWindowTextW(list.GetSafeHwnd(), text, 256);
              return std::wstring(text);
            }()),
            "Vergleichsliste (3 Dateien, Titel-Info: \"K?nstler\")");
  CID3XchgListbox* rows = list.GetList();
  ASSERT_NE(rows, nullptr);
  // The cells below index the rows unchecked, so a wrong count must end the test here.
  ASSERT_EQ(rows->GetXchgItems().size(), 3u);
  // Columns are counted from 1 here (old text, new text, folder), while GetColumnText gets the
  // number one lower.
  auto cell = [&](int row, int column) {
    wchar_t text[256] = {};
    rows->GetXchgItems()[size_t(row)]->GetColumnText(column - 1, text, 256);
    return Narrow(text);
  };
  EXPECT_EQ(cell(0, 1), "Rock Rock Band");
  // Both matches in the field are replaced in one row.
  EXPECT_EQ(cell(0, 2), "Pop Pop Band");
  // Row 1 is lied3.mp3, as "Rocker" in lied2.mp3 has no row.
  EXPECT_EQ(cell(1, 2), "Hard Pop");
  EXPECT_EQ(cell(2, 2), "Pop");
  EXPECT_EQ(cell(2, 3), "Z:\\Musik\\");
  // Every row chosen and removed: "Ersetzen" writes nothing.
  for (CID3XchgItem* row : rows->GetXchgItems()) rows->SelectItem(row, true, true);
  ::SendMessageW(list.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CID3XhgListDlg::IDC_BTN_REM_SONG, BN_CLICKED), 0);
  EXPECT_TRUE(rows->GetXchgItems().empty());
  EXPECT_EQ(list.GetRowCount(), 0);
  list.OnOK();
  EXPECT_EQ(notices_.writes, 0);
  // The artist "rock" of lied4.mp3 would read exactly "Pop" had its row still been replaced in
  // memory.
  for (CFileInfo* record : host_.records) EXPECT_NE(Narrow(static_cast<const wchar_t*>(record->GetArtist())), "Pop");
  // OnOK may already have destroyed the list's window. If not, it goes before the dialog, which is
  // its parent.
  if (list.GetSafeHwnd() != nullptr) list.DestroyWindow();
  dialog.DestroyWindow();
}

}  // namespace
