// The recording window driven as a user does (fields, radios, Record,
// "stopp", its 30 ms timer) on the WAV-file input: Auto-Schnitt gives one
// numbered file per passage, judged by soxi and sox; a cut by hand does not
// count as a found pause; the mode radios are locked while recording.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/SettingsEncoding.h"
#include "conversion/Encoders.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/user/Messages.h"
#include "recording/RecordAudioDlg.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/controls/UniButton.h"
#include "recording/tests/RecordingTestSupport.h"

namespace {

using namespace rectest;

std::wstring ItemText(HWND dialog, int id) {
  wchar_t text[512] = {};
  ::GetDlgItemTextW(dialog, id, text, 512);
  return text;
}

void Click(HWND dialog, int id) {
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// The engine and capture of Session, with the recording window owning the
// recorder as in the program.
class StereoMixWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { conversion::RegisterEncoders(); }
  void SetUp() override { dir = Dir(); }

  void Open(const std::string& input, const std::string& output = "null") {
    setenv("SONVERA_AUDIO", output.c_str(), 1);
    setenv("SONVERA_AUDIO_IN", input.c_str(), 1);
    ASSERT_TRUE(engine.SetPlayUnitCount(1));
    ASSERT_TRUE(engine.OpenDevices());
    ASSERT_TRUE(engine.OpenOutput());
    capture = std::make_unique<CDSCaptureEngine>(&engine, engine.GetBufferBytes(), &host);
    ASSERT_TRUE(capture->Open());
    ASSERT_TRUE(capture->StartCapture());
    engine.SetCapture(capture.get());
    SetRecordingFileSink(&finished);
    g_regLastRecordingSession_EncoderType = eEncWave;
    g_regLastRecordingSession_Path = CString(sonvera::win32::HostToMappedPath(dir + "/x.wav").c_str());
    window = std::make_unique<CRecordAudioStereoMixDlg>(nullptr, &engine, capture.get());
    ASSERT_TRUE(window->Create(CRecordAudioStereoMixDlg::IDD, nullptr));
    hwnd = window->GetSafeHwnd();
    ::SetDlgItemTextW(hwnd, CRecordAudioDlg::IDC_DESTNAME_EDIT, L"Platte");
  }
  void TearDown() override {
    window.reset();
    engine.SetCapture(nullptr);
    SetRecordingFileSink(nullptr);
    unsetenv("SONVERA_AUDIO_IN");
    unsetenv("SONVERA_AUDIO");
  }
  // `frames` of input; the window's timer runs every 30 ms of it.
  void Run(int frames) {
    for (int done = 0, call = 0; done < frames; done += kTick, ++call) {
      clock.Advance(kTick);
      engine.RenderOffline(kTick * 4, false);
      if (call % 3 == 2) ::SendMessageW(hwnd, WM_TIMER, 1, 0);
      // Every second of input the writer catches up (the program gives it
      // seconds; this test renders far faster than real time).
      if (call % 100 == 99 && window != nullptr) WaitUntilWritten(*window->GetRecorder());
    }
  }
  void StopAndWait(size_t files) {
    Click(hwnd, CRecordAudioDlg::IDC_STOP_BUTTON);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!finished.WaitFor(files, std::chrono::milliseconds(10)) && std::chrono::steady_clock::now() < deadline)
      Run(kTick * 3);
    EXPECT_EQ(finished.Count(), files);
  }
  std::string MakePassages() {
    const std::string path = dir + "/input.wav";
    EXPECT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/tone.wav", "synth", "2", "sine",
                       "440", "vol", "0.5"}).exitCode, 0);
    EXPECT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/gap.wav", "synth", "2.5",
                       "whitenoise", "vol", "0.0005"}).exitCode, 0);
    EXPECT_EQ(RunTool({"sox", dir + "/tone.wav", dir + "/gap.wav", dir + "/tone.wav", dir + "/gap.wav",
                       dir + "/tone.wav", dir + "/gap.wav", path}).exitCode, 0);
    return "file:" + path;
  }

  std::string dir;
  sonvera::audio::TestClock clock;
  Host host;
  CPlayEngine engine{352800};
  std::unique_ptr<CDSCaptureEngine> capture;
  Finished finished;
  std::unique_ptr<CRecordAudioStereoMixDlg> window;
  HWND hwnd = nullptr;
};

