#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// sox's figures of the sound in `wav` once the silence around it is cut:
// length in seconds, and of its first channel from 0.1 s on for 0.3 s the
// rough frequency and the RMS amplitude.
struct SoundFigures {
  double seconds = -1, frequency = -1, rms = -1;
};
SoundFigures Judge(const std::string& wav) {
  SoundFigures f;
  const std::string trimmed = wav + ".trimmed.wav";
  auto trim = RunTool({"sox", wav, trimmed, "silence", "1", "0.001", "0.5%", "reverse", "silence", "1", "0.001",
                       "0.5%", "reverse"});
  if (trim.exitCode != 0) return f;
  auto length = RunTool({"sox", "--i", "-D", trimmed});
  if (length.exitCode == 0 && !length.out.empty()) f.seconds = std::stod(length.out);
  // One channel: sox's frequency estimate is for a mono signal.
  auto stat = RunTool({"sox", trimmed, "-n", "remix", "1", "trim", "0.1", "0.3", "stat"});
  auto field = [&](const std::string& name) {
    auto at = stat.err.find(name);
    return at == std::string::npos ? -1.0 : std::stod(stat.err.substr(stat.err.find(':', at) + 1));
  };
  f.frequency = field("Rough   frequency");
  f.rms = field("RMS     amplitude");
  return f;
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
    Make({"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=1", "-ac", "2", "-c:a", "pcm_s16le",
          Root() + "/tone.wav"});
    // An AVI with a picture and a tone, and copies whose video codec or
    // sound format no decoder knows (their strf records changed).
    Make({"-f", "lavfi", "-i", "color=c=green:size=32x24:rate=10:duration=1", "-f", "lavfi", "-i",
          "sine=frequency=500:duration=1", "-c:v", "mpeg4", "-c:a", "pcm_s16le", Root() + "/both.avi"});
    std::ifstream in(Root() + "/both.avi", std::ios::binary);
    std::string avi{std::istreambuf_iterator<char>(in), {}};
    size_t videoFormat = avi.find("strf");
    size_t audioFormat = avi.find("strf", videoFormat + 4);
    ASSERT_NE(audioFormat, std::string::npos);
    std::string noVideo = avi, noAudio = avi, neither = avi;
    noVideo.replace(videoFormat + 8 + 16, 4, "ZZZZ");  // biCompression
    neither.replace(videoFormat + 8 + 16, 4, "ZZZZ");
    noAudio.replace(audioFormat + 8, 2, "\x77\x77");  // wFormatTag
    neither.replace(audioFormat + 8, 2, "\x77\x77");
    std::ofstream(Root() + "/novideo.avi", std::ios::binary) << noVideo;
    std::ofstream(Root() + "/noaudio.avi", std::ios::binary) << noAudio;
    std::ofstream(Root() + "/neither.avi", std::ios::binary) << neither;
    std::ofstream(Root() + "/text.mp4") << "no media in here";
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
  SoundFigures sound = Judge(Capture());
  EXPECT_NEAR(sound.seconds, 1.0, 0.08);
  EXPECT_NEAR(sound.frequency, 1000.0, 30.0);
  // ffmpeg's sine has amplitude 1/8; spread from mono to two channels it
  // loses 3 dB: RMS 0.125 * 0.707 * 0.707.
  EXPECT_NEAR(sound.rms, 0.0625, 0.006);
}

