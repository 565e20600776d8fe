// A deck's AVI track: an ffmpeg-made clip loaded with the sox tone of its
// ".wav" shows, for a song position, the picture of that position's index
// (judged against ffmpeg's own picture), also while the deck plays through
// the engine; a missing clip is refused and a damaged one shows nothing;
// the track's base note activates it and its note-off ends that.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/SettingsPlayer.h"
#include "media/FileInfo.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "video/tests/FakeDirectVideo.h"
#include "playback/DSDeviceManager.h"
#include "playback/JorvoSetup.h"
#include "playback/MidiProcessor.h"
#include "playback/PlayEngine.h"
#include "playback/SetupInfo.h"
#include "video/PackedPicture.h"

namespace {

using sonvera::testing::RunTool;

// MakeClip renders at this size, and both pixel readers compute their offsets from it. The centre
// sample is column 16 of row 12, which is byte 12 * 32 + 16 = 400 of ffmpeg's 768-byte grey
// picture.
constexpr int kWidth = 32, kHeight = 24;
// File types for SetFileType. The 16 here is unrelated to the track number 16 used throughout the
// tests. In these tests an AVI type file is first offered to the direct-video player if a factory
// is set; the own video type goes straight to a video track.
constexpr UINT kTypeOwnVideo = 16, kTypeAvi = 6;

// Kept outside the fixture because the sink lambda in SetUp captures nothing and so cannot reach a
// member. SetUp empties it, so each test counts only its own messages.
std::vector<std::wstring>& Messages() {
  static std::vector<std::wstring> m;
  return m;
}

std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }

// The engine calls this back to move the deck on. Both pointers are borrowed and used unchecked,
// so SetUp fills them before registering the object and TearDown unregisters it before the deck is
// destroyed.
struct DeckTicks final : IEngineDeckAdvance {
  CJorvoSetup* deck = nullptr;
  CPlayEngine* engine = nullptr;
  void AdvanceDecks(int frames) override { deck->Tick(nullptr, engine, frames); }
};

// Takes what the deck posts to the main window; the rest does nothing.
struct PostLog final : IMidiProcessorHost {
  std::vector<std::vector<unsigned>> posts;  // message, wParam, lParam
  int StartVoice(int, int, int, int64_t) override { return -1; }
  void StopVoice(int, int, int64_t) override {}
  void SetStreamVelocity(int, int) override {}
  void StartDeck(int64_t) override {}
  void StartLinkedTracks() override {}
  // wParam and lParam are cut to 32 bits, which is enough for the packed track number and the
  // three-byte MIDI message that the tests compare.
  void PostMainWindow(UINT message, WPARAM wParam, LPARAM lParam) override {
    posts.push_back({message, unsigned(wParam), unsigned(lParam)});
  }
  void MidiOut(DWORD) override {}
  int64_t CurrentTime() override { return 0; }
  void SetPitchFromController(int) override {}
  void SetChannelGain(int, int) override {}
  void SetChannelPan(int, int) override {}
  void SetUnitVolume(double) override {}
  void SetUnitLeftGain(int) override {}
  void SetUnitRightGain(int) override {}
  void SetPositionPercent(float) override {}
  void SetCrossfader(int) override {}
};

// A direct-video player that keeps what the deck asked of it.
using SPlayerLog = videotest::SFakeDirectVideoLog;
// Global because the factory is a plain function without arguments. Each fake player is built on
// this one log, so the log can still be read after the player itself is gone.
SPlayerLog g_player;

std::unique_ptr<IDirectVideo> MakeFakePlayer() { return std::make_unique<videotest::CFakeDirectVideo>(g_player); }

// The video-mode notices a deck gave, with the mode the deck was in then.
CJorvoSetup* g_noticeDeck = nullptr;
std::vector<bool> g_noticeModes;
// Reads the mode at the moment of the call, so a recorded value also shows that the deck had
// already switched when it gave the notice.
void RecordVideoModeNotice() { g_noticeModes.push_back(g_noticeDeck != nullptr && g_noticeDeck->IsVideoMode()); }

