// The tags-from-file-names dialog headless: the drawn parts of the sample
// path, joins by a drag with the kind menu's answer, the range check of
// track numbers, "<" and the removal of rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "appgui/AutoComplete.h"
#include "appgui/ColumnEditDlg.h"
#include "appgui/SkinImages.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/files/PathMapping.h"
#include "tagtools/dialogs/ID3FromFileListbox.h"
#include "tagtools/dialogs/TagsFromFilenameDlg.h"

namespace {

// Drives CTagsFromFilenameDlg without a display by sending mouse messages to its drawn segments
// and then reading rows, segments and saved settings back. The fixture swaps the kind menu and the
// message box for callbacks that read g_nextKind and fill g_messages, so a test sets its answer
// before the button is released. Choosers, formats, extra character sets and the value source are
// process-wide and outlive a dialog, which is why they are put back after use. The variable below
// is set during static initialisation, before any test runs, and the last argument 0 keeps a value
// the caller has already exported.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Characters from 128 up become '?', so a comparison cannot tell two such characters apart. The
// names used here are plain ASCII.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? char(c) : '?';
  return out;
}

// Read by the kind chooser at the moment it is called, so a value assigned after the dialog was
// created still counts.
int g_nextKind = -1;
std::vector<std::string> g_messages;

class TagsFromFilenameDlgTest : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body, but TearDown still runs. The factory is static
  // because its address stays registered after the test ends.
  void SetUp() override {
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    ASSERT_TRUE(main_.Make());
    // The test skin has no image lists: the result list's rating stars stay off quietly.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    g_messages.clear();
    g_nextKind = -1;
    // Every kind starts with its words capitalised.
    COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
    // Key k belongs to kind k + 1: the title's format is under FormatType_0. Writing them all
    // before a dialog exists keeps a format saved by one test out of the next.
    for (int k = 0; k < ec_Count - 1; ++k)
      ini.WriteInt(L"ID3TagFromNamesDlg", (L"FormatType_" + std::to_wstring(k)).c_str(), eFormatCapitalizeWords);
    ini.Save();
    CTagsFromFilenameDlg::SetKindChooser([](const CTagsFromFilenameDlg::SSegment&) { return g_nextKind; });
    // Answering IDOK at once keeps a message from waiting for a user, and the text stays available
    // for the checks.
    CTagsFromFilenameDlg::SetMessageShower([](const wchar_t* text, UINT) {
      g_messages.push_back(Narrow(text));
      return IDOK;
    });
    const std::string dir = infodlg_test::HostPath("tagnames-dialog");
    // Without extension the names have 23, 23 and 20 characters, but the third path is the longest
    // because of its extra folder. That lets the tests tell a sample chosen by name from one
    // chosen by path. The paths are text only; no such file is created here.
    for (const char* name : {"/Razo/Gold/01 - Sea Breeze - waves.mp3", "/Razo/Gold/02 - Moon Light - dance.mp3",
                             "/Razo/Gold/Bonus/03 - Sun Rise - tide.mp3"}) {
      auto* record = new CFileInfo();
      record->SetPathText(sonvera::win32::HostToMappedPath(dir + name).c_str());
      record->SetFileType(CFileInfo::eTypeMp3);
      records_.Add(record);
    }
  }
  void TearDown() override {
    infodlg_test::Pump();
    // The handle is null when main_.Make() failed in SetUp.
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
    CTagsFromFilenameDlg::SetKindChooser(nullptr);
    CTagsFromFilenameDlg::SetFormatChooser(nullptr);
    CTagsFromFilenameDlg::SetMessageShower(nullptr);
    // Kinds count from 1 here, unlike the ini keys. Both the formats and the two sets are changed
    // by tests below and would otherwise leak into later ones.
    for (int kind = 1; kind < ec_Count; ++kind) SetTagFormatType(kind, eFormatCapitalizeWords);
    SetExtraSpaceSet(L" ");
    SetExtraPunctuationSet(L"");
  }
  // The index of the part segment with the text on level 0.
  static int Part(const CTagsFromFilenameDlg& dialog, const char* text) {
    const auto& segments = dialog.GetSegments();
    // Level 0 is the file name itself, so a word that occurs only in a folder gives -1. The first
    // match wins.
    for (size_t i = 0; i < segments.size(); ++i)
      if (segments[i].type == 0 && segments[i].level == 0 && Narrow(segments[i].text) == text) return int(i);
    return -1;
  }
  // SendMessage returns after the handler has run, so results can be checked right away. The index
  // must be valid and current: look it up again after a join or cut, and rule out -1 first, since
  // size_t(-1) would read far past the segments.
  static void Press(const CTagsFromFilenameDlg& dialog, UINT message, int segment) {
    const RECT& r = dialog.GetSegments()[size_t(segment)].rect;
    ::SendMessageW(dialog.GetSafeHwnd(), message, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  // A kind without a value also reads as an empty string; use HasValue where the difference
  // matters.
  static std::string Value(const CTagsFromFilenameDlg& dialog, size_t row, int kind) {
    return Narrow(dialog.GetRows()[row]->GetValue(kind));
  }

  infodlg_test::MainWindow main_;
  CFileInfoArray records_;
};

// The press on "Sea" and the release on "Breeze" join both words and the blank between them, and
// the chosen kind goes to the joined part. The new cut applies to every row, so row 1 yields "Moon
// Light" although only row 0 is drawn.
TEST_F(TagsFromFilenameDlgTest, ADragJoinsThePartsAndTheBackButtonUndoesIt) {
  CTagsFromFilenameDlg dialog(records_, &main_);
  ASSERT_TRUE(dialog.Create(CTagsFromFilenameDlg::IDD, &main_));
  // The sample is the first of the longest names; its track is guessed.
  ASSERT_EQ(dialog.GetRows().size(), 3u);
  EXPECT_EQ(Value(dialog, 0, ec_Track), "01");
  const int sea = Part(dialog, "Sea"), breeze = Part(dialog, "Breeze");
  ASSERT_GE(sea, 0);
  ASSERT_GE(breeze, 0);
  // The blank that cuts the name is a segment of its own, directly after the word.
  EXPECT_EQ(Narrow(dialog.GetSegments()[size_t(sea + 1)].text), " ");
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog.GetSafeHwnd(), CTagsFromFilenameDlg::IDC_BTN_BACK)));
  g_nextKind = ec_Artist;
  Press(dialog, WM_LBUTTONDOWN, sea);
  Press(dialog, WM_LBUTTONUP, breeze);
  EXPECT_GE(Part(dialog, "Sea Breeze"), 0) << "the blank between the words no longer cuts";
  EXPECT_EQ(Value(dialog, 0, ec_Artist), "Sea Breeze");
  EXPECT_EQ(Value(dialog, 1, ec_Artist), "Moon Light");
  // The join leaves the guessed track alone, unlike "<" further down.
  EXPECT_EQ(Value(dialog, 0, ec_Track), "01");
  // A click on the last part gives it the title.
  g_nextKind = ec_Titel;
  // Looked up only now, because the join changed the list of segments.
  const int waves = Part(dialog, "waves");
  ASSERT_GE(waves, 0);
  Press(dialog, WM_LBUTTONDOWN, waves);
  Press(dialog, WM_LBUTTONUP, waves);
  // Row 1 has "dance" in the place of the drawn "waves"; the capital comes from the format written
  // in SetUp.
  EXPECT_EQ(Value(dialog, 1, ec_Titel), "Dance");
  // "<" brings the cut back and clears every kind, the guessed one too.
  ASSERT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog.GetSafeHwnd(), CTagsFromFilenameDlg::IDC_BTN_BACK)));
  ::SendMessageW(::GetDlgItem(dialog.GetSafeHwnd(), CTagsFromFilenameDlg::IDC_BTN_BACK), BM_CLICK, 0, 0);
  // One click is enough although the title was assigned after the join: giving a part a kind is no
  // undo step of its own.
  EXPECT_GE(Part(dialog, "Sea"), 0);
  EXPECT_FALSE(dialog.GetRows()[0]->HasValue(ec_Artist));
  EXPECT_FALSE(dialog.GetRows()[0]->HasValue(ec_Titel));
  EXPECT_FALSE(dialog.GetRows()[0]->HasValue(ec_Track));
  dialog.DestroyWindow();
}

