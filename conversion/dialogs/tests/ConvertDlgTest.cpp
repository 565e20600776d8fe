// The conversion dialog headless with the default skin's layout, over the
// real conversion thread: queued files are converted and reported, the
// batch's shares, errors collected and shown once, cancelling.
#include "conversion/dialogs/ConvertDlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/CRMCounterTable.h"
#include "config/SettingsEncoding.h"
#include "conversion/ConversionInfo.h"
#include "conversion/EncFileInfo.h"
#include "conversion/Encoders.h"
#include "conversion/LameMP3Encoder.h"
#include "conversion/dialogs/ConversionInstall.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

// The comma expression runs setenv while the program's statics are initialised, ahead of the test
// bodies that create windows. The last argument 0 leaves a value that is already in the
// environment alone, so a run can still choose another mode from outside.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using convtest::ListDir;
using convtest::MakeWav;
using convtest::ScratchDir;
using convtest::WinPath;
using infodlg_test::App;
using infodlg_test::Pump;

// One message at a time, so that a condition is seen while the thread's
// notices keep coming.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 30000) {
  // The steady clock keeps the limit right when the system time is changed during a run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    // The condition is tested before the deadline, so a condition that becomes true in the last
    // round still counts as reached.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG m;
    // One message is taken per round and the condition is tested again before the next. A loop
    // that emptied the queue first could run past a state that lasts for a single notice.
    if (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    } else {
      // With the queue empty this sleeps until input comes, for 5 ms at most. The limit matters
      // because the conversion thread can change what the condition looks at, such as a file on
      // disk, without sending this thread a message.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }
}

std::vector<std::wstring> g_messages;
// Takes the place of the message box: the text is kept and IDOK returned at once, so no modal box
// halts a test that nobody is there to answer.
int RecordMessage(const wchar_t* text, UINT) {
  g_messages.push_back(text);
  return IDOK;
}

// The dialog's host as the tests see it: each callback writes down what it was told, and the
// playlist calls keep just enough state for the playback rule to be tried without a player.
struct Host : IConvertDlgHost {
  std::vector<std::wstring> created;
  std::vector<double> sharesSeen;
  std::vector<std::wstring> loaded;
  std::vector<int> playlists;
  CConvertDlg* dialog = nullptr;
  void OnFileCreated(const wchar_t* path) override {
    created.push_back(path);
    // The share is read inside the callback, so it is the value at the moment of the notice. The
    // file being reported is not yet counted in it: with 1 s, 1 s and 3 s queued, the second
    // notice reads 200 and the third 400.
    if (dialog != nullptr) sharesSeen.push_back(dialog->GetFinishedShare());
  }
  bool AppendToPlaylist(int id, const wchar_t*) override {
    playlists.push_back(id);
    // The count grows with the append, so a later GetPlaylistEntryCount includes the new title. An
    // id that is not in the map starts at 0 here and then has one entry.
    ++entries[id];
    return true;
  }
  // Player playlists by id with their entry counts; the main one holds
  // three titles to begin with.
  std::map<int, int> entries{{2951, 3}, {2970, 3}};
  std::vector<std::pair<int, int>> started;
  bool nothingPlaying = true;
  int GetPlaylistEntryCount(int id) override {
    auto it = entries.find(id);
    // -1 stands for a playlist that does not exist, as distinct from 0 for an empty one.
    return it != entries.end() ? it->second : -1;
  }
  bool StartPlayback(int id, int index) override {
    if (!nothingPlaying) return false;
    // A refused start is not recorded. An accepted one makes the host busy, so a second request in
    // the same batch would be refused and the list holds one pair at most until the flag is set
    // again.
    started.emplace_back(id, index);
    nothingPlaying = false;
    return true;
  }
  void QueueLoadFiles(const std::vector<OvOSAL::OvString>& paths) override {
    for (const OvOSAL::OvString& p : paths) loaded.push_back(static_cast<const wchar_t*>(p));
  }
};

