// The print dialog on a real X server (the test command starts Xvfb), saved
// as a picture for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/testing/TestEnv.h"
#include "platform/win32/commdlg/tests/CommDlgTestUtil.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/print/Print.h"
#include "platform/win32/user/Headless.h"

namespace sonvera::print::tests {
namespace {

// Namespace-scope initialisers run before main, so both variables are in place before the test
// body opens the display or lists printers; the last argument 1 replaces values inherited from the
// environment.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);
const int g_noScheduler = setenv("CUPS_SERVER", "/nonexistent/sonvera-test-cups.sock", 1);

using sonvera::commdlg::tests::Owner;
using sonvera::commdlg::tests::Press;

TEST(PrintScreenshot, PrintDialogOnX11) {
  (void)g_useDisplay;
  (void)g_noScheduler;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  Owner owner;
  PRINTDLGW pd{};
  pd.lStructSize = sizeof(pd);
  pd.hwndOwner = owner.hwnd();
  pd.Flags = PD_PAGENUMS | PD_NOSELECTION;
  pd.nMinPage = 1;
  pd.nMaxPage = 12;
  pd.nFromPage = 2;
  pd.nToPage = 5;
  pd.nCopies = 2;
  std::string png = sonvera::testing::ScreenshotPath("print-dialog.png");
  bool saved = false;
  // CLR_INVALID is no system colour, so the comparison below fails if the second step never ran.
  COLORREF face = CLR_INVALID;
  // The steps are handed over before PrintDlgW, which does not return until the dialog closes. The
  // first repaints the whole window at once, so that the second reads and saves finished pixels.
  owner.Script({[&](HWND dlg) {
                  RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                },
                [&](HWND dlg) {
                  face = sonvera::gdi::testing::ClientPixel(dlg, 2, 2);
                  saved = sonvera::gdi::testing::SaveWindowPng(dlg, png);
                  Press(VK_ESCAPE);
                }});
  // The script's Escape cancels the dialog, and a cancelled PrintDlgW answers FALSE.
  EXPECT_FALSE(PrintDlgW(&pd));
  EXPECT_TRUE(saved);
  EXPECT_EQ(face, GetSysColor(COLOR_BTNFACE));
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

}  // namespace
}  // namespace sonvera::print::tests