TEST_F(TagsFromFilenameDlgTest, ATrackNumberMustFitItsRange) {
  CTagsFromFilenameDlg dialog(records_, &main_);
  ASSERT_TRUE(dialog.Create(CTagsFromFilenameDlg::IDD, &main_));
  const int waves = Part(dialog, "waves");
  ASSERT_GE(waves, 0);
  g_nextKind = ec_Track;
  Press(dialog, WM_LBUTTONDOWN, waves);
  Press(dialog, WM_LBUTTONUP, waves);
  // One message for the whole assignment, though "dance" and "tide" in the other rows are no
  // numbers either.
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], Narrow(CTagsFromFilenameDlg::kValueDoesNotFit));
  // Column 0 means the part has no kind. The refused choice leaves both the part and the guessed
  // track as they were.
  EXPECT_EQ(dialog.GetSegments()[size_t(Part(dialog, "waves"))].column, 0);
  EXPECT_EQ(Value(dialog, 0, ec_Track), "01");
  dialog.DestroyWindow();
}

TEST_F(TagsFromFilenameDlgTest, RemovingRowsDrawsTheLongestRemainingPath) {
  CTagsFromFilenameDlg dialog(records_, &main_);
  ASSERT_TRUE(dialog.Create(CTagsFromFilenameDlg::IDD, &main_));
  CID3FromFileListbox* list = dialog.GetList();
  ASSERT_NE(list, nullptr);
  ASSERT_GE(Part(dialog, "waves"), 0);
  // The drawn file's row goes: the one in the deeper folder is drawn next.
  list->SelectAll(false);
  // The selection was cleared first, so that exactly this row is removed.
  list->SelectRow(dialog.GetRows()[0], true, false);
  dialog.RemoveSelectedRows();
  ASSERT_EQ(dialog.GetRows().size(), 2u);
  EXPECT_EQ(Part(dialog, "waves"), -1);
  EXPECT_GE(Part(dialog, "tide"), 0) << "the file with the longest path is drawn";
  EXPECT_EQ(list->GetRowsInOrder().size(), 2u);
  // Removing every row ends the dialog.
  ::ShowWindow(dialog.GetSafeHwnd(), SW_SHOW);
  // Without showing the window first, the later check that it is hidden would pass even if nothing
  // had happened.
  ASSERT_TRUE(::IsWindowVisible(dialog.GetSafeHwnd()));
  list->SelectAll(true);
  dialog.RemoveSelectedRows();
  // The last rows are not taken out; the end of the dialog shows only in the hidden window, which
  // still has to be destroyed.
  EXPECT_EQ(dialog.GetRows().size(), 2u);
  EXPECT_FALSE(::IsWindowVisible(dialog.GetSafeHwnd()));
  dialog.DestroyWindow();
}