class DeckVideoTest : public ::testing::Test {
 protected:
  // The order matters: the output variable is set before the engine opens its devices, and the
  // engine is made known through SetPlayEngine before the deck is created. The notice list is
  // emptied and its callback set only after Init, so a test starts with no notices.
  void SetUp() override {
    SetDSMessageSink([](UINT, const wchar_t*) {});
    GetDSDeviceTable() = CDSDeviceTable{};
    setenv("SONVERA_AUDIO", ("file:" + Root("deck-video-out.wav")).c_str(), 1);
    g_regDSound_MasterVolumeLeft = 1.0;
    g_regDSound_MasterVolumeRight = 1.0;
    g_regDSound_IgnoreVolume = 0;
    Messages().clear();
    SetDeckMessageSink([](const wchar_t* text) { Messages().push_back(text); });
    clock_ = std::make_unique<sonvera::audio::TestClock>();
    engine_ = std::make_unique<CPlayEngine>(352800);
    ASSERT_TRUE(engine_->SetPlayUnitCount(1));
    ASSERT_TRUE(engine_->OpenDevices());
    SetPlayEngine(engine_.get());
    deck_ = std::make_unique<CJorvoSetup>();
    deck_->Init(0, 2);
    ticks_.deck = deck_.get();
    g_noticeDeck = deck_.get();
    g_noticeModes.clear();
    CJorvoSetup::SetVideoModeNotice(&RecordVideoModeNotice);
    ticks_.engine = engine_.get();
    engine_->SetDeckAdvance(&ticks_);
  }
  // Callbacks are detached before the objects they point to are destroyed: first the deck advance
  // and the mode notice, then the deck, then the engine. The player log is cleared after the deck
  // has gone, so nothing from the deck's destruction carries over into the next test. This also
  // runs when an ASSERT stops SetUp early, where deck_ may still be null; resetting it is then
  // harmless.
  void TearDown() override {
    if (engine_) engine_->SetDeckAdvance(nullptr);
    CJorvoSetup::SetVideoModeNotice(nullptr);
    g_noticeDeck = nullptr;
    deck_.reset();
    CJorvoSetup::SetDirectVideoFactory(nullptr);
    g_player = SPlayerLog{};
    SetPlayEngine(nullptr);
    engine_.reset();
    clock_.reset();
    SetDeckMessageSink(nullptr);
    unsetenv("SONVERA_AUDIO");
    DeliverDirectSoundMessages();
    SetDSMessageSink(nullptr);
  }
  // A 10 frames-per-second clip whose picture n is grey level 8 + 9 n, and
  // beside it a tone of the same length.
  std::string MakeClip(const std::string& stem, int seconds, int firstLevel = 8) {
    // The lossy codec runs at its finest quantizer and the chroma is neutral, so a picture is one
    // flat grey. A luma step of 9 is about 10 in full-range grey, which lies outside the tolerance
    // of 3 used for comparing, so beyond the black level a neighbouring picture is noticed. Two
    // seconds give 20 pictures, the last at 8 + 9 * 19 = 179.
    const std::string clip = Root(stem + ".avi");
    const auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "color=c=black:s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                ":r=10:d=" + std::to_string(seconds),
                            "-vf", "geq=lum='" + std::to_string(firstLevel) + "+9*N':cb=128:cr=128", "-pix_fmt",
                            "yuv420p", "-c:v", "mpeg4", "-q:v", "1", clip});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The tone shares the clip's stem and folder, which is how the deck finds it. Tests that need
    // a clip without sound delete this file afterwards.
    EXPECT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", Root(stem + ".wav"), "synth",
                       std::to_string(seconds), "sine", "440", "vol", "0.5"})
                  .exitCode,
              0);
    return clip;
  }
  // The deck is given the path in its mapped Windows form, not the host path; expected paths in
  // the tests go through the same mapping.
  bool Load(const std::string& path, UINT type = kTypeOwnVideo) {
    CFileInfo file;
    file.SetPathText(sonvera::win32::HostToMappedPath(path).c_str());
    file.SetFileType(type);
    return deck_->LoadFile(file);
  }
  static int ReferenceLevel(const std::string& clip, int64_t index) {
    // The comma in the select expression is escaped because a bare one would end the filter. Frame
    // passthrough keeps ffmpeg from repeating or dropping pictures, so the single picture written
    // is the one with that index.
    const auto r = RunTool({"ffmpeg", "-v", "error", "-i", clip, "-vf", "select=eq(n\\," + std::to_string(index) + ")",
                            "-vsync", "0", "-frames:v", "1", "-pix_fmt", "gray", "-f", "rawvideo", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const size_t at = size_t(kHeight / 2) * kWidth + kWidth / 2;
    return r.out.size() > at ? uint8_t(r.out[at]) : -1;
  }
  // The green of our centre pixel against ffmpeg's grey (0..255 both: full
  // range grey from limited-range luma).
  void ExpectPictureOf(const std::string& clip, int64_t position, int track = 16) {
    const int64_t index = deck_->GetVideoTrackFrameIndex(track, position);
    // At 44100 samples and 10 pictures a second, one picture lasts 4410 samples: position 4409
    // still gives index 0, 4410 gives 1 and 22050 gives 5.
    EXPECT_EQ(index, int64_t(std::floor(double(position) / 4410.0))) << position;
    BITMAPINFOHEADER* picture = deck_->GetVideoTrackFrame(track, position);
    ASSERT_NE(picture, nullptr) << position;
    // The rows are stored bottom-up, so picture row 12 is stored row 24 - 1 - 12 = 11. Pixels are
    // three bytes each with green in the middle, hence the + 1. This reaches the same pixel that
    // ReferenceLevel reads from ffmpeg's top-down output.
    const BYTE* row = PackedPicturePixels(picture) + size_t(kHeight - 1 - kHeight / 2) * PackedPictureStride(kWidth, 24);
    const int green = row[(kWidth / 2) * 3 + 1];
    // The caller owns the returned picture. The green value is copied out first, since the row
    // pointer is no longer valid after this.
    ReleasePackedPicture(picture);
    EXPECT_NEAR(green, ReferenceLevel(clip, index), 3) << "picture " << index << " at " << position;
  }
  // One tick stands for 25 ms, which is 1102.5 samples at 44100 Hz. The clock moves 1102 and gets
  // one more on even ticks, so two ticks make exactly 2205. tick_ lives in the fixture so that
  // this alternation carries on across calls.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i, ++tick_) {
      engine_->OnPlayerClockTick(25.0);
      clock_->Advance(1102);
      if (tick_ % 2 == 0) clock_->Advance(1);
    }
  }

  // The clock is declared before the engine and the engine before the deck, so implicit
  // destruction would also run in the order that TearDown uses: deck, engine, clock.
  std::unique_ptr<sonvera::audio::TestClock> clock_;
  std::unique_ptr<CPlayEngine> engine_;
  std::unique_ptr<CJorvoSetup> deck_;
  DeckTicks ticks_;
  int tick_ = 0;
};

}  // namespace

