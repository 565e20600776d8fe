// The video track dialog on a real X server, driven by XTest clicks: "AVI
// laden..." takes a clip ffmpeg made, "play" runs the preview, "stopp"
// holds it, and the preview on the screen (a screenshot through
// ImageMagick's import) matches ffmpeg's own picture of the shown frame,
// scaled to the preview's 320 × 240, within a small RMSE.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/win32/files/PathMapping.h"
#include "video/dialogs/VideoDlg.h"

using sonvera::testing::RunTool;

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

std::string Root() { return sonvera::testing::TestRoot() + "/videodlg-x11-" + std::to_string(getpid()); }

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

bool PumpUntil(const std::function<bool()>& condition, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

void PumpFor(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  PumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, 60);
}

std::wstring g_clip;
std::wstring Choose(HWND, const std::wstring&) { return g_clip; }

void ClickControl(HWND dialog, int id) {
  RECT r{};
  ASSERT_TRUE(::GetWindowRect(::GetDlgItem(dialog, id), &r));
  ASSERT_TRUE(sonvera::testing::XClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

std::wstring Title(HWND hwnd) {
  wchar_t text[300] = {};
  ::GetWindowTextW(hwnd, text, 300);
  return text;
}

// Opens the dialog modeless on its template, so the test pumps its messages.
class CShownVideoDlg : public CVideoDlg {
 public:
  using CVideoDlg::CVideoDlg;
  BOOL Show() { return Create(IDD, nullptr); }
};

TEST(VideoDlgX11, TheLoadedClipPlaysInThePreviewAsFfmpegDecodesIt) {
  (void)g_useDisplay;
  std::filesystem::create_directories(Root());
  const std::string clip = Root() + "/clip.avi";
  auto made = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=8",
                       "-c:v", "mjpeg", "-q:v", "2", clip});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  g_clip = sonvera::win32::HostToMappedPath(clip);
  VideoDlgFileChooser previous = SetVideoDlgFileChooser(Choose);

  CVideoDlgTrack track;
  SVideoTrackParams block;
  CShownVideoDlg dialog(block, L"", 1, &track, nullptr);
  ASSERT_TRUE(dialog.Show());
  HWND d = dialog.GetSafeHwnd();
  ::ShowWindow(d, SW_SHOW);
  PumpFor(800);
  PumpUntil([&] { return Title(d) == L"Videodialog Video: no AVI file loaded"; }, 10);
  EXPECT_EQ(Title(d), L"Videodialog Video: no AVI file loaded");

  ClickControl(d, CVideoDlg::kLoad);
  ASSERT_TRUE(PumpUntil([&] { return Title(d) == L"Videodialog Video: clip.avi"; }, 10)) << "the click loaded nothing";
  ClickControl(d, CVideoDlg::kPlay);
  ASSERT_TRUE(PumpUntil([&] { return dialog.GetPreviewFrame() > 20; }, 10)) << "play did not run the preview";
  ClickControl(d, CVideoDlg::kStop);
  ASSERT_TRUE(PumpUntil([&] { return !dialog.IsAnimating(); }, 5)) << "stopp did not hold the preview";
  PumpFor(500);
  const LONG frame = dialog.GetPreviewFrame();

  RECT preview{};
  ASSERT_TRUE(::GetWindowRect(::GetDlgItem(d, CVideoDlg::kPreview + 10000), &preview));
  ASSERT_EQ(preview.right - preview.left, 320);
  ASSERT_EQ(preview.bottom - preview.top, 240);
  const std::string shot = sonvera::testing::ScreenshotPath("video-dialog-preview.png");
  ASSERT_EQ(RunTool({"import", "-window", "root", shot}).exitCode, 0);
  const std::string crop = Root() + "/preview.png";
  ASSERT_EQ(RunTool({"convert", shot, "-crop",
                     "320x240+" + std::to_string(preview.left) + "+" + std::to_string(preview.top), "+repage", crop})
                .exitCode,
            0);
  const std::string expected = Root() + "/expected.png";
  auto decoded = RunTool({"ffmpeg", "-v", "error", "-y", "-i", clip, "-vf",
                          "select=eq(n\\," + std::to_string(frame) + "),scale=320:240:flags=bilinear", "-vframes", "1",
                          expected});
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
  // compare prints the normalised RMSE in brackets on its standard error.
  auto cmp = RunTool({"compare", "-metric", "RMSE", crop, expected, "null:"});
  const size_t open = cmp.err.find('(');
  ASSERT_NE(open, std::string::npos) << cmp.err;
  const double rmse = std::stod(cmp.err.substr(open + 1));
  EXPECT_LT(rmse, 0.06) << "the preview is not frame " << frame << " (" << cmp.err << ")";
  // A frame ten away differs clearly: the comparison tells frames apart.
  const std::string other = Root() + "/other.png";
  RunTool({"ffmpeg", "-v", "error", "-y", "-i", clip, "-vf",
           "select=eq(n\\," + std::to_string((frame + 100) % 200) + "),scale=320:240:flags=bilinear", "-vframes", "1",
           other});
  auto cmpOther = RunTool({"compare", "-metric", "RMSE", crop, other, "null:"});
  const size_t o = cmpOther.err.find('(');
  ASSERT_NE(o, std::string::npos);
  EXPECT_GT(std::stod(cmpOther.err.substr(o + 1)), rmse * 1.5);

  ClickControl(d, IDOK);
  PumpUntil([&] { return !::IsWindowVisible(d); }, 5);
  EXPECT_EQ(dialog.Params().Flags() & CVideoDlg::kAviSource, CVideoDlg::kAviSource);
  ::DestroyWindow(d);
  SetVideoDlgFileChooser(previous);
}

}  // namespace