TEST_F(TagsFromFilenameDlgTest, AKindsColumnChoosesItsFormatAndKeepsIt) {
  CTagsFromFilenameDlg dialog(records_, &main_);
  ASSERT_TRUE(dialog.Create(CTagsFromFilenameDlg::IDD, &main_));
  g_nextKind = ec_Titel;
  const int waves = Part(dialog, "waves");
  ASSERT_GE(waves, 0);
  Press(dialog, WM_LBUTTONDOWN, waves);
  Press(dialog, WM_LBUTTONUP, waves);
  EXPECT_EQ(Value(dialog, 0, ec_Titel), "Waves");
  int column = -1;
  // Columns are searched by kind because their position is not fixed. Column 1 holds the file
  // name, so a kind's column must be at 2 or later.
  for (int c = 0; c < 8; ++c)
    if (dialog.GetColumnKind(c) == ec_Titel) column = c;
  ASSERT_GE(column, 2) << "no title column";
  // Answers with a format only for the title and its current format; a call with any other pair
  // gets -1.
  CTagsFromFilenameDlg::SetFormatChooser([](int kind, int current) {
    return kind == ec_Titel && current == eFormatCapitalizeWords ? int(eFormatNone) : -1;
  });
  // A click on the format icon at the left end of the kind's header item.
  CHeadCtrlEx* header = dialog.GetList()->GetView()->GetHeader();
  ASSERT_NE(header, nullptr);
  RECT item{};
  ASSERT_TRUE(header->GetItemRect(column, &item));
  // Calls the list's handler directly with a point 4 pixels inside the item, without passing
  // through the header's own mouse handling.
  ASSERT_TRUE(dialog.GetList()->OnHeaderItemClick(column, item.left + 4));
  EXPECT_EQ(Value(dialog, 0, ec_Titel), "waves") << "the part as cut from the name";
  EXPECT_EQ(Value(dialog, 1, ec_Titel), "dance");
  ::SendMessageW(::GetDlgItem(dialog.GetSafeHwnd(), IDCANCEL), BM_CLICK, 0, 0);
  // Opened anew after Cancel: the chosen format is kept even though the dialog was cancelled, and
  // the neighbouring kind's key is untouched.
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  EXPECT_EQ(ini.GetInt(L"ID3TagFromNamesDlg", L"FormatType_0", -1), int(eFormatNone));
  EXPECT_EQ(ini.GetInt(L"ID3TagFromNamesDlg", L"FormatType_1", -1), int(eFormatCapitalizeWords));
  dialog.DestroyWindow();
}

