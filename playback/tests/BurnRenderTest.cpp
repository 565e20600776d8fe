// An audio CD burnt through the player as the program connects it: the
// burn manager's audio road with the players installed renders the
// playlist on the two-deck player, the engine in its writing state, into
// the image recorder. Without a cross-fade the bin holds each title as sox
// decodes it, one right after the other; with one the titles overlap as the
// player fades them (the disc is shorter by the fade, the outgoing title
// falls while the incoming one rises), and cd-info's track starts follow
// the table of contents. Afterwards the engine is back in real time and the
// player has its own playlist again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/CRMCounterTable.h"
#include "config/SettingsPlayer.h"
#include "disc/AudioBurnPlayer.h"
#include "disc/AudioCdWrite.h"
#include "disc/BurnManager.h"
#include "disc/CDWriterLauncher.h"
#include "media/BurnFilesArray.h"
#include "media/FileInfoArray.h"
#include "platform/win32/base/Text.h"
#include "playback/AudioBuffer.h"
#include "playback/MasterEffectHook.h"
#include "playback/tests/ProgramPlayerSupport.h"

namespace {

namespace fs = std::filesystem;
using program_player::ProgramPlayerTest;
using sonvera::testing::RunTool;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int16_t Sample(const std::string& pcm, int64_t frame, int channel) {
  const size_t at = size_t(frame) * 4 + size_t(channel) * 2;
  return int16_t(uint16_t(uint8_t(pcm[at])) | uint16_t(uint8_t(pcm[at + 1])) << 8);
}

// The RMS of a channel (0 left, 1 right) over frames [from, from + count).
double Rms(const std::string& pcm, int64_t from, int64_t count, int channel) {
  double sum = 0;
  for (int64_t f = from; f < from + count; ++f) {
    const double v = Sample(pcm, f, channel) / 32768.0;
    sum += v * v;
  }
  return std::sqrt(sum / double(count));
}

class BurnRenderTest : public ProgramPlayerTest {
 protected:
  void SetUp() override {
    ProgramPlayerTest::SetUp();
    fs::create_directories(dir_ + "/burndata");
    manager_.SetBurnDataFolder(sonvera::win32::HostToMappedPath(dir_ + "/burndata"));
    manager_.SetImageFolder(sonvera::win32::HostToMappedPath(dir_ + "/images"));
    previous_ = SetAudioBurnNotice([this](const std::wstring& text) { notices_.push_back(text); });
    // The recording options as they start (one copy, no simulation).
    CBurnManager::SetRecordOptionsChooser([](AudioBurnOptions&) { return true; });
  }
  void TearDown() override {
    COVCDRManager::WaitForPrograms();
    COVCDRManager::SetProgramPath(std::string());
    CBurnManager::ReleaseBackgroundHold();
    CBurnManager::SetRecordOptionsChooser(nullptr);
    SetAudioBurnNotice(previous_);
    ProgramPlayerTest::TearDown();
  }

