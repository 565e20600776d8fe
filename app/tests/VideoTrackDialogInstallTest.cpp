// The video track dialog on a deck's track: the main window's command run
// with the installed deck source over a deck that holds an ffmpeg-made
// clip. The dialog names the deck's clip and previews it; a clip chosen in
// the dialog plays in the deck's track after OK (its pictures judged
// against ffmpeg's); Cancel leaves the deck as it was; "AVI entfernen"
// releases the track; MPEG files go through the MPEG examiner; the deck's
// trigger words survive the dialog's block; a deck that shows its file
// through a direct-video player offers that file as the first slot's clip
// and gives the player up for the track the dialog changed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/VideoTrackDialogInstall.h"
#include "config/SettingsPlayer.h"
#include "media/FileInfo.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/tests/DialogTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/commctrl/Trackbar.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/DSDeviceManager.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayEngine.h"
#include "playback/SetupInfo.h"
#include "video/PackedPicture.h"
#include "video/direct/IDirectVideo.h"
#include "video/files/AviTracks.h"

namespace {

using mfc_dialog_test::Owner;
using mfc_dialog_test::Press;
using mfc_dialog_test::TextOf;
using sonvera::testing::RunTool;

constexpr int kWidth = 64, kHeight = 48;
constexpr UINT kTypeAvi = 6;
// Byte offset of the dialog's parameter block within a track's fields. Offsets such as
// SVideoTrackParams::kLastFrame count from the block's start, so this is added before a field
// access.
constexpr int kBlock = CDeckVideoDlgTrack::kBlockOffset;

// The process id keeps test processes that run at the same time out of each other's clips. Only a
// string is built here; the directory comes into being in MakeClip.
std::string Root() { return sonvera::testing::TestRoot() + "/videotrackdlg-" + std::to_string(getpid()); }
std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

HWND Item(HWND d, UINT id) { return ::GetDlgItem(d, static_cast<int>(id)); }
// SendMessage returns only after the button's handler has run, so a step can click several
// controls in a row and each click sees the effect of the one before.
void Click(HWND d, UINT id) { ::SendMessageW(Item(d, id), BM_CLICK, 0, 0); }

// The path the replaced chooser returns. Set it before a step clicks kLoad; SetUp does not reset
// it, so a value from an earlier test in the same process would still be there.
std::wstring g_choice;
std::wstring Choose(HWND, const std::wstring&) { return g_choice; }
// Ids of the AVI error boxes raised since SetUp cleared the list. CatchBox records them instead of
// showing anything, and tests check that the list stayed empty.
std::vector<UINT> g_boxes;
void CatchBox(UINT id, const std::wstring&) { g_boxes.push_back(id); }

// A clip of one flat colour, 25 pictures a second.
std::string MakeClip(const std::string& name, const std::string& colour, const std::string& codec, int seconds = 6) {
  std::filesystem::create_directories(Root());
  const std::string path = Root() + "/" + name;
  const auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "color=c=" + colour + ":s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                              ":r=25:d=" + std::to_string(seconds),
                          "-c:v", codec, "-q:v", "2", path});
  // A non-fatal check: the path is returned even when ffmpeg failed, and the test then goes on to
  // fail where the clip is used.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

// Has ffprobe decode and count the pictures rather than trust the file's header. A default clip of
// 6 seconds at 25 pictures gives 150, so the last picture's index is 149. Returns -1 when ffprobe
// fails.
int ProbeFrames(const std::string& file) {
  const auto r = RunTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_frames", "-of", "default=nw=1:nk=1", file});
  return r.exitCode == 0 ? std::atoi(r.out.c_str()) : -1;
}