TEST_F(DeckVideoTest, AnAviTrackShowsThePictureOfTheSongPosition) {
  const std::string clip = MakeClip("clip", 2);
  ASSERT_TRUE(Load(clip));
  EXPECT_TRUE(deck_->HasVideo());
  EXPECT_TRUE(deck_->IsVideoTrackOpen(16));
  // GetContent hands out a reference that the caller must give back, so each use in these tests is
  // paired with Release.
  CSetupInfo* c = deck_->GetContent();
  EXPECT_EQ(c->GetLength(), 88200);  // the sound's length
  EXPECT_EQ(c->Get<int32_t>(CSetupInfo::kAviCount), 1);
  EXPECT_EQ(c->GetTrack<int32_t>(CSetupInfo::kAudioTrack, CSetupInfo::tType), CSetupInfo::eTypeAudio);
  c->Release();
  // The values sit on both sides of a picture boundary (4409 and 4410) and on the last sample of
  // the song (picture 19). The final two go backwards, so the track must also find earlier
  // pictures after it has shown the last one.
  for (const int64_t position : {0, 4409, 4410, 22050, 61740, 88199, 13230, 0}) ExpectPictureOf(clip, position);
  // 88200 is the first position past the end, as valid ones run from 0 to 88199.
  EXPECT_EQ(deck_->GetVideoTrackFrame(16, 88200), nullptr);
  // Playing: the picture follows the song.
  ASSERT_TRUE(engine_->OpenOutput());
  // The output runs before the deck is started, which shows that a running engine alone does not
  // activate the track.
  Ticks(10);
  EXPECT_FALSE(deck_->IsVideoTrackActive(16));
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  // The start triggers the video track with its base note.
  EXPECT_TRUE(deck_->IsVideoTrackActive(16));
  Ticks(30);
  const int64_t playing = deck_->GetPlayPosition();
  // 30 ticks are 33075 samples, so this leaves 11025 for any lag of the output. Being past 22050
  // also means picture 5 or later, so a track stuck on its first picture would fail the next
  // check.
  EXPECT_GT(playing, 22050);
  ExpectPictureOf(clip, playing);
  deck_->Stop(-1);
  engine_->CloseOutput();
  // Unloading closes the clip.
  deck_->UnloadTracks(0, 23);
  EXPECT_FALSE(deck_->IsVideoTrackOpen(16));
  // A sound file loaded after a video shows no pictures.
  ASSERT_TRUE(Load(clip));
  ASSERT_TRUE(deck_->IsVideoTrackOpen(16));
  CFileInfo sound;
  sound.SetPathText(sonvera::win32::HostToMappedPath(Root("clip.wav")).c_str());
  sound.SetFileType(CFileInfo::eTypeWav);
  ASSERT_TRUE(deck_->LoadAudioFile(1, sound, 1));
  EXPECT_FALSE(deck_->IsVideoTrackOpen(16));
  EXPECT_FALSE(deck_->HasVideo());
  EXPECT_EQ(deck_->GetVideoTrackFrame(16, 0), nullptr);
  c = deck_->GetContent();
  EXPECT_EQ(c->Get<int32_t>(CSetupInfo::kAviCount), 0);
  c->Release();
}

