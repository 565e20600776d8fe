// A deck's sample track played by MIDI notes through the play engine,
// rendered offline: a sox tone loaded into track 0 sounds from the sample
// time of its note-on to the sample time of its note-off and nowhere else,
// at its own pitch; sox judges the levels and the frequency of the parts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config/SettingsPlayer.h"
#include "media/FileInfo.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/winmm/Midi.h"
#include "playback/AudioBuffer.h"
#include "playback/DSDeviceManager.h"
#include "playback/JorvoSetup.h"
#include "playback/MidiProcessor.h"
#include "playback/PlayEngine.h"
#include "playback/PlayUnit.h"
#include "playback/SetupInfo.h"

namespace {

using sonvera::testing::RunTool;

std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }

constexpr int kChunk = 441;

class MidiDeckRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SONVERA_AUDIO", "null", 1);
    SetDSMessageSink([](UINT, const wchar_t*) {});
    GetDSDeviceTable() = CDSDeviceTable{};
    g_regDSound_MasterVolumeLeft = 1.0;
    g_regDSound_MasterVolumeRight = 1.0;
    g_regDSound_IgnoreVolume = 0;
    engine_ = std::make_unique<CPlayEngine>(352800);
    ASSERT_TRUE(engine_->SetPlayUnitCount(1));
    ASSERT_TRUE(engine_->OpenDevices());
    ASSERT_TRUE(engine_->OpenOutput());
    engine_->SetOfflineMode(true);
    engine_->RenderOffline(4, false);  // the output clock's reset
    SetPlayEngine(engine_.get());
    deck_ = std::make_unique<CJorvoSetup>();
    deck_->Init(0, 3);  // sample tracks are one-shot samples
  }
  void TearDown() override {
    deck_.reset();
    SetPlayEngine(nullptr);
    engine_.reset();
    unsetenv("SONVERA_AUDIO");
    DeliverDirectSoundMessages();
    SetDSMessageSink(nullptr);
  }
  std::string Tone(const std::string& name, double seconds, int hz) {
    const std::string path = Root(name);
    EXPECT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", std::to_string(seconds),
                       "sine", std::to_string(hz), "vol", "0.5"})
                  .exitCode,
              0);
    return path;
  }
  bool LoadSample(int track, const std::string& path) {
    CFileInfo file;
    file.SetPathText(sonvera::win32::HostToMappedPath(path).c_str());
    file.SetFileType(CFileInfo::eTypeWav);
    return deck_->LoadTrack(1, track, file, 1, true);
  }
  // Renders `frames` (whole chunks) and keeps the left channel.
  void Render(int frames) {
    for (int done = 0; done < frames; done += kChunk) {
      engine_->RenderOffline(kChunk * 4, false);
      std::vector<int16_t> s(size_t(kChunk) * 2);
      engine_->GetPlayUnit(0)->GetMixBuffer()->Read16(s.data(), 0, kChunk);
      for (int i = 0; i < kChunk; ++i) left_.push_back(s[size_t(2 * i)]);
    }
  }
  // Frames from .. from + count of the output as a mono WAV file.
  std::string Part(int64_t from, int64_t count, const std::string& name) {
    const std::string raw = Root(name + ".raw"), wav = Root(name + ".wav");
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(left_.data() + from), std::streamsize(count * 2));
    EXPECT_EQ(RunTool({"sox", "-r", "44100", "-c", "1", "-b", "16", "-e", "signed", "-t", "raw", raw, wav}).exitCode,
              0);
    return wav;
  }
  double Stat(const std::string& wav, const std::string& label) {
    const auto r = RunTool({"sox", wav, "-n", "stat"});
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
  int64_t FirstLoud() const {
    for (size_t i = 0; i < left_.size(); ++i)
      if (std::abs(int(left_[i])) > 200) return int64_t(i);
    return -1;
  }
  int64_t LastLoud() const {
    for (size_t i = left_.size(); i-- > 0;)
      if (std::abs(int(left_[i])) > 200) return int64_t(i);
    return -1;
  }

  std::unique_ptr<CPlayEngine> engine_;
  std::unique_ptr<CJorvoSetup> deck_;
  std::vector<int16_t> left_;
};