// ffmpeg's colour of the clip's middle one second in (red, green, blue).
std::vector<int> DecodedColour(const std::string& clip) {
  // The crop takes 8 x 8 pixels from (28, 20), centred on (32, 24), the middle of a 64 x 48
  // picture. Scaling that to one pixel averages it, so the raw output is three bytes.
  const auto r = RunTool({"ffmpeg", "-v", "error", "-ss", "1", "-i", clip, "-frames:v", "1", "-vf",
                          "crop=8:8:28:20,scale=1:1:flags=area", "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // An empty result never matches in Near, so a failed decode cannot pass as an equal colour.
  if (r.out.size() != 3) return {};
  // The output is a string of char, which may be signed: without the cast a red of 0xB4 could come
  // out as -76 instead of 180.
  return {uint8_t(r.out[0]), uint8_t(r.out[1]), uint8_t(r.out[2])};
}

// A direct-video player that opens everything and shows nothing.
int g_livePlayers = 0;
// Lets a deck enter direct-video mode without a real player. Opening succeeds, stream information
// is refused, and the transport calls just return 1. Constructor and destructor keep g_livePlayers
// in step, which lets a test see whether the deck has really destroyed its player.
class CQuietPlayer final : public IDirectVideo {
 public:
  CQuietPlayer() { ++g_livePlayers; }
  ~CQuietPlayer() override { --g_livePlayers; }
  HRESULT InitVideoStream(const std::wstring&) override { return S_OK; }
  HRESULT GetStreamInfo(SDirectVideoStreamInfo*) override { return E_FAIL; }
  std::wstring GetVideofilePath() override { return {}; }
  int InvalidateDirect() override { return 0; }
  int SetHwnd(HWND) override { return 0; }
  HWND GetHwnd() override { return nullptr; }
  int Start() override { return 1; }
  int Pause() override { return 1; }
  int Stop() override { return 1; }
  int SetPosition(int64_t) override { return 1; }
  int SetFastPlay(int) override { return 1; }
  int SetPlaybackRate(double) override { return 1; }
  double GetCurrentPositionInPercent() override { return 0.0; }
  void SetVolume(float) override {}
  int SetPositions(int64_t, int64_t) override { return 1; }
  // Six seconds at 44100 samples, 264600 in all, the length of a clip MakeClip makes by default.
  int GetFileLenInSamples() override { return 44100 * 6; }
  int IsNotInUse() override { return 0; }
  int GetUnusedBorders(RECT* client, RECT* picture) override {
    *client = RECT{0, 0, 64, 48};
    *picture = RECT{0, 0, 64, 48};
    return 1;
  }
};
std::unique_ptr<IDirectVideo> MakeQuietPlayer() { return std::make_unique<CQuietPlayer>(); }

class VideoTrackDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDSMessageSink([](UINT, const wchar_t*) {});
    GetDSDeviceTable() = CDSDeviceTable{};
    // Set before OpenDevices below, so that sound goes to a file. The name is Root() with a
    // suffix, beside the clip directory and not in it, so it does not depend on MakeClip having
    // created that directory.
    setenv("SONVERA_AUDIO", ("file:" + Root() + "-out.wav").c_str(), 1);
    g_regDSound_MasterVolumeLeft = 1.0;
    g_regDSound_MasterVolumeRight = 1.0;
    SetDeckMessageSink([](const wchar_t*) {});
    clock_ = std::make_unique<sonvera::audio::TestClock>();
    engine_ = std::make_unique<CPlayEngine>(352800);
    ASSERT_TRUE(engine_->SetPlayUnitCount(1));
    ASSERT_TRUE(engine_->OpenDevices());
    // Hands over a plain pointer; engine_ stays the owner. TearDown therefore clears the global
    // before it destroys the engine.
    SetPlayEngine(engine_.get());
    deck_ = std::make_unique<CJorvoSetup>();
    deck_->Init(0, 2);
    // DeckSource is a static function without access to the fixture object, so it finds the deck
    // through this static pointer.
    s_deck = deck_.get();
    // The setters return what was installed before, and TearDown puts it back so that later tests
    // in the process do not meet the fixture's hooks.
    previousSource_ = SetVideoDlgTrackSource(&DeckSource);
    previousChooser_ = SetVideoDlgFileChooser(Choose);
    previousBox_ = SetAviErrorBox(CatchBox);
    g_boxes.clear();
  }
  void TearDown() override {
    SetVideoDlgTrackSource(previousSource_);
    SetVideoDlgFileChooser(previousChooser_);
    SetAviErrorBox(previousBox_);
    // Cleared before the deck goes, so DeckSource can never build a track on a destroyed deck.
    s_deck = nullptr;
    deck_.reset();
    // Only one test sets a factory, but it is cleared after every test; otherwise the next deck
    // would open its files in a quiet player instead of in track 16.
    CJorvoSetup::SetDirectVideoFactory(nullptr);
    SetPlayEngine(nullptr);
    engine_.reset();
    clock_.reset();
    SetDeckMessageSink(nullptr);
    unsetenv("SONVERA_AUDIO");
    // Comes before the sink is removed, so anything delivered here still reaches the silent sink
    // from SetUp.
    DeliverDirectSoundMessages();
    SetDSMessageSink(nullptr);
  }

  static std::unique_ptr<IVideoDlgTrack> DeckSource(short slot) {
    // No deck means no track object, and the caller has to cope with null.
    if (s_deck == nullptr) return nullptr;
    return std::make_unique<CDeckVideoDlgTrack>(*s_deck, CDeckVideoDlgTrack::TrackOfSlot(slot));
  }

  bool Load(const std::string& path) {
    CFileInfo file;
    file.SetPathText(Win(path).c_str());
    file.SetFileType(kTypeAvi);
    return deck_->LoadFile(file);
  }

  // The colour of the middle of the track's picture one second in.
  std::vector<int> TrackColour(int track = 16) {
    // Sample 44100 is one second in, the same moment DecodedColour asks ffmpeg for.
    BITMAPINFOHEADER* picture = deck_->GetVideoTrackFrame(track, 44100);
    if (picture == nullptr) return {};
    const int w = picture->biWidth, h = picture->biHeight;
    // Rows are stored bottom-up, so the row counted from the top has to be turned round: with h =
    // 48 the middle row 24 is stored row 47 - 24 = 23.
    const BYTE* row = PackedPicturePixels(picture) + size_t(h - 1 - h / 2) * PackedPictureStride(w, 24);
    const BYTE* p = row + (w / 2) * 3;
    // Pixels lie as blue, green, red; reversing them gives the order DecodedColour uses. The
    // values are copied before the picture is released.
    std::vector<int> rgb{p[2], p[1], p[0]};
    ReleasePackedPicture(picture);
    return rgb;
  }
  static bool Near(const std::vector<int>& a, const std::vector<int>& b) {
    if (a.size() != 3 || b.size() != 3) return false;
    // Up to 8 steps per channel are allowed for lossy coding and colour conversion. The two main
    // clip colours, (60, 160, 90) and (180, 60, 120), differ by at least 30 in each channel, so
    // they cannot be confused.
    for (int i = 0; i < 3; ++i)
      if (std::abs(a[i] - b[i]) > 8) return false;
    return true;
  }

  std::wstring SlotPath(int n) {
    CSetupInfo* c = deck_->GetContent();
    // Copied into a string before Release, since the content may not be touched once the reference
    // is given back. The same pattern holds in TrackField and PutTrackField.
    const std::wstring path = static_cast<const wchar_t*>(c->GetSlotPath(n));
    c->Release();
    return path;
  }
  // The template type must fit the field: the tests read tTempo as float and the notes and block
  // words as int32_t.
  template <class T> T TrackField(int n, int field) {
    CSetupInfo* c = deck_->GetContent();
    const T v = c->GetTrack<T>(n, field);
    c->Release();
    return v;
  }
  template <class T> void PutTrackField(int n, int field, T v) {
    CSetupInfo* c = deck_->GetContent();
    c->PutTrack<T>(n, field, v);
    c->Release();
  }
  int32_t BlockWord(int n, int offset) { return TrackField<int32_t>(n, kBlock + offset); }

  // Runs the main window's command with the steps inside the dialog.
  INT_PTR Run(short slot, std::vector<std::function<void(HWND)>> steps) {
    // The owner holds the steps and the parent window, so it has to outlive the modal call below.
    // Because Run returns only after the dialog has closed, steps may capture a test's locals by
    // reference.
    Owner owner;
    owner.Steps(std::move(steps));
    return RunVideoTrackDialog(L"", slot, owner.wnd());
  }

  static inline CJorvoSetup* s_deck = nullptr;
  std::unique_ptr<sonvera::audio::TestClock> clock_;
  std::unique_ptr<CPlayEngine> engine_;
  std::unique_ptr<CJorvoSetup> deck_;
  VideoDlgTrackSource previousSource_ = nullptr;
  VideoDlgFileChooser previousChooser_ = nullptr;
  AviErrorBox previousBox_ = nullptr;
};

