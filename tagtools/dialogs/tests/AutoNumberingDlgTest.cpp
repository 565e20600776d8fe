// The auto-numbering dialog headless: the names and titles it builds under
// the options its check boxes set, and the example lines of its first file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "conversion/WriteBackEditors.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/SettingsEncoding.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoLibrary.h"
#include "media/OvID3v2Core.h"
#include "media/WriteContentInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "appgui/ProgressDlg.h"
#include "tagtools/dialogs/AutoNumberingDlg.h"

namespace {

// Drives a real dialog object through its controls and its public calls, first on made-up records,
// then on encoded audio files. The fixture sets the global options a new dialog starts from, and
// the cases click away from those defaults. The name tests ask for single results and compare them
// with the example fields. The last test presses OK, then reads the folder and the tags back with
// outside tools. The environment variable is set during static initialization, before a test can
// open a window, and a value already present is kept.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Turns each character from 128 up into a question mark, so expectations can be plain strings. Two
// texts that differ only in umlauts compare equal after this.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? char(c) : '?';
  return out;
}

class AutoNumberingDlgTest : public ::testing::Test {
 protected:
  // The factory is static because the configuration manager is given its address, which has to
  // stay valid beyond a single test.
  void SetUp() override {
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    ASSERT_TRUE(main_.Make());
    // These globals are the starting point for the clicks in the case tables. A click toggles a
    // check box, so another value here would turn the meaning of a case around.
    g_regAutoNumbering_WithFilename = TRUE;
    g_regAutoNumbering_WithTitleTag = FALSE;
    g_regAutoNumbering_CopyFNToTitle = TRUE;
    g_regAutoNumbering_RemoveNmbrs = TRUE;
    g_regAutoNumbering_PlaceNumber = 0;
  }
  void TearDown() override {
    infodlg_test::Pump();
    // TearDown also runs after a fatal failure in SetUp, when the window may not exist.
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
  }
  // `audio` MP3 records and `other` text files, in that order.
  void Make(int audio, int other) {
    for (int i = 0; i < audio + other; ++i) {
      auto* record = new CFileInfo();
      // Numbering starts at 12, so Make(8, 1) gives "12 Kapitel.mp3" up to "19 Kapitel.mp3" and
      // then "20 Notiz.txt". No such files exist on disk, which is why the type is set by hand
      // below.
      const std::wstring name = L"C:\\Hoerbuch\\" + std::to_wstring(12 + i) + (i < audio ? L" Kapitel.mp3" : L" Notiz.txt");
      record->SetPathText(name.c_str());
      record->SetFileType(i < audio ? CFileInfo::eTypeMp3 : CFileInfo::eTypeUnknownExt);
      // A number at both ends lets the tests tell replacing the number at one end from removing
      // the other one.
      if (i == 0) record->SetTitle(L"3 Intro 12");
      records_.Add(record);
    }
  }
  static std::string Text(const CAutoNumberingDlg& dialog, UINT id) {
    wchar_t buffer[256] = {};
    ::GetWindowTextW(::GetDlgItem(dialog.GetSafeHwnd(), int(id)), buffer, 256);
    return Narrow(buffer);
  }
  // The message is sent, not posted, so the dialog has handled the click before the next line
  // runs.
  static void Click(const CAutoNumberingDlg& dialog, UINT id) {
    ::SendMessageW(::GetDlgItem(dialog.GetSafeHwnd(), int(id)), BM_CLICK, 0, 0);
  }

  infodlg_test::MainWindow main_;
  CFileInfoArray records_;
};

