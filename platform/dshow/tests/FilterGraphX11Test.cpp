// The graph's pictures on a real X server (the test command runs it under
// Xvfb): a clip's red half, then its blue half, read back from the screen.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/ComApi.h"
#include "platform/dshow/DShow.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"

namespace {

// Plays a generated clip through a filter graph into a child window and reads pixels back from the
// screen before, during and after playback. Pump hands out the thread's window messages for about
// the given milliseconds, sleeping 5 ms between rounds, so windows can be shown and painted while
// the test waits. The test encodes the clip, builds the graph, places the video inside its owner,
// then samples one fixed screen point three times and compares the colours at the end.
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

TEST(FilterGraphX11, PicturesReachTheScreen) {
  const std::string root = sonvera::testing::TestRoot() + "/dshow-x11-" + std::to_string(getpid());
  std::filesystem::create_directories(root);
  setenv("SONVERA_AUDIO", "null", 1);
  const std::string clip = root + "/clip.mp4";
  // Each colour lasts 0.6 s, 15 frames at 25 a second, so a look about 300 ms after Run falls in
  // the red half and the last frame is blue.
  auto r = sonvera::testing::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                      "color=c=red:size=64x48:rate=25:duration=0.6", "-f", "lavfi", "-i",
                                      "color=c=blue:size=64x48:rate=25:duration=0.6", "-filter_complex",
                                      "[0:v][1:v]concat=n=2:v=1[v]", "-map", "[v]", "-c:v", "libx264", "-pix_fmt",
                                      "yuv420p", clip});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  sonvera::dshow::RegisterFilterGraph();
  CoInitialize(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"GraphX11Owner";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, L"GraphX11Owner", L"owner", WS_POPUP | WS_VISIBLE, 50, 40, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  IGraphBuilder* graph = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&graph)),
            S_OK);
  ASSERT_EQ(graph->RenderFile(sonvera::win32::HostToMappedPath(clip).c_str(), nullptr), S_OK);
  IVideoWindow* window = nullptr;
  IMediaControl* control = nullptr;
  IMediaEvent* events = nullptr;
  graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window));
  graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
  ASSERT_EQ(window->put_Owner(reinterpret_cast<OAHWND>(owner)), S_OK);
  // A child window needs its parent, so the owner is set first; the position that follows counts
  // from the owner's client area.
  window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS);
  ASSERT_EQ(window->SetWindowPosition(10, 10, 128, 96), S_OK);
  // Half of 128 by 96 added to the corner gives 74,58 in the owner. The popup has no border, so
  // from its origin at 50,40 that is 124,98 on the screen.
  POINT centre{10 + 64, 10 + 48};
  ClientToScreen(owner, &centre);
  Pump(200);
  const long white = sonvera::testing::ScreenPixel(centre.x, centre.y);
  ASSERT_EQ(control->Run(), S_OK);
  Pump(300);
  const long red = sonvera::testing::ScreenPixel(centre.x, centre.y);
  long code = 0;
  EXPECT_EQ(events->WaitForCompletion(5000, &code), S_OK);
  Pump(200);
  const long blue = sonvera::testing::ScreenPixel(centre.x, centre.y);
  // Colours are read as 0xRRGGBB. Each channel may be off by up to 49, because the YUV conversion
  // and the lossy codec do not give back exact values: 0xFD0000 passes as red.
  auto near = [](long colour, long r, long g, long b) {
    return std::abs(((colour >> 16) & 0xFF) - r) < 50 && std::abs(((colour >> 8) & 0xFF) - g) < 50 &&
           std::abs((colour & 0xFF) - b) < 50;
  };
  EXPECT_FALSE(near(white, 255, 0, 0)) << std::hex << white;
  EXPECT_TRUE(near(red, 255, 0, 0)) << std::hex << red;
  EXPECT_TRUE(near(blue, 0, 0, 255)) << std::hex << blue;
  // Outside the video window the owner stays as it was.
  POINT outside{200, 150};
  // The video ends at x 138 and y 106, so 200,150 is clear of it and still inside the 300 by 200
  // owner.
  ClientToScreen(owner, &outside);
  EXPECT_TRUE(near(sonvera::testing::ScreenPixel(outside.x, outside.y), 255, 255, 255));
  control->Stop();
  events->Release();
  control->Release();
  window->Release();
  graph->Release();
  DestroyWindow(owner);
  std::filesystem::remove_all(root);
}

}  // namespace