TEST_F(StereoMixWindow, AutoCutGivesOneNumberedFilePerPassage) {
  Open(MakePassages());
  Click(hwnd, CRecordAudioStereoMixDlg::IDC_RAD_RECORD_AUTOCUT);
  ::CheckDlgButton(hwnd, CRecordAudioStereoMixDlg::IDC_RAD_RECORD_NORMAL, BST_UNCHECKED);
  ::CheckDlgButton(hwnd, CRecordAudioStereoMixDlg::IDC_RAD_RECORD_AUTOCUT, BST_CHECKED);
  Click(hwnd, CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON);
  ASSERT_TRUE(window->IsRecording());
  EXPECT_EQ(int(g_regLastRecordingSession_AutoCut), 1);
  // Locked while recording; the cut by hand is open.
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hwnd, CRecordAudioStereoMixDlg::IDC_RAD_RECORD_NORMAL)));
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hwnd, CRecordAudioStereoMixDlg::IDC_CUT)));
  EXPECT_EQ(ItemText(hwnd, CRecordAudioDlg::IDC_DESTNAME_EDIT), L"Platte_001.wav");
  Run(44100 * 11);
  EXPECT_EQ(ItemText(hwnd, CRecordAudioStereoMixDlg::IDC_STC_FOUND_BREAKS), L"2 Pause(n) gefunden");
  EXPECT_EQ(window->GetFileIndex(), 3);
  StopAndWait(3);
  double total = 0;
  for (const char* name : {"Platte_001.wav", "Platte_002.wav", "Platte_003.wav"}) {
    const std::string f = dir + "/" + name;
    SCOPED_TRACE(f);
    ASSERT_TRUE(std::filesystem::exists(f));
    EXPECT_EQ(Soxi("-r", f), "44100");
    EXPECT_EQ(Soxi("-c", f), "2");
    total += SoxiSeconds(f);
    // One passage of the tone in each: two seconds above the noise, at its level.
    const auto loud = RunTool({"sox", f, "-n", "silence", "1", "0.01", "1%", "-1", "0.01", "1%", "stat"});
    EXPECT_NEAR(StatOf(loud.err, "Length \\(seconds\\)"), 2.0, 0.05);
    EXPECT_NEAR(StatOf(loud.err, "Maximum amplitude"), 0.5, 0.01);
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/Platte_004.wav"));
  EXPECT_NEAR(total, 11.0, 0.011);
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hwnd, CRecordAudioStereoMixDlg::IDC_RAD_RECORD_NORMAL)));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hwnd, CRecordAudioStereoMixDlg::IDC_CUT)));
}

// A pause the detector found marks the Cut button for three timer ticks:
// the tick that found it and the next one show it marked, the third clears
// it; the next pause marks it again. The skin's controls are known to the
// layout here, so the Cut button is the skin's button.
TEST_F(StereoMixWindow, AFoundPauseMarksTheCutButtonForThreeTicks) {
  // The skinned layout for this case only: the other cases judge the plain
  // buttons' states.
  RegisterSkinnedControlsWithDesigner();
  struct Plain {
    ~Plain() { UnregisterSkinnedControlsWithDesigner(); }
  } plainAfter;
  Open(MakePassages());
  auto* cutButton = dynamic_cast<COV_UniButton*>(
      CWnd::FromHandlePermanent(::GetDlgItem(hwnd, CRecordAudioStereoMixDlg::IDC_CUT)));
  ASSERT_NE(cutButton, nullptr) << "the layout made no skinned Cut button";
  COV_UniButton& cut = *cutButton;
  EXPECT_FALSE(window->IsCutMarked());
  Click(hwnd, CRecordAudioStereoMixDlg::IDC_RAD_RECORD_AUTOCUT);
  ::CheckDlgButton(hwnd, CRecordAudioStereoMixDlg::IDC_RAD_RECORD_NORMAL, BST_UNCHECKED);
  ::CheckDlgButton(hwnd, CRecordAudioStereoMixDlg::IDC_RAD_RECORD_AUTOCUT, BST_CHECKED);
  Click(hwnd, CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON);
  ASSERT_TRUE(window->IsRecording());
  for (int pause = 2; pause <= 3; ++pause) {
    SCOPED_TRACE(pause);
    int ticks = 0;
    while (window->GetFileIndex() < pause && ticks < 1000) {
      EXPECT_FALSE(window->IsCutMarked()) << "marked before the pause, tick " << ticks;
      Run(kTick * 3);
      ++ticks;
    }
    ASSERT_EQ(window->GetFileIndex(), pause);
    EXPECT_TRUE(window->IsCutMarked()) << "the tick that found the pause";
    Run(kTick * 3);
    EXPECT_TRUE(window->IsCutMarked()) << "the next tick";
    Run(kTick * 3);
    EXPECT_FALSE(window->IsCutMarked()) << "the third tick clears the mark";
    EXPECT_EQ(cut.GetState() & 0x20u, 0u);
  }
  StopAndWait(3);
}

