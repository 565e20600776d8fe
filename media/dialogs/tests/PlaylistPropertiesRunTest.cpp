// The playlist properties over a player's playlist of three real MP3 files
// (made by sox and lame): the values the user passes on to the entries are
// in every entry's file as mutagen reads it, after one question with the
// entry count; one entry is changed without a question; a cancelled dialog
// or a refused question writes nothing; a dynamic playlist only shows its
// message. Files that are not entries are never touched.
#include <gtest/gtest.h>

#include "media/dialogs/tests/SkinnedControls.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/OvID3v2Core.h"
#include "media/TagRecord.h"
#include "media/WriteContentInfo.h"
#include "media/detail/OrvelFM.h"
#include "media/dialogs/FileProperties.h"
#include "media/dialogs/PlaylistPropertiesRun.h"
#include "media/tests/TagTestUtil.h"
#include "platform/mfc/tests/DialogTestSupport.h"
#include "playback/DynamicPlaylist.h"
#include "playback/SetupPlaylist.h"

namespace {

using namespace mfc_dialog_test;
using mediatest::HaveTool;
using mediatest::Mapped;
using mediatest::ReadBytes;
using mediatest::RunTool;

HWND Item(HWND dialog, UINT id) { return ::GetDlgItem(dialog, static_cast<int>(id)); }
void SetText(HWND dialog, UINT id, const wchar_t* text) { ::SetWindowTextW(Item(dialog, id), text); }
// BM_SETCHECK sets the state without the BN_CLICKED notification that a mouse click on a standard
// button would send.
void Check(HWND dialog, UINT id) { ::SendMessageW(Item(dialog, id), BM_SETCHECK, BST_CHECKED, 0); }
// The command is sent, not posted, so the dialog's handler has run to its end when Click returns.
// A message box opened by the handler therefore keeps Click waiting.
void Click(HWND dialog, UINT id) {
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(dialog, id)));
}

// One call of the question callback with its arguments. The defaulted comparison lets a test
// compare the whole list of calls in one expectation.
struct Question {
  int count, silentUpTo, askedAlwaysAbove;
  UINT textId;
  bool operator==(const Question&) const = default;
};
// The callbacks are plain functions without a context argument, so what they record and answer
// lives in globals. SetUp resets these three, otherwise one test would see the calls of another.
std::vector<Question> g_questions;
bool g_answer = true;
std::vector<UINT> g_informed;

// Stands in for the question box: it notes the arguments and gives the answer the test has set,
// without opening a window.
bool RecordQuestion(int count, int silentUpTo, int askedAlwaysAbove, UINT textId) {
  g_questions.push_back({count, silentUpTo, askedAlwaysAbove, textId});
  return g_answer;
}
void RecordInformation(UINT textId, CWnd*) { g_informed.push_back(textId); }

