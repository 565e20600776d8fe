// The choice dialog and a splitter between two panes on a real X server,
// saved as pictures for a person to look at (the test command starts Xvfb
// around this program).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "appgui/ChoiceDialogs.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/Splitter.h"
#include "config/IniFileReader.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/GUIUtils.h"

namespace {

// Set while globals are initialised, before main and so before a test makes a window. The last
// argument 1 replaces a value already present in the environment.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

// A child window filled with one colour, so that the panes and the bar between them can be told
// apart in the picture.
class Pane : public CWnd {
 public:
  explicit Pane(COLORREF colour) : m_colour(colour) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // For this message wParam carries the device context to paint on. Returning 1 reports the
    // background as erased, so no default fill follows.
    if (message == WM_ERASEBKGND) {
      RECT r = {0, 0, 0, 0};
      GetClientRect(&r);
      HBRUSH brush = ::CreateSolidBrush(m_colour);
      ::FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      ::DeleteObject(brush);
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  COLORREF m_colour;
};

TEST(ChoiceDialogX11, TheDialogFitsItsButtonsAndIsSaved) {
  // Without a display the test stops here, before it makes a window.
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  COVGUIUtils utils;
  const UINT choices[] = {62334, 62335, 62338};
  CMultipleChoiceDlg dialog(0, L"Wie sollen die neuen Dateien heißen? Die Namen werden aus den Tags gebildet.", 3,
                            choices, nullptr);
  ASSERT_TRUE(dialog.Create(IDD_MULTIPLE_CHOICE, nullptr));
  dialog.ShowWindow(SW_SHOW);
  skintest::PumpFor(200);
  RECT client = {0, 0, 0, 0};
  dialog.GetClientRect(&client);
  const CChoiceLayout& l = dialog.GetLayout();
  // The buttons are numbered from 1000 in the order of the choices, so three choices give 1000 to
  // 1002.
  for (int id = 1000; id < 1003; ++id) {
    HWND button = ::GetDlgItem(dialog.GetSafeHwnd(), id);
    ASSERT_NE(button, nullptr);
    // Filled in screen coordinates, then mapped to the dialog's client area as two points, so it
    // can be compared with the client rectangle.
    RECT r = {0, 0, 0, 0};
    ::GetWindowRect(button, &r);
    ::MapWindowPoints(nullptr, dialog.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_GE(r.left, 0) << id;
    EXPECT_LE(r.right, client.right) << id;
    EXPECT_EQ(r.right - r.left, l.buttonWidth) << id;
  }
  const std::string path = sonvera::testing::ScreenshotPath("choice-dialog.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(dialog.GetSafeHwnd(), path));
  // A size above 100 bytes rules out an empty file.
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  dialog.DestroyWindow();
}

TEST(ChoiceDialogX11, ASplitterShowsItsBarBetweenThePanes) {
  ASSERT_TRUE(COvAPCManagerGUIThread::Instance()->CreateMessageWindow());
  CWnd frame;
  // A popup without border or caption, so the full 300 by 120 is client area and the pane widths
  // can be worked out from it.
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"splitter", WS_POPUP | WS_VISIBLE, 60, 60, 300, 120, nullptr,
                             nullptr));
  // Both panes start as 10 by 10 in the same corner; their final places come from the splitter.
  Pane left(RGB(30, 120, 200)), right(RGB(240, 200, 40));
  for (Pane* pane : {&left, &right})
    ASSERT_TRUE(pane->CreateEx(0, AfxRegisterWndClass(0), L"pane", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &frame,
                               0));
  COVIniFileReader skin;
  ASSERT_TRUE(skin.LoadFromText(L"[Split]\nsplitterWidth = 6\nCenterColor = 3289650\n"));
  COvSplitter splitter(L"Splitter");
  ASSERT_TRUE(splitter.LoadSkinSettings(5, &frame, RECT{0, 0, 300, 120}, L"Split", &skin));
  splitter.SetPanes(&left, &right);
  // The panes get their size while messages run, so the test waits for it. The bar takes 6 of the
  // 300 pixels and each pane half of the rest: (300 - 6) / 2 = 147.
  ASSERT_TRUE(skintest::PumpUntil([&] {
    RECT r = {0, 0, 0, 0};
    left.GetWindowRect(&r);
    return r.right - r.left == 147;
  }));
  skintest::PumpFor(200);
  const std::string path = sonvera::testing::ScreenshotPath("splitter.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(frame.GetSafeHwnd(), path));
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  // The splitter lets go of the panes before they are destroyed, so it holds no pointer to a dead
  // window. The frame goes last because destroying a parent destroys its children too.
  splitter.SetPanes(nullptr, nullptr);
  left.DestroyWindow();
  right.DestroyWindow();
  splitter.DestroyWindow();
  frame.DestroyWindow();
}

}  // namespace
