// The capture engine and the recorder through the play engine, on the sound
// layer's WAV-file and silent inputs under a test clock: a sox-made tone is
// recorded into WAV and MP3 files, and soxi, `sox ... stat` and the files'
// count judge what came out.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/CRMCounterTable.h"
#include "conversion/Encoders.h"
#include "recording/RecordAudioDlg.h"
#include "recording/tests/RecordingTestSupport.h"

namespace {

using namespace rectest;
using sonvera::testing::RunTool;

class RecordingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { conversion::RegisterEncoders(); }
  void SetUp() override { dir = Dir(); }
  std::string MakeInput(const std::vector<std::string>& soxEffects) {
    const std::string path = dir + "/input.wav";
    std::vector<std::string> argv{"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path};
    argv.insert(argv.end(), soxEffects.begin(), soxEffects.end());
    EXPECT_EQ(RunTool(argv).exitCode, 0);
    return "file:" + path;
  }
  std::string dir;
};

TEST_F(RecordingTest, TheToneOfTheFileInputIsRecordedIntoWavAndMp3) {
  struct Case {
    int type;
    const char* name;
    double lengthTolerance;
    double levelTolerance;
  } cases[] = {{eEncWave, "take.wav", 0.011, 0.002}, {eEncLame, "take.mp3", 0.08, 0.02}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(MakeInput({"synth", "4", "sine", "440", "vol", "0.5"}));
    const std::string out = dir + "/" + c.name;
    const CFileInfo record = Record(out, L"Ton");
    s.recorder.Start(record, Settings(c.type));
    ASSERT_NE(s.recorder.GetEncoder(), nullptr);
    s.Run(44100 * 3);
    EXPECT_EQ(s.recorder.GetRecordedSeconds(), 3u);
    s.StopAndWait(record, 1);
    EXPECT_EQ(Soxi("-r", out), "44100");
    EXPECT_EQ(Soxi("-c", out), "2");
    EXPECT_NEAR(SoxiSeconds(out), 3.0, c.lengthTolerance);
    // The level and frequency sox finds in the input, past the encoder's
    // first frames.
    const std::string input = dir + "/input.wav";
    EXPECT_NEAR(Stat(out, "RMS     amplitude", {"trim", "0.2", "2.5"}), Stat(input, "RMS     amplitude"),
                c.levelTolerance);
    const double frequency = Stat(input, "Rough   frequency");
    EXPECT_NEAR(Stat(out, "Rough   frequency", {"trim", "0.2", "2.5"}), frequency, frequency * 0.02);
  }
}

TEST_F(RecordingTest, ACutAtEachPauseGivesOneFilePerPassage) {
  // Three passages of one second of tone, each followed by one second of
  // digital silence; the cut falls half a second into each pause.
  const std::string path = dir + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "1", "sine", "440",
                     "vol", "0.5", "pad", "0", "1", "repeat", "2"}).exitCode, 0);
  Session s("file:" + path);
  const EncoderSettings wav = Settings(eEncWave);
  std::vector<std::string> files{dir + "/part1.wav"};
  CFileInfo current = Record(files.back(), L"Teil 1");
  s.recorder.Start(current, wav);
  ASSERT_NE(s.recorder.GetEncoder(), nullptr);
  for (int passage = 0; passage < 3; ++passage) {
    s.Run(44100);
    if (passage < 2) {
      files.push_back(dir + "/part" + std::to_string(passage + 2) + ".wav");
      const CFileInfo next = Record(files.back(), L"Teil");
      s.recorder.SetNextFile(next, wav, current, 0);
      ASSERT_TRUE(s.recorder.SetCutAfter(44100 / 2));
      current = next;
    }
    s.Run(44100);
  }
  s.StopAndWait(current, 3);
  ASSERT_EQ(files.size(), 3u);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    // Every file holds exactly one passage of tone at the input's level.
    const std::vector<std::string> tone = i == 0 ? std::vector<std::string>{"trim", "0.05", "0.9"}
                                                 : std::vector<std::string>{"trim", "0.55", "0.9"};
    EXPECT_NEAR(Stat(files[i], "RMS     amplitude", tone), 0.354, 0.002);
    const std::vector<std::string> before = {"trim", "0", "0.45"};
    if (i > 0) {
      EXPECT_EQ(Stat(files[i], "Maximum amplitude", before), 0.0);
    }
  }
  // Every recorded frame is in exactly one file.
  const double total = SoxiSeconds(files[0]) + SoxiSeconds(files[1]) + SoxiSeconds(files[2]);
  EXPECT_NEAR(total, 6.0, 0.011);
  EXPECT_NEAR(SoxiSeconds(files[0]), 1.5, 0.011);
  EXPECT_NEAR(SoxiSeconds(files[1]), 2.0, 0.011);
}