TEST_F(StereoMixWindow, CutFilesPassTheNumbersOfAnEarlierRecordingsFiles) {
  // "Platte_001.wav", "Platte_002.wav" and "Platte_004.wav" are left from an
  // earlier session (a quiet tone each). Auto-Schnitt on the same name
  // numbers its three files past them: 003, 005, 006; the old files keep
  // what they held.
  Open(MakePassages());
  for (const char* name : {"Platte_001.wav", "Platte_002.wav", "Platte_004.wav"})
    ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/" + name, "synth", "1", "sine",
                       "440", "vol", "0.2"}).exitCode, 0);
  ::CheckDlgButton(hwnd, CRecordAudioStereoMixDlg::IDC_RAD_RECORD_NORMAL, BST_UNCHECKED);
  ::CheckDlgButton(hwnd, CRecordAudioStereoMixDlg::IDC_RAD_RECORD_AUTOCUT, BST_CHECKED);
  Click(hwnd, CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON);
  ASSERT_TRUE(window->IsRecording());
  EXPECT_EQ(ItemText(hwnd, CRecordAudioDlg::IDC_DESTNAME_EDIT), L"Platte_003.wav");
  Run(44100 * 11);
  EXPECT_EQ(ItemText(hwnd, CRecordAudioStereoMixDlg::IDC_STC_FOUND_BREAKS), L"2 Pause(n) gefunden");
  EXPECT_EQ(ItemText(hwnd, CRecordAudioDlg::IDC_DESTNAME_EDIT), L"Platte_006.wav");
  StopAndWait(3);
  for (const char* name : {"Platte_001.wav", "Platte_002.wav", "Platte_004.wav"}) {
    SCOPED_TRACE(name);
    EXPECT_NEAR(SoxiSeconds(dir + "/" + name), 1.0, 0.001);
    EXPECT_NEAR(Stat(dir + "/" + name, "RMS     amplitude"), 0.141, 0.002);
  }
  double total = 0;
  for (const char* name : {"Platte_003.wav", "Platte_005.wav", "Platte_006.wav"}) {
    const std::string f = dir + "/" + name;
    SCOPED_TRACE(f);
    total += SoxiSeconds(f);
    const auto loud = RunTool({"sox", f, "-n", "silence", "1", "0.01", "1%", "-1", "0.01", "1%", "stat"});
    EXPECT_NEAR(StatOf(loud.err, "Length \\(seconds\\)"), 2.0, 0.05);
    EXPECT_NEAR(StatOf(loud.err, "Maximum amplitude"), 0.5, 0.01);
  }
  EXPECT_NEAR(total, 11.0, 0.011);
}

TEST_F(StereoMixWindow, ACutByHandSplitsTheContinuousRecordingWithoutCountingAPause) {
  const std::string path = dir + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "4", "sine", "440", "vol",
                     "0.5"}).exitCode, 0);
  g_regLastRecordingSession_AutoCut = 0;
  Open("file:" + path);
  EXPECT_EQ(::IsDlgButtonChecked(hwnd, CRecordAudioStereoMixDlg::IDC_RAD_RECORD_NORMAL), UINT(BST_CHECKED));
  Click(hwnd, CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON);
  ASSERT_TRUE(window->IsRecording());
  EXPECT_EQ(ItemText(hwnd, CRecordAudioDlg::IDC_DESTNAME_EDIT), L"Platte");
  Run(44100);
  Click(hwnd, CRecordAudioStereoMixDlg::IDC_CUT);
  EXPECT_EQ(ItemText(hwnd, CRecordAudioDlg::IDC_DESTNAME_EDIT), L"Platte_002.wav");
  Run(44100 * 2);
  EXPECT_EQ(ItemText(hwnd, CRecordAudioStereoMixDlg::IDC_STC_FOUND_BREAKS), L" ");
  StopAndWait(2);
  const double first = SoxiSeconds(dir + "/Platte.wav"), second = SoxiSeconds(dir + "/Platte_002.wav");
  EXPECT_NEAR(first, 1.0, 0.035);
  EXPECT_GT(second, 1.9);
  // Every recorded frame is in one of the two files.
  EXPECT_NEAR(first + second, 3.0, 0.011);
  EXPECT_NEAR(Stat(dir + "/Platte_002.wav", "RMS     amplitude"), 0.354, 0.005);
}

// The message boxes that came up, each answered with OK by a thread timer.
std::vector<std::wstring> g_boxTexts;
BOOL CALLBACK CollectText(HWND child, LPARAM text) {
  wchar_t part[1024] = {};
  ::GetWindowTextW(child, part, 1024);
  *reinterpret_cast<std::wstring*>(text) += part;
  return TRUE;
}
BOOL CALLBACK AnswerBox(HWND window, LPARAM self) {
  if (window == reinterpret_cast<HWND>(self) || !::IsWindowVisible(window)) return TRUE;
  std::wstring text;
  ::EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&text));
  if (text.find(L"Titelmarkierungen") == std::wstring::npos) return TRUE;
  g_boxTexts.push_back(text);
  ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return FALSE;
}
HWND g_window = nullptr;
void CALLBACK OnBoxTimer(HWND, UINT, UINT_PTR, DWORD) {
  ::EnumThreadWindows(::GetCurrentThreadId(), AnswerBox, reinterpret_cast<LPARAM>(g_window));
}