DWORD On(int ch, int note, int vel) { return DWORD(0x90 | ch) | DWORD(note) << 8 | DWORD(vel) << 16; }
DWORD Off(int ch, int note) { return DWORD(0x80 | ch) | DWORD(note) << 8; }

}  // namespace

TEST_F(MidiDeckRenderTest, ASampleSoundsFromItsNoteOnToItsNoteOffAtTheMessagesSampleTimes) {
  ASSERT_TRUE(LoadSample(0, Tone("sample.wav", 1.0, 1000)));
  CSetupInfo* c = deck_->GetContent();
  EXPECT_EQ(c->GetTrack<int32_t>(0, CSetupInfo::tKind), CSetupInfo::eKindSample);
  const int key = c->GetTrack<int32_t>(0, CSetupInfo::tKeyLow);
  c->Release();
  ASSERT_EQ(key, 36);

  const int64_t origin = engine_->GetSamplePosition();
  // The engine ends a stopping voice in the block it renders next: the
  // note-off lies inside that block.
  const int64_t on = origin + 3000, off = origin + 8820 + 300;
  // A note outside the track's keys sounds nothing.
  deck_->ProcessMidiMessage(On(0, key + 1, 127), origin, engine_.get(), true);
  deck_->ProcessMidiMessage(On(0, key, 127), on, engine_.get(), true);
  Render(8820);
  deck_->ProcessMidiMessage(Off(0, key), off, engine_.get(), true);
  Render(8820);
  ASSERT_EQ(left_.size(), 17640u);

  const int64_t first = FirstLoud(), last = LastLoud();
  // A sine begins at 0: its first loud frame is one or two after the start.
  EXPECT_GE(first, on - origin);
  EXPECT_LE(first, on - origin + 2);
  EXPECT_GE(last, off - origin - 3);
  EXPECT_LT(last, off - origin);
  EXPECT_LT(Stat(Part(0, on - origin, "before"), "RMS     amplitude:"), 0.0005);
  EXPECT_LT(Stat(Part(off - origin, 17640 - (off - origin), "after"), "RMS     amplitude:"), 0.0005);
  const std::string sounding = Part(on - origin + 100, 4410, "sounding");
  EXPECT_GT(Stat(sounding, "RMS     amplitude:"), 0.1);
  EXPECT_NEAR(Stat(sounding, "Rough   frequency:"), 1000.0, 20.0);
  // The note is gone and its pool node back.
  EXPECT_TRUE(deck_->GetMidiProcessor()->ActiveNotes().empty());
  EXPECT_EQ(deck_->GetMidiProcessor()->GetFreeCount(), CMidiProcessor::kPoolNodes);
}

TEST_F(MidiDeckRenderTest, ABusyDeckDropsTheMessage) {
  ASSERT_TRUE(LoadSample(0, Tone("busy.wav", 0.5, 1000)));
  deck_->SetBusy(true);
  deck_->ProcessMidiMessage(On(0, 36, 127), engine_->GetSamplePosition(), engine_.get(), true);
  deck_->SetBusy(false);
  Render(4410);
  EXPECT_EQ(FirstLoud(), -1);
  EXPECT_TRUE(deck_->GetMidiProcessor()->ActiveNotes().empty());
}

TEST_F(MidiDeckRenderTest, AMidiOutputTracksNotesGoToTheEmptyMidiOutputAndSoundNothing) {
  std::vector<std::pair<HMIDIOUT, DWORD>> sent;
  sonvera::winmm::SetMidiOutObserver([&](HMIDIOUT handle, DWORD message) { sent.emplace_back(handle, message); });
  CSetupInfo* c = deck_->GetContent();
  ASSERT_NE(c, nullptr);
  c->PutTrack<int32_t>(21, CSetupInfo::tUsed, 1);  // a MIDI-output track over all keys
  c->PutTrack<int32_t>(21, CSetupInfo::tOutChannel, 2);
  c->Release();
  const int64_t origin = engine_->GetSamplePosition();
  deck_->ProcessMidiMessage(On(0, 60, 100), origin, engine_.get(), true);
  Render(4410);
  deck_->ProcessMidiMessage(Off(0, 60), engine_->GetSamplePosition(), engine_.get(), true);
  sonvera::winmm::SetMidiOutObserver(nullptr);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, nullptr);
  EXPECT_EQ(sent[0].second, On(2, 60, 100));
  EXPECT_EQ(sent[1].second & 0xFFFFu, Off(2, 60) & 0xFFFFu);
  EXPECT_EQ(FirstLoud(), -1);
}