TEST_F(DeckVideoTest, AMissingClipIsRefusedAndADamagedOneShowsNothing) {
  EXPECT_FALSE(Load(Root("nowhere.avi")));
  EXPECT_FALSE(deck_->IsVideoTrackOpen(16));
  // A damaged clip beside its sound: the sound plays, the track shows nothing.
  const std::string clip = MakeClip("damaged", 1);
  // Only the AVI is overwritten, with 2000 equal bytes that hold no AVI header. The tone beside it
  // stays intact and supplies the 44100 samples checked below.
  std::ofstream(clip, std::ios::binary | std::ios::trunc) << std::string(2000, '\x5A');
  EXPECT_TRUE(Load(clip));
  EXPECT_FALSE(deck_->IsVideoTrackOpen(16));
  EXPECT_EQ(deck_->GetVideoTrackFrame(16, 0), nullptr);
  CSetupInfo* c = deck_->GetContent();
  EXPECT_EQ(c->GetLength(), 44100);
  c->Release();
}

TEST_F(DeckVideoTest, TheBaseNoteActivatesTheTrackAndItsNoteOffEndsThat) {
  ASSERT_TRUE(Load(MakeClip("notes", 1)));
  CSetupInfo* c = deck_->GetContent();
  const int base = c->GetTrack<int32_t>(16, CSetupInfo::tBaseNote);
  c->Release();
  ASSERT_EQ(base, 47);
  // A MIDI message is packed with the status in the low byte, then the note, then the velocity.
  // For base note 47 and velocity 100 the matching note-on is 0x642F90; this one carries note 48
  // and must be ignored.
  deck_->OnVideoNoteOn(0x90u | DWORD(base + 1) << 8 | 100u << 16, 16, 0);
  EXPECT_FALSE(deck_->IsVideoTrackActive(16));
  deck_->OnVideoNoteOn(0x90u | DWORD(base) << 8 | 100u << 16, 16, 0);
  EXPECT_TRUE(deck_->IsVideoTrackActive(16));
  // A note-off for another note must not end the track, so the note is compared here as well and
  // not just the status.
  deck_->OnVideoNoteOff(0x80u | DWORD(base + 1) << 8, 16, 0);
  EXPECT_TRUE(deck_->IsVideoTrackActive(16));
  deck_->OnVideoNoteOff(0x80u | DWORD(base) << 8, 16, 0);
  EXPECT_FALSE(deck_->IsVideoTrackActive(16));
}