TEST_F(TagsFromFilenameDlgTest, ATypedCorrectionWinsAndOutlivesThePattern) {
  CTagsFromFilenameDlg dialog(records_, &main_);
  ASSERT_TRUE(dialog.Create(CTagsFromFilenameDlg::IDD, &main_));
  g_nextKind = ec_Titel;
  const int waves = Part(dialog, "waves");
  ASSERT_GE(waves, 0);
  Press(dialog, WM_LBUTTONDOWN, waves);
  Press(dialog, WM_LBUTTONUP, waves);
  int column = -1;
  for (int c = 0; c < 8; ++c)
    if (dialog.GetColumnKind(c) == ec_Titel) column = c;
  ASSERT_GE(column, 2);
  EXPECT_FALSE(dialog.EditCell(0, 1)) << "the file name is not edited";
  ASSERT_TRUE(dialog.EditCell(0, column));
  EXPECT_FALSE(dialog.EditCell(0, column)) << "a second editor over the same cell";
  CColumnEditDlg* editor = CColumnEditDlg::GetCurrent();
  ASSERT_NE(editor, nullptr);
  wchar_t shown[64] = {};
  ::GetWindowTextW(::GetDlgItem(editor->GetSafeHwnd(), CColumnEditDlg::IDC_EDIT), shown, 64);
  // The editor starts with the formatted value, not with "waves" as cut from the name.
  EXPECT_EQ(Narrow(shown), "Waves");
  ::SetWindowTextW(::GetDlgItem(editor->GetSafeHwnd(), CColumnEditDlg::IDC_EDIT), L"typed title");
  editor->OnOK();
  infodlg_test::Pump();
  // The typed text stays in lower case: the title's capitalising format is not applied to a
  // correction.
  EXPECT_EQ(Value(dialog, 0, ec_Titel), "typed title");
  EXPECT_EQ(Value(dialog, 1, ec_Titel), "Dance");
  // "Reset" takes the kinds from the pattern; the correction stays.
  ::SendMessageW(::GetDlgItem(dialog.GetSafeHwnd(), CTagsFromFilenameDlg::IDC_BTN_RESET), BM_CLICK, 0, 0);
  EXPECT_EQ(Value(dialog, 0, ec_Titel), "typed title");
  // Row 1 had its title from the pattern only, so it loses it, while row 0 keeps the typed one.
  EXPECT_FALSE(dialog.GetRows()[1]->HasValue(ec_Titel));
  dialog.DestroyWindow();
}