TEST_F(StereoMixWindow, MarkerModeWithAFormatWithoutMarksFallsBackToContinuous) {
  const std::string path = dir + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "1", "sine", "440"}).exitCode,
            0);
  struct Case {
    int type;
    bool refused;
  } cases[] = {{eEncWave, true}, {eEncFlac, true}, {eEncLame, false}};
  Open("file:" + path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // A closing window stores its own format: closed before the type is set.
    window.reset();
    g_regLastRecordingSession_AutoCut = 0;
    g_regLastRecordingSession_EncoderType = c.type;
    window = std::make_unique<CRecordAudioStereoMixDlg>(nullptr, &engine, capture.get());
    ASSERT_TRUE(window->Create(CRecordAudioStereoMixDlg::IDD, nullptr));
    hwnd = g_window = window->GetSafeHwnd();
    g_boxTexts.clear();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &OnBoxTimer);
    ::CheckDlgButton(hwnd, CRecordAudioStereoMixDlg::IDC_RAD_RECORD_NORMAL, BST_UNCHECKED);
    ::CheckDlgButton(hwnd, CRecordAudioStereoMixDlg::IDC_RAD_RECORD_AUTOMARKER, BST_CHECKED);
    Click(hwnd, CRecordAudioStereoMixDlg::IDC_RAD_RECORD_AUTOMARKER);
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(g_boxTexts.size(), c.refused ? 1u : 0u);
    EXPECT_EQ(int(g_regLastRecordingSession_AutoCut), c.refused ? 0 : 2);
    EXPECT_EQ(::IsDlgButtonChecked(hwnd, CRecordAudioStereoMixDlg::IDC_RAD_RECORD_NORMAL),
              UINT(c.refused ? BST_CHECKED : BST_UNCHECKED));
    if (c.refused && !g_boxTexts.empty()) {
      EXPECT_NE(g_boxTexts[0].find(L"Das Audioformat "), std::wstring::npos);
    }
  }
}

// The question before an existing file is overwritten and the name dialog
// of "Umbenennen", answered by a thread timer from a script: for the
// question the index of the button, for the name dialog the name typed.
struct QuestionScript {
  std::vector<int> answers;
  std::vector<std::wstring> names;
  std::vector<std::wstring> questions;
  HWND window = nullptr;
};
QuestionScript g_script;
BOOL CALLBACK AnswerQuestion(HWND window, LPARAM) {
  if (window == g_script.window || !::IsWindowVisible(window)) return TRUE;
  if (HWND field = ::GetDlgItem(window, 1796)) {
    if (g_script.names.empty()) return TRUE;
    ::SetWindowTextW(field, g_script.names.front().c_str());
    g_script.names.erase(g_script.names.begin());
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return FALSE;
  }
  std::wstring text;
  ::EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&text));
  if (text.find(L"existiert schon") == std::wstring::npos || g_script.answers.empty()) return TRUE;
  g_script.questions.push_back(text);
  const int answer = g_script.answers.front();
  g_script.answers.erase(g_script.answers.begin());
  ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(1000 + answer, BN_CLICKED), 0);
  return FALSE;
}
void CALLBACK OnQuestionTimer(HWND, UINT, UINT_PTR, DWORD) {
  ::EnumThreadWindows(::GetCurrentThreadId(), AnswerQuestion, 0);
}