TEST_F(DeckVideoTest, AnAviFileWithoutReadableSoundTakesTheClipsLength) {
  const std::string clip = MakeClip("plain", 2);
  // With the tone gone the length has to come from the pictures: 20 of them at 4410 samples each
  // are 88200. The audio track's type then differs from the one seen when the tone is present.
  std::remove(Root("plain.wav").c_str());
  ASSERT_TRUE(Load(clip, kTypeAvi));
  EXPECT_TRUE(deck_->IsVideoTrackOpen(16));
  CSetupInfo* c = deck_->GetContent();
  EXPECT_EQ(c->GetLength(), 88200);
  EXPECT_EQ(c->GetTrack<int32_t>(CSetupInfo::kAudioTrack, CSetupInfo::tType), CSetupInfo::eTypeAudioTrack);
  c->Release();
  // 50000 / 4410 is 11.3, so picture 11 is expected. The empty message list after it shows that
  // missing sound alone is not reported to the user.
  ExpectPictureOf(clip, 50000);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DeckVideoTest, AnAviFileWhosePicturesCannotBeDecodedIsRefusedWithTheCodecMessage) {
  // A good clip goes in first, so that the last check can tell a refused load that leaves the deck
  // alone from one that empties it.
  const std::string good = MakeClip("kept", 1);
  ASSERT_TRUE(Load(good, kTypeAvi));
  const std::string bad = Root("bad.avi");
  std::ofstream(bad, std::ios::binary) << std::string(3000, '\x33');
  EXPECT_FALSE(Load(bad, kTypeAvi));
  ASSERT_EQ(Messages().size(), 1u);
  // The text is compared exactly, with its line breaks and the mapped path. The codec part is the
  // wording used when no codec name could be read from the file.
  const std::wstring expected = L"Der folgende Video-Codec 'unbekannter Video-Codec' konnte nicht auf diesem System "
                                L"gefunden werden!\nDaher ist das Abspielen des Videos\n'" +
                                sonvera::win32::HostToMappedPath(bad) + L"'\nnicht m\u00f6glich!";
  EXPECT_EQ(Messages()[0], expected);
  // What was loaded before stays.
  EXPECT_TRUE(deck_->IsVideoTrackOpen(16));
}

TEST_F(DeckVideoTest, SwappingTheVideoTracksTwiceRestoresTheirFilesAndRecords) {
  // The first pictures have luma 8 and 150, which are black and a mid grey, so a single look at
  // position 0 tells which clip a track holds.
  const std::string a = MakeClip("swap-a", 1, 8), b = MakeClip("swap-b", 1, 150);
  // A track record of an AVI track, as a visual preset holds one.
  std::vector<uint8_t> preset(CSetupInfo::kTrackBytes);
  CSetupInfo* c = deck_->GetContent();
  // Track 17's current record serves as a template; only the fields set below are changed. The
  // same bytes are then used for both tracks.
  std::memcpy(preset.data(), c->Record() + CSetupInfo::TrackOffset(17, 0), preset.size());
  auto put = [&](int at, int32_t v) { std::memcpy(preset.data() + at, &v, 4); };
  put(CSetupInfo::tUsed, 1);
  put(CSetupInfo::tType, CSetupInfo::eTypeVideo);
  put(1968 + 128, 0x800);
  ASSERT_EQ(deck_->SetTrack(16, preset.data(), sonvera::win32::HostToMappedPath(a).c_str()), 0);
  ASSERT_EQ(deck_->SetTrack(17, preset.data(), sonvera::win32::HostToMappedPath(b).c_str()), 0);
  // Returns a copy of the record's bytes, so the snapshots stay as they are while the swaps change
  // the record. It reads through c, which therefore has to be held until the end of the test.
  auto track = [&](int n) {
    return std::vector<uint8_t>(c->Record() + CSetupInfo::TrackOffset(n, 0),
                                c->Record() + CSetupInfo::TrackOffset(n, 0) + CSetupInfo::kTrackBytes);
  };
  const std::vector<uint8_t> first16 = track(16), first17 = track(17);
  EXPECT_EQ(c->GetTrack<int32_t>(16, CSetupInfo::tTrackIndex), 16);
  ExpectPictureOf(a, 0, 16);
  ExpectPictureOf(b, 0, 17);
  deck_->SwapVideoTracks();
  ExpectPictureOf(b, 0, 16);
  ExpectPictureOf(a, 0, 17);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(c->GetSlotPath(16))), sonvera::win32::HostToMappedPath(b));
  // The swap moves clip and path, but the index field stays with its slot: record 16 still says 16
  // after taking over the contents of 17.
  EXPECT_EQ(c->GetTrack<int32_t>(16, CSetupInfo::tTrackIndex), 16);
  EXPECT_EQ(c->Get<int32_t>(CSetupInfo::kAviCount), 2);
  deck_->SwapVideoTracks();
  ExpectPictureOf(a, 0, 16);
  ExpectPictureOf(b, 0, 17);
  // Whole records are compared as bytes, so a field that a swap changes and the second swap does
  // not restore would be noticed.
  EXPECT_TRUE(track(16) == first16);
  EXPECT_TRUE(track(17) == first17);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(c->GetSlotPath(17))), sonvera::win32::HostToMappedPath(b));
  c->Release();
}

