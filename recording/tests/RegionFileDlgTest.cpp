// The region editor dialog on a sox-made recording: it opens with one title
// at 0, cuts at the play position (the new title numbered, its tags copied),
// writes edited tags back into the title on deselection, joins titles, moves
// the detail view with its buttons, shows itself (a PNG of the window) and
// takes its keys.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "appgui/ProgressDlg.h"
#include "config/CRMCounterTable.h"
#include "config/RegistrySettings.h"
#include "config/WriteProtHandler.h"
#include "media/FileInfo.h"
#include "media/OvID3v2Core.h"
#include "media/WriteContentInfo.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "recording/RegionExport.h"
#include "recording/RegionFileDlg.h"
#include "scanning/OrvelFM.h"
#include "webradio/recording/JobWebRadio.h"

namespace {

using sonvera::testing::RunTool;
constexpr int64_t kSecond = 44100;

// An editor with no export folder chosen yet makes the folder of web-radio
// recordings: here one in the test root, not in the user's music folder.
std::wstring TestRecordings() {
  return sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/region-file-dlg-recordings");
}
struct RecordingsInTheTestRoot final : ::testing::Environment {
  void SetUp() override { CJobWebRadio::SetRecordFolder(TestRecordings()); }
};
[[maybe_unused]] ::testing::Environment* const kRecordings =
    ::testing::AddGlobalTestEnvironment(new RecordingsInTheTestRoot);

TEST(RegionFileDlgTitles, ACutTitleIsNumberedAsAPart) {
  const std::wstring S = L" - Teil  ";
  struct Case {
    std::wstring title, numbered;
  } cases[] = {{L"Song", L"Song" + S + L"2"},
               {L"Song" + S + L"2", L"Song" + S + L"3"},
               {L"Song" + S + L"9", L"Song" + S + L"10"},
               {L"Song" + S + L"x", L"Song" + S + L"x" + S + L"2"},
               {L"", L""}};
  for (const Case& c : cases) EXPECT_EQ(CRegionFileDlg::NumberTitle(c.title), c.numbered);
}

CFileInfo* ReadRecord(const std::string& path) {
  auto* record = new CFileInfo();
  record->AddRef();
  const std::wstring mapped = sonvera::win32::HostToMappedPath(path);
  COrvelFM::GetInstance()->GetFileInfo(mapped.c_str(), *record, 0, nullptr, 0, 0);
  return record;
}

void Pump(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::wstring Text(HWND dialog, UINT id) {
  wchar_t text[512] = {};
  ::GetWindowTextW(::GetDlgItem(dialog, id), text, 512);
  return text;
}

TEST(RegionFileDlg, CutsTagsJoinsAndMovesTheViewsOfARecording) {
  if (RunTool({"sox", "--version"}).exitCode != 0) GTEST_SKIP() << "sox missing";
  const std::string dir = sonvera::testing::TestRoot() + "/region-file-dlg";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/take.wav";
  ASSERT_EQ(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "16", "sine", "330",
                     "vol", "0.4", "pad", "0", "0", "pad", "2@6", "pad", "2@12"})
                .exitCode,
            0);
  CFileInfo* file = ReadRecord(path);
  file->SetTitle(L"Mitschnitt");
  {
    CRegionFileDlg dialog(file, 0, nullptr);
    ASSERT_TRUE(dialog.Create(CRegionFileDlg::IDD, nullptr));
    const HWND hwnd = dialog.GetSafeHwnd();
    dialog.ShowWindow(SW_SHOW);
    CRegionMetaInfoList& list = dialog.GetList();
    ASSERT_EQ(list.GetCount(), 1u);
    ASSERT_EQ(list.GetDuration(), 20 * kSecond);
    // The first title is selected and its tags stand in the fields.
    EXPECT_EQ(dialog.GetEditedRegion(), list.GetRegions().front());
    EXPECT_EQ(Text(hwnd, CRegionFileDlg::IDC_EDIT_TITLE), L"Mitschnitt");
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hwnd, CRegionFileDlg::IDC_EDIT_TITLE)));

    // "Neu" at 7 s: a second title with the first one's tags, numbered.
    list.SetPlayPosition(7 * kSecond);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_NEW_MARKER, BN_CLICKED), 0);
    ASSERT_EQ(list.GetCount(), 2u);
    CRegionMetaInfo* second = list.GetRegions().back();
    EXPECT_EQ(second->sampleFilePos, 7 * kSecond);
    EXPECT_TRUE(second->IsSelected());
    EXPECT_EQ(second->title, L"Mitschnitt - Teil  2");
    EXPECT_EQ(Text(hwnd, CRegionFileDlg::IDC_EDIT_TITLE), L"Mitschnitt - Teil  2");
    // A cut too close to a title is dropped.
    list.SetPlayPosition(7 * kSecond + 1000);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_NEW_MARKER, BN_CLICKED), 0);
    EXPECT_EQ(list.GetCount(), 2u);

    // An edited artist and year go into the title when another is selected.
    ::SetWindowTextW(::GetDlgItem(hwnd, CRegionFileDlg::IDC_EDT_ARTIST), L"Band");
    ::SetWindowTextW(::GetDlgItem(hwnd, CRegionFileDlg::IDC_EDT_YEAR), L"-3");
    list.SetModified(false);
    list.SelectOnly(list.GetRegions().front());
    EXPECT_EQ(second->author, L"Band");
    EXPECT_EQ(second->year, 0);
    EXPECT_TRUE(list.IsModified());
    EXPECT_EQ(Text(hwnd, CRegionFileDlg::IDC_EDIT_TITLE), L"Mitschnitt");

    // The detail view's buttons: zoom in narrows the range, "-->" moves it.
    list.SetPlayPosition(7 * kSecond);
    list.SetDetailRange(0, 20 * kSecond);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_PLUS, BN_CLICKED), 0);
    const int64_t span = list.GetDetailEnd() - list.GetDetailStart();
    EXPECT_EQ(span, static_cast<int64_t>(20 * kSecond / 1.5));
    const int64_t start = list.GetDetailStart();
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_RIGHT, BN_CLICKED), 0);
    EXPECT_EQ(list.GetDetailStart(), start + std::min(span / 4, 20 * kSecond - (start + span)));

    // Wait for the wave and look at the dialog.
    list.SelectOnly(second);
    list.SetDetailRange(0, 20 * kSecond);
    for (int i = 0; i < 100; ++i) {
      int16_t lo = 0, hi = 0;
      if (list.GetPeaks(0, 20 * kSecond, &lo, &hi) == eWaveComplete) break;
      Pump(50);
    }
    Pump(600);
    dialog.GetDetail().Refresh();
    dialog.GetOverview().Refresh();
    // The whole window painted afresh, children too, before it is saved.
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(100);
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(hwnd, sonvera::testing::ScreenshotPath("region-file-dlg.png")));

    // "X" joins the selected title with the previous one.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_DEL_MARKER, BN_CLICKED), 0);
    EXPECT_EQ(list.GetCount(), 1u);

    // The keys: "T" cuts, "G" joins, but not while an edit field has the
    // focus (the letter is typed there).
    const auto key = [&](UINT vk) {
      for (UINT message : {UINT(WM_KEYDOWN), UINT(WM_KEYUP)}) {
        MSG msg{};
        msg.hwnd = ::GetFocus() != nullptr ? ::GetFocus() : hwnd;
        msg.message = message;
        msg.wParam = vk;
        msg.lParam = message == WM_KEYDOWN ? 1 : (1 | 0xC0000000);
        if (!dialog.PreTranslateMessage(&msg)) {
          ::TranslateMessage(&msg);
          ::DispatchMessageW(&msg);
        }
      }
      Pump(100);
    };
    ::SetFocus(hwnd);
    list.SetPlayPosition(12 * kSecond);
    key('T');
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetRegions().back()->sampleFilePos, 12 * kSecond);
    ::SetFocus(::GetDlgItem(hwnd, CRegionFileDlg::IDC_EDIT_TITLE));
    key('G');
    EXPECT_EQ(list.GetCount(), 2u);
    ::SetFocus(hwnd);
    key('G');
    EXPECT_EQ(list.GetCount(), 1u);

    // Apply-to-all: titles at 0, 7 s, 12 s and 19 s; the one at 7 s moved
    // by 1.5 s takes those after it along, the last one stopping at the end.
    for (int64_t at : {7 * kSecond, 12 * kSecond, 19 * kSecond}) {
      list.SetPlayPosition(at);
      key('T');
    }
    ASSERT_EQ(list.GetCount(), 4u);
    const auto startOf = [&](size_t i) {
      auto it = list.GetRegions().begin();
      std::advance(it, i);
      return (*it)->sampleFilePos;
    };
    list.SelectIndex(0, false);
    list.SelectAll(false);
    auto it = std::next(list.GetRegions().begin());
    list.SelectOnly(*it);
    ASSERT_EQ(dialog.GetEditedRegion(), *it);
    list.SetRegionStart(*it, 8 * kSecond + kSecond / 2, true);
    EXPECT_EQ(Text(hwnd, CRegionFileDlg::IDC_BTN_APPLY_TO_ALL), L"+ 00:01    Auf alle folgenden ");
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_APPLY_TO_ALL, BN_CLICKED), 0);
    EXPECT_EQ(startOf(0), 0);
    EXPECT_EQ(startOf(1), 8 * kSecond + kSecond / 2);
    EXPECT_EQ(startOf(2), 13 * kSecond + kSecond / 2);
    EXPECT_EQ(startOf(3), 20 * kSecond);
    EXPECT_EQ(Text(hwnd, CRegionFileDlg::IDC_BTN_APPLY_TO_ALL), L"+ 00:00    Auf alle folgenden ");
    // Unchanged since: a second click moves nothing.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_APPLY_TO_ALL, BN_CLICKED), 0);
    EXPECT_EQ(startOf(2), 13 * kSecond + kSecond / 2);
  }
  file->Release();
}