// The sources are made once for the whole suite, while the output folder, host, main window and
// library object are new for each test. The dialog, its host and the encoder registration are
// global to the program, so TearDown has to undo what SetUp installed, or the next test would meet
// pointers into a destroyed fixture.
class ConvertDlgTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without sox ok_ stays false, and SetUp then skips each test instead of failing it.
    if (!convtest::HaveTool("sox")) return;
    dir_ = ScratchDir("convertdlg");
    // The lengths carry the expectations below: a, b and c add up to 5 s, and long.wav lasts long
    // enough to be cancelled halfway.
    ok_ = MakeWav(dir_ + "/a.wav", 1.0) && MakeWav(dir_ + "/b.wav", 1.0) && MakeWav(dir_ + "/c.wav", 3.0) &&
          MakeWav(dir_ + "/long.wav", 120.0);
    // 3000 letters x hold no RIFF header, so the name says WAV but there is nothing to decode;
    // this is the file that has to fail.
    convtest::WriteBytes(dir_ + "/broken.wav", std::string(3000, 'x'));
    // A WAV whose data chunk announces 2 s and whose file holds 1 s of it.
    if (ok_ && MakeWav(dir_ + "/whole.wav", 2.0)) {
      const std::string wav = convtest::ReadBytes(dir_ + "/whole.wav");
      const size_t data = wav.find("data");
      // The cut keeps everything up to the chunk's id, its 8 bytes of id and size, and 176400
      // bytes of samples. At 4 bytes per stereo 16-bit frame these are 44100 frames, or 1 s. The
      // size field is untouched and goes on announcing 2 s. The test for npos comes first, so the
      // sum is not formed from a missing position.
      ok_ = data != std::string::npos && convtest::WriteBytes(dir_ + "/cut.wav", wav.substr(0, data + 8 + 176400));
    } else {
      ok_ = false;
    }
  }
  void SetUp() override {
    if (!ok_) GTEST_SKIP() << "sox is needed";
    // Static, because the configuration manager is given its address and TearDown does not take it
    // back; the object has to outlive the single fixture.
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    conversion::RegisterEncoders();
    // The jobs take each type's defaults, not a block an earlier case stored.
    convtest::ForgetStoredEncoderBlocks();
    media_detail::COrvelFM::SetInstance(&fm_);
    CConversionManager::SetMessageHandler(&RecordMessage);
    CConvertDlg::SetHost(&host_);
    g_messages.clear();
    out_ = ScratchDir("convertdlg_out");
    ASSERT_TRUE(main_.Make());
    App().m_pMainWnd = &main_;
    // Set and stored anew for each test, since one of them switches the automatic closing off and
    // the stored value would otherwise reach the tests after it.
    g_regOptions_AutoCloseProgressDlg = 1;
    g_regOptions_AutoCloseProgressDlg.Store();
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp. Nothing was installed in that case, so there is
    // nothing to undo.
    if (!ok_) return;
    // The dialog goes first, while its host, the main window and the message handler still exist;
    // then the conversion is shut down, and the messages left over are pumped before the main
    // window is destroyed. The global pointers are cleared last, before the members they point to
    // end with the fixture.
    CConvertDlg::DestroyInstance();
    conversion::ShutdownConversion();
    Pump();
    App().m_pMainWnd = nullptr;
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
    Pump();
    CConvertDlg::SetHost(nullptr);
    CConversionManager::SetMessageHandler(nullptr);
    media_detail::COrvelFM::SetInstance(nullptr);
    conversion::UnregisterEncoders();
  }
  // Builds a job for one of the suite's files, with the type's default settings and a destination
  // in out_. The caller receives one reference and must release it. The play length is set by name
  // and not measured: c.wav gets 3 s and all others 1 s, long.wav included.
  CConversionInfo* Job(const std::string& name, int type = eEncFlac) {
    CFileInfo record;
    const std::wstring path = WinPath(dir_ + "/" + name);
    media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path.c_str()), record, 0, 0);
    // A file the library can't read may leave the record without a path. The job needs one all the
    // same, as the error line names the source file.
    if (record.GetPath().IsEmpty()) record.SetPathText(path.c_str());
    // The library's record knows the play length (100-ns units).
    record.SetStreamLength(name == "c.wav" ? 30000000 : 10000000);
    EncoderSettings settings{};
    CAudioEncoder::InitDefaultSettings(type, &settings);
    settings.type = type;
    auto* job = new CConversionInfo(record, settings);
    job->AddRef();
    job->SetPlaylistId(2951);
    CEncFileInfo templ;
    templ.SetDestinationFolder(WinPath(out_).c_str());
    templ.SetUseSubFolder(false);
    job->SetDestinationRecord(&templ);
    EXPECT_TRUE(job->MakeDestinationPath(templ));
    return job;
  }
  bool Queue(CConvertDlg& dialog, const std::string& name, int type = eEncFlac, bool autoStart = false,
             int playlistId = 2951) {
    CConversionInfo* job = Job(name, type);
    job->SetPlaylistId(playlistId);
    // The reference from Job is given up right after AddJob, whether the job was taken or not. A
    // queued job therefore lives on by references held elsewhere, and the tests must not touch it
    // afterwards.
    const bool queued = dialog.AddJob(job, autoStart);
    job->Release();
    return queued;
  }

  static inline std::string dir_;
  static inline bool ok_ = false;
  std::string out_;
  COVGUIUtils utils_;
  media_detail::COrvelFM fm_;
  Host host_;
  infodlg_test::MainWindow main_;
};

