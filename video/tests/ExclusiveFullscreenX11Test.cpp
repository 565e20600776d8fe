// The display and mode choice and the exclusive output on a real X server
// (the test command starts an Xvfb of 1600 x 1000): the mode dialog lists
// the display's modes (read back by tesseract from a screenshot), and a
// 320 x 240 frame drawn in exclusive mode covers the whole display, scaled.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/ddraw/DisplayModes.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/Ocr.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/user/Messages.h"
#include "video/DisplayModeDialogs.h"
#include "video/ExclusiveFullscreen.h"
#include "video/PackedPicture.h"

namespace {

// Drives real windows and judges them by what reaches the screen. The single test fills the mode
// dialog and reads it back, destroys it, then starts an exclusive surface, draws one picture
// through it and samples screen points. Pump and PumpUntil keep window messages moving while the
// test waits, and Near compares the sampled colours. The setenv here runs during static
// initialisation, so SONVERA_HEADLESS is already 0 when the test body starts, whatever the caller
// had set.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

// PM_REMOVE takes messages until the queue is empty, then returns at once; it does not wait for
// new ones.
void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// The condition runs after each pump and once more after the deadline, so a change during the last
// sleep still counts. It may have side effects: the drawing below happens inside it.
bool PumpUntil(const std::function<bool()>& condition, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// Compares 0xRRGGBB values channel by channel, slack included: 0xE02010 against 0xDE2214 differs
// by 2, 2 and 4 and passes with slack 4.
bool Near(long pixel, long rgb, int slack) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((pixel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > slack) return false;
  return true;
}

TEST(VideoX11, ExclusiveFullscreen) {
  (void)g_useDisplay;
  const auto devices = sonvera::ddraw::EnumerateDisplayDevices();
  ASSERT_FALSE(devices.empty());
  const auto modes = sonvera::ddraw::EnumerateDisplayModes(devices[0]);
  ASSERT_FALSE(modes.empty());

  // The mode dialog with the display's modes.
  {
    CDisplayModeDialog dialog(nullptr);
    for (const auto& mode : modes) {
      wchar_t line[64];
      std::swprintf(line, 64, L"%i x %i x  %ibit", int(mode.width), int(mode.height), int(mode.bitsPerPixel));
      dialog.m_entries.push_back(line);
    }
    ASSERT_TRUE(dialog.Create(CDisplayModeDialog::IDD, nullptr));
    // SWP_NOSIZE makes the two zeros meaningless, and SWP_NOZORDER does the same for the null
    // window; just the position 100, 100 takes effect.
    dialog.SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog.ShowWindow(SW_SHOW);
    HWND list = ::GetDlgItem(dialog.GetSafeHwnd(), CDisplayChoiceDialog::kList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), LRESULT(modes.size()));
    // The second line chosen: the mode dialog answers its number + 1.
    ::SendMessageW(list, LB_SETCURSEL, 1, 0);
    // LB_SETCURSEL sends no selection notification, so the choice reaches m_selection through this
    // explicit exchange. Index 1 needs a display with at least two modes.
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.m_selection, 2);
    // The condition is never true, so this pumps for a full second and gives the dialog time to
    // paint before the screenshot.
    PumpUntil([] { return false; }, 1);
    const std::string shot = sonvera::testing::ScreenshotPath("display-mode-dialog.png");
    // Grabbing the root window makes picture coordinates equal screen coordinates, so the dialog's
    // window rectangle can be used unchanged to cut out the text.
    const auto grabbed = sonvera::testing::RunTool({"import", "-window", "root", shot});
    ASSERT_TRUE(grabbed.started && grabbed.exitCode == 0) << grabbed.err;
    RECT r{};
    dialog.GetWindowRect(&r);
    const auto read = sonvera::testing::ReadPictureText(shot, r.left, r.top, r.right - r.left, r.bottom - r.top);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Vorhandene Display-Modi:")) << read.text;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "1600 x 1000 x 16bit")) << read.text;
    // The buttons' line on its own.
    sonvera::testing::OcrLayout line;
    // Tesseract's mode 7 treats the area as one text line. The strip begins 45 pixels above the
    // dialog's lower edge and is 40 high, ending 5 above it.
    line.segmentation = 7;
    const auto buttons =
        sonvera::testing::ReadPictureText(shot, r.left, r.bottom - 45, r.right - r.left, 40, line);
    ASSERT_TRUE(buttons.ok) << buttons.error;
    EXPECT_TRUE(sonvera::testing::TextShows(buttons.text, "Abbrechen")) << buttons.text;
    CString caption;
    dialog.GetWindowText(caption);
    EXPECT_STREQ(caption.GetString(), L"Display-Modus w\u00e4hlen");
    dialog.DestroyWindow();
  }