// The editor with an export that notes the files handed to the library scan.
struct NotingExport final : CRegionExport {
  using CRegionExport::CRegionExport;
  std::vector<std::wstring>* scanned = nullptr;
  void QueueLibraryScan(const OvOSAL::OvPath& path) override {
    scanned->push_back(static_cast<const wchar_t*>(path.ToString()));
  }
};
struct Editor final : CRegionFileDlg {
  using CRegionFileDlg::CRegionFileDlg;
  std::vector<std::wstring> scanned;
  std::unique_ptr<CRegionExport> CreateExport() override {
    auto exporter = std::make_unique<NotingExport>(GetList().GetFile(), L"sonvera");
    exporter->scanned = &scanned;
    return exporter;
  }
};

double SoxiSeconds(const std::string& path) {
  const auto r = RunTool({"soxi", "-D", path});
  return r.exitCode == 0 ? std::stod(r.out) : -1;
}

std::string Tag(const std::string& path, const std::string& name) {
  const auto r = RunTool({"ffprobe", "-v", "quiet", "-show_entries", "format_tags=" + name, "-of",
                          "default=noprint_wrappers=1:nokey=1", path});
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Ten seconds of MP3: titles from 0, 4 s (only 0.3 s long), 4.3 s and a
// skipped stretch from 8 s. Exporting all writes the first and the third
// title under their numbers (the short one keeps its number 02 unused);
// the single export of the third title lands beside an existing file.
TEST(RegionFileDlg, ExportsTitlesAsMp3FilesOfTheirOwn) {
  if (RunTool({"lame", "--version"}).exitCode != 0 || RunTool({"soxi"}).exitCode < 0) GTEST_SKIP() << "lame missing";
  const std::string dir = sonvera::testing::TestRoot() + "/region-file-dlg-export";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/out");
  const std::string wav = dir + "/rec.wav";
  const std::string mp3 = dir + "/rec.mp3";
  ASSERT_EQ(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "10", "sine", "440",
                     "vol", "0.5"})
                .exitCode,
            0);
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "128", wav, mp3}).exitCode, 0);
  // The exported titles' tags go through the program's ID3v2 tag server.
  static COvID3v2Core id3{sonvera::win32::HostToMappedPath(std::string(RECORDING_PROGRAM_DIR) + "/OvID3v2.dll").c_str()};
  ASSERT_TRUE(id3.IsAvailable());
  CWriteContentInfo::SetId3Core(&id3);
  CFileInfo* file = ReadRecord(mp3);
  ASSERT_EQ(file->GetFileType(), CFileInfo::eTypeMp3);
  {
    Editor dialog(file, 0, nullptr);
    ASSERT_TRUE(dialog.Create(CRegionFileDlg::IDD, nullptr));
    CRegionMetaInfoList& list = dialog.GetList();
    for (int64_t at : {4 * kSecond, 4 * kSecond + 13230, 8 * kSecond}) {
      list.SetPlayPosition(at);
      dialog.OnNewMarker();
    }
    ASSERT_EQ(list.GetCount(), 4u);
    // Deselected first: the edit fields are the tags of a selected title.
    list.SelectAll(false);
    const wchar_t* titles[] = {L"Eins", L"Zwei", L"Drei", L"Rest"};
    int i = 0;
    for (CRegionMetaInfo* r : list.GetRegions()) {
      r->author = L"Anna";
      r->title = titles[i++];
    }
    list.GetRegions().back()->skipFile = true;

    const int written = dialog.ExportAllTo(sonvera::win32::HostToMappedPath(dir + "/out"));
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/out")) names += entry.path().filename().string() + " ";
    EXPECT_EQ(written, 2) << names;
    const std::string first = dir + "/out/01_Anna-Eins.mp3";
    const std::string third = dir + "/out/03_Anna-Drei.mp3";
    ASSERT_TRUE(std::filesystem::exists(first));
    ASSERT_TRUE(std::filesystem::exists(third));
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/02_Anna-Zwei.mp3"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/04_Anna-Rest.mp3"));
    EXPECT_NEAR(SoxiSeconds(first), 4.0, 0.1);
    EXPECT_NEAR(SoxiSeconds(third), 3.7, 0.1);
    EXPECT_EQ(Tag(first, "artist"), "Anna");
    EXPECT_EQ(Tag(third, "title"), "Drei");
    EXPECT_EQ(dialog.scanned.size(), 2u);

    // The single export of the selected third title: a taken name gets "_0".
    auto it = std::next(list.GetRegions().begin(), 2);
    list.SelectOnly(*it);
    const std::string single = dir + "/out/drei.mp3";
    ASSERT_TRUE(dialog.ExportSelectedTo(sonvera::win32::HostToMappedPath(single)));
    ASSERT_TRUE(dialog.ExportSelectedTo(sonvera::win32::HostToMappedPath(single)));
    EXPECT_NEAR(SoxiSeconds(single), 3.7, 0.1);
    EXPECT_NEAR(SoxiSeconds(dir + "/out/drei_0.mp3"), 3.7, 0.1);
  }
  file->Release();
}