// The program's question box: its text kept, answered yes from a timer of
// its modal loop.
HWND g_dialog = nullptr;
// Nonzero while the timer is waiting for the box. FindBox sets it back to 0, which tells the test
// that the box has been answered.
UINT_PTR g_boxTimer = 0;
std::vector<std::wstring> g_boxTexts;
// The box is recognised as a visible window of this thread that is not the properties dialog and
// has a child with the id IDYES. TRUE goes on to the next window, FALSE ends the search once the
// box is answered.
BOOL CALLBACK FindBox(HWND hwnd, LPARAM) {
  if (hwnd == g_dialog || !::IsWindowVisible(hwnd) || ::GetDlgItem(hwnd, IDYES) == nullptr) return TRUE;
  for (HWND c = ::GetWindow(hwnd, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
    wchar_t text[512] = {};
    ::GetWindowTextW(c, text, 512);
    // Only the child with the question itself is kept; button captions and the icon do not contain
    // this word.
    if (std::wstring(text).find(L"Dateien") != std::wstring::npos) g_boxTexts.push_back(text);
  }
  ::KillTimer(nullptr, g_boxTimer);
  // The timer is stopped before the answer goes out, so a later tick cannot collect the text a
  // second time. The answer is posted, not sent, so the box closes only after the timer callback
  // has returned.
  g_boxTimer = 0;
  ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
  return FALSE;
}
void CALLBACK AnswerBoxYes(HWND, UINT, UINT_PTR, DWORD) {
  ::EnumThreadWindows(::GetCurrentThreadId(), &FindBox, 0);
}

// The playlist's owner with no crossfade and no playing deck. It hides the dialog helper of the
// same name from mfc_dialog_test, which is why that one is written with its namespace in this
// file.
struct Owner final : ISetupPlaylistOwner {
  int GetCrossfadeTime() override { return 0; }
  bool IsDeckPlaying(int) override { return false; }
};

// A source whose query cannot be opened. It is a member of the fixture, so AddRef and Release do
// nothing and its life does not depend on a count.
struct FailingQuery final : IDynamicPlaylistSource {
  void AddRef() override {}
  void Release() override {}
  OvOSAL::OvString GetTitle() override { return L"Favoriten"; }
  int GetMaxCount() override { return 0; }
  IDynamicPlaylistRows* OpenQuery() override { return nullptr; }
};

class PlaylistPropertiesRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("sox") || !HaveTool("lame") || !HaveTool("mutagen-inspect"))
      GTEST_SKIP() << "sox, lame and mutagen-inspect are needed";
    ASSERT_TRUE(core.IsAvailable()) << "build the OvID3v2 target";
    // The core is registered in a static place but is a member of the fixture, so TearDown has to
    // unregister it before the fixture goes.
    CWriteContentInfo::SetId3Core(&core);
    CWriteContentInfo::SetMp3Options(false, true);
    g_questions.clear();
    g_informed.clear();
    g_answer = true;
    list = new CSetupPlaylist(&owner, 7);
    list->AddReference();
    // Lies in the same directory as the entries but is not inserted into the playlist, so a write
    // that went by directory would be noticed.
    bystander = MakeMp3("daneben");
  }
  void TearDown() override {
    // TearDown also runs when SetUp was skipped or failed early, and then there is no playlist
    // yet. Releasing here, not later, lets the playlist go while owner and query still exist.
    if (list != nullptr) list->ReleaseReference();
    CWriteContentInfo::SetId3Core(nullptr);
  }

  // Makes one second of a 440 Hz tone and encodes it with known tags; the title equals the file
  // name. It returns a string, so it can use only EXPECT: the ASSERT macros need a void function.
  std::string MakeMp3(const std::string& name) {
    const std::string wav = dir + "/" + name + ".wav", mp3 = dir + "/" + name + ".mp3";
    EXPECT_EQ(0u, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"})
                      .exitCode);
    const auto made = RunTool({"lame", "--quiet", "-b", "128", "--id3v2-only", "--tt", name, "--ta", "Anna", "--tl",
                               "Erstes", "--ty", "1999", "--tg", "Rock", wav, mp3});
    EXPECT_EQ(0u, made.exitCode) << made.output;
    std::remove(wav.c_str());
    return mp3;
  }
  // Puts the given number of fresh files into the playlist and notes their paths in files. A
  // failing ASSERT leaves only this function, not the test that called it.
  void AddEntries(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string path = MakeMp3("titel" + std::to_string(i));
      CFileInfo record;
      record.AddRef();
      ASSERT_TRUE(
          media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(Mapped(path).c_str()), record, 0, 0));
      // ReadMp3Tags is given no path of its own and works on the record that GetFileInfo has just
      // filled, so the order matters.
      ASSERT_TRUE(ReadMp3Tags(&record, &core));
      record.SetUpToDate(true);
      list->InsertFileAt(-1, record);
      files.push_back(path);
    }
    ASSERT_EQ(list->GetCount(), count);
  }
  // Reads the file from disk with a separate tool, so the tests see what was really written and
  // not what a record in memory holds.
  std::string Mutagen(const std::string& file) {
    const auto shown = RunTool({"mutagen-inspect", file});
    EXPECT_EQ(0u, shown.exitCode) << shown.output;
    return shown.output;
  }
  // The dialog gets the artist "Berta" and the album "Zweites"; with
  // `passArtist` the artist is passed on to the entries; ended by `end`.
  EPlaylistPropertiesResult Run(bool passArtist, UINT end = IDOK) {
    mfc_dialog_test::Owner window;
    // The steps are handed over before the dialog is shown, because the call that shows it returns
    // only after the dialog has ended.
    window.Steps({[&](HWND d) {
      SetText(d, CFileProperties::IDC_ARTIST, L"Berta");
      SetText(d, CFileProperties::IDC_ALBUM, L"Zweites");
      // The album is typed as well, but its box is not checked. It may reach the playlist's own
      // record, not the entries.
      if (passArtist) Check(d, CFileProperties::IDC_CHK_ARTIST);
      Click(d, end);
    }});
    return ShowPlaylistProperties(window.wnd(), list, PlaylistPropertiesPrompts{&RecordQuestion, &RecordInformation});
  }

  COvID3v2Core core{Mapped(std::string(MEDIA_PROGRAM_DIR) + "/OvID3v2.dll").c_str()};
  std::string dir = mediatest::ScratchDir("playlist-properties");
  Owner owner;
  // The playlist holds its query until it goes (in TearDown).
  FailingQuery query;
  CSetupPlaylist* list = nullptr;
  std::vector<std::string> files;
  std::string bystander;
};