TEST_F(TagsFromFilenameDlgTest, TheExpertOptionsReformatOrRebuild) {
  CTagsFromFilenameDlg dialog(records_, &main_);
  ASSERT_TRUE(dialog.Create(CTagsFromFilenameDlg::IDD, &main_));
  HWND back = ::GetDlgItem(dialog.GetSafeHwnd(), CTagsFromFilenameDlg::IDC_BTN_BACK);
  g_nextKind = ec_Titel;
  const int waves = Part(dialog, "waves");
  ASSERT_GE(waves, 0);
  Press(dialog, WM_LBUTTONDOWN, waves);
  Press(dialog, WM_LBUTTONUP, waves);
  EXPECT_EQ(Value(dialog, 0, ec_Titel), "Waves");
  // Only the sets: the kinds stay, the values are formatted anew.
  dialog.ApplyExpertOptions(true, false, L"e", L"");
  // With "e" counted as a blank, "waves" becomes "wav s", and capitalising each word gives "Wav
  // S".
  EXPECT_EQ(Value(dialog, 0, ec_Titel), "Wav S");
  EXPECT_EQ(Narrow(GetExtraSpaceSet()), "e");
  // Changing only the sets makes no undo step.
  EXPECT_FALSE(::IsWindowEnabled(back));
  // An empty set of blanks is one blank.
  dialog.ApplyExpertOptions(true, false, L"", L"");
  EXPECT_EQ(Narrow(GetExtraSpaceSet()), " ");
  EXPECT_EQ(Value(dialog, 0, ec_Titel), "Waves");
  // A changed flag builds the analysis anew; "<" goes back to the old one.
  dialog.ApplyExpertOptions(false, false, L" ", L"");
  EXPECT_FALSE(dialog.GetAnalysis().GetRemoveDoubleSpaces());
  EXPECT_TRUE(::IsWindowEnabled(back));
  // The new analysis starts without the title that had been assigned by hand.
  EXPECT_FALSE(dialog.GetRows()[0]->HasValue(ec_Titel));
  ::SendMessageW(back, BM_CLICK, 0, 0);
  EXPECT_TRUE(dialog.GetAnalysis().GetRemoveDoubleSpaces());
  EXPECT_FALSE(::IsWindowEnabled(back));
  // "<" takes back the blanks' flag but not the brackets' one.
  dialog.ApplyExpertOptions(true, true, L" ", L"");
  // The blanks' flag is already true again here, so the brackets' flag is the only change in this
  // call.
  EXPECT_TRUE(dialog.GetAnalysis().GetDetectBrackets());
  ::SendMessageW(back, BM_CLICK, 0, 0);
  EXPECT_TRUE(dialog.GetAnalysis().GetDetectBrackets());
  dialog.DestroyWindow();
}

TEST_F(TagsFromFilenameDlgTest, ASingleRecordBringsItsFoldersFilesOfItsKind) {
  const std::string dir = infodlg_test::HostPath("tagnames-siblings");
  std::filesystem::remove_all(dir);
  // A folder whose name ends in .mp3, to show that only files are taken in.
  std::filesystem::create_directories(dir + "/sub.mp3");
  for (const char* name : {"01 - a.mp3", "02 - b.MP3", "03 - c.ogg", "04 - d.mp3.txt"}) std::ofstream(dir + "/" + name) << name;
  CFileInfoArray one;
  auto* record = new CFileInfo();
  record->SetPathText(sonvera::win32::HostToMappedPath(dir + "/01 - a.mp3").c_str());
  one.Add(record);
  AddFolderSiblings(one);
  std::vector<std::string> names;
  for (int i = 0; i < one.GetCount(); ++i)
    names.push_back(Narrow(static_cast<const wchar_t*>(one.GetAt(i)->GetPath().GetFileNameAndExt())));
  // The extension is compared without regard to case, so .MP3 counts, while .ogg and .mp3.txt do
  // not. The record already present is not added twice.
  EXPECT_EQ(names, (std::vector<std::string>{"01 - a.mp3", "02 - b.MP3"}));
  // Two records stay as they are.
  AddFolderSiblings(one);
  EXPECT_EQ(one.GetCount(), 2);
}