TEST_F(FilterGraph, RenderFileResults) {
  struct Case {
    std::string file;
    HRESULT result;
    bool audio, video;
  } cases[] = {
      {"both.avi", S_OK, true, true},
      {"tone.wav", S_OK, true, false},
      {"novideo.avi", VFW_S_VIDEO_NOT_RENDERED, true, false},
      {"noaudio.avi", VFW_S_AUDIO_NOT_RENDERED, false, true},
      {"neither.avi", VFW_E_UNSUPPORTED_STREAM, false, false},
      {"text.mp4", VFW_E_UNKNOWN_FILE_TYPE, false, false},
      {"missing.avi", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), false, false},
  };
  for (const auto& c : cases) {
    IGraphBuilder* graph = NewGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->RenderFile(Win(Root() + "/" + c.file).c_str(), nullptr), c.result) << c.file;
    auto* video = Query<IBasicVideo>(graph, IID_IBasicVideo);
    auto* audio = Query<IBasicAudio>(graph, IID_IBasicAudio);
    auto* window = Query<IVideoWindow>(graph, IID_IVideoWindow);
    long w = 0, h = 0, volume = 1, visible = 0;
    EXPECT_EQ(video->GetVideoSize(&w, &h) == S_OK, c.video) << c.file;
    EXPECT_EQ(window->get_Visible(&visible) == S_OK, c.video) << c.file;
    EXPECT_EQ(audio->get_Volume(&volume) == S_OK, c.audio) << c.file;
    window->Release();
    audio->Release();
    video->Release();
    graph->Release();
  }
}

TEST_F(FilterGraph, SeekingPausingAndTheEnd) {
  IGraphBuilder* graph = NewGraph();
  ASSERT_EQ(graph->RenderFile(Win(Root() + "/clip.mp4").c_str(), nullptr), S_OK);
  auto* control = Query<IMediaControl>(graph, IID_IMediaControl);
  auto* events = Query<IMediaEventEx>(graph, IID_IMediaEventEx);
  auto* seeking = Query<IMediaSeeking>(graph, IID_IMediaSeeking);
  auto* video = Query<IBasicVideo>(graph, IID_IBasicVideo);
  long code = 0;
  EXPECT_EQ(events->WaitForCompletion(0, &code), VFW_E_WRONG_STATE);
  // Frames: frame 18 is 0.72 s, in the blue half.
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  LONGLONG pos = 18;
  ASSERT_EQ(seeking->SetPositions(&pos, AM_SEEKING_AbsolutePositioning | AM_SEEKING_ReturnTime, nullptr,
                                  AM_SEEKING_NoPositioning),
            S_OK);
  EXPECT_EQ(pos, 18);
  LONGLONG units = 0;
  ASSERT_EQ(seeking->ConvertTimeFormat(&units, &TIME_FORMAT_MEDIA_TIME, 18, &TIME_FORMAT_FRAME), S_OK);
  EXPECT_EQ(units, 7200000);
  EXPECT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
  ASSERT_EQ(seeking->GetCurrentPosition(&units), S_OK);
  EXPECT_EQ(units, 7200000);
  ASSERT_EQ(control->Run(), S_OK);
  // Once running the time format cannot change.
  EXPECT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), VFW_E_WRONG_STATE);
  Pump(100);
  long size = 0;
  ASSERT_EQ(video->GetCurrentImage(&size, nullptr), S_OK);
  std::vector<uint8_t> image(static_cast<size_t>(size));
  ASSERT_EQ(video->GetCurrentImage(&size, reinterpret_cast<long*>(image.data())), S_OK);
  EXPECT_GT(image[40], 200);  // blue
  ASSERT_EQ(control->Pause(), S_OK);
  LONGLONG a = 0, b = 0;
  seeking->GetCurrentPosition(&a);
  Sleep(100);
  seeking->GetCurrentPosition(&b);
  EXPECT_EQ(a, b);  // paused: the position stands
  EXPECT_GT(a, 7200000);
  EXPECT_LT(a, 9000000);
  // From the start again, stopping at 0.3 s: the end comes after about 0.3 s
  // of play, showing red.
  LONGLONG start = 0, stop = 3000000;
  ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
            S_OK);
  DWORD before = GetTickCount();
  ASSERT_EQ(control->Run(), S_OK);
  EXPECT_EQ(events->WaitForCompletion(3000, &code), S_OK);
  DWORD took = GetTickCount() - before;
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_GE(took, 250u);
  EXPECT_LT(took, 1000u);
  ASSERT_EQ(video->GetCurrentImage(&size, reinterpret_cast<long*>(image.data())), S_OK);
  EXPECT_GT(image[40 + 2], 200);  // red
  EXPECT_EQ(seeking->SetRate(-1.0), E_INVALIDARG);
  EXPECT_EQ(control->Stop(), S_OK);
  OAFilterState state = -1;
  control->GetState(0, &state);
  EXPECT_EQ(state, State_Stopped);
  video->Release();
  seeking->Release();
  events->Release();
  control->Release();
  graph->Release();
}