TEST_F(PlaylistPropertiesRun, ThePassedOnArtistIsInEveryEntrysFileAfterOneQuestion) {
  AddEntries(3);
  const std::vector<unsigned char> untouched = ReadBytes(bystander);
  EXPECT_EQ(Run(true), EPlaylistPropertiesResult::eApplied);
  // One question for three entries, with 3 as the count. Three lies above the silent limit of 1,
  // so the question is due.
  EXPECT_EQ(g_questions, (std::vector<Question>{{3, 1, 40, 62377}}));
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string tags = Mutagen(files[i]);
    EXPECT_NE(tags.find("TPE1=Berta"), std::string::npos) << tags;
    // Only the chosen field is passed on.
    EXPECT_NE(tags.find("TALB=Erstes"), std::string::npos) << tags;
    // The entry in memory must follow its file, or the playlist would go on showing the old
    // artist.
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetEntryFileInfo(int(i))->GetArtist())), L"Berta");
    if (HaveTool("ffprobe")) {
      const auto probed = RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags=artist", "-of",
                                   "default=noprint_wrappers=1:nokey=1", files[i]});
      EXPECT_EQ(probed.exitCode, 0u) << probed.output;
      // Cuts the line break off the tool's output: in "Berta\r\n" the last other character is at
      // 4, so five characters stay. With nothing but line breaks, npos + 1 is 0 and the text is
      // empty, which fails the comparison.
      EXPECT_EQ(probed.output.substr(0, probed.output.find_last_not_of("\r\n") + 1), "Berta");
    }
  }
  EXPECT_TRUE(list->IsModified());
  // The playlist took the edited record.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetOwnRecord().GetAlbum())), L"Zweites");
  EXPECT_EQ(ReadBytes(bystander), untouched);
}

TEST_F(PlaylistPropertiesRun, TheProgramsQuestionNamesTheEntryCountAndItsYesWrites) {
  AddEntries(2);
  mfc_dialog_test::Owner window;
  window.Steps({[&](HWND d) {
    SetText(d, CFileProperties::IDC_ARTIST, L"Berta");
    Check(d, CFileProperties::IDC_CHK_ARTIST);
    // The dialog's handle must be known before the timer starts, so that FindBox passes over it.
    // The timer must run before the click, because the click on OK does not return until the box
    // has been answered.
    g_dialog = d;
    g_boxTexts.clear();
    g_boxTimer = ::SetTimer(nullptr, 0, 15, &AnswerBoxYes);
    Click(d, IDOK);
  }});
  EXPECT_EQ(ShowPlaylistProperties(window.wnd(), list, PlaylistPropertiesPrompts{nullptr, &RecordInformation}),
            EPlaylistPropertiesResult::eApplied);
  // If no box came up, the timer is still running and would go on ticking in later tests.
  if (g_boxTimer != 0) ::KillTimer(nullptr, g_boxTimer);
  g_boxTimer = 0;
  EXPECT_EQ(g_boxTexts, std::vector<std::wstring>{L"Diese Aktion betrifft 2 Dateien. Fortfahren?"});
  for (const std::string& file : files) {
    const std::string tags = Mutagen(file);
    EXPECT_NE(tags.find("TPE1=Berta"), std::string::npos) << tags;
  }
}

