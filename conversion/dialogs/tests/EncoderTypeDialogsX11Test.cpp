// The LAME and Ogg Vorbis option dialogs on a real X server, saved as
// pictures for a person to look at: the library's version line and the
// lists are drawn, and the controls the rate mode switches off look so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "conversion/Encoders.h"
#include "conversion/dialogs/EncoderTypeDialogs.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/LabelFit.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

void Pump() {
  MSG m;
  for (int i = 0; i < 500 && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// The colours of a control's rectangle in its dialog's client area.
std::set<COLORREF> Colours(HWND dialog, UINT id) {
  RECT r{};
  ::GetWindowRect(::GetDlgItem(dialog, static_cast<int>(id)), &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  std::set<COLORREF> colours;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) colours.insert(sonvera::gdi::testing::ClientPixel(dialog, x, y));
  return colours;
}

// The control's colours once it has drawn more than one (its paint may come
// after the first pump on a loaded X server), at most five seconds.
std::set<COLORREF> DrawnColours(HWND dialog, UINT id) {
  std::set<COLORREF> colours = Colours(dialog, id);
  for (int i = 0; i < 50 && colours.size() <= 1; ++i) {
    ::Sleep(100);
    Pump();
    colours = Colours(dialog, id);
  }
  return colours;
}

TEST(EncoderTypeDialogsX11, LameAndOggDialogsAreDrawn) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  conversion::RegisterEncoders();
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"Einstellungen", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                             300, 200, nullptr, nullptr));
  static TestApp* app = new TestApp;
  app->m_pMainWnd = &owner;

  EncoderSettings lame{};
  CAudioEncoder::InitDefaultSettings(eEncLame, &lame);
  {
    CLameOptionsDlg dialog(lame.params, &owner);
    ASSERT_TRUE(dialog.Create(CLameOptionsDlg::IDD, &owner));
    dialog.ShowWindow(SW_SHOW);
    ::RedrawWindow(dialog.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    const std::string png = sonvera::testing::ScreenshotPath("lame-options.png");
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(dialog.GetSafeHwnd(), png));
    EXPECT_GT(std::filesystem::file_size(png), 500u);
    EXPECT_GT(DrawnColours(dialog.GetSafeHwnd(), CLameOptionsDlg::IDC_VERSION).size(), 1u);
    EXPECT_GT(DrawnColours(dialog.GetSafeHwnd(), CLameOptionsDlg::IDC_BITRATE).size(), 1u);
    // Constant rate: the quality slider is switched off.
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog.GetSafeHwnd(), CLameOptionsDlg::IDC_QUALITY)));
    dialog.DestroyWindow();
  }

  EncoderSettings ogg{};
  CAudioEncoder::InitDefaultSettings(eEncOggVorbis, &ogg);
  {
    COggVorbisOptionsDlg dialog(ogg.params, &owner);
    ASSERT_TRUE(dialog.Create(COggVorbisOptionsDlg::IDD, &owner));
    dialog.ShowWindow(SW_SHOW);
    ::RedrawWindow(dialog.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    const std::string png = sonvera::testing::ScreenshotPath("ogg-options.png");
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(dialog.GetSafeHwnd(), png));
    EXPECT_GT(std::filesystem::file_size(png), 500u);
    EXPECT_GT(DrawnColours(dialog.GetSafeHwnd(), COggVorbisOptionsDlg::IDC_LEAD_BITRATE).size(), 1u);
    dialog.DestroyWindow();
  }
  // Every template these dialogs registered, laid out by the dialog manager
  // in its own font on the X server: no label is cut at its control's edge.
  {
    std::vector<std::wstring> cut;
    const size_t templates = sonvera::testing::CutLabelsOfRegisteredDialogs(owner.GetSafeHwnd(), cut);
    EXPECT_GE(templates, 2u);
    std::wstring all;
    for (const std::wstring& line : cut) all += line + L"\n";
    EXPECT_TRUE(cut.empty()) << templates << " templates\n" << sonvera::win32::WideToUtf8(all);
  }
  owner.DestroyWindow();
  conversion::UnregisterEncoders();
}

}  // namespace