TEST_F(ConvertDlgTest, QueuedFilesAreConvertedWithTheirSharesAndTheDialogCloses) {
  CConvertDlg* dialog = CConvertDlg::GetInstance(&main_);
  ASSERT_NE(dialog, nullptr);
  // From here on the host also samples the finished share at each created file; without the dialog
  // pointer sharesSeen stays empty.
  host_.dialog = dialog;
  EXPECT_FALSE(::IsWindowVisible(dialog->GetSafeHwnd()));  // it starts hidden
  ASSERT_TRUE(Queue(*dialog, "a.wav"));
  EXPECT_TRUE(::IsWindowVisible(dialog->GetSafeHwnd()));  // and shows with its first job
  // The three layout texts of the conversion exist.
  for (UINT id : {4774u, 4773u, 4682u}) EXPECT_NE(::GetDlgItem(dialog->GetSafeHwnd(), id), nullptr) << id;
  // The handle is kept because the dialog ends by itself after the last job. From then on the
  // tests ask IsWindow about the handle and do not use the dialog pointer.
  HWND window = dialog->GetSafeHwnd();
  for (const char* name : {"b.wav", "c.wav"}) ASSERT_TRUE(Queue(*dialog, name));
  EXPECT_EQ(dialog->GetAddedCount(), 3);
  // The sum comes from the lengths Job sets in units of 100 ns: 10,000,000 is 1 s and 30,000,000
  // is 3 s, so 1 + 1 + 3 s make 5000 ms.
  EXPECT_NEAR(static_cast<double>(dialog->GetTotalLengthMs()), 5000.0, 5.0);
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(window); }));
  EXPECT_EQ(ListDir(out_), (std::vector<std::string>{"a.flac", "b.flac", "c.flac"}));
  ASSERT_EQ(host_.created.size(), 3u);
  // 1 s of 5 s is 200 thousandths of the batch.
  ASSERT_EQ(host_.sharesSeen.size(), 3u);
  EXPECT_NEAR(host_.sharesSeen[1], 200.0, 1.0);
  // Before the third file is counted, a and b are done: 2 s of 5 s are 400 thousandths.
  EXPECT_NEAR(host_.sharesSeen[2], 400.0, 1.0);
  EXPECT_EQ(host_.playlists, (std::vector<int>{2951, 2951, 2951}));
  // Both lists must match in content and order: the files handed over for loading are those that
  // were reported as created.
  EXPECT_EQ(host_.loaded, host_.created);
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(ConvertDlgTest, AFailedFileGivesOneErrorLineAndTheCloseButtonWithoutAutoClose) {
  // With automatic closing off the window outlives its batch, so the counts and buttons can be
  // looked at after the last job.
  g_regOptions_AutoCloseProgressDlg = 0;
  g_regOptions_AutoCloseProgressDlg.Store();
  CConvertDlg* dialog = CConvertDlg::GetInstance(&main_);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(Queue(*dialog, "broken.wav"));
  ASSERT_TRUE(Queue(*dialog, "a.wav"));
  // One finished file out of two queued: the failed one leaves the pending count but is not
  // counted as finished. The window stays here, so the counts tell the end of the batch.
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetFinishedCount() == 1 && dialog->GetPendingCount() == 0; }));
  ASSERT_TRUE(::IsWindow(dialog->GetSafeHwnd()));
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0],
            L"Beim Konvertieren der Dateien sind folgende Fehler aufgetreten:\n\nbroken.wav - Fehler beim Enkodieren\n");
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dialog->GetSafeHwnd(), IDC_PROGRESS_CLOSE)));
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog->GetSafeHwnd(), IDCANCEL)));
  EXPECT_EQ(ListDir(out_), std::vector<std::string>{"a.flac"});
  // The close button ends it.
  HWND window = dialog->GetSafeHwnd();
  ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_CLOSE, BN_CLICKED), 0);
  // SendMessage returns after the click has been handled, so the window must be gone already,
  // without pumping.
  EXPECT_FALSE(::IsWindow(window));
}