// One entry does not exceed the silent limit of 1, so the question callback is not called at all.
TEST_F(PlaylistPropertiesRun, OneEntryIsChangedWithoutAQuestion) {
  AddEntries(1);
  EXPECT_EQ(Run(true), EPlaylistPropertiesResult::eApplied);
  EXPECT_TRUE(g_questions.empty());
  const std::string tags = Mutagen(files[0]);
  EXPECT_NE(tags.find("TPE1=Berta"), std::string::npos) << tags;
}

TEST_F(PlaylistPropertiesRun, CancelRefusalOrNothingChosenWritesNoFile) {
  AddEntries(2);
  std::vector<std::vector<unsigned char>> before;
  for (const std::string& file : files) before.push_back(ReadBytes(file));
  // The refused row is the subtle one: the dialog was confirmed, so the playlist's own record
  // takes the album, yet no entry is changed.
  const struct {
    const char* name;
    bool pass;
    UINT end;
    bool answer;
    EPlaylistPropertiesResult result;
    size_t questions;
    bool taken;
  } cases[] = {
      {"cancelled", true, IDCANCEL, true, EPlaylistPropertiesResult::eCancelled, 0, false},
      {"refused", true, IDOK, false, EPlaylistPropertiesResult::eRefused, 1, true},
      {"nothing passed on", false, IDOK, true, EPlaylistPropertiesResult::eTaken, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_questions.clear();
    g_answer = c.answer;
    // The refused case leaves "Zweites" in the playlist's own record, so the record and the
    // modified flag are reset before each case.
    list->SetOwnRecord(CFileInfo());
    list->SetModified(false);
    EXPECT_EQ(Run(c.pass, c.end), c.result);
    EXPECT_EQ(g_questions.size(), c.questions);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetOwnRecord().GetAlbum())),
              c.taken ? L"Zweites" : L"");
    EXPECT_FALSE(list->IsModified());
    for (size_t i = 0; i < files.size(); ++i) {
      // The comparison is by bytes, so rewriting a file with the same tags would fail too.
      EXPECT_EQ(ReadBytes(files[i]), before[i]) << files[i];
      EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetEntryFileInfo(int(i))->GetArtist())), L"Anna");
    }
  }
}

TEST_F(PlaylistPropertiesRun, ADynamicPlaylistOnlyShowsItsMessage) {
  AddEntries(1);
  list->SetDynamicSource(&query, 0);
  ASSERT_TRUE(list->IsDynamic());
  mfc_dialog_test::Owner window;
  EXPECT_EQ(ShowPlaylistProperties(window.wnd(), list, PlaylistPropertiesPrompts{&RecordQuestion, &RecordInformation}),
            EPlaylistPropertiesResult::eDynamic);
  // The message is recorded by its text id, exactly once. No dialog steps are set, since the call
  // is expected to end without the properties dialog.
  EXPECT_EQ(g_informed, std::vector<UINT>{64686});
  EXPECT_TRUE(g_questions.empty());
}

TEST_F(PlaylistPropertiesRun, AnotherKindOfPlaylistIsNotShown) {
  // Implements the interface without being a CSetupPlaylist. The call must notice this and return
  // eNoPlaylist, even without a window and without prompts.
  struct Other final : ISetupPlaylist {
    void AddRef() override {}
    void Release() override {}
    int GetEntryCount() override { return 0; }
    CFileInfo* GetEntryFileInfo(int) override { return nullptr; }
    OvOSAL::OvPath GetPath() override { return OvOSAL::OvPath(); }
    OvOSAL::OvString GetName() override { return OvOSAL::OvString(); }
  } other;
  EXPECT_EQ(ShowPlaylistProperties(nullptr, &other), EPlaylistPropertiesResult::eNoPlaylist);
}

}  // namespace