TEST_F(VideoTrackDialogTest, TheDecksClipIsShownAndAClipChosenOnOkPlaysInTheTrack) {
  // The second clip is longer, 200 pictures against 150, so a range left over from the first clip
  // would show up in the frame checks.
  const std::string a = MakeClip("a.avi", "0x3CA05A", "mjpeg"), b = MakeClip("b.avi", "0xB43C78", "mjpeg", 8);
  const std::vector<int> colourA = DecodedColour(a), colourB = DecodedColour(b);
  ASSERT_TRUE(Load(a));
  ASSERT_TRUE(Near(TrackColour(), colourA));
  // The deck's trigger words, which the dialog's stream and frame words
  // sit upon in the block.
  PutTrackField<int32_t>(16, kBlock + 4, 40);
  PutTrackField<int32_t>(16, kBlock + 8, 100);
  PutTrackField<int32_t>(16, kBlock + 12, 1);

  std::wstring opened, chosen;
  LRESULT faderMax = 0;
  g_choice = Win(b);
  // Loading ends the first step; the title is read in a second one, once the dialog has taken up
  // the new clip.
  const INT_PTR result = Run(1, {[&](HWND d) {
                                   opened = TextOf(d);
                                   faderMax = ::SendMessageW(Item(d, CVideoDlg::kFader), TBM_GETRANGEMAX, 0, 0);
                                   Click(d, CVideoDlg::kLoad);
                                 },
                                 [&](HWND d) {
                                   chosen = TextOf(d);
                                   // Two regions divided over the new clip.
                                   Click(d, CVideoDlg::kJump);
                                   Click(d, CVideoDlg::kRegionCheck);
                                   Click(d, CVideoDlg::kRegionCheck + 1);
                                   Click(d, CVideoDlg::kDivide);
                                   Click(d, IDOK);
                                 }});
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(opened, L"Videodialog Video: a.avi") << "the dialog did not open on the deck's track";
  EXPECT_EQ(faderMax, ProbeFrames(a) - 1) << "the preview's range is not the deck clip's";
  EXPECT_EQ(chosen, L"Videodialog Video: b.avi");
  EXPECT_TRUE(g_boxes.empty());

  EXPECT_EQ(SlotPath(16), Win(b));
  EXPECT_TRUE(deck_->IsVideoTrackOpen(16));
  EXPECT_TRUE(Near(TrackColour(), colourB)) << "the track does not show the chosen clip";
  const int frames = ProbeFrames(b);
  EXPECT_EQ(BlockWord(16, SVideoTrackParams::kLastFrame), frames - 1);
  EXPECT_EQ(BlockWord(16, SVideoTrackParams::kRegionStart), 0);
  // Dividing 200 pictures over two checked regions gives 0 to 99 for the first and a start at 100
  // for the second, whose word lies 4 bytes further on.
  EXPECT_EQ(BlockWord(16, SVideoTrackParams::kRegionEnd), frames / 2 - 1);
  EXPECT_EQ(BlockWord(16, SVideoTrackParams::kRegionStart + 4), frames / 2);
  EXPECT_NE(static_cast<uint32_t>(BlockWord(16, SVideoTrackParams::kModeFlags)) & CVideoDlg::kAviSource, 0u);
  EXPECT_EQ(BlockWord(16, SVideoTrackParams::kVideoSlot), 1);
  EXPECT_EQ(BlockWord(16, SVideoTrackParams::kTrackIndex), 16);
  // Slot 1's notes and the loaded clip's tempo.
  EXPECT_EQ(TrackField<int32_t>(16, CSetupInfo::tKeyLow), 36);
  EXPECT_EQ(TrackField<int32_t>(16, CSetupInfo::tKeyHigh), 47);
  EXPECT_EQ(TrackField<int32_t>(16, CSetupInfo::tBaseNote), 47);
  EXPECT_EQ(TrackField<float>(16, CSetupInfo::tTempo), 120.0f);
}