// "Speichern && Schließen" stores the regions with the MP3 recording: the
// editor opened again on the file read anew shows the cut with its tags,
// unmodified; a join saved then leaves one title again. The audio stays.
TEST(RegionFileDlg, SavedCutsAreThereWhenTheRecordingIsOpenedAgain) {
  if (RunTool({"lame", "--version"}).exitCode != 0 || RunTool({"soxi"}).exitCode < 0) GTEST_SKIP() << "lame missing";
  const std::string dir = sonvera::testing::TestRoot() + "/region-file-dlg-save";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string wav = dir + "/rec.wav";
  const std::string mp3 = dir + "/rec.mp3";
  ASSERT_EQ(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "10", "sine", "440",
                     "vol", "0.5"})
                .exitCode,
            0);
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "128", "--tt", "Mitschnitt", wav, mp3}).exitCode, 0);
  const double seconds = SoxiSeconds(mp3);
  const auto starts = [](CRegionMetaInfoList& list) {
    std::vector<int64_t> out;
    for (const CRegionMetaInfo* r : list.GetRegions()) out.push_back(r->sampleFilePos);
    return out;
  };
  const int savesBefore = g_crmRegionFile_SaveCuts.GetValue();
  {
    CFileInfo* file = ReadRecord(mp3);
    CRegionFileDlg dialog(file, 0, nullptr);
    ASSERT_TRUE(dialog.Create(CRegionFileDlg::IDD, nullptr));
    dialog.ShowWindow(SW_SHOW);
    const HWND hwnd = dialog.GetSafeHwnd();
    dialog.GetList().SetPlayPosition(5 * kSecond);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_NEW_MARKER, BN_CLICKED), 0);
    ASSERT_EQ(starts(dialog.GetList()), (std::vector<int64_t>{0, 5 * kSecond}));
    ::SetWindowTextW(::GetDlgItem(hwnd, CRegionFileDlg::IDC_EDT_ARTIST), L"Band");
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_CLOSE, BN_CLICKED), 0);
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    file->Release();
  }
  // Each save counts once in the usage statistics.
  EXPECT_EQ(g_crmRegionFile_SaveCuts.GetValue() - savesBefore, 1);
  EXPECT_NEAR(SoxiSeconds(mp3), seconds, 0.03);
  {
    CFileInfo* file = ReadRecord(mp3);
    CRegionFileDlg dialog(file, 1, nullptr);
    ASSERT_TRUE(dialog.Create(CRegionFileDlg::IDD, nullptr));
    const HWND hwnd = dialog.GetSafeHwnd();
    CRegionMetaInfoList& list = dialog.GetList();
    ASSERT_EQ(starts(list), (std::vector<int64_t>{0, 5 * kSecond}));
    EXPECT_FALSE(list.IsModified());
    EXPECT_EQ(list.GetRegions().front()->title, L"Mitschnitt");
    EXPECT_EQ(list.GetRegions().back()->title, L"Mitschnitt - Teil  2");
    // The title of the stored select index is the edited one.
    EXPECT_EQ(Text(hwnd, CRegionFileDlg::IDC_EDT_ARTIST), L"Band");
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_DEL_MARKER, BN_CLICKED), 0);
    ASSERT_EQ(list.GetCount(), 1u);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_CLOSE, BN_CLICKED), 0);
    file->Release();
  }
  EXPECT_EQ(g_crmRegionFile_SaveCuts.GetValue() - savesBefore, 2);
  {
    CFileInfo* file = ReadRecord(mp3);
    CRegionFileDlg dialog(file, 0, nullptr);
    EXPECT_EQ(starts(dialog.GetList()), std::vector<int64_t>{0});
    file->Release();
  }
  EXPECT_NEAR(SoxiSeconds(mp3), seconds, 0.03);
}