TEST_F(StereoMixWindow, RecordOnAnExistingFileAsksBeforeItIsOverwritten) {
  // "Platte.wav" and "Vorhanden.wav" hold a second of a quiet tone; the
  // input is louder. Renaming first tries a name with a folder part (refused, asked
  // again), then an existing name (asked again), then a new one.
  const std::string path = dir + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "4", "sine", "440", "vol",
                     "0.5"}).exitCode, 0);
  struct Case {
    const char* name;
    std::vector<int> answers;
    std::vector<std::wstring> names;
    bool records;
    const char* recorded;
    size_t questions;
  } cases[] = {
      {"overwrite", {0}, {}, true, "Platte.wav", 1},
      {"rename", {1, 1, 1}, {L"..\\Weg", L"Vorhanden", L"Neu"}, true, "Neu.wav", 3},
      {"cancel", {2}, {}, false, nullptr, 1},
  };
  g_regLastRecordingSession_AutoCut = 0;
  Open("file:" + path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"Platte.wav", "Vorhanden.wav"})
      ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/" + name, "synth", "1", "sine",
                         "440", "vol", "0.2"}).exitCode, 0);
    std::filesystem::remove(dir + "/Neu.wav");
    std::filesystem::remove(dir + "/Weg.wav");
    finished.paths.clear();
    ::SetDlgItemTextW(hwnd, CRecordAudioDlg::IDC_DESTNAME_EDIT, L"Platte");
    g_script = QuestionScript{c.answers, c.names, {}, hwnd};
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &OnQuestionTimer);
    Click(hwnd, CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON);
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(g_script.questions.size(), c.questions);
    if (!g_script.questions.empty()) {
      EXPECT_NE(g_script.questions[0].find(L"Die Datei Platte.wav existiert schon."), std::wstring::npos);
    }
    EXPECT_TRUE(g_script.answers.empty());
    EXPECT_EQ(window->IsRecording(), c.records);
    if (c.records) {
      Run(44100);
      StopAndWait(1);
    }
    for (const char* name : {"Platte.wav", "Vorhanden.wav", "Neu.wav"}) {
      SCOPED_TRACE(name);
      const std::string f = dir + "/" + name;
      const bool recorded = c.recorded != nullptr && std::string(name) == c.recorded;
      if (!recorded && std::string(name) == "Neu.wav") {
        EXPECT_FALSE(std::filesystem::exists(f));
        continue;
      }
      // The recording holds the input's tone; every other file is as it was.
      EXPECT_NEAR(Stat(f, "RMS     amplitude", {"trim", "0.1", "0.8"}), recorded ? 0.354 : 0.141, 0.005);
      EXPECT_NEAR(SoxiSeconds(f), 1.0, 0.011);
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/../Weg.wav"));
  }
}

// What the engine's output unit renders: its highest peak.
struct OutputProbe final : IEngineRecorder {
  int peak = 0;
  int GetMode() override { return 2; }
  bool HasOutputAttached() override { return false; }
  void Receive(CAudioBuffer& block, int offset, int frames) override {
    peak = std::max(peak, int(block.GetPeak(offset, frames)));
  }
};

TEST_F(StereoMixWindow, TheInputIsHeardOnlyWhileTheListenButtonIsPressed) {
  // The window opens with the button released; what the output unit
  // renders tells what is heard. (Recorded it is either way: the other
  // recordings of this window run with the button released.)
  const std::string path = dir + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "8", "sine", "440", "vol",
                     "0.5"}).exitCode, 0);
  Open("file:" + path);
  // As the program's start does with the input switched on: it plays.
  engine.SetInputActive(true);
  OutputProbe probe;
  engine.SetRecorderHook(&probe);
  int heard[3] = {};
  for (int phase = 0; phase < 3; ++phase) {
    // Released, pressed, released again.
    ::CheckDlgButton(hwnd, CRecordAudioDlg::IDC_DSINPUT_MONITOR, phase == 1 ? BST_CHECKED : BST_UNCHECKED);
    if (phase > 0) Click(hwnd, CRecordAudioDlg::IDC_DSINPUT_MONITOR);
    probe.peak = 0;
    Run(44100 / 2);
    heard[phase] = probe.peak;
  }
  engine.SetRecorderHook(nullptr);
  EXPECT_EQ(heard[0], 0);
  EXPECT_GT(heard[1], 10000);
  EXPECT_EQ(heard[2], 0);
}

// The save dialog of "..." gets a name typed; the title information's
// dialog its title and artist, then OK or Cancel.
struct FieldScript {
  std::wstring fileName;
  std::wstring title, artist;
  int titleAnswer = IDOK;
  int fileDialogs = 0, titleDialogs = 0;
  std::wstring caption;
  HWND window = nullptr;
};
FieldScript g_fields;
BOOL CALLBACK AnswerFields(HWND window, LPARAM) {
  if (window == g_fields.window || !::IsWindowVisible(window)) return TRUE;
  if (HWND name = ::GetDlgItem(window, 0x0480)) {
    ++g_fields.fileDialogs;
    wchar_t caption[256] = {};
    ::GetWindowTextW(window, caption, 256);
    g_fields.caption = caption;
    ::SetWindowTextW(name, g_fields.fileName.c_str());
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return FALSE;
  }
  if (HWND title = ::GetDlgItem(window, 1859)) {
    ++g_fields.titleDialogs;
    ::SetWindowTextW(title, g_fields.title.c_str());
    if (HWND artist = ::GetDlgItem(window, 1860)) ::SetWindowTextW(artist, g_fields.artist.c_str());
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(g_fields.titleAnswer, BN_CLICKED), 0);
    return FALSE;
  }
  return TRUE;
}
void CALLBACK OnFieldTimer(HWND, UINT, UINT_PTR, DWORD) {
  ::EnumThreadWindows(::GetCurrentThreadId(), AnswerFields, 0);
}