TEST_F(ConvertDlgTest, ASourceThatEndsEarlyIsWrittenAndNamedWithBothLengthsWhenTheBatchEnds) {
  CConvertDlg* dialog = CConvertDlg::GetInstance(&main_);
  ASSERT_NE(dialog, nullptr);
  HWND window = dialog->GetSafeHwnd();
  ASSERT_TRUE(Queue(*dialog, "cut.wav"));
  ASSERT_TRUE(Queue(*dialog, "a.wav"));
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(window); }));
  EXPECT_EQ(ListDir(out_), (std::vector<std::string>{"a.flac", "cut.flac"}));
  // A file converted in part still counts as created and is reported to the host like a complete
  // one.
  EXPECT_EQ(host_.created.size(), 2u);
  // The second the source holds, no silence for the one it lacks.
  const convtest::ToolResult samples = convtest::RunTool({"soxi", "-s", out_ + "/cut.flac"});
  // 176400 bytes at 4 bytes per frame are 44100 samples per channel. Padding up to the announced 2
  // s would give 88200.
  EXPECT_EQ(samples.out, "44100\n") << samples.err;
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0],
            L"Folgende Dateien wurden nur zum Teil konvertiert:\n\n"
            L"cut.wav - Die Quelldatei endet vorzeitig: 0:01,0 von 0:02,0 konvertiert\n");
}

TEST_F(ConvertDlgTest, CancellingFailsEveryJobWithoutErrorsAndClosesTheDialog) {
  CConvertDlg* dialog = CConvertDlg::GetInstance(&main_);
  ASSERT_NE(dialog, nullptr);
  HWND window = dialog->GetSafeHwnd();
  ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  // The cancel was sent before the first job existed. AddJob must still accept the jobs, so that
  // they pass through the queue and are failed there, and the dialog closes once they are through.
  for (const char* name : {"c.wav", "a.wav", "b.wav"}) ASSERT_TRUE(Queue(*dialog, name));
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(window); }));
  EXPECT_TRUE(g_messages.empty());
  EXPECT_TRUE(ListDir(out_).empty());
  EXPECT_TRUE(host_.created.empty());
}