TEST_F(RecordingTest, CutsQueuedBehindASlowFinishKeepTheirOwnFiles) {
  // Four passages of half a second of tone, each followed by half a second
  // of digital silence; the cut falls a quarter of a second into each
  // pause. The first file's finish holds the writer's thread (a slow
  // library), so the next two cuts and the stop wait in the queue while the
  // next files are named: each cut must still open the file it was placed
  // with, and the stop's record belong to the last file.
  const std::string path = dir + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "0.5", "sine", "440",
                     "vol", "0.5", "pad", "0", "0.5", "repeat", "3"}).exitCode, 0);
  Session s("file:" + path);
  s.finished.holdAt = L"part1.wav";
  const EncoderSettings wav = Settings(eEncWave);
  std::vector<std::string> files{dir + "/part1.wav"};
  CFileInfo current = Record(files.back(), L"Teil 1");
  s.recorder.Start(current, wav);
  ASSERT_NE(s.recorder.GetEncoder(), nullptr);
  for (int passage = 0; passage < 4; ++passage) {
    s.Run(44100 / 2);
    if (passage < 3) {
      files.push_back(dir + "/part" + std::to_string(passage + 2) + ".wav");
      const std::wstring title = L"Teil " + std::to_wstring(passage + 2);
      const CFileInfo next = Record(files.back(), title.c_str());
      s.recorder.SetNextFile(next, wav, current, 0);
      ASSERT_TRUE(s.recorder.SetCutAfter(44100 / 4));
      current = next;
    }
    s.Run(44100 / 2);
    if (passage == 0) {
      ASSERT_TRUE(s.finished.WaitUntilHeld());
    }
  }
  const CFileInfo last = Record(files.back(), L"Teil 4 (Ende)");
  s.recorder.Stop(last);
  s.finished.Release();
  s.StopAndWait(last, 4);
  ASSERT_EQ(files.size(), 4u);
  {
    std::lock_guard<std::mutex> hold(s.finished.mutex);
    ASSERT_EQ(s.finished.paths.size(), 4u);
    const wchar_t* titles[] = {L"Teil 1", L"Teil 2", L"Teil 3", L"Teil 4 (Ende)"};
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(files[i]);
      const std::string name = std::filesystem::path(files[i]).filename().string();
      const std::wstring reported = s.finished.paths[i];
      EXPECT_EQ(reported.substr(reported.size() - name.size()), std::wstring(name.begin(), name.end()));
      EXPECT_EQ(s.finished.titles[i], titles[i]);
    }
  }
  double total = 0.0;
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    // One passage of tone a file, after a quarter of a second of silence
    // but in the first.
    const std::vector<std::string> tone = i == 0 ? std::vector<std::string>{"trim", "0.05", "0.4"}
                                                 : std::vector<std::string>{"trim", "0.3", "0.4"};
    EXPECT_NEAR(Stat(files[i], "RMS     amplitude", tone), 0.354, 0.002);
    if (i > 0) {
      EXPECT_EQ(Stat(files[i], "Maximum amplitude", {"trim", "0", "0.2"}), 0.0);
    }
    EXPECT_NEAR(SoxiSeconds(files[i]), i == 0 ? 0.75 : i == 3 ? 1.25 : 1.0, 0.011);
    total += SoxiSeconds(files[i]);
  }
  EXPECT_NEAR(total, 4.0, 0.011);
}