// Each case opens a new dialog, clicks its way from the defaults and then checks two things: the
// names made for the number 7, and the example lines, which count from the start field. The start
// still matters for the first part, since it decides the width: 95 + 9 = 104 has three digits, so
// 7 becomes "007" while the example shows "095".
TEST_F(AutoNumberingDlgTest, TheCheckBoxesChooseWhatIsNumberedAndHow) {
  using D = CAutoNumberingDlg;
  struct Case {
    const char* label;
    std::vector<UINT> clicks;  // from the defaults: file name numbered in front, also the title, others removed
    const wchar_t* start;
    // The result of MakeNames: which of the two texts it built. A text without its bit is expected
    // to be empty.
    int bits;
    const char* fileName;
    const char* title;
    // A null pointer skips the check of both example fields, while an empty string demands that
    // they are empty.
    const char* exampleName;
    const char* exampleTitle;
  };
  // Eight titles and one text file: 9 + 1 gives two digits from 1.
  const std::vector<Case> cases = {
      {"defaults: the file name numbered in front is the title too", {}, L"1", eAutoFileNameBuilt | eAutoTitleBuilt,
       "07 Kapitel.mp3", "07 Kapitel", "01 Kapitel.mp3", "01 Kapitel"},
      {"the title instead: the file name no longer gives it", {D::IDC_CHK_WITH_TITLE_TAG}, L"1",
       eAutoFileNameBuilt | eAutoTitleBuilt, "07 Kapitel.mp3", "07 Intro", "01 Kapitel.mp3", "01 Intro"},
      {"only the title, behind, the other numbers kept",
       {D::IDC_CHK_WITH_TITLE_TAG, D::IDC_CHK_WITH_FILENAME, D::IDC_RD_NUMBER_RIGHT, D::IDC_CHK_REMOVE_ALL_NUMBERS},
       L"1", eAutoTitleBuilt, "", "3 Intro 07", "", "3 Intro 01"},
      {"continued numbering has three digits at least", {D::IDC_CHK_CONTINUE_NUMBER}, L"1",
       eAutoFileNameBuilt | eAutoTitleBuilt, "007 Kapitel.mp3", "007 Kapitel", nullptr, nullptr},
      {"a start of 95 gives three digits", {}, L"95", eAutoFileNameBuilt | eAutoTitleBuilt, "007 Kapitel.mp3",
       "007 Kapitel", "095 Kapitel.mp3", "095 Kapitel"},
      {"nothing numbered: no example", {D::IDC_CHK_WITH_FILENAME}, L"1", 0, "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Without this the nine records of the previous case would stay in the count, and the expected
    // number of digits would no longer hold.
    records_.RemoveAll();
    Make(8, 1);
    CAutoNumberingDlg dialog(records_, &main_);
    ASSERT_TRUE(dialog.Create(CAutoNumberingDlg::IDD, &main_));
    for (UINT id : c.clicks) Click(dialog, id);
    ::SetWindowTextW(::GetDlgItem(dialog.GetSafeHwnd(), D::IDC_EDT_START_TRACK), c.start);
    std::vector<std::pair<std::wstring, std::wstring>> renames;
    std::wstring name, title;
    // The number is passed in directly. With the defaults the leading 12 of the file name gives
    // way to 07, and the title is the new file name without its extension.
    EXPECT_EQ(dialog.MakeNames(L"C:\\Hoerbuch\\12 Kapitel.mp3", L"3 Intro 12", name, title, 7, &renames), c.bits);
    EXPECT_EQ(Narrow(name), c.fileName);
    EXPECT_EQ(Narrow(title), c.title);
    if ((c.bits & eAutoFileNameBuilt) != 0) {
      ASSERT_EQ(renames.size(), 1u);
      // The rename list holds full paths, whereas the name returned above is the bare file name.
      EXPECT_EQ(Narrow(renames[0].second), std::string("C:\\Hoerbuch\\") + c.fileName);
    } else {
      EXPECT_TRUE(renames.empty());
    }
    if (c.exampleName != nullptr) {
      EXPECT_EQ(Text(dialog, D::IDC_EDT_EXAMPLE), c.exampleName);
      EXPECT_EQ(Text(dialog, D::IDC_EDT_EXAMPLE_TITLE), c.exampleTitle);
    }
    // Switching the title on switches the file name's title off and back.
    EXPECT_FALSE(dialog.GetOptions().changeTitle && dialog.GetOptions().fileNameToTitle);
    dialog.DestroyWindow();
  }
}

// Checks the formatting of one text apart from the file list, since number and width are passed
// in. Keeping the other numbers still replaces the one at the chosen end: "3 Intro 12" becomes "07
// Intro 12" in front and "3 Intro 07" behind. An empty text keeps the separating blank, "07 ".
TEST_F(AutoNumberingDlgTest, FormatNumberFollowsThePositionAndTheRemoval) {
  using D = CAutoNumberingDlg;
  Make(2, 0);
  struct Case {
    std::vector<UINT> clicks;
    const wchar_t* text;
    // The case with 65543 shows that just the low 16 bits count: 65543 - 65536 = 7.
    unsigned number;
    // The least number of digits. Continued numbering adds one to it, so 2 gives "007" and 3 gives
    // "0007".
    int digits;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{}, L"3 Intro 12", 7, 2, "07 Intro"},
      {{D::IDC_RD_NUMBER_RIGHT, D::IDC_CHK_REMOVE_ALL_NUMBERS}, L"3 Intro 12", 7, 2, "3 Intro 07"},
      {{D::IDC_CHK_REMOVE_ALL_NUMBERS}, L"3 Intro 12", 7, 2, "07 Intro 12"},
      {{}, L"", 7, 2, "07 "},
      {{D::IDC_CHK_CONTINUE_NUMBER}, L"Intro", 7, 2, "007 Intro"},
      {{D::IDC_CHK_CONTINUE_NUMBER}, L"Intro", 7, 3, "0007 Intro"},
      {{D::IDC_RD_NUMBER_RIGHT}, L"Intro 4", 65543, 1, "Intro 7"},
  };
  for (const Case& c : cases) {
    // A new dialog for each case, so that clicks do not add up from one case to the next.
    CAutoNumberingDlg dialog(records_, &main_);
    ASSERT_TRUE(dialog.Create(CAutoNumberingDlg::IDD, &main_));
    for (UINT id : c.clicks) Click(dialog, id);
    EXPECT_EQ(Narrow(dialog.FormatNumber(c.text, c.number, c.digits)), c.expected) << Narrow(c.text);
    dialog.DestroyWindow();
  }
  // The flag picks the end: true cuts the leading number with the blanks behind it, false the
  // trailing number with the blank before it. The two blanks inside "12  Intro" stay.
  EXPECT_EQ(Narrow(CAutoNumberingDlg::TrimNumber(L"12  Intro 3", true)), "Intro 3");
  EXPECT_EQ(Narrow(CAutoNumberingDlg::TrimNumber(L"12  Intro 3", false)), "12  Intro");
}