  // A frame of 320 x 240: left half red, right half blue, in exclusive mode.
  SetFullscreenPresets(SFullscreenPreset{320, 240, 32, 0, L""}, SFullscreenPreset{640, 480, 24, 1, L""});
  CExclSurface surface(true);
  // The minimum equals the preset's size, so the preset still qualifies and 320 x 240 is expected
  // below.
  surface.SetMinimumSize(320, 240);
  ASSERT_TRUE(surface.InitExclusive(nullptr, true));
  EXPECT_EQ(surface.ModeWidth(), 320);
  EXPECT_EQ(surface.ModeHeight(), 240);
  ASSERT_NE(surface.DeviceWindow(), nullptr);
  RECT window{};
  ::GetWindowRect(surface.DeviceWindow(), &window);
  // The window has the display's size, not the mode's, so a picture column is 5 screen pixels wide
  // and a row about 4.17 high.
  EXPECT_EQ(window.right - window.left, 1600);
  EXPECT_EQ(window.bottom - window.top, 1000);
  // The options' display choice refuses while it runs.
  EXPECT_EQ(CTzDirectDraw::ExclusiveUsers(), 1);

  BITMAPINFOHEADER* picture = nullptr;
  ASSERT_GT(CreatePackedPicture(&picture, 320, 240, 24), 0u);
  BYTE* pixels = PackedPicturePixels(picture);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      BYTE* p = pixels + size_t(y) * size_t(Picture24Stride(320)) + size_t(x) * 3;
      // Bottom-up: rows 0..59 in memory are the picture's bottom quarter, green.
      if (y < 60) {
        p[0] = 0x00, p[1] = 0xC0, p[2] = 0x00;
      } else if (x < 160) {
        p[0] = 0x10, p[1] = 0x20, p[2] = 0xE0;
      } else {
        p[0] = 0xE0, p[1] = 0x20, p[2] = 0x10;
      }
    }
  // Written as 0xRRGGBB, while the picture bytes above are in the order B, G, R: 0x10, 0x20, 0xE0
  // is 0xE02010.
  const long red = 0xE02010, blue = 0x1020E0, green = 0x00C000;
  // Draws again on each pass until the screen shows the frame. Point 400, 300 is picture column
  // 80, row 72 from the top: left half, above the green quarter.
  ASSERT_TRUE(PumpUntil([&] {
    surface.Draw(picture, 1);
    return Near(sonvera::testing::ScreenPixel(400, 300), red, 4);
  })) << std::hex << sonvera::testing::ScreenPixel(400, 300);
  EXPECT_TRUE(Near(sonvera::testing::ScreenPixel(1200, 300), blue, 4)) << std::hex << sonvera::testing::ScreenPixel(1200, 300);
  // Screen row 950 is picture row 228 from the top, memory row 11, inside the green rows 0 to 59.
  EXPECT_TRUE(Near(sonvera::testing::ScreenPixel(800, 950), green, 4)) << std::hex << sonvera::testing::ScreenPixel(800, 950);
  // Points close to the upper corners show that the scaled picture leaves no border there.
  EXPECT_TRUE(Near(sonvera::testing::ScreenPixel(5, 5), red, 4));
  EXPECT_TRUE(Near(sonvera::testing::ScreenPixel(1594, 5), blue, 4));
  const std::string shot = sonvera::testing::ScreenshotPath("exclusive-fullscreen.png");
  const auto grabbed = sonvera::testing::RunTool({"import", "-window", "root", shot});
  EXPECT_TRUE(grabbed.started && grabbed.exitCode == 0) << grabbed.err;
  ReleasePackedPicture(picture);
  surface.RestoreDisplayMode();
  EXPECT_EQ(CTzDirectDraw::ExclusiveUsers(), 0);
  EXPECT_EQ(surface.DeviceWindow(), nullptr);
}

}  // namespace
