// A video file played directly through the filter graph into a window in
// memory: ffmpeg makes a clip whose every picture has its own grey level,
// and the picture the window shows at a position is the one ffmpeg decodes
// for that position's index; the letterbox, the lengths, the positions and
// the volume's scale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/com/ComApi.h"
#include "platform/dshow/DShow.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"
#include "video/direct/DirectVideo.h"

namespace {

using sonvera::testing::RunTool;

const int g_headless = setenv("SONVERA_HEADLESS", "1", 1);
const int g_audio = setenv("SONVERA_AUDIO", "null", 1);

constexpr int kWidth = 64, kHeight = 48, kFps = 10;

std::string Root() { return sonvera::testing::TestRoot() + "/direct-video-" + std::to_string(getpid()); }
std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

void Pump(int ms) {
  const DWORD until = GetTickCount() + DWORD(ms);
  while (GetTickCount() < until) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
}

// A clip of `seconds` whose picture n is grey 8 + 8 n (until it would pass
// 248), with a tone.
std::string MakeClip(const std::string& name, int seconds) {
  std::filesystem::create_directories(Root());
  const std::string path = Root() + "/" + name;
  const auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "color=c=black:s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                              ":r=" + std::to_string(kFps) + ":d=" + std::to_string(seconds),
                          "-f", "lavfi", "-i", "sine=frequency=440:duration=" + std::to_string(seconds), "-vf",
                          "geq=lum='min(8+8*N\\,248)':cb=128:cr=128", "-c:v", "mpeg4", "-q:v", "1", "-c:a",
                          "pcm_s16le", "-shortest", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

// ffmpeg's own grey (the red of bgr24) at the centre of picture `index`.
int ReferenceGrey(const std::string& clip, int64_t index) {
  const auto r = RunTool({"ffmpeg", "-v", "error", "-i", clip, "-vf", "select=eq(n\\," + std::to_string(index) + ")",
                          "-vsync", "0", "-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const size_t at = (size_t(kHeight / 2) * kWidth + kWidth / 2) * 3;
  if (r.out.size() < at + 3) return -1;
  return uint8_t(r.out[at + 2]);
}

HWND MakeOwner(int width, int height) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"DirectVideoTestOwner";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassW(&wc);
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, WS_POPUP, FALSE, 0);
  return CreateWindowExW(0, L"DirectVideoTestOwner", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, frame.right - frame.left,
                         frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
}

// Holds one counted stream and lets go of it at the end.
struct SVideo {
  CDirectVideo* p = new CDirectVideo(nullptr);
  ~SVideo() { p->Release(); }
  CDirectVideo* operator->() const { return p; }
};

class DirectVideo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sonvera::dshow::RegisterFilterGraph();
    CoInitialize(nullptr);
    s_clip = new std::string(MakeClip("grey.avi", 3));
  }
  static void TearDownTestSuite() {
    delete s_clip;
    s_clip = nullptr;
  }
  static std::string* s_clip;
};
std::string* DirectVideo::s_clip = nullptr;

}  // namespace

TEST(DirectVideoLetterbox, ThePictureIsCentredWithItsAspectKept) {
  struct Case {
    RECT client;
    int width, height;
    RECT picture;
  } cases[] = {
      // 4:3 in 16:9: equal bands left and right.
      {{0, 0, 160, 90}, 64, 48, {20, 0, 140, 90}},
      // 16:9 in 4:3: equal bands above and below.
      {{0, 0, 120, 90}, 160, 90, {0, 11, 120, 78}},
      // The same aspect fills the client.
      {{0, 0, 128, 96}, 64, 48, {0, 0, 128, 96}},
      // A client that does not start at 0.
      {{10, 20, 170, 110}, 64, 48, {30, 20, 150, 110}},
      // No picture size: the whole client.
      {{0, 0, 100, 50}, 0, 48, {0, 0, 100, 50}},
      {{0, 0, 100, 50}, 64, -1, {0, 0, 100, 50}},
  };
  for (const Case& c : cases) {
    const RECT r = ComputeLetterbox(c.client, c.width, c.height);
    EXPECT_EQ(r.left, c.picture.left) << c.width << "x" << c.height;
    EXPECT_EQ(r.top, c.picture.top) << c.width << "x" << c.height;
    EXPECT_EQ(r.right, c.picture.right) << c.width << "x" << c.height;
    EXPECT_EQ(r.bottom, c.picture.bottom) << c.width << "x" << c.height;
    // Left and right bands, or top and bottom bands, equal within a pixel.
    EXPECT_LE(std::abs((r.left - c.client.left) - (c.client.right - r.right)), 1);
    EXPECT_LE(std::abs((r.top - c.client.top) - (c.client.bottom - r.bottom)), 1);
  }
}