TEST_F(DeckVideoTest, AVideoNoteFromTheProcessorActivatesTheTrackAndNotesBelowItReachTrackSeventeen) {
  ASSERT_TRUE(Load(MakeClip("mirror", 1)));
  PostLog log;
  deck_->SetMidiHost(&log);
  CSetupInfo* c = deck_->GetContent();
  const int base16 = c->GetTrack<int32_t>(16, CSetupInfo::tBaseNote);
  const int base17 = c->GetTrack<int32_t>(17, CSetupInfo::tBaseNote);
  c->Release();
  ASSERT_EQ(base17, 83);
  // The processor posts the base note's note-on; the window's handler
  // activates the track with it.
  deck_->ProcessMidiMessage(0x90u | DWORD(base16) << 8 | 100u << 16, 0, engine_.get(), true);
  ASSERT_EQ(log.posts.size(), 1u);
  // 1232 is the note-on post. Its wParam holds the track in the high word and its lParam the MIDI
  // message unchanged.
  EXPECT_EQ(log.posts[0], (std::vector<unsigned>{1232u, 16u << 16, 0x90u | unsigned(base16) << 8 | 100u << 16}));
  // The test plays the main window here: it unpacks the post and calls the handler, because the
  // post alone does not activate the track.
  deck_->OnVideoNoteOn(DWORD(log.posts[0][2]), int(log.posts[0][1] >> 16), int(log.posts[0][1] & 0xFFFF));
  EXPECT_TRUE(deck_->IsVideoTrackActive(16));
  // Seven semitones below track 16's base note: track 17's base note − 7.
  log.posts.clear();
  // The note is carried over by its distance from the base note. With 83 as track 17's base, seven
  // below it is 76, so the post holds 76 in the note byte and the velocity 90 above it. The status
  // byte is dropped, and the message number tells on (1232) from off (1233).
  deck_->OnVideoNoteOn(0x90u | DWORD(base16 - 7) << 8 | 90u << 16, 16, 0);
  deck_->OnVideoNoteOff(0x80u | DWORD(base16 - 7) << 8 | 90u << 16, 16, 0);
  ASSERT_EQ(log.posts.size(), 2u);
  EXPECT_EQ(log.posts[0], (std::vector<unsigned>{1232u, 17u << 16, unsigned(base17 - 7) << 8 | 90u << 16}));
  EXPECT_EQ(log.posts[1], (std::vector<unsigned>{1233u, 17u << 16, unsigned(base17 - 7) << 8 | 90u << 16}));
  // Notes other than its base note leave track 16 active.
  EXPECT_TRUE(deck_->IsVideoTrackActive(16));
  // Stopping the deck ends the triggered track through the window.
  log.posts.clear();
  deck_->Stop(-1);
  ASSERT_FALSE(log.posts.empty());
  // Only the last post is fixed, so others may come before it. It names track 16 and its base
  // note, with velocity and status both 0.
  EXPECT_EQ(log.posts.back(), (std::vector<unsigned>{1233u, 16u << 16, unsigned(base16) << 8}));
  // Hands the note-offs back as the window would; until then the track still counts as active.
  for (const auto& post : log.posts)
    if (post[0] == 1233u) deck_->OnVideoNoteOff(DWORD(post[2]), int(post[1] >> 16), int(post[1] & 0xFFFF));
  EXPECT_FALSE(deck_->IsVideoTrackActive(16));
  // The log is a local object, while the deck lives on until TearDown, so the deck must let go of
  // it here.
  deck_->SetMidiHost(nullptr);
}