TEST_F(RecordingTest, RecordsGivenLateForTheFileBeforeACutLeaveTheCutItsFile) {
  // The recording window names the file after a pause when the recorder
  // says a pause is coming; a notice it takes only once the cut was placed
  // gives the records again with the file before the cut as the current
  // one. While the writer is held (the finish of an earlier recording),
  // that must neither refuse the queued cut nor rename its file.
  Session s(MakeInput({"synth", "4", "sine", "440", "vol", "0.5"}));
  s.finished.holdAt = L"first.wav";
  const EncoderSettings wav = Settings(eEncWave);
  const CFileInfo first = Record(dir + "/first.wav", L"Vorher");
  s.recorder.Start(first, wav);
  s.Run(44100 / 5);
  s.recorder.Stop(first);
  s.Run(kTick);
  ASSERT_TRUE(s.finished.WaitUntilHeld());
  const CFileInfo one = Record(dir + "/one.wav", L"Eins");
  const CFileInfo two = Record(dir + "/two.wav", L"Zwei");
  s.recorder.Start(one, wav);
  s.Run(44100 / 2);
  s.recorder.SetNextFile(two, wav, one, 0);
  ASSERT_TRUE(s.recorder.SetCutAfter(44100 / 4));
  s.Run(44100 / 2);
  // Late: the cut is placed and waits in the queue; it is written before
  // any later record could set things right.
  s.recorder.SetNextFile(two, wav, one, 0);
  s.finished.Release();
  WaitUntilWritten(s.recorder);
  s.Run(44100 / 2);
  s.StopAndWait(two, 3);
  std::lock_guard<std::mutex> hold(s.finished.mutex);
  ASSERT_EQ(s.finished.paths.size(), 3u);
  EXPECT_EQ(s.finished.titles[1], L"Eins");
  EXPECT_EQ(s.finished.titles[2], L"Zwei");
  EXPECT_NEAR(SoxiSeconds(dir + "/one.wav"), 0.75, 0.011);
  EXPECT_NEAR(SoxiSeconds(dir + "/two.wav"), 0.75, 0.011);
  EXPECT_NEAR(Stat(dir + "/two.wav", "RMS     amplitude", {"trim", "0.05", "0.6"}), 0.354, 0.002);
}

TEST_F(RecordingTest, ThePauseDetectorCutsOneFilePerPassage) {
  // Three passages of two seconds of tone with pauses of 2.5 s of room
  // noise (-66 dB) between them. The second case starts as Rec does: the
  // output renders its write-ahead before the ring has captured anything,
  // 0.3 s of calls that hold no input. Recorded, their digital silence
  // would hold the noise floor at the bottom of the level histogram for
  // half a minute, and no pause of room noise would be found.
  const std::string path = dir + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/tone.wav", "synth", "2", "sine",
                     "440", "vol", "0.5"}).exitCode, 0);
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/gap.wav", "synth", "2.5",
                     "whitenoise", "vol", "0.0005"}).exitCode, 0);
  ASSERT_EQ(RunTool({"sox", dir + "/tone.wav", dir + "/gap.wav", dir + "/tone.wav", dir + "/gap.wav",
                     dir + "/tone.wav", dir + "/gap.wav", path}).exitCode, 0);
  for (const int aheadCalls : {0, 30}) {
    SCOPED_TRACE(aheadCalls);
    Session s("file:" + path);
    s.recorder.SetPauseDetection(1);
    const EncoderSettings wav = Settings(eEncWave);
    const std::string prefix = dir + "/take" + std::to_string(aheadCalls) + "_";
    std::vector<std::string> files{prefix + "1.wav"};
    CFileInfo current = Record(files.back(), L"Teil 1");
    s.recorder.Start(current, wav);
    ASSERT_NE(s.recorder.GetEncoder(), nullptr);
    s.RenderAhead(aheadCalls);
    int cuts = 0;
    bool named = false;
    // As the dialog does: the next file is named when a pause is coming.
    s.Run(44100 * 11, [&] {
      if (s.recorder.TakePauseComing() && !named) {
        files.push_back(prefix + std::to_string(files.size() + 1) + ".wav");
        const CFileInfo next = Record(files.back(), L"Teil");
        s.recorder.SetNextFile(next, wav, current, 0);
        current = next;
        named = true;
      }
      if (s.recorder.TakeSplitNotice()) {
        ++cuts;
        named = false;
      }
    });
    EXPECT_EQ(cuts, 2);
    s.StopAndWait(current, files.size());
    ASSERT_EQ(files.size(), 3u);
    double total = 0;
    for (const std::string& f : files) {
      SCOPED_TRACE(f);
      const double seconds = SoxiSeconds(f);
      total += seconds;
      // Every file holds one passage: two seconds above the noise.
      const auto loud = RunTool({"sox", f, "-n", "silence", "1", "0.01", "1%", "-1", "0.01", "1%", "stat"});
      EXPECT_NEAR(StatOf(loud.err, "Length \\(seconds\\)"), 2.0, 0.05);
    }
    // The input's frames and nothing else.
    EXPECT_NEAR(total, 11.0, 0.011);
  }
}