TEST(DirectVideoVolume, TheLevelBecomesHundredthsOfADecibel) {
  struct Case {
    float level;
    long volume;
  } cases[] = {{1.0f, 0}, {0.5f, -602}, {0.1f, -2000}, {0.0f, -10000}, {-0.5f, -10000}};
  for (const Case& c : cases) EXPECT_NEAR(VolumeForLevel(c.level), c.volume, 1) << c.level;
}

TEST_F(DirectVideo, OpensTheClipAndTellsItsSizeAndLengths) {
  SVideo video;
  ASSERT_EQ(video->Open(Win(*s_clip)), S_OK);
  EXPECT_EQ(video->GetStateFlags() & CDShowStream::kStateOpen, CDShowStream::kStateOpen);
  EXPECT_EQ(video->GetPath(), Win(*s_clip));
  SDirectVideoStreamInfo info;
  ASSERT_EQ(video->GetStreamInfo(&info), S_OK);
  EXPECT_EQ(info.width, kWidth);
  EXPECT_EQ(info.height, kHeight);
  EXPECT_NEAR(info.frameValue, kFps, 0.01);
  EXPECT_EQ(video->GetStreamInfo(nullptr), E_FAIL);
  int64_t value = 0;
  ASSERT_EQ(video->GetLength(kVideoLengthDuration, kVideoLengthMilliseconds, &value), S_OK);
  EXPECT_NEAR(double(value), 3000.0, 50.0);
  ASSERT_EQ(video->GetLength(kVideoLengthDuration, kVideoLengthSeconds, &value), S_OK);
  EXPECT_EQ(value, 3);
  ASSERT_EQ(video->GetLength(kVideoLengthDuration, kVideoLengthMediaTime, &value), S_OK);
  EXPECT_EQ(value, video->GetDuration());
  // Another unit or type: E_FAIL and 0.
  EXPECT_EQ(video->GetLength(kVideoLengthDuration, 4, &value), E_FAIL);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(video->GetLength(1, kVideoLengthMilliseconds, &value), E_FAIL);
  // Samples at 44.1 kHz: duration x 441 / 100000.
  EXPECT_EQ(video->GetFileLenInSamples(), video->GetDuration() * 441 / 100000);
  EXPECT_NEAR(double(video->GetFileLenInSamples()), 3.0 * 44100, 44100 * 0.02);

  EXPECT_EQ(video->ReleaseVideoStream(), S_OK);
  EXPECT_EQ(video->GetDuration(), 0);
  EXPECT_TRUE(video->GetPath().empty());
  EXPECT_EQ(video->GetStateFlags() & CDShowStream::kStateOpen, 0u);
  EXPECT_EQ(video->GetLength(kVideoLengthDuration, kVideoLengthMilliseconds, &value), E_FAIL);
}

