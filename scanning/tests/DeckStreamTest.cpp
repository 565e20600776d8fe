// A deck whose files open through the file-system manager plays a long file
// through the read-ahead on the drive's fill worker into the layer's
// WAV-file device: sox judges the written file (length, frequency, samples
// against a sox trim of the source after a seek), and the process's peak
// resident memory stays far below the decoded size of the file, where the
// whole-file read goes above it. A new read-ahead size given to the engine
// while the deck plays re-creates the track's buffers without a gap. With
// the manager's check before play, a title moved below its folder is found
// and played, and a missing one asks the user once instead of the deck's box.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/SettingsPlayer.h"
#include "media/FileInfo.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "playback/AudioBuffer.h"
#include "playback/AudioFileInfo.h"
#include "playback/AudioVoiceInfo.h"
#include "playback/DSDeviceManager.h"
#include "playback/DeckAudioFile.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayEngine.h"
#include "playback/SetupInfo.h"
#include "scanning/DeckFileReader.h"
#include "scanning/FileOpenPrompts.h"
#include "scanning/OrvelFM.h"

namespace {

using sonvera::testing::RunTool;

std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/stream-" + name; }

std::wstring Mapped(const std::string& host) {
  std::wstring out = L"Z:";
  for (char c : host) out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

// Peak resident memory of this process in kB, and its reset (Linux keeps
// the peak until "5" is written to clear_refs).
long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return !clear.fail();
}

double Report(const std::vector<std::string>& argv, const std::string& label) {
  const auto r = RunTool(argv);
  const size_t at = r.err.find(label);
  if (r.exitCode != 0 || at == std::string::npos) {
    ADD_FAILURE() << "sox: " << r.err;
    return NAN;
  }
  std::istringstream line(r.err.substr(at + label.size()));
  double v = NAN;
  line >> v;
  return v;
}

// The left channel of a WAV file (optionally a trim of it) as sox decodes it.
std::vector<int16_t> LeftSamples(const std::string& path, const std::vector<std::string>& effects = {}) {
  std::vector<std::string> argv = {"sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-", "remix", "1"};
  argv.insert(argv.end(), effects.begin(), effects.end());
  const auto r = RunTool(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<int16_t> s(r.out.size() / 2);
  std::memcpy(s.data(), r.out.data(), s.size() * 2);
  return s;
}

struct Span {
  int64_t first = -1, last = -1;
  int64_t gaps = 0;  // silent runs longer than 200 frames inside the sound
};
Span FindSound(const std::vector<int16_t>& s) {
  Span span;
  int64_t quietSince = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    if (std::abs(int(s[i])) <= 200) {
      if (quietSince < 0) quietSince = int64_t(i);
      continue;
    }
    if (span.first < 0) span.first = int64_t(i);
    if (quietSince >= 0 && span.last >= 0 && int64_t(i) - quietSince > 200) ++span.gaps;
    quietSince = -1;
    span.last = int64_t(i);
  }
  return span;
}

// The source frame that best matches the output's sound: 2000 frames from
// `skip` into the sound compared with the source at each offset up to
// `maxOffset` (the offset and its summed error).
struct Match {
  int64_t at = -1;
  long error = -1;
};
Match BestMatch(const std::vector<int16_t>& out, int64_t first, const std::vector<int16_t>& source, int64_t skip,
                int64_t maxOffset) {
  Match best;
  for (int64_t k = 0; k <= maxOffset; ++k) {
    long error = 0;
    for (int64_t i = skip; i < skip + 2000; ++i)
      error += std::abs(int(out[size_t(first + i)]) - int(source[size_t(k + i)]));
    if (best.error < 0 || error < best.error) {
      best.error = error;
      best.at = k;
    }
  }
  return best;
}

// The output's sound from `skip` on against the source from `at + skip`, up
// to 200 frames before the source's end: the largest difference and where
// it first passes 2 (frames into the sound, -1 never). An output that ends
// first is a failure.
struct Deviation {
  int worst = 0;
  int64_t firstBad = -1;
};
Deviation Compare(const std::vector<int16_t>& out, int64_t first, const std::vector<int16_t>& source, int64_t at,
                  int64_t skip) {
  Deviation dev;
  for (int64_t i = skip; at + i < int64_t(source.size()) - 200; ++i) {
    const int64_t o = first + i;
    if (o >= int64_t(out.size())) {
      ADD_FAILURE() << "the output ends early";
      break;
    }
    const int d = std::abs(int(out[size_t(o)]) - int(source[size_t(at + i)]));
    if (d > 2 && dev.firstBad < 0) dev.firstBad = i;
    dev.worst = std::max(dev.worst, d);
  }
  return dev;
}

struct DeckTicks final : IEngineDeckAdvance {
  CJorvoSetup* deck = nullptr;
  CPlayEngine* engine = nullptr;
  void AdvanceDecks(int frames) override { deck->Tick(nullptr, engine, frames); }
};

class DeckStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunTool({"sh", "-c", "command -v sox"}).exitCode != 0) GTEST_SKIP() << "sox missing";
    SetDSMessageSink([](UINT, const wchar_t*) {});
    GetDSDeviceTable() = CDSDeviceTable{};
    out_ = Root(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-out.wav");
    setenv("SONVERA_AUDIO", ("file:" + out_).c_str(), 1);
    g_regDSound_MonitorVolume = 1.0;
    g_regDSound_MasterVolumeLeft = 1.0;
    g_regDSound_MasterVolumeRight = 1.0;
    g_regDSound_IgnoreVolume = 0;
    m_oldFactory = SetDeckAudioFileFactory(&scanning::CreateManagerDeckFile);
    clock_ = std::make_unique<sonvera::audio::TestClock>();
    engine_ = std::make_unique<CPlayEngine>(352800);
    ASSERT_TRUE(engine_->SetPlayUnitCount(1));
    ASSERT_TRUE(engine_->OpenDevices());
    SetPlayEngine(engine_.get());
    deck_ = std::make_unique<CJorvoSetup>();
    deck_->Init(0, 2);
    ticks_.deck = deck_.get();
    ticks_.engine = engine_.get();
    engine_->SetDeckAdvance(&ticks_);
  }
  void TearDown() override {
    if (engine_) engine_->SetDeckAdvance(nullptr);
    deck_.reset();
    SetPlayEngine(nullptr);
    engine_.reset();
    clock_.reset();
    SetDeckAudioFileFactory(m_oldFactory);
    unsetenv("SONVERA_AUDIO");
    unsetenv("SONVERA_DECK_READ_WHOLE");
    DeliverDirectSoundMessages();
    SetDSMessageSink(nullptr);
  }
  bool Load(const std::string& path) {
    CFileInfo file;
    if (COrvelFM::GetInstance()->GetFileInfo(Mapped(path).c_str(), file, 0, nullptr, 0, 0) != 1) return false;
    return deck_->LoadAudioFile(1, file, 1);
  }
  bool Streamed() {
    CSetupInfo* c = deck_->GetContent();
    const bool streamed = c->Audio(CSetupInfo::kAudioTrack).stream != nullptr &&
                          c->Audio(CSetupInfo::kAudioTrack).object.readAhead != nullptr;
    c->Release();
    return streamed;
  }
  // 25 ms ticks with the device pulling 1102.5 frames each. The ticks come
  // far faster than in real time, so when the playing buffer ends within
  // two ticks the fill worker gets up to the time that buffer took to play
  // to bring in the streamed track's next one, as it has while a device
  // plays (on a loaded machine the compressed time alone starves it).
  void Ticks(int n) {
    for (int i = 0; i < n; ++i, ++tick_) {
      GiveTheFillWorkerItsTime();
      engine_->OnPlayerClockTick(25.0);
      clock_->Advance(1102);
      if (tick_ % 2 == 0) clock_->Advance(1);
      std::this_thread::sleep_for(std::chrono::microseconds(150));
    }
  }
  void GiveTheFillWorkerItsTime() {
    CSetupInfo* c = deck_->GetContent();
    if (c == nullptr) return;
    CAudioVoiceInfo* voice = c->Audio(CSetupInfo::kAudioTrack).object.readAhead;
    // Every block of the next buffer requested is not every block read: only
    // a sought buffer's arrival is left to the time.
    if (voice != nullptr && voice->GetNext() != nullptr && voice->GetState() != CAudioVoiceInfo::eSeekOutstanding &&
        voice->GetCurrent()->GetUsableFrames() - voice->GetCurrent()->GetPosition() <= 2 * 1103)
      voice->WaitNextLoaded(int(voice->GetCurrent()->GetUsableFrames() * 1000 / 44100));
    c->Release();
  }
  void PlayToEnd(int limit) {
    for (int i = 0; i < limit && deck_->GetPlayState() != CMidiSong::eEnd; ++i) Ticks(1);
    EXPECT_EQ(deck_->GetPlayState(), CMidiSong::eEnd);
    Ticks(40);
    engine_->CloseOutput();
  }

  std::string out_;
  DeckAudioFileFactory m_oldFactory = nullptr;
  std::unique_ptr<sonvera::audio::TestClock> clock_;
  std::unique_ptr<CPlayEngine> engine_;
  std::unique_ptr<CJorvoSetup> deck_;
  DeckTicks ticks_;
  int tick_ = 0;
};

}  // namespace