// What a recording does with the silence before the first sound: the
// input's own silence is recorded as it came, to the frame; the calls of a
// start that found nothing captured yet are not part of the recording.
TEST_F(RecordingTest, ARecordingBeginsWithTheFirstFrameTheInputGave) {
  const std::string input =
      MakeInput({"synth", "2", "sine", "440", "vol", "0.5", "pad", "0.5", "0"});
  struct Case {
    int type;
    const char* name;
    double lengthTolerance;
    double levelTolerance;
  } cases[] = {{eEncWave, "lead.wav", 0.0001, 0.002}, {eEncLame, "lead.mp3", 0.08, 0.02}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(input);
    const std::string out = dir + "/" + c.name;
    const CFileInfo record = Record(out, L"Vorlauf");
    s.recorder.Start(record, Settings(c.type));
    ASSERT_NE(s.recorder.GetEncoder(), nullptr);
    s.RenderAhead(30);
    EXPECT_EQ(s.recorder.GetRecordedSeconds(), 0u) << "calls without input were recorded";
    s.Run(44100 * 2);
    s.StopAndWait(record, 1);
    EXPECT_NEAR(SoxiSeconds(out), 2.0, c.lengthTolerance);
    // The half second of the input's own silence, then the tone.
    EXPECT_NEAR(LeadingSilence(out), 0.5, c.type == eEncWave ? 0.0005 : 0.03) << out;
    EXPECT_EQ(Stat(out, "Maximum amplitude", {"trim", "0", "0.45"}), 0.0);
    EXPECT_NEAR(Stat(out, "RMS     amplitude", {"trim", "0.6", "1.2"}), 0.354, c.levelTolerance);
  }
}