TEST_F(DirectVideo, FilesWithoutAPictureAreRefused) {
  std::filesystem::create_directories(Root());
  const std::string tone = Root() + "/tone.wav";
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", tone}).exitCode, 0);
  std::ofstream(Root() + "/text.avi") << "no media here";
  // Not a media file, and no file at all: failures, nothing kept.
  for (const std::string& path : {Root() + "/text.avi", Root() + "/missing.avi"}) {
    SVideo video;
    const HRESULT hr = video->Open(Win(path));
    EXPECT_TRUE(FAILED(hr)) << path << " " << std::hex << hr;
    EXPECT_TRUE(video->GetPath().empty()) << path;
    EXPECT_EQ(video->GetFileLenInSamples(), 0) << path;
    int64_t length = 1;
    EXPECT_EQ(video->GetLength(kVideoLengthDuration, kVideoLengthMilliseconds, &length), E_FAIL) << path;
  }
  // The sound file's own result is the picture's absence: E_FAIL from
  // Open, VFW_S_VIDEO_NOT_RENDERED from InitVideoStream.
  SVideo video;
  EXPECT_EQ(video->Open(Win(tone)), E_FAIL);
  EXPECT_EQ(video->InitVideoStream(Win(tone)), VFW_S_VIDEO_NOT_RENDERED);
}

TEST_F(DirectVideo, TheWindowShowsThePictureFfmpegDecodesForThePosition) {
  // A 16:9 owner: the 4:3 picture in the middle with bands left and right.
  HWND owner = MakeOwner(160, 90);
  ASSERT_NE(owner, nullptr);
  SVideo video;
  ASSERT_EQ(video->Open(Win(*s_clip)), S_OK);
  EXPECT_EQ(video->AttachToWindow(owner), 0);
  RECT client{}, picture{};
  ASSERT_TRUE(video->GetUnusedBorders(&client, &picture));
  EXPECT_EQ(client.right, 160);
  EXPECT_EQ(client.bottom, 90);
  EXPECT_EQ(picture.left, 20);
  EXPECT_EQ(picture.right, 140);
  EXPECT_EQ(picture.top, 0);
  EXPECT_EQ(picture.bottom, 90);
  EXPECT_TRUE(video->IsVideoWindowVisible());

  // Played from a position for a moment, then paused: the window keeps the
  // picture of the paused position, as ffmpeg decodes it. (The graph here
  // presents pictures only while it runs, so each position is reached by
  // playing into it.)
  for (const int64_t ms : {1250, 400, 2500}) {
    ASSERT_TRUE(video->SetPosition(ms));
    video->Start();
    Pump(150);
    video->Pause();
    Pump(150);
    const int64_t at = video->GetCurrentPosition();
    EXPECT_GE(at, ms * 10000) << ms;
    EXPECT_LT(at, (ms + 1000) * 10000) << ms;
    const int64_t index = at * kFps / 10000000;
    const COLORREF shown = sonvera::gdi::testing::ClientPixel(owner, 80, 45);
    // The picture that starts at or just before the paused position.
    const int grey = GetRValue(shown);
    const int now = ReferenceGrey(*s_clip, index), before = ReferenceGrey(*s_clip, index > 0 ? index - 1 : 0);
    EXPECT_TRUE(std::abs(grey - now) <= 4 || std::abs(grey - before) <= 4)
        << "at " << at / 10000 << " ms: " << grey << " shown, ffmpeg " << before << " / " << now;
    EXPECT_EQ(GetGValue(shown), grey);
    // The bands stay the owner's own (white).
    EXPECT_EQ(sonvera::gdi::testing::ClientPixel(owner, 5, 45), RGB(255, 255, 255)) << ms;
    EXPECT_EQ(sonvera::gdi::testing::ClientPixel(owner, 155, 45), RGB(255, 255, 255)) << ms;
    // Paused: the position's share of the length, in whole percent.
    EXPECT_EQ(video->GetCurrentPositionInPercent(), double(at * 100 / video->GetDuration())) << ms;
  }
  // Started, the pictures move on.
  EXPECT_EQ(video->Start(), 1);
  EXPECT_FALSE(video->IsNotYetStarted());
  const COLORREF still = sonvera::gdi::testing::ClientPixel(owner, 80, 45);
  Pump(400);
  const COLORREF later = sonvera::gdi::testing::ClientPixel(owner, 80, 45);
  EXPECT_GT(GetRValue(later), GetRValue(still) + 16);
  // Stop: back at 0, the video window hidden.
  EXPECT_EQ(video->StopVideo(), 1);
  EXPECT_EQ(video->GetCurrentPosition(), 0);
  EXPECT_FALSE(video->IsVideoWindowVisible());
  video->ReleaseVideoStream();
  DestroyWindow(owner);
}