// Accepts each request without storing anything, so the run needs no database.
class NoLibrary : public IFileInfoLibrary {
 public:
  bool EnsureOpen() override { return true; }
  bool FlushFileInfo(CFileInfo&) override { return true; }
};

// Index of the file at which the progress watcher presses cancel. No file has the index -1, so
// that value lets the run finish.
int g_cancelAt = -1;

// "Übernehmen" over three Ogg files: every file gets its track number and
// numbered title, then every file its numbered name; a cancel in the
// progress before the second file keeps the first file's tags and renames
// nothing.
TEST_F(AutoNumberingDlgTest, TheRunWritesTagsAndRenamesUnlessItsProgressIsCancelled) {
  using sonvera::testing::RunTool;
  // The skips come before the global hooks are set, so leaving here has nothing to undo.
  for (const char* tool : {"sox", "oggenc", "ffmpeg", "lame"})
    if (RunTool({"/usr/bin/which", tool}).exitCode != 0) GTEST_SKIP() << tool << " is needed";
  if (RunTool({"/usr/bin/python3", "-c", "import mutagen"}).exitCode != 0) GTEST_SKIP() << "python3-mutagen is needed";
  NoLibrary library;
  SetFileInfoLibrary(&library);
  conversion::RegisterWriteBackTagEditors();
  // MP3 files through the program's ID3 tag server.
  COvID3v2Core core{sonvera::win32::HostToMappedPath(std::string(SONVERA_PROGRAM_DIR_FOR_TESTS) + "/OvID3v2.dll").c_str()};
  ASSERT_TRUE(core.IsAvailable()) << "build the OvID3v2 target";
  CWriteContentInfo::SetId3Core(&core);
  CWriteContentInfo::SetMp3Options(false, true);
  CAutoNumberingDlg::SetProgressWatcher([](CProgressMessageDlg& progress, int index) {
    // The cancel button, as the user clicks it.
    if (index == g_cancelAt) ::SendMessageW(progress.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  });
  struct Case {
    int cancelAt;
    std::vector<std::string> names;  // the folder afterwards
    // The title follows the new file name because of the fixture's defaults: "07 a.ogg" as number
    // 1 gives "1 a" and track 1. A file that was not written reads back as a lone "|".
    std::vector<std::string> tags;   // per original file: title and track number
    std::vector<const char*> files = {"07 a.ogg", "08 b.ogg", "09 c.ogg"};
  };
  const std::vector<Case> cases = {
      {-1, {"1 a.ogg", "2 b.ogg", "3 c.ogg"}, {"1 a|1", "2 b|2", "3 c|3"}},
      {1, {"07 a.ogg", "08 b.ogg", "09 c.ogg"}, {"1 a|1", "|", "|"}},
      // FLAC files among them: their Vorbis comments get the numbers too.
      {-1, {"1 a.flac", "2 b.ogg", "3 c.flac"}, {"1 a|1", "2 b|2", "3 c|3"}, {"07 a.flac", "08 b.ogg", "09 c.flac"}},
      // MP3 (ID3v2) and M4A files.
      {-1, {"1 a.mp3", "2 b.m4a", "3 c.mp3"}, {"1 a|1", "2 b|2", "3 c|3"}, {"07 a.mp3", "08 b.m4a", "09 c.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cancelAt);
    const std::string dir = infodlg_test::HostPath("autonumber-run");
    // The whole folder listing is compared later, so files left by an earlier case would make it
    // fail.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    records_.RemoveAll();
    for (const char* name : c.files) {
      const std::string path = dir + "/" + name, wav = path + ".wav";
      ASSERT_EQ(0u, RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.2", "sine", "440"})
                        .exitCode);
      const std::string ext = std::filesystem::path(path).extension().string();
      // The extension picks the encoder; an .m4a file takes the last branch, ffmpeg with the aac
      // codec.
      ASSERT_EQ(0u, (ext == ".ogg"   ? RunTool({"oggenc", "-Q", "-q", "1", "-o", path, wav})
                     : ext == ".mp3" ? RunTool({"lame", "--quiet", "-b", "128", wav, path})
                                     : RunTool({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a",
                                                ext == ".flac" ? "flac" : "aac", path}))
                        .exitCode);
      // The WAV file was just the encoder's input and would otherwise show up in the folder
      // listing.
      std::filesystem::remove(wav);
      auto* record = new CFileInfo();
      ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(
          OvOSAL::OvPath(sonvera::win32::HostToMappedPath(path).c_str()), *record, 0, 0));
      record->SetUpToDate(true);
      records_.Add(record);
    }
    g_cancelAt = c.cancelAt;
    CAutoNumberingDlg dialog(records_, &main_);
    ASSERT_TRUE(dialog.Create(CAutoNumberingDlg::IDD, &main_));
    ::SetWindowTextW(::GetDlgItem(dialog.GetSafeHwnd(), CAutoNumberingDlg::IDC_EDT_START_TRACK), L"1");
    ::SendMessageW(::GetDlgItem(dialog.GetSafeHwnd(), IDOK), BM_CLICK, 0, 0);
    infodlg_test::Pump();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order. Sorted, the old names 07 to 09 and the new names 1
    // to 3 both follow the order of the files, so tags[i] belongs to names[i].
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
    for (size_t i = 0; i < c.tags.size() && i < names.size(); ++i) {
      const auto read = RunTool({"/usr/bin/python3", "-c",
                                 "import sys, mutagen\n"
                                 "f = mutagen.File(sys.argv[1], easy=True)\n"
                                 "print('|'.join(f.get('title', [])) + '|' + '|'.join(f.get('tracknumber', [])))\n",
                                 dir + "/" + names[i]});
      EXPECT_EQ(read.out, c.tags[i] + "\n") << names[i] << read.err;
      // Reading the tags proves nothing about the audio, so the file is also decoded completely.
      EXPECT_EQ(0u, RunTool({"ffmpeg", "-v", "error", "-i", dir + "/" + names[i], "-f", "null", "-"}).exitCode)
          << names[i] << " no longer decodes";
    }
    if (dialog.GetSafeHwnd() != nullptr) dialog.DestroyWindow();
  }
  // The library and the tag server are locals of this test, so the global pointers to them are
  // cleared before they go out of scope.
  CAutoNumberingDlg::SetProgressWatcher(nullptr);
  CWriteContentInfo::SetId3Core(nullptr);
  SetFileInfoLibrary(nullptr);
}

}  // namespace