// Auto-Schnitt over an input that begins with a pause of room noise: the
// silence before the first sound is no pause between titles. It stays at the
// start of the first file, and the only cut falls into the pause after the
// first passage.
TEST_F(RecordingTest, TheSilenceBeforeTheFirstSoundIsKeptInTheFirstFileAndNotCut) {
  const std::string path = dir + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/tone.wav", "synth", "2", "sine",
                     "440", "vol", "0.5"}).exitCode, 0);
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/lead.wav", "synth", "1.5",
                     "whitenoise", "vol", "0.0005"}).exitCode, 0);
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/gap.wav", "synth", "2.5",
                     "whitenoise", "vol", "0.0005"}).exitCode, 0);
  ASSERT_EQ(RunTool({"sox", dir + "/lead.wav", dir + "/tone.wav", dir + "/gap.wav", dir + "/tone.wav", path}).exitCode,
            0);
  Session s("file:" + path);
  s.recorder.SetPauseDetection(1);
  const EncoderSettings wav = Settings(eEncWave);
  std::vector<std::string> files{dir + "/take1.wav"};
  CFileInfo current = Record(files.back(), L"Teil 1");
  s.recorder.Start(current, wav);
  ASSERT_NE(s.recorder.GetEncoder(), nullptr);
  s.RenderAhead(30);
  int cuts = 0;
  bool named = false;
  s.Run(44100 * 8, [&] {
    if (s.recorder.TakePauseComing() && !named) {
      files.push_back(dir + "/take" + std::to_string(files.size() + 1) + ".wav");
      const CFileInfo next = Record(files.back(), L"Teil");
      s.recorder.SetNextFile(next, wav, current, 0);
      current = next;
      named = true;
    }
    if (s.recorder.TakeSplitNotice()) {
      ++cuts;
      named = false;
    }
  });
  EXPECT_EQ(cuts, 1);
  s.StopAndWait(current, files.size());
  ASSERT_EQ(files.size(), 2u);
  // The first file: the 1.5 s of room noise, then the first passage.
  EXPECT_NEAR(LeadingSilence(files[0]), 1.5, 0.01);
  EXPECT_NEAR(Stat(files[0], "RMS     amplitude", {"trim", "1.6", "1.8"}), 0.354, 0.002);
  // The cut inside the pause after it (from 3.5 s to 6 s), at least the
  // minimum pause into it.
  EXPECT_GT(SoxiSeconds(files[0]), 4.0);
  EXPECT_LT(SoxiSeconds(files[0]), 6.0);
  EXPECT_NEAR(SoxiSeconds(files[0]) + SoxiSeconds(files[1]), 8.0, 0.011);
}

TEST_F(RecordingTest, TheSilentInputRecordsDigitalSilence) {
  Session s("null");
  const std::string out = dir + "/silence.wav";
  const CFileInfo record = Record(out, L"Stille");
  s.recorder.Start(record, Settings(eEncWave));
  s.Run(44100);
  s.StopAndWait(record, 1);
  EXPECT_NEAR(SoxiSeconds(out), 1.0, 0.011);
  EXPECT_EQ(Stat(out, "Maximum amplitude"), 0.0);
  EXPECT_EQ(Stat(out, "Minimum amplitude"), 0.0);
}