TEST_F(DeckVideoTest, WithAPlayerAnAviFilePlaysInTheVideoModeUntilAnotherSongComes) {
  const std::string clip = MakeClip("direct", 2);
  std::remove(Root("direct.wav").c_str());
  // The factory has to be set before the load, because the load decides between the player and a
  // video track.
  CJorvoSetup::SetDirectVideoFactory(&MakeFakePlayer);
  ASSERT_TRUE(Load(clip, kTypeAvi));
  EXPECT_TRUE(deck_->IsVideoMode());
  // The program hears that the deck is in its video mode now.
  EXPECT_EQ(g_noticeModes, std::vector<bool>{true});
  EXPECT_EQ(g_player.live, 1);
  EXPECT_EQ(g_player.opened, sonvera::win32::HostToMappedPath(clip));
  // The deck plays the sound; the player's own stays silent.
  EXPECT_EQ(g_player.volume, 0.0f);
  // No video track for the engine: the pictures are the player's.
  EXPECT_FALSE(deck_->IsVideoTrackOpen(16));
  EXPECT_TRUE(deck_->HasVideo());
  CSetupInfo* c = deck_->GetContent();
  // 123456 is the fake player's length in samples. It is far from the clip's own 88200, so the
  // value can only come from the player; the tolerance of 2 leaves room for rounding.
  EXPECT_NEAR(double(c->GetLength()), 123456.0, 2.0) << "without sound the player's length";
  c->Release();
  // A window is handed over once; a new window again.
  HWND first = reinterpret_cast<HWND>(0x100), second = reinterpret_cast<HWND>(0x200);
  EXPECT_EQ(deck_->SetDirectVideoWindow(first, 100), 1);
  EXPECT_EQ(deck_->SetDirectVideoWindow(first, 100), 0);
  EXPECT_EQ(deck_->SetDirectVideoWindow(second, 100), 1);
  EXPECT_EQ(g_player.window, second);
  EXPECT_EQ(g_player.windowCalls, 2);
  RECT client{}, picture{};
  ASSERT_TRUE(deck_->GetUnusedBorders(&client, &picture));
  EXPECT_EQ(picture.left, 20);
  // Another song ends the video mode and lets the player go.
  CFileInfo sound;
  EXPECT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", Root("song.wav"), "synth", "1", "sine", "440"})
                .exitCode,
            0);
  sound.SetPathText(sonvera::win32::HostToMappedPath(Root("song.wav")).c_str());
  sound.SetFileType(CFileInfo::eTypeWav);
  ASSERT_TRUE(deck_->LoadAudioFile(1, sound, 1));
  EXPECT_FALSE(deck_->IsVideoMode());
  // The second entry is false, so the notice for leaving comes after the mode has ended, just as
  // the first came after it had begun.
  EXPECT_EQ(g_noticeModes, (std::vector<bool>{true, false})) << "and that it left it";
  EXPECT_FALSE(deck_->HasVideo());
  EXPECT_EQ(g_player.live, 0);
  EXPECT_EQ(deck_->SetDirectVideoWindow(first, 100), 0) << "no player, no window";
  EXPECT_FALSE(deck_->GetUnusedBorders(&client, &picture));
}

TEST_F(DeckVideoTest, AFileThePlayerDoesNotOpenAndTheOwnVideoTypePlayAsVideoTracks) {
  const std::string clip = MakeClip("refused", 2);
  CJorvoSetup::SetDirectVideoFactory(&MakeFakePlayer);
  // In the first case the player is asked and fails, so the load falls back to a video track. In
  // the second it would succeed, but the own video type never asks it.
  struct Case {
    UINT type;
    HRESULT open;
    bool asked;
  } cases[] = {{kTypeAvi, E_FAIL, true}, {kTypeOwnVideo, S_OK, false}};
  for (const Case& k : cases) {
    // Cleared each round, since a path left in opened from the first case would look like a
    // request in the second.
    g_player = SPlayerLog{};
    g_player.openResult = k.open;
    ASSERT_TRUE(Load(clip, k.type)) << k.type;
    EXPECT_FALSE(deck_->IsVideoMode()) << k.type;
    EXPECT_TRUE(deck_->IsVideoTrackOpen(16)) << k.type;
    EXPECT_EQ(!g_player.opened.empty(), k.asked) << k.type;
    // The player that failed to open is not kept: none is alive once the load has returned.
    EXPECT_EQ(g_player.live, 0) << k.type;
    ExpectPictureOf(clip, 22050);
  }
  // Without a factory every AVI file plays as a track.
  CJorvoSetup::SetDirectVideoFactory(nullptr);
  g_player = SPlayerLog{};
  ASSERT_TRUE(Load(clip, kTypeAvi));
  EXPECT_FALSE(deck_->IsVideoMode());
  EXPECT_TRUE(g_player.opened.empty());
  // No video mode, entered or left: no notice.
  EXPECT_TRUE(g_noticeModes.empty());
}