// The library view's value lists as the auto-completion reads them (0
// genres, 1 artists, 2 albums); a list it cannot give fails.
class KnownValues : public IOvACValueSource {
 public:
  // Appends to values without clearing it. False stands for a list that cannot be had, which
  // differs from an empty list returned with true.
  bool CopyFilterValues(int filter, std::vector<COvACValue>& values) override {
    if (filter < 0 || filter > 2 || filter == missing) return false;
    for (const wchar_t* text : lists[filter]) values.push_back(COvACValue{OvOSAL::OvString(text), 1});
    return true;
  }
  std::vector<const wchar_t*> lists[3];
  // The filter whose list fails; -1 matches no filter, so all three succeed.
  int missing = -1;
};

TEST_F(TagsFromFilenameDlgTest, GuessingFindsTheArtistsTheLibraryKnows) {
  struct Case {
    const char* label;
    std::vector<const wchar_t*> genres, artists, albums;
    int missing;
    bool installed;
    std::vector<std::string> artistValues;  // per row, empty: no artist guessed
  };
  // The guess is all or nothing: in the second case only "Sea Breeze" is also a genre, yet the
  // other two rows get no artist either.
  const std::vector<Case> cases = {
      {"every row's artist is known", {}, {L"Sea Breeze", L"Moon Light", L"Sun Rise"}, {}, -1, true,
       {"Sea Breeze", "Moon Light", "Sun Rise"}},
      {"a known genre of that name rules the artist out", {L"Sea Breeze"}, {L"Sea Breeze", L"Moon Light", L"Sun Rise"},
       {}, -1, true, {"", "", ""}},
      {"one row's artist unknown: none is guessed", {}, {L"Sea Breeze", L"Moon Light"}, {}, -1, true, {"", "", ""}},
      {"without the album list no artist is guessed", {}, {L"Sea Breeze", L"Moon Light", L"Sun Rise"}, {}, 2, true,
       {"", "", ""}},
      {"without the library view no artist is guessed", {}, {}, {}, -1, false, {"", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    KnownValues library;
    library.lists[0] = c.genres;
    library.lists[1] = c.artists;
    library.lists[2] = c.albums;
    library.missing = c.missing;
    // Must come before Create, where the guessing takes place.
    COvACManager::GetInstance()->SetValueSource(c.installed ? &library : nullptr);
    CTagsFromFilenameDlg dialog(records_, &main_);
    ASSERT_TRUE(dialog.Create(CTagsFromFilenameDlg::IDD, &main_));
    ASSERT_EQ(dialog.GetRows().size(), c.artistValues.size());
    for (size_t r = 0; r < c.artistValues.size(); ++r) {
      EXPECT_EQ(Value(dialog, r, ec_Artist), c.artistValues[r]) << "row " << r;
      // The track is guessed in every case, the titles never.
      EXPECT_FALSE(Value(dialog, r, ec_Track).empty()) << "row " << r;
      EXPECT_FALSE(dialog.GetRows()[r]->HasValue(ec_Titel)) << "row " << r;
    }
    // The pattern field shows the guessed kinds.
    bool artistPart = false;
    for (const auto& segment : dialog.GetSegments()) artistPart = artistPart || segment.column == ec_Artist;
    // Row 0 can stand for all rows, because in each case either every row has an artist or none
    // has.
    EXPECT_EQ(artistPart, !c.artistValues[0].empty());
    dialog.DestroyWindow();
    // The library lives only for this turn of the loop, so the manager must let go of its address
    // before the turn ends.
    COvACManager::GetInstance()->SetValueSource(nullptr);
  }
}

}  // namespace