// The progress dialog of the export of all titles as the editor drives it:
// what it was told, and its "Abbrechen" pressed before a chosen title.
struct NotedProgress final : CProgressMessageDlg {
  NotedProgress(CWnd* parent, int cancelAt) : CProgressMessageDlg(parent, IDD_PROGRESS_1BAR_2TXT), cancelAt(cancelAt) {}
  using CProgressMessageDlg::SetText2;
  void PumpMessages() override {
    CProgressMessageDlg::PumpMessages();
    ++pumps;
    if (pumps == cancelAt) SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
  BOOL SetText2(const wchar_t* text) override {
    texts.push_back(text);
    return CProgressMessageDlg::SetText2(text);
  }
  void SetProgress(int percent) override {
    percents.push_back(percent);
    CProgressMessageDlg::SetProgress(percent);
  }
  int cancelAt;
  int pumps = 0;
  std::vector<std::wstring> texts;
  std::vector<int> percents;
};

// Twelve seconds of MP3 in three titles (the third without a title) and a
// skipped end: the progress names each title with its number of three and
// its share before it is written; "Abbrechen" before the third leaves it
// unwritten, the two before it stay.
TEST(RegionFileDlg, TheExportOfAllTitlesShowsItsProgressAndStopsWhenCancelled) {
  if (RunTool({"lame", "--version"}).exitCode != 0 || RunTool({"soxi"}).exitCode < 0) GTEST_SKIP() << "lame missing";
  const std::string dir = sonvera::testing::TestRoot() + "/region-file-dlg-progress";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/cancelled");
  std::filesystem::create_directories(dir + "/whole");
  const std::string wav = dir + "/rec.wav";
  const std::string mp3 = dir + "/rec.mp3";
  ASSERT_EQ(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "12", "sine", "440",
                     "vol", "0.5"})
                .exitCode,
            0);
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "128", wav, mp3}).exitCode, 0);
  CFileInfo* file = ReadRecord(mp3);
  {
    Editor dialog(file, 0, nullptr);
    ASSERT_TRUE(dialog.Create(CRegionFileDlg::IDD, nullptr));
    dialog.ShowWindow(SW_SHOW);
    CRegionMetaInfoList& list = dialog.GetList();
    for (int64_t at : {3 * kSecond, 6 * kSecond, 9 * kSecond}) {
      list.SetPlayPosition(at);
      dialog.OnNewMarker();
    }
    ASSERT_EQ(list.GetCount(), 4u);
    list.SelectAll(false);
    const wchar_t* titles[] = {L"Eins", L"Zwei", L"", L""};
    int i = 0;
    for (CRegionMetaInfo* r : list.GetRegions()) {
      r->author = L"Anna";
      r->title = titles[i++];
    }
    list.GetRegions().back()->skipFile = true;

    NotedProgress cancelled(&dialog, 3);
    ASSERT_TRUE(cancelled.Create(IDD_PROGRESS_1BAR_2TXT, &dialog));
    cancelled.SetText1(L"Export");
    cancelled.ShowWindow(SW_SHOW);
    EXPECT_EQ(dialog.ExportAllTo(sonvera::win32::HostToMappedPath(dir + "/cancelled"), &cancelled), 2);
    EXPECT_TRUE(cancelled.IsCancelled());
    EXPECT_EQ(cancelled.texts, (std::vector<std::wstring>{L"Der Titel Eins (1 / 3) wird exportiert.",
                                                          L"Der Titel Zwei (2 / 3) wird exportiert."}));
    EXPECT_EQ(cancelled.percents, (std::vector<int>{33, 66}));
    EXPECT_TRUE(std::filesystem::exists(dir + "/cancelled/01_Anna-Eins.mp3"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/cancelled/02_Anna-Zwei.mp3"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/cancelled/03_Anna-.mp3"));
    cancelled.Destroy();

    NotedProgress whole(&dialog, 0);
    ASSERT_TRUE(whole.Create(IDD_PROGRESS_1BAR_2TXT, &dialog));
    EXPECT_EQ(dialog.ExportAllTo(sonvera::win32::HostToMappedPath(dir + "/whole"), &whole), 3);
    ASSERT_EQ(whole.texts.size(), 3u);
    EXPECT_EQ(whole.texts[2], L"Der Titel 3 von 3 wird exportiert.");
    EXPECT_EQ(whole.percents, (std::vector<int>{33, 66, 100}));
    EXPECT_NEAR(SoxiSeconds(dir + "/whole/03_Anna-.mp3"), 3.0, 0.1);
    whole.Destroy();
  }
  file->Release();
}