TEST_F(DeckStreamTest, ATenMinuteTonePlaysWholeThroughTheReadAheadInBoundedMemory) {
  const std::string tone = Root("ten-minutes.wav");
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "600", "sine", "440", "vol",
                     "0.5"}).exitCode, 0);
  const int64_t frames = 600 * 44100;
  const long decodedKb = long(frames * 4 / 1024);

  ASSERT_TRUE(ResetPeak());
  const long before = PeakKb();
  ASSERT_TRUE(Load(tone));
  ASSERT_TRUE(Streamed());
  ASSERT_TRUE(engine_->OpenOutput());
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  PlayToEnd(600 * 40 + 200);
  const long peak = PeakKb();
  // Three read-ahead buffers and the engine's blocks, not the file.
  EXPECT_LT(peak - before, decodedKb / 8) << "peak " << peak << " kB, before " << before << " kB";
  ::testing::Test::RecordProperty("peak_growth_kb", int(peak - before));
  EXPECT_EQ(engine_->GetMoveBufferFailed(), 0);

  // The written file: what the device pulled, the tone once, whole, at 440 Hz.
  const auto length = RunTool({"sox", "--i", "-D", out_});
  ASSERT_EQ(length.exitCode, 0);
  EXPECT_NEAR(std::stod(length.out), tick_ * 0.025, 0.01);
  {
    const std::vector<int16_t> left = LeftSamples(out_);
    const Span span = FindSound(left);
    ASSERT_GE(span.first, 0);
    EXPECT_EQ(span.gaps, 0);
    EXPECT_NEAR(double(span.last - span.first + 1), double(frames), 60);
    for (double at : {1.0, 299.0, 598.0}) {
      const double hz = Report({"sox", out_, "-n", "trim", std::to_string(double(span.first) / 44100 + at), "1",
                                "remix", "1", "stat"},
                               "Rough   frequency:");
      EXPECT_NEAR(hz, 440, 440 * 0.03) << "at " << at << " s";
    }
  }

  // The whole-file read of the same file does go above its decoded size:
  // the bound above tells the two apart.
  deck_.reset();
  setenv("SONVERA_DECK_READ_WHOLE", "1", 1);
  deck_ = std::make_unique<CJorvoSetup>();
  deck_->Init(0, 2);
  ticks_.deck = deck_.get();
  ASSERT_TRUE(ResetPeak());
  const long wholeBefore = PeakKb();
  ASSERT_TRUE(Load(tone));
  EXPECT_FALSE(Streamed());
  EXPECT_GT(PeakKb() - wholeBefore, decodedKb * 9 / 10);
}