TEST_F(DirectVideo, FastPlayGoesTenSecondsBackButNotBeforeTheStart) {
  const std::string clip = MakeClip("long.avi", 30);
  SVideo video;
  ASSERT_EQ(video->Open(Win(clip)), S_OK);
  struct Case {
    int64_t fromMs;
    int64_t toMs;
  } cases[] = {{4000, 0}, {25000, 15000}, {10500, 500}, {9000, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(video->SetPosition(c.fromMs));
    video->Pause();
    Pump(150);
    ASSERT_TRUE(video->SetFastPlay(-1));
    Pump(150);
    EXPECT_NEAR(double(video->GetCurrentPosition()) / 10000, double(c.toMs), 120.0) << "from " << c.fromMs;
  }
  EXPECT_TRUE(video->SetFastPlay(1));
  EXPECT_TRUE(video->SetFastPlay(0));
  // Both positions: the stop position is where the play ends.
  ASSERT_TRUE(video->SetPositions(1000, 1500));
  video->Start();
  Pump(900);
  EXPECT_NEAR(double(video->GetCurrentPosition()) / 10000, 1500.0, 150.0);
  video->ReleaseVideoStream();
}

TEST_F(DirectVideo, OperationsWithoutAFileDoNothing) {
  SVideo video;
  EXPECT_FALSE(video->SetPosition(100));
  EXPECT_FALSE(video->SetPositions(0, 100));
  EXPECT_FALSE(video->SetFastPlay(1));
  EXPECT_EQ(video->GetCurrentPositionInPercent(), 0.0);
  EXPECT_EQ(video->GetFileLenInSamples(), 0);
  RECT client{1, 1, 1, 1}, picture{1, 1, 1, 1};
  EXPECT_FALSE(video->GetUnusedBorders(&client, &picture));
  EXPECT_EQ(video->Pause(), 1);
  EXPECT_EQ(video->Start(), 1);
  EXPECT_EQ(video->IsBusy(), 0);
}

TEST_F(DirectVideo, OnlyMpegNamedFilesAskForTheDecoderPreference) {
  struct Case {
    const wchar_t* name;
    bool preferred;
  } cases[] = {{L"C:\\v\\clip.MPEG", true}, {L"C:\\v\\clip.mpeg", true}, {L"C:\\v\\clip.Mpeg", true},
               {L"C:\\v\\clip.mpg", false}, {L"C:\\v\\clip.mpeg.avi", false}, {L"C:\\v\\mpeg", false}};
  for (const Case& c : cases) {
    SVideo video;
    // The graph is made by the open; the file need not exist for the check.
    video->InitVideoStream(c.name);
    EXPECT_EQ(video->PreferredMpegDecoder(), c.preferred) << std::wstring(c.name).size();
  }
}

TEST_F(DirectVideo, TheInterfaceLookupAndTheCount) {
  CDirectVideo* video = new CDirectVideo(nullptr);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(video->QueryInterface(IID_IOVVideoStream, &out), S_OK);
  EXPECT_EQ(out, static_cast<void*>(video));
  EXPECT_EQ(video->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(video->QueryInterface(IID_IMediaControl, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(video->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(video->GetPlugInInfo(nullptr), E_FAIL);
  // Three counts now (one own, two lookups): the third release deletes.
  EXPECT_EQ(video->Release(), 2u);
  EXPECT_EQ(video->Release(), 1u);
  EXPECT_EQ(video->Release(), 0u);
}

TEST_F(DirectVideo, WithTheAspectSettingAWidePixelClipIsReportedAtItsShownWidth) {
  // 64 x 48 stored pixels, each 4:3 wide: shown as 16:9.
  std::filesystem::create_directories(Root());
  const std::string clip = Root() + "/wide.avi";
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=64x48:r=10:d=1", "-vf",
                     "setsar=4/3", "-c:v", "mpeg4", "-q:v", "1", clip})
                .exitCode,
            0);
  const auto probe = RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                              "stream=display_aspect_ratio", "-of", "csv=p=0", clip});
  ASSERT_EQ(probe.exitCode, 0);
  EXPECT_EQ(probe.out.substr(0, 4), "16:9") << "ffprobe: " << probe.out;
  struct Case {
    bool correct;
    int width;
  } cases[] = {{false, 64}, {true, 48 * 16 / 9}};
  for (const Case& c : cases) {
    SDirectVideoSettings settings;
    settings.correctAspectRatio = c.correct;
    SetDirectVideoSettings(settings);
    SVideo video;
    ASSERT_EQ(video->Open(Win(clip)), S_OK);
    SDirectVideoStreamInfo info;
    ASSERT_EQ(video->GetStreamInfo(&info), S_OK);
    EXPECT_EQ(info.height, 48);
    EXPECT_EQ(info.width, c.width) << "correction " << c.correct;
    // The letterbox follows the reported size: 85 x 48 in a 170 x 128 owner
    // is a band of 96 rows.
    if (c.correct) {
      const RECT r = ComputeLetterbox(RECT{0, 0, 170, 128}, info.width, info.height);
      EXPECT_EQ(r.bottom - r.top, 96);
    }
  }
  SetDirectVideoSettings(SDirectVideoSettings{});
}