TEST_F(StereoMixWindow, TheChosenFileAndTheTitleInformationGoIntoTheRecording) {
  // A name chosen with "..." keeps the format's extension; the title typed
  // in the title information is the recording's title, unless the dialog
  // was cancelled (a continuous recording is then titled by its session).
  const std::string path = dir + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "4", "sine", "440", "vol",
                     "0.5"}).exitCode, 0);
  g_regLastRecordingSession_AutoCut = 0;
  Open("file:" + path);
  struct Case {
    const wchar_t* typed;
    int answer;
    const char* file;
    const wchar_t* title;
  } cases[] = {{L"Band.mp3", IDOK, "Band.wav", L"Mein Titel"}, {L"Zweite", IDCANCEL, "Zweite.wav", L"Aufnahme_"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    window.reset();
    window = std::make_unique<CRecordAudioStereoMixDlg>(nullptr, &engine, capture.get());
    ASSERT_TRUE(window->Create(CRecordAudioStereoMixDlg::IDD, nullptr));
    hwnd = window->GetSafeHwnd();
    finished.paths.clear();
    finished.titles.clear();
    const std::wstring folder = ItemText(hwnd, CRecordAudioDlg::IDC_PATH_DESTINATION);
    g_fields = FieldScript{c.typed, L"Mein Titel", L"Die Band", c.answer, 0, 0, L"", hwnd};
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &OnFieldTimer);
    Click(hwnd, CRecordAudioDlg::IDC_BROWSE);
    Click(hwnd, CRecordAudioDlg::IDC_SONGINFO_BUTTON);
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(g_fields.fileDialogs, 1);
    EXPECT_EQ(g_fields.caption, L"Dateiname und Ordner f\u00fcr die Aufnahme");
    EXPECT_EQ(g_fields.titleDialogs, 1);
    EXPECT_EQ(window->AreTagsEdited(), c.answer == IDOK);
    EXPECT_EQ(ItemText(hwnd, CRecordAudioDlg::IDC_PATH_DESTINATION), folder);
    const std::string name = c.file;
    EXPECT_EQ(ItemText(hwnd, CRecordAudioDlg::IDC_DESTNAME_EDIT), std::wstring(name.begin(), name.end()));
    Click(hwnd, CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON);
    ASSERT_TRUE(window->IsRecording());
    Run(44100);
    StopAndWait(1);
    EXPECT_NEAR(SoxiSeconds(dir + "/" + c.file), 1.0, 0.011);
    std::lock_guard<std::mutex> hold(finished.mutex);
    ASSERT_EQ(finished.titles.size(), 1u);
    if (c.answer == IDOK)
      EXPECT_EQ(finished.titles[0], c.title);
    else
      EXPECT_EQ(finished.titles[0].rfind(c.title, 0), 0u) << finished.titles[0].c_str();
  }
}

}  // namespace

namespace {

bool RecordShownPressed(HWND dialog) {
  return (::SendMessageW(::GetDlgItem(dialog, CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON), BM_GETSTATE, 0, 0) &
          BST_PUSHED) != 0;
}
bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE; }

}  // namespace

// A start whose file cannot be opened (its folder is a file) shows Record
// pressed for two timer ticks, then releases it with the destination
// editable again; a start that works keeps it pressed while it records.
TEST_F(StereoMixWindow, AFailedStartShowsRecordPressedForTwoTicksThenReleasesIt) {
  const std::string path = dir + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "2", "sine", "440", "vol",
                     "0.5"}).exitCode, 0);
  g_regLastRecordingSession_AutoCut = 0;
  Open("file:" + path);
  const std::string blocker = dir + "/blocker";
  { std::ofstream(blocker) << "a file, not a folder"; }
  ::SetDlgItemTextW(hwnd, CRecordAudioDlg::IDC_PATH_DESTINATION,
                    (sonvera::win32::HostToMappedPath(blocker) + L"\\sub\\").c_str());
  Click(hwnd, CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON);
  ASSERT_FALSE(window->IsRecording());
  EXPECT_TRUE(window->IsRecordButtonPressed());
  EXPECT_TRUE(RecordShownPressed(hwnd));
  EXPECT_FALSE(Enabled(hwnd, CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON));
  EXPECT_FALSE(Enabled(hwnd, CRecordAudioDlg::IDC_DESTNAME_EDIT));
  ::SendMessageW(hwnd, WM_TIMER, 1, 0);
  EXPECT_TRUE(RecordShownPressed(hwnd)) << "released after one tick";
  ::SendMessageW(hwnd, WM_TIMER, 1, 0);
  EXPECT_FALSE(RecordShownPressed(hwnd));
  EXPECT_FALSE(window->IsRecordButtonPressed());
  for (int id : {int(CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON), int(CRecordAudioDlg::IDC_DESTNAME_EDIT),
                 int(CRecordAudioDlg::IDC_PATH_DESTINATION), int(CRecordAudioDlg::IDC_FORMAT)})
    EXPECT_TRUE(Enabled(hwnd, id)) << id;

  // A folder that can be made: Record stays pressed over many ticks.
  ::SetDlgItemTextW(hwnd, CRecordAudioDlg::IDC_PATH_DESTINATION,
                    (sonvera::win32::HostToMappedPath(dir) + L"\\ok\\").c_str());
  Click(hwnd, CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON);
  ASSERT_TRUE(window->IsRecording());
  Run(44100 / 2);
  EXPECT_TRUE(RecordShownPressed(hwnd));
  StopAndWait(1);
  EXPECT_FALSE(RecordShownPressed(hwnd));
  EXPECT_NEAR(SoxiSeconds(dir + "/ok/Platte.wav"), 0.5, 0.05);
}