TEST_F(DeckStreamTest, ASeekOutsideTheBuffersLandsWhereAskedAndTheEndIsExact) {
  // 20 s of noise: every place of it is told apart from every other; the
  // seek goes far past the first buffers.
  const std::string src = Root("noise.wav");
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", src, "synth", "20", "whitenoise", "vol",
                     "0.3"}).exitCode, 0);
  const int64_t total = 20 * 44100;
  const int64_t seek = 551250;  // 12.5 s

  ASSERT_TRUE(Load(src));
  ASSERT_TRUE(Streamed());
  ASSERT_TRUE(engine_->OpenOutput());
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  deck_->SkipBy(seek);
  EXPECT_EQ(deck_->GetPlayPosition(), seek);
  // The first tick asks for the sought buffer; the worker reads it in the
  // time a real tick leaves it.
  Ticks(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  PlayToEnd(400);

  const std::vector<int16_t> left = LeftSamples(out_);
  const Span span = FindSound(left);
  ASSERT_GE(span.first, 0);
  EXPECT_EQ(span.gaps, 0);
  // From the seek to the end, sample by sample against sox's trim of the
  // source at the same place. Until the sought buffer is in the deck is
  // silent and its position runs on with the time (the engine writes ahead
  // when the output opens): the sound starts a little past the seek and
  // then follows the source to its exact end.
  const std::vector<int16_t> source = LeftSamples(src, {"trim", std::to_string(seek) + "s"});
  ASSERT_EQ(int64_t(source.size()), total - seek);
  const int64_t skip = 2000;  // past the start ramp
  const Match match = BestMatch(left, span.first, source, skip, 30000);
  const int64_t late = match.at;
  EXPECT_LT(match.error, 2000 * 2) << "no place of the source matches the output";
  EXPECT_LE(late, 20000) << "frames past the seek where the sound starts";
  EXPECT_NEAR(double(late + span.last - span.first + 1), double(total - seek), 60);
  const Deviation dev = Compare(left, span.first, source, late, skip);
  EXPECT_LE(dev.worst, 2) << "the output leaves the source " << dev.firstBad << " frames into the sound";
}