TEST_F(VideoTrackDialogTest, EditsWithoutANewClipKeepTheClipAndTheDecksTriggerWords) {
  const std::string a = MakeClip("keep.avi", "0x3CA05A", "mjpeg");
  ASSERT_TRUE(Load(a));
  PutTrackField<int32_t>(16, kBlock + 4, 40);
  PutTrackField<int32_t>(16, kBlock + 8, 100);
  PutTrackField<int32_t>(16, kBlock + 12, 1);
  // No step clicks kLoad, so OK has only the tempo and the stepwise flag to bring to the deck.
  const INT_PTR result = Run(1, {[&](HWND d) {
    ::SetWindowTextW(Item(d, CVideoDlg::kTempoEdit), L"90");
    Click(d, CVideoDlg::kStepwise);
    Click(d, IDOK);
  }});
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(SlotPath(16), Win(a));
  EXPECT_TRUE(Near(TrackColour(), DecodedColour(a)));
  EXPECT_EQ(TrackField<float>(16, CSetupInfo::tTempo), 90.0f);
  EXPECT_NE(static_cast<uint32_t>(BlockWord(16, SVideoTrackParams::kModeFlags)) & CVideoDlg::kStepwiseBit, 0u);
  EXPECT_EQ(BlockWord(16, 4), 40);
  EXPECT_EQ(BlockWord(16, 8), 100);
  EXPECT_EQ(BlockWord(16, 12), 1);
}