// The skinned button's press notice starts the recording and the click that
// ends the press starts nothing more (one start, one question at most);
// message 36866 records as the button does.
TEST_F(StereoMixWindow, ThePressNoticeAndMessage36866RecordOnce) {
  const std::string path = dir + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "3", "sine", "440", "vol",
                     "0.5"}).exitCode, 0);
  g_regLastRecordingSession_AutoCut = 0;
  Open("file:" + path);
  const int before = int(g_crmAUDIO_RECORDING_RecordInput);
  const HWND record = ::GetDlgItem(hwnd, CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON);
  ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON, 36866),
                 reinterpret_cast<LPARAM>(record));
  ASSERT_TRUE(window->IsRecording());
  ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON, 36867),
                 reinterpret_cast<LPARAM>(record));
  ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON, BN_CLICKED),
                 reinterpret_cast<LPARAM>(record));
  EXPECT_EQ(int(g_crmAUDIO_RECORDING_RecordInput), before + 1);
  Run(44100);
  StopAndWait(1);
  EXPECT_NEAR(SoxiSeconds(dir + "/Platte.wav"), 1.0, 0.05);

  // Message 36866 on an existing file asks first ("Abbrechen": nothing
  // starts), then, for a new name, records.
  g_script = QuestionScript{{2}, {}, {}, hwnd};
  UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &OnQuestionTimer);
  ::SetDlgItemTextW(hwnd, CRecordAudioDlg::IDC_DESTNAME_EDIT, L"Platte");
  ::SendMessageW(hwnd, 36866, 0, 0);
  ::KillTimer(nullptr, timer);
  EXPECT_EQ(g_script.questions.size(), 1u);
  EXPECT_FALSE(window->IsRecording());
  ::SetDlgItemTextW(hwnd, CRecordAudioDlg::IDC_DESTNAME_EDIT, L"Zweite");
  ::SendMessageW(hwnd, 36866, 0, 0);
  ASSERT_TRUE(window->IsRecording());
  Run(44100 / 2);
  StopAndWait(2);
  EXPECT_NEAR(SoxiSeconds(dir + "/Zweite.wav"), 0.5, 0.05);
  EXPECT_NEAR(SoxiSeconds(dir + "/Platte.wav"), 1.0, 0.05) << "the first recording was touched";
}

