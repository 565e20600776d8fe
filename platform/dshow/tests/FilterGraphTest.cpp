#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/com/ComApi.h"
#include "platform/dshow/DShow.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"

using sonvera::testing::RunTool;

namespace {

// The pictures go to windows in memory; the sound to a WAV file that sox
// reads afterwards. Both are set before anything opens a window or device.
std::string Root() { return sonvera::testing::TestRoot() + "/dshow-" + std::to_string(getpid()); }
std::string Capture() { return Root() + "/out.wav"; }
const int g_headless = setenv("SONVERA_HEADLESS", "1", 1);

std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

void Make(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = RunTool(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// Pumps the calling thread's messages for `ms` milliseconds.
void Pump(int ms) {
  DWORD until = GetTickCount() + DWORD(ms);
  while (GetTickCount() < until) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
}

template <class I>
I* Query(IUnknown* u, REFIID iid) {
  void* p = nullptr;
  EXPECT_EQ(u->QueryInterface(iid, &p), S_OK);
  return static_cast<I*>(p);
}

class FilterGraph : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::filesystem::create_directories(Root());
    setenv("SONVERA_AUDIO", ("file:" + Capture()).c_str(), 1);
    sonvera::dshow::RegisterFilterGraph();
    CoInitialize(nullptr);
    // One second: a red picture for half a second, then a blue one, and a
    // 1 kHz tone throughout.
    Make({"-f", "lavfi", "-i", "color=c=red:size=64x48:rate=25:duration=0.5", "-f", "lavfi", "-i",
          "color=c=blue:size=64x48:rate=25:duration=0.5", "-f", "lavfi", "-i",
          "sine=frequency=1000:sample_rate=48000:duration=1", "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]",
          "-map", "[v]", "-map", "2:a", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
          Root() + "/clip.mp4"});
    Make({"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=1", "-c:a", "pcm_s16le",
          Root() + "/tone.wav"});
  }

  IGraphBuilder* NewGraph() {
    IGraphBuilder* g = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&g)),
              S_OK);
    return g;
  }
};