std::wstring ExportPath() {
  CRegString setting(L"RegionEditor", L"ExportPath", L"", 0);
  setting.Load();
  return static_cast<const wchar_t*>(setting);
}

// Stored even when empty (a setting at its default is not written).
void SetExportPath(const std::wstring& path) {
  CRegString setting(L"RegionEditor", L"ExportPath", L"?", 0);
  setting = path.c_str();
  setting.Store();
}

// Until a first export chose a folder, the exports start in the folder of
// web-radio recordings, made when the editor opens; a chosen folder stays.
TEST(RegionFileDlg, ExportsStartInTheWebRadioRecordingsUntilAFolderWasChosen) {
  const std::string dir = sonvera::testing::TestRoot() + "/region-file-dlg-exportpath";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/chosen");
  const std::wstring recordings = sonvera::win32::HostToMappedPath(dir + "/Musik/Webradio-Aufnahmen");
  const std::wstring chosen = sonvera::win32::HostToMappedPath(dir + "/chosen") + L"\\";
  CJobWebRadio::SetRecordFolder(recordings);
  struct Case {
    std::wstring before, after;
  } cases[] = {{L"", recordings}, {chosen, chosen}};
  for (const Case& c : cases) {
    SetExportPath(c.before);
    { CRegionFileDlg dialog(nullptr, 0, nullptr); }
    EXPECT_EQ(ExportPath(), c.after);
  }
  // The recordings' folder named with a trailing separator is stored without.
  CJobWebRadio::SetRecordFolder(recordings + L"\\");
  SetExportPath(L"");
  { CRegionFileDlg dialog(nullptr, 0, nullptr); }
  EXPECT_EQ(ExportPath(), recordings);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/Musik/Webradio-Aufnahmen"));
  CJobWebRadio::SetRecordFolder(TestRecordings());
  SetExportPath(L"");
}