TEST_F(ConvertDlgTest, CancellingDuringAFileLeavesNoPartialAndNoTemporaryFile) {
  CConvertDlg* dialog = CConvertDlg::GetInstance(&main_);
  ASSERT_NE(dialog, nullptr);
  HWND window = dialog->GetSafeHwnd();
  // MP3 through LAME takes long enough to be stopped in the middle.
  ASSERT_TRUE(CLameMP3Encoder::IsAvailable());
  // This source really plays for 120 s, so the encoder is still busy when the cancel arrives. The
  // second job shows that cancelling also reaches a file that has not begun.
  ASSERT_TRUE(Queue(*dialog, "long.wav", eEncLame));
  ASSERT_TRUE(Queue(*dialog, "a.wav", eEncLame));
  // The first file is under way.
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetOverall() > 0; }));
  // Read before the cancel is sent, because the dialog can't be asked any more once its window has
  // closed.
  const double at = dialog->GetOverall();
  ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(window); }));
  EXPECT_TRUE(g_messages.empty());
  // Job gives both files a length of 1 s whatever their real duration, so each takes half of the
  // 1000 thousandths. A value below 500 therefore lies within the first file.
  EXPECT_LT(at, 500.0);  // the cancel came during the first file
  EXPECT_TRUE(ListDir(out_).empty()) << ::testing::PrintToString(ListDir(out_));
  EXPECT_TRUE(host_.created.empty());
}

TEST_F(ConvertDlgTest, TheManagerQueuesToTheProgramsDialog) {
  InstallConvertDialog();
  CConversionManager* manager = conversion::GetConversionManager();
  CFileInfo record;
  const std::wstring path = WinPath(dir_ + "/b.wav");
  media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path.c_str()), record, 0, 0);
  CEncFileInfo templ;
  templ.SetDestinationFolder(WinPath(out_).c_str());
  templ.SetUseSubFolder(false);
  EncoderSettings settings{};
  CAudioEncoder::InitDefaultSettings(eEncFlac, &settings);
  settings.type = eEncFlac;
  ASSERT_EQ(manager->QueueConversion(record, settings, templ, -1), 1);
  // The file's name can show up in the folder while it is still being written, so the wait also
  // asks for the host's load notice, which comes after the file is created.
  ASSERT_TRUE(PumpUntil([&] { return ListDir(out_) == std::vector<std::string>{"b.flac"} && !host_.loaded.empty(); }));
  RemoveConvertDialog();
}

// The first file that reaches the main playlist starts playing when the
// batch asked for it and nothing plays; later files and other cases do not.
TEST_F(ConvertDlgTest, TheFirstFileInTheMainPlaylistStartsPlaybackWhenAsked) {
  struct Case {
    const char* what;
    bool autoStart;
    int playlistId;
    bool playing;
    // Added after the dialog has noted its count of the main playlist, so the count it finds later
    // no longer matches the one from the opening.
    int addedMeanwhile;  // entries the user added to the main playlist after the dialog opened
    // The expected pairs of playlist id and entry index. Three titles are there at the start with
    // the indexes 0 to 2, so the first converted file has index 3.
    std::vector<std::pair<int, int>> started;
  } cases[] = {
      {"asked", true, 2951, false, 0, {{2951, 3}}},
      {"not asked", false, 2951, false, 0, {}},
      {"something plays", true, 2951, true, 0, {}},
      {"another playlist", true, 2970, false, 0, {}},
      {"main playlist changed meanwhile", true, 2951, false, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new host clears the recordings and brings both playlists back to three entries; otherwise
    // the files of one case would shift the index expected in the next.
    host_ = Host();
    host_.nothingPlaying = !c.playing;
    CConvertDlg* dialog = CConvertDlg::GetInstance(&main_);
    ASSERT_NE(dialog, nullptr);
    // The count is taken when the dialog opens. This is checked before the line below changes the
    // playlist, so the last case compares 3 at the opening with 4 later and starts nothing.
    EXPECT_EQ(dialog->GetMainEntriesAtOpen(), 3);
    HWND window = dialog->GetSafeHwnd();
    host_.entries[2951] += c.addedMeanwhile;
    for (const char* name : {"a.wav", "b.wav"}) ASSERT_TRUE(Queue(*dialog, name, eEncFlac, c.autoStart, c.playlistId));
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(window); }));
    EXPECT_EQ(host_.playlists, (std::vector<int>{c.playlistId, c.playlistId}));
    // Two files are queued in each case, so the asked case also shows that the second file does
    // not start playback again.
    EXPECT_EQ(host_.started, c.started);
    CConvertDlg::DestroyInstance();
    // All cases convert into the same folder under the same names, so the results are removed
    // before the next round.
    for (const std::string& name : ListDir(out_)) std::remove((out_ + "/" + name).c_str());
  }
}