TEST_F(RecordingTest, TheLastFramesOfAStoppedRecordingReachItsFile) {
  // A second of tone, stopped while the last of its frames wait in a block
  // that is not yet full. After the stop either the input goes quiet (the
  // engine renders on, the ring delivers nothing) or the window takes the
  // recorder from the engine and lets it go, as at the program's end. The
  // file must still be finished and hold every frame.
  enum End { kInputQuiet, kRecorderGoes };
  for (const End end : {kInputQuiet, kRecorderGoes}) {
    SCOPED_TRACE(end == kInputQuiet ? "input quiet" : "recorder goes");
    const std::string out = dir + (end == kInputQuiet ? "/quiet.wav" : "/gone.wav");
    {
      Session s(MakeInput({"synth", "4", "sine", "440", "vol", "0.5"}));
      const CFileInfo record = Record(out, L"Ende");
      s.recorder.Start(record, Settings(eEncWave));
      s.Run(44100);
      if (end == kInputQuiet) {
        s.recorder.Stop(record);
        // Render calls without input: the clock stands still.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool done = false;
        while (!done && std::chrono::steady_clock::now() < deadline) {
          s.engine.RenderOffline(kTick * 4, false);
          done = s.finished.WaitFor(1, std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(done);
      } else {
        s.engine.SetRecorderHook(nullptr);
        s.recorder.Stop(record);
      }
    }
    EXPECT_NEAR(SoxiSeconds(out), 1.0, 0.011);
    EXPECT_NEAR(Stat(out, "RMS     amplitude", {"trim", "0.9"}), 0.354, 0.002);
  }
}

TEST_F(RecordingTest, ACutOntoTheFileBeingWrittenKeepsTheFile) {
  Session s(MakeInput({"synth", "4", "sine", "440", "vol", "0.5"}));
  s.recorder.SetMarkerMode(1);
  const std::string out = dir + "/marked.wav";
  const CFileInfo record = Record(out, L"Markiert");
  const EncoderSettings wav = Settings(eEncWave);
  s.recorder.Start(record, wav);
  s.Run(44100);
  // A marker: the next file is the same file.
  s.recorder.SetNextFile(record, wav, record, 0);
  ASSERT_TRUE(s.recorder.SetCutAfter(1000));
  s.Run(44100);
  s.StopAndWait(record, 1);
  // The file holds the whole recording, not only what followed the cut.
  EXPECT_NEAR(SoxiSeconds(out), 2.0, 0.011);
  std::lock_guard<std::mutex> hold(s.finished.mutex);
  EXPECT_EQ(s.finished.paths.size(), 1u);
}

TEST_F(RecordingTest, ARecordingStartedRightAfterAStopGetsNoneOfTheFramesBeforeIt) {
  Session s(MakeInput({"synth", "4", "sine", "440", "vol", "0.5"}));
  const EncoderSettings wav = Settings(eEncWave);
  const CFileInfo first = Record(dir + "/first.wav", L"Erste");
  const CFileInfo second = Record(dir + "/second.wav", L"Zweite");
  s.recorder.Start(first, wav);
  s.Run(kTick * 10);
  // No render call between the stop and the next start: the first
  // recording's last frames still wait in the block being filled.
  s.recorder.Stop(first);
  s.recorder.Start(second, wav);
  ASSERT_NE(s.recorder.GetEncoder(), nullptr);
  s.Run(44100);
  s.StopAndWait(second, 2);
  EXPECT_EQ(Soxi("-s", dir + "/first.wav"), std::to_string(kTick * 10));
  EXPECT_EQ(Soxi("-s", dir + "/second.wav"), "44100");
}

// The program's order at the console's Rec, on the devices' own real-time
// clocks: the recording window switches the input on, the recording opens
// the engine's output, and the player clock renders the output's whole
// write-ahead in its first few calls while the ring has only just started.
TEST_F(RecordingTest, ARecordingStartedWithTheInputHoldsTheToneWithoutGaps) {
  setenv("SONVERA_AUDIO", "null", 1);
  setenv("SONVERA_AUDIO_IN", MakeInput({"synth", "10", "sine", "440", "vol", "0.5"}).c_str(), 1);
  Host host;
  CPlayEngine engine{352800};
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  ASSERT_TRUE(engine.OpenDevices());
  CDSCaptureEngine capture(&engine, engine.GetBufferBytes(), &host);
  engine.SetCapture(&capture);
  CAudioRecorder recorder;
  recorder.SetPlayEngine(&engine);
  recorder.SetInput(&capture);
  engine.SetRecorderHook(&recorder);
  Finished finished;
  SetRecordingFileSink(&finished);
  std::atomic<bool> ticking{true};
  std::thread clock([&] {
    while (ticking) {
      engine.Fill(false, nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const std::string out = dir + "/rec.wav";
  const CFileInfo record = Record(out, L"Rec");
  EXPECT_TRUE(capture.EnableInput(TRUE));
  EXPECT_TRUE(engine.OpenOutput());
  recorder.Start(record, Settings(eEncWave));
  EXPECT_NE(recorder.GetEncoder(), nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  recorder.Stop(record);
  EXPECT_TRUE(finished.WaitFor(1));
  ticking = false;
  clock.join();
  engine.SetRecorderHook(nullptr);
  engine.SetCapture(nullptr);
  SetRecordingFileSink(nullptr);
  unsetenv("SONVERA_AUDIO_IN");
  unsetenv("SONVERA_AUDIO");
  // A second of the tone at least, and no stretch of silence inside it.
  EXPECT_GT(SoxiSeconds(out), 2.0);
  EXPECT_GT(Stat(out, "RMS     amplitude", {"silence", "1", "0.001", "1%"}), 0.3);
  EXPECT_LT(LongestSilenceInsideSound(out), 0.005) << out;
  // The tone from the file's first frame: the write-ahead's calls, which
  // found nothing captured, are not in it.
  EXPECT_LT(LeadingSilence(out), 0.001) << out;
}

TEST_F(RecordingTest, ACutWhileIdleIsRefused) {
  CAudioRecorder recorder;
  EXPECT_FALSE(recorder.SetCutAfter(100));
}

}  // namespace

namespace {

// The capture engine's Read on its own, under the test clock: what a render
// call finds in the input slot's block.
class CaptureRead : public RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    setenv("SONVERA_AUDIO_IN", MakeInput({"synth", "2", "sine", "440", "vol", "0.5"}).c_str(), 1);
    capture = std::make_unique<CDSCaptureEngine>(nullptr, 441 * 4 * 10, &host);
    ASSERT_TRUE(capture->Open());
    ASSERT_TRUE(capture->StartCapture());
    block.Allocate(441, CAudioBuffer::eFormatFloat);
  }
  void TearDown() override { unsetenv("SONVERA_AUDIO_IN"); }
  // Fills the block with a value no capture gives, reads `frames` frames and
  // answers how many frames at its start were written.
  int ReadInto(int frames, BOOL resync = FALSE) {
    auto* p = static_cast<float*>(block.GetFramePointer(0));
    for (int i = 0; i < 441 * 2; ++i) p[i] = 7.0f;
    capture->Read(block, 0, frames, resync);
    int written = 0;
    while (written < 441 && p[2 * written] != 7.0f) ++written;
    for (int i = written; i < 441; ++i) EXPECT_EQ(p[2 * i], 7.0f) << "frame " << i << " written behind a gap";
    return written;
  }
  sonvera::audio::TestClock clock;
  Host host;
  std::unique_ptr<CDSCaptureEngine> capture;
  CAudioBuffer block;
};

TEST_F(CaptureRead, ACallTakesWhatTheRingProducedSinceTheLastAtMostABlock) {
  struct Step {
    uint32_t advance;
    int frames;
    int expected;
    BOOL resync;
  } steps[] = {
      {441, 441, 441, FALSE},  // one delivery, one block
      {100, 441, 100, FALSE},  // fewer produced than the block needs: only those, at its start
      {0, 441, 0, FALSE},      // nothing new: the block keeps its contents
      {882, 441, 441, FALSE},  // more than a block: one block now...
      {0, 441, 441, FALSE},    // ...and the rest at the next call
      {300, 441, 0, TRUE},     // a resynchronisation forgets what came before it
      {200, 441, 200, FALSE},  // and counts only what arrives after it
      {4000, 441, 441, FALSE},  // the read position wraps past the end of the ring
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    if (s.advance > 0) clock.Advance(s.advance);
    EXPECT_EQ(ReadInto(s.frames, s.resync), s.expected);
  }
}

TEST_F(CaptureRead, SelectingTheSelectedDeviceChangesNothing) {
  clock.Advance(441);
  ASSERT_EQ(ReadInto(441), 441);
  clock.Advance(100);
  // The default device again: no restart, the 100 frames are still there.
  EXPECT_TRUE(capture->SelectDevice(0, nullptr));
  EXPECT_EQ(ReadInto(441), 100);
}

}  // namespace

namespace {

// The recording window the program shows counts every start, also one that
// finds no input; the base window counts none.
TEST(RecordingWindowUse, EveryStartOfTheShownWindowCountsRecordInput) {
  CRecordAudioStereoMixDlg shown(nullptr, nullptr, nullptr);
  CRecordAudioDlg base(CRecordAudioStereoMixDlg::IDD, nullptr, nullptr, nullptr);
  const int before = g_crmAUDIO_RECORDING_RecordInput.GetValue();
  shown.StartRecording();
  shown.StopIfRecording();
  shown.StartRecording();
  shown.StopIfRecording();
  base.StartRecording();
  base.StopIfRecording();
  EXPECT_EQ(g_crmAUDIO_RECORDING_RecordInput.GetValue() - before, 2);
}

}  // namespace