// The write-protection prompt of a user who keeps a read-only file as it is.
struct KeepsItReadOnly final : IWriteProtHandlerUI {
  bool AskWriteProtectedMedia(const wchar_t*, int, int*, int*) override { return false; }
  bool AskAccessDenied(const wchar_t*, int, int*, int*) override { return false; }
  bool AskClearReadOnly(const wchar_t* path, int, int*, int*, int*) override {
    asked = path;
    return false;
  }
  bool AskClearSystem(const wchar_t*, int, int*, int*, int*) override { return false; }
  std::wstring asked;
};

CRegionFileDlg* g_running = nullptr;
constexpr int kStillOpen = 4711;

// A read-only recording whose protection the user keeps is not edited: the
// editor ends with IDCANCEL before it shows, and the file stays as it was.
TEST(RegionFileDlg, ARecordingTheUserKeepsReadOnlyIsNotEdited) {
  if (RunTool({"lame", "--version"}).exitCode != 0) GTEST_SKIP() << "lame missing";
  const std::string dir = sonvera::testing::TestRoot() + "/region-file-dlg-readonly";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string wav = dir + "/rec.wav";
  const std::string mp3 = dir + "/rec.mp3";
  ASSERT_EQ(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine", "440"})
                .exitCode,
            0);
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "128", wav, mp3}).exitCode, 0);
  std::filesystem::permissions(mp3, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                        std::filesystem::perms::others_read);
  const auto size = std::filesystem::file_size(mp3);
  KeepsItReadOnly prompt;
  IWriteProtHandlerUI* const previous = CWriteContentInfo::GetRegisteredPrompt();
  CWriteContentInfo::RegisterPrompt(&prompt);
  CFileInfo* file = ReadRecord(mp3);
  {
    CRegionFileDlg dialog(file, 0, nullptr);
    g_running = &dialog;
    // An editor that shows is ended from outside after a while.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 3000, [](HWND, UINT, UINT_PTR, DWORD) {
      if (g_running != nullptr && g_running->GetSafeHwnd() != nullptr) g_running->EndDialog(kStillOpen);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ::KillTimer(nullptr, timer);
    g_running = nullptr;
  }
  EXPECT_EQ(prompt.asked, sonvera::win32::HostToMappedPath(mp3));
  EXPECT_EQ(std::filesystem::file_size(mp3), size);
  file->Release();
  CWriteContentInfo::RegisterPrompt(previous);
  std::filesystem::permissions(mp3, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

}  // namespace