// What the program's hooks heard of the finished files.
std::vector<std::wstring> g_created;
std::vector<std::pair<int, std::wstring>> g_appended;
void HookCreated(const wchar_t* path) { g_created.emplace_back(path); }
bool HookAppend(int id, const wchar_t* path) {
  g_appended.emplace_back(id, path);
  return true;
}
std::vector<std::pair<int, int>> g_playbackStarts;
// The main playlist's count is the number of titles appended through the hook. It is 0 when the
// dialog opens, which makes 0 the index of the first converted file. Other ids answer -1, as the
// fixture's host does for unknown ones.
int HookEntryCount(int id) { return id == 2951 ? int(g_appended.size()) : -1; }
bool HookStart(int id, int index) {
  g_playbackStarts.emplace_back(id, index);
  return true;
}

TEST_F(ConvertDlgTest, TheProgramsHostTellsTheMainWindowAndAppendsToTheJobsPlaylist) {
  InstallConversion();
  ConversionProgramHooks hooks;
  hooks.fileCreated = &HookCreated;
  hooks.appendToPlaylist = &HookAppend;
  hooks.playlistEntryCount = &HookEntryCount;
  hooks.startPlayback = &HookStart;
  SetConversionProgramHooks(hooks);
  g_created.clear();
  g_appended.clear();
  g_playbackStarts.clear();
  // The counters are global and may already have a value, so the test compares with the readings
  // taken here and not with fixed numbers.
  const int loudness = g_crmAUDIOFX_RenderAutoLoudness.GetValue();
  const int effects = g_crmAUDIOFX_RenderEffect.GetValue();
  CConvertDlg* dialog = CConvertDlg::GetInstance(&main_);
  ASSERT_NE(dialog, nullptr);
  HWND window = dialog->GetSafeHwnd();
  // A job for the main playlist made with automatic loudness and effects,
  // and one for no playlist.
  CConversionInfo* job = Job("a.wav");
  {
    CEncFileInfo templ(*job->GetDestinationRecord());
    templ.SetAutoLoudness(true);
    templ.SetBypassFx(false);
    job->SetDestinationRecord(&templ);
  }
  ASSERT_TRUE(dialog->AddJob(job, true));
  job->Release();
  CConversionInfo* other = Job("b.wav");
  // Overrides the main playlist that Job enters; 0 means that the result is not added to a
  // playlist.
  other->SetPlaylistId(0);
  ASSERT_TRUE(dialog->AddJob(other, true));
  other->Release();
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(window); }));
  ASSERT_EQ(g_created.size(), 2u);
  EXPECT_EQ(g_created[0], WinPath(out_ + "/a.flac"));
  EXPECT_EQ(g_created[1], WinPath(out_ + "/b.flac"));
  ASSERT_EQ(g_appended.size(), 1u) << "a job without a playlist appends nothing";
  EXPECT_EQ(g_appended[0].first, 2951);
  EXPECT_EQ(g_appended[0].second, WinPath(out_ + "/a.flac"));
  EXPECT_EQ(g_crmAUDIOFX_RenderAutoLoudness.GetValue(), loudness + 1);
  // Of the two jobs one asked for loudness and effects, so each counter rises by exactly one.
  EXPECT_EQ(g_crmAUDIOFX_RenderEffect.GetValue(), effects + 1);
  // The batch asked for playback: the first file of the main playlist,
  // through the program's hook.
  EXPECT_EQ(g_playbackStarts, (std::vector<std::pair<int, int>>{{2951, 0}}));
  SetConversionProgramHooks(ConversionProgramHooks{});
  RemoveConversion();
  // Installing the conversion put the program's own host in place of the fixture's. This sets
  // host_ again for the closing steps in TearDown.
  CConvertDlg::SetHost(&host_);
}

}  // namespace