TEST_F(DeckStreamTest, ANewReadAheadSizeReachesThePlayingTrackWhichPlaysOnSampleForSample) {
  // 30 s of noise, played from its start; the engine's read-ahead size
  // changes three times while it plays: inside the head (larger), far past
  // it (larger still) and later back to the default (smaller).
  const std::string src = Root("resize-noise.wav");
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", src, "synth", "30", "whitenoise", "vol",
                     "0.3"}).exitCode, 0);
  const int64_t total = 30 * 44100;

  ASSERT_TRUE(Load(src));
  ASSERT_TRUE(Streamed());
  CSetupInfo* content = deck_->GetContent();
  CSetupInfo::TrackAudio& track = content->Audio(CSetupInfo::kAudioTrack);
  CAudioVoiceInfo* const voice = track.object.readAhead;
  EXPECT_EQ(track.stream->GetBufferFrames(), 65536u);
  ASSERT_TRUE(engine_->OpenOutput());
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  struct Change {
    int ticks;  // played before the change
    int bytes;
    uint32_t frames;
  };
  for (const Change& change : {Change{20, 0x60000, 98304}, Change{180, 0x80000, 131072}, Change{200, 0x40000, 65536}}) {
    Ticks(change.ticks);
    engine_->SetMaxWrite(change.bytes);
    EXPECT_EQ(engine_->GetMaxWrite(), change.bytes);
    EXPECT_EQ(track.stream->GetBufferFrames(), change.frames) << "after " << change.ticks << " ticks";
    EXPECT_EQ(voice->GetCurrent()->GetFrames(), change.frames);
    // The engine still plays the same voice.
    EXPECT_EQ(track.object.readAhead, voice);
  }
  content->Release();
  PlayToEnd(30 * 40 + 400);
  EXPECT_EQ(engine_->GetMoveBufferFailed(), 0);
  EXPECT_EQ(engine_->GetRefillReadyFailed(), 0);

  // The whole output against sox's reading of the source, sample by sample.
  const std::vector<int16_t> left = LeftSamples(out_);
  const std::vector<int16_t> source = LeftSamples(src);
  ASSERT_EQ(int64_t(source.size()), total);
  const Span span = FindSound(left);
  ASSERT_GE(span.first, 0);
  EXPECT_EQ(span.gaps, 0);
  const int64_t skip = 2000;  // past the start ramp
  const Match match = BestMatch(left, span.first, source, skip, 200);
  const int64_t at = match.at;  // the source frame at the sound's first frame
  ASSERT_LT(match.error, 2000 * 2) << "no place of the source matches the output";
  EXPECT_NEAR(double(at + span.last - span.first + 1), double(total), 60);
  const Deviation dev = Compare(left, span.first, source, at, skip);
  EXPECT_LE(dev.worst, 2) << "the output leaves the source at its frame " << at + dev.firstBad;
}

namespace {

// The program's windows as the file-system manager meets them: the
// missing-file window answers as told and is counted.
class CountingPrompts final : public IFileOpenPrompts {
 public:
  bool IsScreenMode() override { return false; }
  bool IsGuiThread() override { return true; }
  int MessageBox(const OvOSAL::OvString& text, UINT) override {
    boxes.emplace_back(static_cast<const wchar_t*>(text));
    return IDCANCEL;
  }
  int RunMissingFileDialog(CFileInfo&, const wchar_t*, OvOSAL::OvString&) override {
    ++dialogs;
    return answer;
  }
  int answer = eMissingCancelled;
  int dialogs = 0;
  std::vector<std::wstring> boxes;
};

std::vector<std::wstring>& DeckMessages() {
  static std::vector<std::wstring> messages;
  return messages;
}

// The manager installed with its prompts for one test, as the program's
// start-up does (its check before play included), and the deck's own
// messages taken.
class ManagerCheckScope {
 public:
  explicit ManagerCheckScope(IFileOpenPrompts* prompts) {
    COrvelFM::GetInstance()->SetPrompts(prompts);
    media_detail::COrvelFM::SetInstance(COrvelFM::GetInstance());
    DeckMessages().clear();
    SetDeckMessageSink([](const wchar_t* text) { DeckMessages().emplace_back(text); });
  }
  ~ManagerCheckScope() {
    SetDeckMessageSink(nullptr);
    COrvelFM* manager = COrvelFM::GetInstance();
    media_detail::COrvelFM::SetInstance(nullptr);
    manager->SetPrompts(nullptr);
  }
};

}  // namespace