namespace {

// Skin heights of the editor as a skin's "TitelEditor" section gives them.
struct EditorSkinHost final : IJorvoDialogHost {
  void ShowHelpTopic(CCRMHelp&, DWORD, UINT) override {}
  void CloseSplash() override {}
  bool GetSkinIntValues(const wchar_t* section, const wchar_t* key, std::vector<int>& values) override {
    if (std::wstring(section) != L"TitelEditor") return false;
    if (std::wstring(key) == L"DlgHeightExpert") values = {560};
    else if (std::wstring(key) == L"DlgHeightEasy") values = {420};
    else return false;
    return true;
  }
  CKeyboardHandlerBase* GetMainKeyboardHandler() override { return nullptr; }
};

bool Shown(HWND dialog, UINT id) { return ::IsWindowVisible(::GetDlgItem(dialog, id)) != FALSE; }

// Whether the control lies wholly inside the dialog's window.
bool Inside(HWND dialog, UINT id) {
  RECT window{}, item{};
  ::GetWindowRect(dialog, &window);
  ::GetWindowRect(::GetDlgItem(dialog, id), &item);
  return item.left >= window.left && item.right <= window.right && item.top >= window.top &&
         item.bottom <= window.bottom;
}

int WindowHeight(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return r.bottom - r.top;
}

}  // namespace