TEST_F(VideoTrackDialogTest, CancelLeavesTheDecksTrackAsItWas) {
  const std::string a = MakeClip("stay.avi", "0x3CA05A", "mjpeg"), b = MakeClip("other.avi", "0xB43C78", "mjpeg");
  ASSERT_TRUE(Load(a));
  // Values unlike slot 1's own notes 36 and 47, so that notes written by the dialog in spite of
  // Cancel would be noticed.
  PutTrackField<int32_t>(16, CSetupInfo::tKeyLow, 50);
  PutTrackField<int32_t>(16, CSetupInfo::tKeyHigh, 60);
  PutTrackField<float>(16, CSetupInfo::tTempo, 100.0f);
  // The clip's track: its tempo edited, its notes set by the slot, then
  // Cancel.
  EXPECT_EQ(Run(1, {[&](HWND d) {
              ::SetWindowTextW(Item(d, CVideoDlg::kTempoEdit), L"70");
              Click(d, IDCANCEL);
            }}),
            IDCANCEL);
  EXPECT_EQ(SlotPath(16), Win(a));
  EXPECT_TRUE(Near(TrackColour(), DecodedColour(a)));
  EXPECT_EQ(TrackField<int32_t>(16, CSetupInfo::tKeyLow), 50);
  EXPECT_EQ(TrackField<int32_t>(16, CSetupInfo::tKeyHigh), 60);
  EXPECT_EQ(TrackField<float>(16, CSetupInfo::tTempo), 100.0f);
  // The empty second track: a clip loaded, then Cancel.
  g_choice = Win(b);
  // Slot 2 stands for track 17, which Load(a) left empty; Cancel must leave no path, no open track
  // and no video type there.
  EXPECT_EQ(Run(2, {[&](HWND d) { Click(d, CVideoDlg::kLoad); }, [&](HWND d) { Click(d, IDCANCEL); }}), IDCANCEL);
  EXPECT_FALSE(deck_->IsVideoTrackOpen(17));
  EXPECT_EQ(SlotPath(17), L"");
  EXPECT_NE(TrackField<int32_t>(17, CSetupInfo::tType), CSetupInfo::eTypeVideo);
  EXPECT_TRUE(Near(TrackColour(), DecodedColour(a))) << "the first track kept its clip";
}