TEST_F(DeckStreamTest, ATitleMovedBelowItsFolderIsFoundAndPlaysWhole) {
  std::filesystem::remove_all(Root("moved"));
  std::filesystem::create_directories(Root("moved/Sub/Deeper"));
  const std::string tone = Root("moved/a.wav");
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "2", "sine", "440", "vol",
                     "0.5"}).exitCode, 0);
  CFileInfo file;
  ASSERT_EQ(COrvelFM::GetInstance()->GetFileInfo(Mapped(tone).c_str(), file, 0, nullptr, 0, 0), 1);
  const std::string moved = Root("moved/Sub/Deeper/a.wav");
  std::filesystem::rename(tone, moved);

  CountingPrompts prompts;
  ManagerCheckScope scope(&prompts);
  ASSERT_TRUE(deck_->LoadAudioFile(1, file, 1));
  EXPECT_EQ(prompts.dialogs, 0);
  EXPECT_TRUE(DeckMessages().empty());
  CSetupInfo* c = deck_->GetContent();
  CFileInfo loaded;
  c->GetFileInfo(loaded);
  c->Release();
  EXPECT_EQ(std::wstring(loaded.GetPath().ToString()), Mapped(moved));
  // The caller's record keeps its path; the deck plays the found file.
  EXPECT_EQ(std::wstring(file.GetPath().ToString()), Mapped(tone));

  ASSERT_TRUE(engine_->OpenOutput());
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  PlayToEnd(2 * 40 + 200);
  const std::vector<int16_t> left = LeftSamples(out_);
  const Span span = FindSound(left);
  ASSERT_GE(span.first, 0);
  EXPECT_EQ(span.gaps, 0);
  EXPECT_NEAR(double(span.last - span.first + 1), 2.0 * 44100, 60);
  const double hz = Report({"sox", out_, "-n", "trim", std::to_string(double(span.first) / 44100 + 0.5), "1", "remix",
                            "1", "stat"},
                           "Rough   frequency:");
  EXPECT_NEAR(hz, 440, 440 * 0.03);
}

TEST_F(DeckStreamTest, AMissingTitleAsksOnceWhenReportedAndNeverShowsTheDecksBox) {
  std::filesystem::remove_all(Root("missing"));
  std::filesystem::create_directories(Root("missing"));
  CFileInfo gone;
  gone.SetPathText(Mapped(Root("missing/gone.wav")).c_str());
  gone.SetFileType(3);

  CountingPrompts prompts;
  {
    ManagerCheckScope scope(&prompts);
    // Asked: the missing-file window, cancelled; nothing loaded and no
    // second report.
    EXPECT_FALSE(deck_->LoadAudioFile(1, gone, 1));
    EXPECT_EQ(prompts.dialogs, 1);
    EXPECT_TRUE(prompts.boxes.empty());
    EXPECT_TRUE(DeckMessages().empty());
    // Quiet: not usable, no window.
    EXPECT_FALSE(deck_->LoadAudioFile(1, gone, 0));
    EXPECT_EQ(prompts.dialogs, 1);
    // "Remove the title" is no load either.
    prompts.answer = IFileOpenPrompts::eMissingRemoved;
    EXPECT_FALSE(deck_->LoadAudioFile(1, gone, 1));
    EXPECT_EQ(prompts.dialogs, 2);
    EXPECT_TRUE(DeckMessages().empty());
    CSetupInfo* c = deck_->GetContent();
    EXPECT_EQ(c->GetTrack<int32_t>(CSetupInfo::kAudioTrack, CSetupInfo::tUsed), 0);
    c->Release();
  }
  // Without the manager's check the deck's own existence test reports the
  // file in its box.
  DeckMessages().clear();
  SetDeckMessageSink([](const wchar_t* text) { DeckMessages().emplace_back(text); });
  EXPECT_FALSE(deck_->LoadAudioFile(1, gone, 1));
  SetDeckMessageSink(nullptr);
  EXPECT_EQ(prompts.dialogs, 2);
  ASSERT_EQ(DeckMessages().size(), 1u);
  EXPECT_NE(DeckMessages()[0].find(L"kann nicht gefunden werden"), std::wstring::npos);
}