// Easy mode (the default) hides the tag fields, "apply to all" and "save
// all" in a lower window whose buttons stay reachable; "Erweitert >>" (or
// "X") shows them in a taller one, and the mode is kept for the next editor.
TEST(RegionFileDlg, ExpertModeShowsTheTagFieldsInATallerWindowAndTheModeIsKept) {
  if (RunTool({"sox", "--version"}).exitCode != 0) GTEST_SKIP() << "sox missing";
  const std::string dir = sonvera::testing::TestRoot() + "/region-file-dlg-expert";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/take.wav";
  ASSERT_EQ(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "4", "sine", "330"})
                .exitCode,
            0);
  {
    CRegBOOL expert(L"RegionEditor", L"ExpertMode", 0, 0);
    expert = 0;
    expert.Store();
  }
  const UINT expertOnly[] = {CRegionFileDlg::IDC_EDIT_TITLE,     CRegionFileDlg::IDC_EDT_ARTIST,
                             CRegionFileDlg::IDC_EDT_ALBUM,      CRegionFileDlg::IDC_EDT_GENRE,
                             CRegionFileDlg::IDC_EDT_YEAR,       CRegionFileDlg::IDC_STC_TITLE,
                             CRegionFileDlg::IDC_STC_YEAR,       CRegionFileDlg::IDC_BTN_APPLY_TO_ALL,
                             CRegionFileDlg::IDC_BTN_EXPORT_ALL, CRegionFileDlg::IDC_STC_TITLE_INFO};
  const UINT always[] = {CRegionFileDlg::IDC_BTN_EXPERT, CRegionFileDlg::IDC_BTN_CLOSE,
                         CRegionFileDlg::IDC_MY_CANCEL_BUTTON, CRegionFileDlg::IDC_BTN_EXPORT,
                         CRegionFileDlg::IDC_BTN_PLAY, CRegionFileDlg::IDC_CHK_SKIP};
  CFileInfo* file = ReadRecord(path);
  {
    CRegionFileDlg dialog(file, 0, nullptr);
    ASSERT_TRUE(dialog.Create(CRegionFileDlg::IDD, nullptr));
    const HWND hwnd = dialog.GetSafeHwnd();
    dialog.ShowWindow(SW_SHOW);
    Pump(50);
    EXPECT_EQ(WindowHeight(hwnd), 400);
    EXPECT_EQ(Text(hwnd, CRegionFileDlg::IDC_BTN_EXPERT), L"Erweitert >>");
    for (UINT id : expertOnly) EXPECT_FALSE(Shown(hwnd, id)) << id << " shows in easy mode";
    for (UINT id : always) {
      EXPECT_TRUE(Shown(hwnd, id)) << id;
      EXPECT_TRUE(Inside(hwnd, id)) << id << " lies outside the easy window";
    }
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(hwnd, sonvera::testing::ScreenshotPath("region-file-dlg-easy.png")));

    // "X" switches to expert mode.
    ::SetFocus(hwnd);
    for (UINT message : {UINT(WM_KEYDOWN), UINT(WM_KEYUP)}) {
      MSG msg{};
      msg.hwnd = hwnd;
      msg.message = message;
      msg.wParam = 'X';
      msg.lParam = message == WM_KEYDOWN ? 1 : (1 | 0xC0000000);
      if (!dialog.PreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
    }
    Pump(100);
    EXPECT_TRUE(CRegionFileDlg::IsExpertMode());
    EXPECT_EQ(WindowHeight(hwnd), 600);
    EXPECT_EQ(Text(hwnd, CRegionFileDlg::IDC_BTN_EXPERT), L"<< Einfach");
    for (UINT id : expertOnly) {
      EXPECT_TRUE(Shown(hwnd, id)) << id << " hidden in expert mode";
      EXPECT_TRUE(Inside(hwnd, id)) << id << " lies outside the expert window";
    }
    EXPECT_TRUE(
        sonvera::gdi::testing::SaveWindowPng(hwnd, sonvera::testing::ScreenshotPath("region-file-dlg-expert.png")));
  }
  {
    // The next editor opens in expert mode, at the skin's heights; the
    // button goes back to easy mode.
    EditorSkinHost host;
    IJorvoDialogHost* previous = GetJorvoDialogHost();
    SetJorvoDialogHost(&host);
    CRegionFileDlg dialog(file, 0, nullptr);
    ASSERT_TRUE(dialog.Create(CRegionFileDlg::IDD, nullptr));
    const HWND hwnd = dialog.GetSafeHwnd();
    dialog.ShowWindow(SW_SHOW);
    EXPECT_EQ(WindowHeight(hwnd), 560);
    EXPECT_TRUE(Shown(hwnd, CRegionFileDlg::IDC_EDIT_TITLE));
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_EXPERT, BN_CLICKED), 0);
    EXPECT_FALSE(CRegionFileDlg::IsExpertMode());
    EXPECT_EQ(WindowHeight(hwnd), 420);
    EXPECT_FALSE(Shown(hwnd, CRegionFileDlg::IDC_EDIT_TITLE));
    for (UINT id : always) EXPECT_TRUE(Inside(hwnd, id)) << id << " lies outside the skin's easy window";
    SetJorvoDialogHost(previous);
  }
  file->Release();
}