TEST_F(FilterGraph, RenderFilePlaysSoundIntoTheOutputAndPicturesIntoTheWindow) {
  IGraphBuilder* graph = NewGraph();
  ASSERT_NE(graph, nullptr);
  ASSERT_EQ(graph->RenderFile(Win(Root() + "/clip.mp4").c_str(), nullptr), S_OK);
  auto* control = Query<IMediaControl>(graph, IID_IMediaControl);
  auto* events = Query<IMediaEventEx>(graph, IID_IMediaEventEx);
  auto* seeking = Query<IMediaSeeking>(graph, IID_IMediaSeeking);
  auto* video = Query<IBasicVideo>(graph, IID_IBasicVideo);
  auto* window = Query<IVideoWindow>(graph, IID_IVideoWindow);
  long w = 0, h = 0;
  ASSERT_EQ(video->GetVideoSize(&w, &h), S_OK);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  LONGLONG duration = 0;
  ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_NEAR(double(duration), 1e7, 0.1e7);
  EXPECT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_NEAR(double(duration), 25.0, 1.0);  // the container may round the length up
  EXPECT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);

  // The picture goes into a window of ours, as a child at a place in it.
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"GraphTestOwner";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, L"GraphTestOwner", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  ASSERT_EQ(window->put_Owner(reinterpret_cast<OAHWND>(owner)), S_OK);
  EXPECT_EQ(window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS), S_OK);
  EXPECT_EQ(window->SetWindowPosition(20, 10, 128, 96), S_OK);
  long left, top, width, height;
  ASSERT_EQ(window->GetWindowPosition(&left, &top, &width, &height), S_OK);
  EXPECT_EQ(left, 20);
  EXPECT_EQ(top, 10);
  EXPECT_EQ(width, 128);
  EXPECT_EQ(height, 96);
  const COLORREF before = sonvera::gdi::testing::ClientPixel(owner, 80, 60);

  ASSERT_EQ(control->Run(), S_OK);
  OAFilterState state = -1;
  EXPECT_EQ(control->GetState(100, &state), S_OK);
  EXPECT_EQ(state, State_Running);
  // The first half second shows red.
  Pump(250);
  long size = 0;
  ASSERT_EQ(video->GetCurrentImage(&size, nullptr), S_OK);
  std::vector<long> image(size / sizeof(long) + 1);
  ASSERT_EQ(video->GetCurrentImage(&size, image.data()), S_OK);
  const auto* px = reinterpret_cast<const uint8_t*>(image.data()) + 40;
  EXPECT_GT(px[2], 200);  // R of BGRA
  EXPECT_LT(px[0], 60);
  // The window shows it too, stretched over its place in the owner (the
  // owner's surface is read back); outside that place the owner is untouched.
  long visible = 0;
  window->get_Visible(&visible);
  EXPECT_EQ(visible, OATRUE);
  auto isRed = [](COLORREF c) { return GetRValue(c) > 200 && GetBValue(c) < 60 && GetGValue(c) < 60; };
  auto isBlue = [](COLORREF c) { return GetBValue(c) > 200 && GetRValue(c) < 60 && GetGValue(c) < 60; };
  EXPECT_FALSE(isRed(before));
  for (POINT pt : {POINT{22, 12}, POINT{80, 60}, POINT{145, 103}}) {
    EXPECT_TRUE(isRed(sonvera::gdi::testing::ClientPixel(owner, pt.x, pt.y))) << pt.x << "," << pt.y;
  }
  EXPECT_FALSE(isRed(sonvera::gdi::testing::ClientPixel(owner, 160, 60)));
  EXPECT_FALSE(isRed(sonvera::gdi::testing::ClientPixel(owner, 80, 120)));

  long code = 0;
  EXPECT_EQ(events->WaitForCompletion(5000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  Pump(100);
  ASSERT_EQ(video->GetCurrentImage(&size, image.data()), S_OK);
  EXPECT_GT(px[0], 200);  // blue at the end
  EXPECT_LT(px[2], 60);
  EXPECT_TRUE(isBlue(sonvera::gdi::testing::ClientPixel(owner, 80, 60)));
  long evCode = 0;
  LONG_PTR p1 = 0, p2 = 0;
  EXPECT_EQ(events->GetEvent(&evCode, &p1, &p2, 0), S_OK);
  EXPECT_EQ(evCode, EC_COMPLETE);
  EXPECT_EQ(events->GetEvent(&evCode, &p1, &p2, 0), E_ABORT);
  control->Stop();

  window->Release();
  video->Release();
  seeking->Release();
  events->Release();
  control->Release();
  graph->Release();  // the sound output ends with it
  DestroyWindow(owner);

  // sox judges what the output device wrote: the tone, at 44.1 kHz stereo,
  // about one second long once the silence around it is cut.
  auto info = RunTool({"sox", "--i", Capture()});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("Sample Rate    : 44100"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Channels       : 2"), std::string::npos) << info.out;
  const std::string trimmed = Root() + "/trimmed.wav";
  auto trim = RunTool({"sox", Capture(), trimmed, "silence", "1", "0.001", "0.5%", "reverse", "silence", "1",
                       "0.001", "0.5%", "reverse"});
  ASSERT_EQ(trim.exitCode, 0) << trim.err;
  auto length = RunTool({"sox", "--i", "-D", trimmed});
  EXPECT_NEAR(std::stod(length.out), 1.0, 0.08);
  // One channel at a time: sox's frequency estimate is for a mono signal.
  auto stat = RunTool({"sox", trimmed, "-n", "remix", "1", "trim", "0.1", "0.5", "stat"});
  auto field = [&](const std::string& name) {
    auto at = stat.err.find(name);
    return at == std::string::npos ? -1.0 : std::stod(stat.err.substr(stat.err.find(':', at) + 1));
  };
  EXPECT_NEAR(field("Rough   frequency"), 1000.0, 30.0) << stat.err;
  // ffmpeg's sine has amplitude 1/8; spread from mono to two channels it
  // loses 3 dB: RMS 0.125 * 0.707 * 0.707.
  EXPECT_NEAR(field("RMS     amplitude"), 0.0625, 0.006) << stat.err;
}

}  // namespace