TEST_F(MidiDeckRenderTest, AStopEndsTheNotesOfTheDeck) {
  ASSERT_TRUE(LoadSample(0, Tone("stop.wav", 1.0, 1000)));
  const int64_t origin = engine_->GetSamplePosition();
  deck_->ProcessMidiMessage(On(0, 36, 127), origin, engine_.get(), true);
  Render(4410);
  deck_->Stop(-1);
  Render(4410);
  EXPECT_TRUE(deck_->GetMidiProcessor()->ActiveNotes().empty());
  EXPECT_GT(FirstLoud(), -1);
  EXPECT_LT(LastLoud(), 4410 + kChunk);
}

TEST_F(MidiDeckRenderTest, TheSongsEventsPlayTheSampleAtTheirBeats) {
  ASSERT_TRUE(LoadSample(0, Tone("song.wav", 2.0, 1000)));
  CSetupInfo* c = deck_->GetContent();
  c->SetLength(88200);
  CMidiSong* song = c->GetSong();
  ASSERT_NE(song, nullptr);
  ASSERT_NE(song->GetEventBuffer(), nullptr);
  // Bar, beat, tick and the message: the note-on on beat 1, its note-off
  // on beat 2 (22,050 samples a beat at 120 BPM).
  auto put = [&](int index, int beat, DWORD message) {
    uint8_t* e = song->GetEventBuffer() + index * CMidiSong::kEventBytes;
    std::memset(e, 0, CMidiSong::kEventBytes);
    e[2] = uint8_t(beat);
    std::memcpy(e + 8, &message, 4);
  };
  put(0, 1, On(0, 36, 127));
  put(1, 2, Off(0, 36));
  song->SetEventCount(2);
  ASSERT_EQ(song->EventTime(0, 1, 0), 22050);
  c->Release();

  const int64_t origin = engine_->GetSamplePosition();
  ASSERT_TRUE(deck_->PlayFrom(origin, 0, 0));
  // The clock's order: the deck advances (its due events dispatched at
  // their engine times), then the engine renders the block.
  for (int done = 0; done < 66150; done += kChunk) {
    deck_->Tick(nullptr, engine_.get(), kChunk);
    Render(kChunk);
  }
  const int64_t first = FirstLoud(), last = LastLoud();
  EXPECT_GE(first, 22050);
  EXPECT_LE(first, 22052);
  EXPECT_GE(last, 44100 - 3);
  EXPECT_LT(last, 44100);
  const std::string sounding = Part(23000, 8820, "song-sounding");
  EXPECT_GT(Stat(sounding, "RMS     amplitude:"), 0.1);
  EXPECT_NEAR(Stat(sounding, "Rough   frequency:"), 1000.0, 20.0);
  deck_->Stop(-1);
}

TEST_F(MidiDeckRenderTest, AStreamTracksNoteStartsItsVoiceAudibleAtTheNotesTime) {
  // Layout mode 2: the sample tracks are tempo-synchronised streams.
  deck_->Init(0, 2);
  ASSERT_TRUE(LoadSample(0, Tone("stream.wav", 1.0, 1000)));
  CSetupInfo* c = deck_->GetContent();
  EXPECT_EQ(c->GetTrack<int32_t>(0, CSetupInfo::tKind), CSetupInfo::eKindStreamed);
  const int key = c->GetTrack<int32_t>(0, CSetupInfo::tBaseNote);
  c->Release();
  const int64_t origin = engine_->GetSamplePosition();
  deck_->ProcessMidiMessage(On(0, key, 127), origin + 1000, engine_.get(), true);
  Render(8820);
  const int64_t first = FirstLoud();
  EXPECT_GE(first, 1000);
  EXPECT_LE(first, 1002);
  EXPECT_GT(Stat(Part(2000, 4410, "stream-sounding"), "RMS     amplitude:"), 0.1);
}