TEST_F(VideoTrackDialogTest, RemovingTheClipReleasesTheTrackOnOk) {
  const std::string a = MakeClip("gone.avi", "0x3CA05A", "mjpeg");
  ASSERT_TRUE(Load(a));
  std::wstring after;
  const INT_PTR result = Run(1, {[&](HWND d) { Click(d, CVideoDlg::kRemove); },
                                 [&](HWND d) {
                                   after = TextOf(d);
                                   Click(d, IDOK);
                                 }});
  ASSERT_EQ(result, IDOK);
  EXPECT_FALSE(deck_->IsVideoTrackOpen(16));
  EXPECT_EQ(TrackField<int32_t>(16, CSetupInfo::tUsed), 0);
  EXPECT_EQ(SlotPath(16), L"");
  // Opened again the track has nothing.
  std::wstring again;
  // A second run on the same deck reads the released track afresh, and Escape ends it without OK.
  Run(1, {[&](HWND d) {
    again = TextOf(d);
    Press(VK_ESCAPE);
  }});
  EXPECT_EQ(again, L"Videodialog Video: no AVI file loaded");
}

TEST_F(VideoTrackDialogTest, MpegFilesGoThroughTheExaminer) {
  const std::string a = MakeClip("first.avi", "0x3CA05A", "mjpeg");
  const std::string mpeg = MakeClip("clip.mpg", "0xB43C78", "mpeg1video");
  std::filesystem::create_directories(Root());
  const std::string fake = Root() + "/fake.mpg";
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // dialog opens the file.
  std::ofstream(fake) << "no MPEG here, only text in a file named like one\n";
  struct SCase {
    const char* name;
    std::string file;
    bool opens;
  };
  const SCase cases[] = {{"an MPEG-1 file", mpeg, true}, {"text named .mpg", fake, false}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Loading the AVI again gives each case the same start; without it the text file's case would
    // begin with the MPEG clip still in the track.
    ASSERT_TRUE(Load(a));
    g_choice = Win(c.file);
    // Both cases end with IDOK. A refused file does not close the dialog, and OK then keeps the
    // clip that was there, which the checks below compare with a.
    ASSERT_EQ(Run(1, {[&](HWND d) { Click(d, CVideoDlg::kLoad); }, [&](HWND d) { Click(d, IDOK); }}), IDOK);
    const uint32_t flags = static_cast<uint32_t>(BlockWord(16, SVideoTrackParams::kModeFlags));
    EXPECT_EQ((flags & CVideoDlg::kMpegSource) != 0, c.opens);
    EXPECT_EQ(SlotPath(16), c.opens ? Win(c.file) : Win(a));
    EXPECT_TRUE(Near(TrackColour(), DecodedColour(c.opens ? c.file : a)));
    EXPECT_TRUE(g_boxes.empty()) << "an MPEG file reached the AVI library";
  }
}

TEST_F(VideoTrackDialogTest, TheSecondSlotEditsTrackSeventeen) {
  const std::string b = MakeClip("second.avi", "0xB43C78", "mjpeg");
  g_choice = Win(b);
  std::wstring opened;
  // Nothing was loaded into the deck, so the dialog has to open without a clip and OK has to
  // create the video track from nothing.
  ASSERT_EQ(Run(2, {[&](HWND d) {
                      opened = TextOf(d);
                      Click(d, CVideoDlg::kLoad);
                    },
                    [&](HWND d) { Click(d, IDOK); }}),
            IDOK);
  EXPECT_EQ(opened, L"Videodialog Video: no AVI file loaded");
  EXPECT_TRUE(deck_->IsVideoTrackOpen(17));
  EXPECT_FALSE(deck_->IsVideoTrackOpen(16));
  EXPECT_TRUE(Near(TrackColour(17), DecodedColour(b)));
  EXPECT_EQ(TrackField<int32_t>(17, CSetupInfo::tKeyLow), 72);
  // The slot's twelve notes run from 72 to 83, and the base note is the highest, as with slot 1's
  // 36 to 47.
  EXPECT_EQ(TrackField<int32_t>(17, CSetupInfo::tBaseNote), 83);
  EXPECT_EQ(TrackField<int32_t>(17, CSetupInfo::tType), CSetupInfo::eTypeVideo);
}