TEST_F(FilterGraph, VolumeAndRateReachTheOutput) {
  // Half the level (-6 dB) at twice the speed: half a second of a 2 kHz tone.
  const std::string capture = Root() + "/fast.wav";
  setenv("SONVERA_AUDIO", ("file:" + capture).c_str(), 1);
  IGraphBuilder* graph = NewGraph();
  ASSERT_EQ(graph->RenderFile(Win(Root() + "/tone.wav").c_str(), nullptr), S_OK);
  auto* control = Query<IMediaControl>(graph, IID_IMediaControl);
  auto* events = Query<IMediaEvent>(graph, IID_IMediaEvent);
  auto* audio = Query<IBasicAudio>(graph, IID_IBasicAudio);
  auto* seeking = Query<IMediaSeeking>(graph, IID_IMediaSeeking);
  EXPECT_EQ(audio->put_Volume(-602), S_OK);
  EXPECT_EQ(audio->put_Volume(1), E_INVALIDARG);
  long volume = 0;
  audio->get_Volume(&volume);
  EXPECT_EQ(volume, -602);
  EXPECT_EQ(seeking->SetRate(2.0), S_OK);
  ASSERT_EQ(control->Run(), S_OK);
  long code = 0;
  EXPECT_EQ(events->WaitForCompletion(3000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  control->Stop();
  seeking->Release();
  audio->Release();
  events->Release();
  control->Release();
  graph->Release();
  setenv("SONVERA_AUDIO", ("file:" + Capture()).c_str(), 1);
  SoundFigures sound = Judge(capture);
  EXPECT_NEAR(sound.seconds, 0.5, 0.05);
  EXPECT_NEAR(sound.frequency, 2000.0, 60.0);
  // The tone (ffmpeg's sine of amplitude 1/8, spread to two channels at
  // -3 dB) has RMS 0.0625; at -6 dB half of it.
  EXPECT_NEAR(sound.rms, 0.03125, 0.004);
}

TEST_F(FilterGraph, DeviceCategoriesAreEmptyAndGraphsAreMadeByClass) {
  ICreateDevEnum* devices = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                             reinterpret_cast<void**>(&devices)),
            S_OK);
  for (const GUID& category : {CLSID_LegacyAmFilterCategory, CLSID_AudioRendererCategory}) {
    IEnumMoniker* list = reinterpret_cast<IEnumMoniker*>(1);
    EXPECT_EQ(devices->CreateClassEnumerator(category, &list, 0), S_FALSE);
    EXPECT_EQ(list, nullptr);
  }
  devices->Release();
  // The graph answers its interfaces and no others; an empty graph runs
  // without doing anything and knows no duration.
  IGraphBuilder* graph = NewGraph();
  ASSERT_NE(graph, nullptr);
  void* p = nullptr;
  EXPECT_EQ(graph->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  auto* seeking = Query<IMediaSeeking>(graph, IID_IMediaSeeking);
  LONGLONG d = 0;
  EXPECT_EQ(seeking->GetDuration(&d), E_NOTIMPL);
  EXPECT_EQ(graph->AddFilter(nullptr, L"x"), E_POINTER);
  IEnumFilters* filters = nullptr;
  ASSERT_EQ(graph->EnumFilters(&filters), S_OK);
  IBaseFilter* none = nullptr;
  EXPECT_EQ(filters->Next(1, &none, nullptr), S_FALSE);  // the file's reader is not a filter here
  filters->Release();
  seeking->Release();
  graph->Release();
}

}  // namespace