// Closing the window (WM_CLOSE) stops the recording; while the file is
// still being finished (the library holds the writer) the window stays with
// the wait cursor, and it goes once the file is finished.
TEST_F(StereoMixWindow, ClosingWaitsUntilTheRecordingsFileIsFinished) {
  const std::string path = dir + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "3", "sine", "440", "vol",
                     "0.5"}).exitCode, 0);
  g_regLastRecordingSession_AutoCut = 0;
  Open("file:" + path);
  window->ShowWindow(SW_SHOW);
  finished.holdAt = L"Platte.wav";
  Click(hwnd, CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON);
  ASSERT_TRUE(window->IsRecording());
  Run(44100);
  ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(window->IsRecording());
  // The writer finishes the file on its own thread and is held there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!finished.WaitUntilHeld(std::chrono::milliseconds(10)) && std::chrono::steady_clock::now() < deadline)
    Run(kTick * 3);
  ASSERT_TRUE(finished.WaitUntilHeld(std::chrono::milliseconds(0)));
  EXPECT_TRUE(window->IsClosePending());
  ::SendMessageW(hwnd, WM_TIMER, 2, 0);
  EXPECT_TRUE(::IsWindowVisible(hwnd)) << "closed while the file was being finished";
  finished.Release();
  const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::IsWindowVisible(hwnd) && std::chrono::steady_clock::now() < gone) {
    ::SendMessageW(hwnd, WM_TIMER, 2, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(::IsWindowVisible(hwnd));
  EXPECT_FALSE(window->IsClosePending());
  EXPECT_NEAR(SoxiSeconds(dir + "/Platte.wav"), 1.0, 0.05);

  // Without a recording the window closes at once.
  window->ShowWindow(SW_SHOW);
  ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(::IsWindowVisible(hwnd));
}

// A configuration manager that keeps the users' configuration and data
// apart, or not, as the test says.
class ProfilesManager final : public OvConfigurationManager {
 public:
  bool perUser = false;
  bool UsesUserProfiles() override { return perUser; }
};
struct ProfilesFactory final : OvConfigurationManagerFactory {
  ProfilesManager manager;
  OvConfigurationManager* GetConfigurationManager() override { return &manager; }
};

// "Für alle Benutzer freigeben" (6313) is offered only while the users keep
// their data apart; it starts with "MakeRecordedPublic", is locked while a
// recording runs, and the finished file carries its state.
TEST_F(StereoMixWindow, TheFinishedFileIsSharedOnlyWhenOfferedAndChecked) {
  const std::string path = dir + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "1", "sine", "440", "vol",
                     "0.5"}).exitCode, 0);
  g_regLastRecordingSession_AutoCut = 0;
  ProfilesFactory factory;
  OvConfigurationManagerFactory* before = OvConfigurationManager::GetFactory();
  OvConfigurationManager::SetFactory(&factory);
  struct Case {
    const char* what;
    bool perUser;
    bool stored;
    int click;  // 1: the user clicks the box once before Record
    bool shown;
    bool shared;
  } cases[] = {
      {"shared data, stored on", false, true, 0, false, false},
      {"shared data, clicked", false, false, 1, false, false},
      {"per user, stored on", true, true, 0, true, true},
      {"per user, stored on, clicked off", true, true, 1, true, false},
      {"per user, stored off", true, false, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    factory.manager.perUser = c.perUser;
    g_regLastRecordingSession_MakeRecordedPublic = c.stored;
    finished.shared.clear();
    finished.paths.clear();
    Open("file:" + path);
    const HWND box = ::GetDlgItem(hwnd, CRecordAudioDlg::IDC_MAKE_PUBLIC);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ((::GetWindowLongW(box, GWL_STYLE) & WS_VISIBLE) != 0, c.shown);
    EXPECT_EQ(::IsDlgButtonChecked(hwnd, CRecordAudioDlg::IDC_MAKE_PUBLIC) == BST_CHECKED, c.shown && c.stored);
    if (c.click) ::SendMessageW(box, BM_CLICK, 0, 0);
    Click(hwnd, CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON);
    ASSERT_TRUE(window->IsRecording());
    EXPECT_EQ(window->IsMakePublic(), c.shared);
    EXPECT_FALSE(Enabled(hwnd, CRecordAudioDlg::IDC_MAKE_PUBLIC));
    Run(44100 / 4);
    StopAndWait(1);
    EXPECT_TRUE(Enabled(hwnd, CRecordAudioDlg::IDC_MAKE_PUBLIC));
    ASSERT_EQ(finished.shared.size(), 1u);
    EXPECT_EQ(finished.shared[0], c.shared);
    EXPECT_EQ(bool(g_regLastRecordingSession_MakeRecordedPublic), c.shown ? c.shared : c.stored);
    window.reset();
    engine.SetCapture(nullptr);
    capture.reset();
    std::filesystem::remove(dir + "/Platte.wav");
  }
  OvConfigurationManager::SetFactory(before);
  g_regLastRecordingSession_MakeRecordedPublic = false;
}

// The destination's controls and Record are enabled and disabled together.
TEST_F(StereoMixWindow, TheDestinationControlsAreEnabledTogether) {
  const std::string path = dir + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "1", "sine", "440"}).exitCode,
            0);
  Open("file:" + path);
  const int ids[] = {CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON, CRecordAudioDlg::IDC_PATH_DESTINATION,
                     CRecordAudioDlg::IDC_DESTNAME_EDIT, CRecordAudioDlg::IDC_BROWSE, CRecordAudioDlg::IDC_FORMAT};
  for (bool on : {false, true, false}) {
    window->EnableDestinationControls(on);
    for (int id : ids) EXPECT_EQ(Enabled(hwnd, id), on) << id;
    // The title information and Stop stay as they were.
    EXPECT_TRUE(Enabled(hwnd, CRecordAudioDlg::IDC_SONGINFO_BUTTON));
    EXPECT_TRUE(Enabled(hwnd, CRecordAudioDlg::IDC_STOP_BUTTON));
  }
}