TEST_F(VideoTrackDialogTest, ASongLoadedMeanwhileIsNotOverwrittenOnOk) {
  const std::string a = MakeClip("before.avi", "0x3CA05A", "mjpeg"), next = MakeClip("next.avi", "0x2846C8", "mjpeg");
  const std::string chosen = MakeClip("chosen.avi", "0xB43C78", "mjpeg");
  ASSERT_TRUE(Load(a));
  g_choice = Win(chosen);
  bool loaded = false;
  ASSERT_EQ(Run(1, {[&](HWND d) { Click(d, CVideoDlg::kLoad); },
                    [&](HWND d) {
                      // The player moves on to the next title while the dialog is open.
                      loaded = Load(next);
                      // OK arrives when the track already belongs to another title. The dialog
                      // still returns IDOK, but its chosen clip must be dropped.
                      Click(d, IDOK);
                    }}),
            IDOK);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(SlotPath(16), Win(next));
  EXPECT_TRUE(Near(TrackColour(), DecodedColour(next))) << "the dialog's clip went into the next song's track";
}

TEST_F(VideoTrackDialogTest, ADeckInDirectVideoModeOffersItsFileAndGivesThePlayerUpForAChangedTrack) {
  const std::string a = MakeClip("direct.avi", "0x3CA05A", "mjpeg"), b = MakeClip("instead.avi", "0xB43C78", "mjpeg");
  // Has to be set before Load: with a factory in place the deck shows the file through the player
  // and leaves track 16 closed, as the assertions in the loop confirm.
  CJorvoSetup::SetDirectVideoFactory(&MakeQuietPlayer);
  enum class EEnd { kCancel, kRemove, kLoad };
  struct SCase {
    const char* name;
    EEnd end;
    bool videoModeAfter;
    bool trackOpenAfter;
  };
  const SCase cases[] = {{"Cancel", EEnd::kCancel, true, false},
                         {"AVI entfernen, OK", EEnd::kRemove, false, false},
                         {"another clip, OK", EEnd::kLoad, false, true}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The remove and load cases cost the deck its player, so each round loads the file again to
    // return to direct-video mode.
    ASSERT_TRUE(Load(a));
    ASSERT_TRUE(deck_->IsVideoMode());
    ASSERT_FALSE(deck_->IsVideoTrackOpen(16));
    g_choice = Win(b);
    std::wstring opened;
    LRESULT faderMax = 0;
    std::vector<std::function<void(HWND)>> steps{[&](HWND d) {
      opened = TextOf(d);
      faderMax = ::SendMessageW(Item(d, CVideoDlg::kFader), TBM_GETRANGEMAX, 0, 0);
      if (c.end == EEnd::kCancel) Click(d, IDCANCEL);
      if (c.end == EEnd::kRemove) Click(d, CVideoDlg::kRemove);
      if (c.end == EEnd::kLoad) Click(d, CVideoDlg::kLoad);
    }};
    // Cancel has already closed the dialog in the first step, so a second step would have no
    // window to act on.
    if (c.end != EEnd::kCancel) steps.push_back([&](HWND d) { Click(d, IDOK); });
    Run(1, steps);
    EXPECT_EQ(opened, L"Videodialog Video: direct.avi");
    EXPECT_EQ(faderMax, ProbeFrames(a) - 1) << "the preview does not show the player's file";
    EXPECT_EQ(deck_->IsVideoMode(), c.videoModeAfter);
    // One player after Cancel and none after the other two: the count shows that the deck
    // destroyed the player and did not merely leave video mode.
    EXPECT_EQ(g_livePlayers, c.videoModeAfter ? 1 : 0);
    EXPECT_EQ(deck_->IsVideoTrackOpen(16), c.trackOpenAfter);
    if (c.trackOpenAfter) {
      EXPECT_TRUE(Near(TrackColour(), DecodedColour(b)));
    }
  }
}

// Uses no fixture on purpose of the check: no play engine is set, and the fixture's TearDown
// clears it too, so the result does not depend on test order.
TEST(VideoTrackDialogSource, WithoutAPlayerThereIsNoDeckTrack) {
  EXPECT_EQ(OpenDeckVideoDlgTrack(1), nullptr);
  EXPECT_EQ(CDeckVideoDlgTrack::TrackOfSlot(1), 16);
  EXPECT_EQ(CDeckVideoDlgTrack::TrackOfSlot(2), 17);
  // Slot 0 falls back to the first video track, the same one as slot 1.
  EXPECT_EQ(CDeckVideoDlgTrack::TrackOfSlot(0), 16);
}

}  // namespace