  // A file made by sox from `synth` arguments, and its PCM as sox reads it
  // back (44.1 kHz 16-bit stereo little-endian).
  std::string Source(const std::string& name, const std::vector<std::string>& synth) {
    const std::string path = dir_ + "/" + name;
    std::vector<std::string> args{"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", path, "synth"};
    args.insert(args.end(), synth.begin(), synth.end());
    auto r = RunTool(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return Decode(path);
  }
  static std::string Decode(const std::string& path) {
    auto r = RunTool({"sox", path, "-L", "-t", "raw", "-e", "signed", "-b", "16", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  CFileInfo* Add(const std::string& name, UINT type, const wchar_t* title) {
    auto* record = new CFileInfo(Record(dir_ + "/" + name, type));
    record->SetTitle(title);
    records_.Add(record);
    return record;
  }
  bool Burn(const std::wstring& title) {
    CBurnFilesArray files(records_);
    return manager_.BurnAudioCD(files, title, false);
  }
  // cd-info's track lines of the image's cue sheet.
  std::string Tracks(const std::string& name) {
    const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file",
                               dir_ + "/images/" + name + ".cue"});
    EXPECT_EQ(info.exitCode, 0) << info.err << info.out;
    return info.out;
  }
  static std::string TrackLine(int track, int64_t lsn) {
    char line[64];
    const int64_t msf = lsn + 150;
    std::snprintf(line, sizeof line, "%3d: %02d:%02d:%02d  %06d audio", track, int(msf / 4500), int(msf / 75 % 60),
                  int(msf % 75), int(lsn));
    return line;
  }
  // The state the pass must leave behind.
  void ExpectPlayerBack() {
    EXPECT_EQ(engine_->GetWritingState(), 0);
    EXPECT_FALSE(engine_->IsOffline()) << "the engine stays out of real time";
    EXPECT_EQ(player_->GetPlaylist(), static_cast<IPlaylist*>(list_)) << "the player's own playlist is back";
    for (int deck = 0; deck < 2; ++deck)
      EXPECT_EQ(player_->GetSetup(deck)->GetPlayState(), CMidiSong::eStopped) << deck;
  }

  CBurnManager manager_;
  CFileInfoArray records_;
  std::vector<std::wstring> notices_;
  AudioBurnNotice previous_;
};

TEST_F(BurnRenderTest, ThePlayersAreInstalledForTheBurnWhileThePlayerIsConnected) {
  EXPECT_NE(GetAudioBurnPlayer(), nullptr);
}

// Lengths of no whole block or sector, a FLAC title among them: without a
// cross-fade each title follows the one before at its very last sample.
TEST_F(BurnRenderTest, WithoutACrossfadeTheDiscHoldsTheTitlesAsSoxDecodesThemOneAfterTheOther) {
  const std::string a = Source("a.wav", {"1.3", "whitenoise", "vol", "0.3"});
  const std::string b = Source("b.flac", {"0.77", "sine", "300-900", "vol", "0.5"});
  const std::string c = Source("c.wav", {"1.05", "pinknoise", "vol", "0.4"});
  Add("a.wav", CFileInfo::eTypeWav, L"Rauschen");
  Add("b.flac", CFileInfo::eTypeFlac, L"Gleiten");
  Add("c.wav", CFileInfo::eTypeWav, L"Rosa");
  main_->SetCrossfadeTime(0);
  ASSERT_TRUE(Burn(L"Ohne Blende")) << (notices_.empty() ? std::string() : sonvera::win32::WideToUtf8(notices_.back()));
  const std::string bin = Slurp(dir_ + "/images/Ohne Blende.bin");
  const std::string audio = a + b + c;
  ASSERT_GE(bin.size(), audio.size());
  EXPECT_LT(bin.size() - audio.size(), 2352u) << "only the last sector's rest follows the audio";
  EXPECT_EQ(bin.compare(0, audio.size(), audio), 0) << "the disc is not the titles one after the other";
  EXPECT_EQ(bin.find_first_not_of('\0', audio.size()), std::string::npos) << "the tail is not silent";
  const std::string tracks = Tracks("Ohne Blende");
  EXPECT_NE(tracks.find(TrackLine(1, 0)), std::string::npos) << tracks;
  EXPECT_NE(tracks.find(TrackLine(2, int64_t(a.size() / 4) * 75 / 44100)), std::string::npos) << tracks;
  EXPECT_NE(tracks.find(TrackLine(3, int64_t((a.size() + b.size()) / 4) * 75 / 44100)), std::string::npos)
      << tracks;
  ExpectPlayerBack();
}

// MP3 titles (LAME's encoder delay and padding in their headers): each
// track on the disc is as long as ffmpeg's decode of its file, and sox's
// decode of the file ends in that padding; the bin holds the decodes one
// after the other (within a decoder's rounding of each sample).
TEST_F(BurnRenderTest, MpegTitlesAreOnTheDiscAsLongAsTheirDecode) {
  const char* const names[] = {"a.mp3", "b.mp3", "c.mp3"};
  const char* const synth[][4] = {{"1.3", "sine", "440", "0.5"}, {"0.77", "sine", "300-900", "0.5"},
                                  {"1.05", "sine", "660", "0.4"}};
  std::vector<std::string> decoded;
  for (int i = 0; i < 3; ++i) {
    const std::string wav = dir_ + "/" + std::to_string(i) + ".wav";
    auto made = RunTool({"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", wav, "synth", synth[i][0], synth[i][1],
                         synth[i][2], "vol", synth[i][3]});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    made = RunTool({"lame", "--quiet", "-b", "192", wav, dir_ + "/" + names[i]});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const auto ffmpeg = RunTool({"ffmpeg", "-loglevel", "error", "-i", dir_ + "/" + names[i], "-f", "s16le", "-"});
    ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.err;
    decoded.push_back(ffmpeg.out);
    const int64_t frames = int64_t(std::stod(synth[i][0]) * 44100 + 0.5);
    EXPECT_EQ(int64_t(ffmpeg.out.size() / 4), frames) << names[i] << ": ffmpeg's decode is the WAV's length";
    EXPECT_GT(Decode(dir_ + "/" + names[i]).size(), ffmpeg.out.size()) << "sox keeps the padding";
  }
  Add("a.mp3", CFileInfo::eTypeMp3, L"Eins");
  Add("b.mp3", CFileInfo::eTypeMp3, L"Zwei");
  Add("c.mp3", CFileInfo::eTypeMp3, L"Drei");
  main_->SetCrossfadeTime(0);
  ASSERT_TRUE(Burn(L"MPEG")) << (notices_.empty() ? std::string() : sonvera::win32::WideToUtf8(notices_.back()));
  const std::string bin = Slurp(dir_ + "/images/MPEG.bin");
  const std::string audio = decoded[0] + decoded[1] + decoded[2];
  ASSERT_GE(bin.size(), audio.size());
  EXPECT_LT(bin.size() - audio.size(), 2352u) << "the disc is longer than the decodes";
  int worst = 0;
  for (int64_t f = 0; f < int64_t(audio.size() / 4); ++f)
    for (int ch = 0; ch < 2; ++ch) worst = std::max(worst, std::abs(Sample(bin, f, ch) - Sample(audio, f, ch)));
  EXPECT_LE(worst, 2) << "the disc is not the decodes one after the other";
  const std::string tracks = Tracks("MPEG");
  const int64_t lenA = int64_t(decoded[0].size() / 4), lenB = int64_t(decoded[1].size() / 4);
  EXPECT_NE(tracks.find(TrackLine(2, lenA * 75 / 44100)), std::string::npos) << tracks;
  EXPECT_NE(tracks.find(TrackLine(3, (lenA + lenB) * 75 / 44100)), std::string::npos) << tracks;
  ExpectPlayerBack();
}

// Two one-sided tones (the first on the left, the second on the right) with
// a cross-fade of one second: the disc is a second shorter than both, the
// first title is whole up to its stop point and the second after the fade
// up to its own stop point; across the overlap the first falls and the
// second rises, both sounding in its middle. cd-info puts the second track
// half a fade before the first title's end, as the table of contents says.
TEST_F(BurnRenderTest, WithACrossfadeTheTitlesOverlapAsThePlayerFadesThem) {
  const std::string a = Decode(MakeTone("left.wav", 4.0, 440, 1));
  const std::string b = Decode(MakeTone("right.wav", 4.0, 660, 2));
  Add("left.wav", CFileInfo::eTypeWav, L"Links");
  Add("right.wav", CFileInfo::eTypeWav, L"Rechts");
  main_->SetCrossfadeTime(1000);
  ASSERT_TRUE(Burn(L"Mit Blende"));
  const std::string bin = Slurp(dir_ + "/images/Mit Blende.bin");
  const int64_t lenA = int64_t(a.size() / 4), lenB = int64_t(b.size() / 4), fade = 44100;
  const int64_t total = lenA + lenB - fade;
  ASSERT_GE(int64_t(bin.size()), total * 4);
  EXPECT_LT(int64_t(bin.size()) - total * 4, 2352) << "the disc is not shorter by the fade";
  // Before the overlap: the first title alone, sample for sample.
  EXPECT_EQ(bin.compare(0, size_t(lenA - fade) * 4, a, 0, size_t(lenA - fade) * 4), 0);
  // After it, up to the second title's own fade-out: the second one alone.
  const int64_t after = lenA, length = lenB - 2 * fade;
  EXPECT_EQ(bin.compare(size_t(after) * 4, size_t(length) * 4, b, size_t(fade) * 4, size_t(length) * 4), 0)
      << "the second title is not whole after the fade";
  // Across the overlap, in quarters: the second rises over the first half,
  // the first falls over the second half.
  const double full = Rms(a, 1000, 11025, 0);
  ASSERT_GT(full, 0.3);
  std::vector<double> outgoing, incoming;
  for (int q = 0; q < 4; ++q) {
    outgoing.push_back(Rms(bin, lenA - fade + q * fade / 4, fade / 4, 0));
    incoming.push_back(Rms(bin, lenA - fade + q * fade / 4, fade / 4, 1));
  }
  EXPECT_LT(incoming[0], 0.5 * full);
  EXPECT_GT(incoming[1], incoming[0]);
  EXPECT_NEAR(incoming[3], full, 0.05 * full);
  EXPECT_NEAR(outgoing[0], full, 0.05 * full);
  EXPECT_LT(outgoing[3], outgoing[2]);
  EXPECT_LT(outgoing[3], 0.5 * full);
  EXPECT_GT(outgoing[1], 0.5 * full);
  EXPECT_GT(incoming[1], 0.1 * full) << "both titles sound in the middle of the fade";
  const std::string tracks = Tracks("Mit Blende");
  EXPECT_NE(tracks.find(TrackLine(2, (lenA - fade / 2) * 75 / 44100)), std::string::npos) << tracks;
  EXPECT_EQ(tracks.find("  3: "), std::string::npos) << tracks;
  ExpectPlayerBack();
  EXPECT_EQ(main_->GetCrossfader(), 63) << "the fader is not back in the centre";
}

// A title of the player's own playlist playing on deck 1 when a burn
// begins: the players stop first, so nothing of it is on the disc, which
// holds the burnt title alone, and it does not play on afterwards.
TEST_F(BurnRenderTest, ATitlePlayingWhenAnAudioCdIsBurntIsStoppedAndNotOnTheDisc) {
  AddFile(MakeTone("playing.wav", 6.0, 880, 2));
  list_->SetCurrentIndex(0, 1);
  StartOutput();
  ASSERT_TRUE(player_->PlayDeck(0, 1, 0, true));
  for (int i = 0; i < 8; ++i) Tick();
  ASSERT_EQ(player_->GetSetup(1)->GetPlayState(), CMidiSong::ePlaying);
  const std::string burnt = Decode(MakeTone("burnt.wav", 1.5, 440, 1));
  Add("burnt.wav", CFileInfo::eTypeWav, L"Gebrannt");
  main_->SetCrossfadeTime(0);
  ASSERT_TRUE(Burn(L"Allein"));
  const std::string bin = Slurp(dir_ + "/images/Allein.bin");
  ASSERT_GE(bin.size(), burnt.size());
  EXPECT_EQ(bin.compare(0, burnt.size(), burnt), 0) << "the playing title is heard on the disc";
  ExpectPlayerBack();
}

// A data disc: the playing title is stopped before the CD-writing program
// is started (it reads the files while it writes).
TEST_F(BurnRenderTest, ATitlePlayingWhenADataDiscIsBurntIsStoppedBeforeTheWritingProgramStarts) {
  AddFile(MakeTone("playing.wav", 6.0, 880, 2));
  list_->SetCurrentIndex(0, 0);
  StartOutput();
  ASSERT_TRUE(player_->PlayDeck(0, 0, 0, true));
  for (int i = 0; i < 8; ++i) Tick();
  ASSERT_EQ(player_->GetSetup(0)->GetPlayState(), CMidiSong::ePlaying);
  // A stand-in for the CD-writing program that writes nothing.
  const std::string program = dir_ + "/ovcdr-stand-in";
  std::ofstream(program) << "#!/bin/sh\nexit 0\n";
  fs::permissions(program, fs::perms::owner_all);
  COVCDRManager::SetProgramPath(program);
  Add("playing.wav", CFileInfo::eTypeWav, L"Daten");
  CBurnFilesArray files(records_);
  ASSERT_EQ(manager_.BurnDataDisc(files, eBurnDataCD, L"Daten", 0), 1);
  EXPECT_EQ(player_->GetSetup(0)->GetPlayState(), CMidiSong::eStopped) << "the title plays on while the disc is written";
}

// With "AutoLoudness" the disc is normalised as the player plays: each
// title at the gain of its loudness (-0.5 is 2 x -0.5 - 5 = -6 dB, -0.25
// -5.5 dB), counted as a normalised burn.
TEST_F(BurnRenderTest, WithAutomaticLoudnessEachTitleIsOnTheDiscAtTheGainOfItsLoudness) {
  const std::string a = Decode(MakeTone("a.wav", 1.5, 440, 1));
  const std::string b = Decode(MakeTone("b.wav", 1.5, 660, 1));
  Add("a.wav", CFileInfo::eTypeWav, L"Leiser")->SetLoudness(-0.5f);
  Add("b.wav", CFileInfo::eTypeWav, L"Etwas leiser")->SetLoudness(-0.25f);
  main_->SetCrossfadeTime(0);
  const int before = g_crmEXPORT_BurnNormalized;
  g_regSetup_AutoLoudness = 1;
  const bool burnt = Burn(L"Normalisiert");
  g_regSetup_AutoLoudness = 0;
  ASSERT_TRUE(burnt);
  EXPECT_EQ(int(g_crmEXPORT_BurnNormalized), before + 1);
  const std::string bin = Slurp(dir_ + "/images/Normalisiert.bin");
  const int64_t lenA = int64_t(a.size() / 4), lenB = int64_t(b.size() / 4);
  ASSERT_GE(int64_t(bin.size()), (lenA + lenB) * 4);
  const double fullA = Rms(a, 4410, 44100, 0), fullB = Rms(b, 4410, 44100, 0);
  EXPECT_NEAR(Rms(bin, 4410, 44100, 0), fullA * std::pow(10.0, -6.0 / 20), 0.01 * fullA);
  EXPECT_NEAR(Rms(bin, lenA + 4410, 44100, 0), fullB * std::pow(10.0, -5.5 / 20), 0.01 * fullB);
  ExpectPlayerBack();
}

}  // namespace

namespace {

// A master effect that halves what the engine plays (6 dB down).
class HalvingMaster final : public IEngineMasterEffect {
 public:
  void OnDevicesOpened(int) override {}
  void OnDevicesFreed() override {}
  void Process(CAudioBuffer* buffer, int offset, int frames) override {
    auto* samples = static_cast<float*>(buffer->GetFramePointer(offset));
    for (int i = 0; i < frames * 2; ++i) samples[i] *= 0.5f;
  }
  int GetLatency() override { return 0; }
  CAudioEffect* GetChain() override { return nullptr; }
};
IEngineMasterEffect* MakeHalvingMaster() { return new HalvingMaster(); }

class BurnWithEffectsTest : public BurnRenderTest {
 protected:
  void SetUp() override {
    SetMasterEffectFactory(&MakeHalvingMaster);
    BurnRenderTest::SetUp();
  }
  void TearDown() override {
    BurnRenderTest::TearDown();
    SetMasterEffectFactory(nullptr);
  }
};

}  // namespace

// The recording options' "Einstellungen der Klangeffekte beim Brennen
// berücksichtigen": checked, the disc is rendered through the master effects
// (here 6 dB down) and counted as a burn with effects; unchecked, the disc
// holds the title as sox decodes it, the master effects bypassed.
TEST_F(BurnWithEffectsTest, TheRecordingOptionsEffectsRenderTheDiscThroughTheMasterEffects) {
  const std::string a = Decode(MakeTone("a.wav", 1.5, 440, 1));
  Add("a.wav", CFileInfo::eTypeWav, L"Ton");
  main_->SetCrossfadeTime(0);
  struct Case {
    bool effects;
    const wchar_t* title;
    double gainDb;
  } const cases[] = {{true, L"Mit Effekten", -6.02}, {false, L"Ohne Effekte", 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effects ? "with effects" : "without effects");
    const bool effects = c.effects;
    CBurnManager::SetRecordOptionsChooser([effects](AudioBurnOptions& options) {
      options.withEffects = effects;
      return true;
    });
    const int before = g_crmEXPORT_BurnWithFX;
    ASSERT_TRUE(Burn(c.title));
    EXPECT_EQ(int(g_crmEXPORT_BurnWithFX), before + (c.effects ? 1 : 0));
    const std::string bin = Slurp(dir_ + "/images/" + sonvera::win32::WideToUtf8(c.title) + ".bin");
    ASSERT_GE(bin.size(), a.size());
    const double full = Rms(a, 4410, 44100, 0);
    EXPECT_NEAR(Rms(bin, 4410, 44100, 0), full * std::pow(10.0, c.gainDb / 20), 0.01 * full);
    if (!c.effects) {
      EXPECT_TRUE(bin.compare(0, a.size(), a) == 0) << "the title is not on the disc as it is";
    }
    ExpectPlayerBack();
  }
}