namespace {

// A filter that is a DV decoder (or not): it keeps the display size set.
class CFakeDvFilter : public IIPDVDec {
 public:
  explicit CFakeDvFilter(bool decoder, HRESULT answer = S_OK) : m_decoder(decoder), m_answer(answer) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || (m_decoder && iid == IID_IIPDVDec)) {
      *out = static_cast<IIPDVDec*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_refs); }
  HRESULT STDMETHODCALLTYPE get_IPDisplay(int* value) override {
    if (value != nullptr) *value = m_display;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IPDisplay(int value) override {
    m_display = value;
    return m_answer;
  }
  int m_display = 0;
  int m_refs = 1;

 private:
  bool m_decoder;
  HRESULT m_answer;
};

}  // namespace

// The divisor of the full size picks the decoder's display size; a filter
// that is no DV decoder, or none, is refused, and the decoder's own answer
// is passed on. Every interface taken is given back.
TEST(DirectVideoDv, TheDecodersDisplaySizeFollowsTheDivisor) {
  const struct {
    int divisor;
    int display;
  } cases[] = {{2, DVRESOLUTION_HALF}, {4, DVRESOLUTION_QUARTER}, {8, DVRESOLUTION_DC},
               {1, DVRESOLUTION_FULL}, {3, DVRESOLUTION_FULL},    {0, DVRESOLUTION_FULL}};
  for (const auto& c : cases) {
    CFakeDvFilter decoder(true);
    EXPECT_EQ(SetDVResolution(&decoder, c.divisor), S_OK) << c.divisor;
    EXPECT_EQ(decoder.m_display, c.display) << c.divisor;
    EXPECT_EQ(decoder.m_refs, 1);
  }
  CFakeDvFilter other(false);
  EXPECT_EQ(SetDVResolution(&other, 2), E_FAIL);
  EXPECT_EQ(other.m_display, 0);
  EXPECT_EQ(SetDVResolution(nullptr, 2), E_POINTER);
  CFakeDvFilter refusing(true, E_INVALIDARG);
  EXPECT_EQ(SetDVResolution(&refusing, 4), E_INVALIDARG);
  EXPECT_EQ(refusing.m_refs, 1);
}
