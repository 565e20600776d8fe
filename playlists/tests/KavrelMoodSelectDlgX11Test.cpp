// The mood dialog on a real X server with the default skin, both layouts
// saved as pictures for a person to look at: the simple one is the upper
// part of the advanced one, its buttons moved up; the selection's title and
// the mood texts are drawn; ImageMagick's identify reads the pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "playlists/KavrelMoodSelectDlg.h"
#include "playlists/PLGenParameters.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using Dlg = CKavrelMoodSelectDlg;

class X11App : public CWinApp {
 public:
  X11App() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

void Pump() {
  MSG m;
  for (int i = 0; i < 2000 && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// The control's rectangle in the dialog's window coordinates.
RECT ItemRect(HWND dialog, UINT id) {
  RECT r{}, window{};
  ::GetWindowRect(::GetDlgItem(dialog, static_cast<int>(id)), &r);
  ::GetWindowRect(dialog, &window);
  ::OffsetRect(&r, -window.left, -window.top);
  return r;
}

std::set<COLORREF> Colours(HWND window, RECT r) {
  std::set<COLORREF> colours;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) colours.insert(sonvera::gdi::testing::WindowPixel(window, x, y));
  return colours;
}

std::string Identify(const std::string& png) {
  const auto result = sonvera::testing::RunTool({"identify", "-format", "%m %w %h", png});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out;
}

TEST(MoodSelectDlgX11, BothLayoutsAreDrawnWithTheSelectionAndTheMoods) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static X11App* app = new X11App;
  (void)app;
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;

  CFileInfoArray selection;
  auto* record = new CFileInfo();
  record->SetPath(OvOSAL::OvPath(L"C:\\Musik\\lied.mp3"));
  record->SetTitle(L"Abendlied");
  record->SetArtist(L"K\u00fcnstlerin");
  selection.Add(record);
  CPLGenParameters parameters;
  parameters.HasFilterGenre = true;
  parameters.FilterGenre = L"Jazz";

  RECT windows[2]{};
  for (int simple = 1; simple >= 0; --simple) {
    Dlg dialog(&parameters, simple != 0, Dlg::eModeNone, &selection, nullptr);
    ASSERT_TRUE(dialog.Create(Dlg::IDD, nullptr));
    HWND d = dialog.GetSafeHwnd();
    ::SetWindowPos(d, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ::ShowWindow(d, SW_SHOW);
    ::RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    ::GetWindowRect(d, &windows[simple]);
    const std::string png =
        sonvera::testing::ScreenshotPath(simple ? "mood-select-simple.png" : "mood-select-advanced.png");
    ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(d, png));
    const std::string size = Identify(png);
    EXPECT_EQ(size.rfind("PNG ", 0), 0u) << size;
    EXPECT_NE(size.find(std::to_string(windows[simple].right - windows[simple].left) + " " +
                        std::to_string(windows[simple].bottom - windows[simple].top)),
              std::string::npos)
        << size;

    // The selection's title and a mood's description are drawn: more than
    // one colour where their texts stand.
    EXPECT_EQ(dialog.GetSelectionText(), OvOSAL::OvString(L"Abendlied von K\u00fcnstlerin"));
    EXPECT_GT(Colours(d, ItemRect(d, Dlg::IDC_STC_TXT4)).size(), 1u);
    EXPECT_GT(Colours(d, ItemRect(d, Dlg::IDC_STC_TEXT_CHEERFUL)).size(), 1u);
    EXPECT_GT(Colours(d, ItemRect(d, Dlg::IDC_BTN_OK)).size(), 1u);
    const RECT genre = ItemRect(d, Dlg::IDC_GENRE);
    if (simple) {
      // Where the advanced part stands in the other layout there is only
      // the dialog's background, or nothing of the window at all.
      EXPECT_LE(Colours(d, RECT{genre.left, genre.top, genre.right, genre.top + 4}).size(), 1u);
    } else {
      EXPECT_GT(Colours(d, genre).size(), 1u);
    }
    dialog.DestroyWindow();
  }
  const int simpleHeight = windows[1].bottom - windows[1].top;
  const int advancedHeight = windows[0].bottom - windows[0].top;
  EXPECT_EQ(windows[1].right - windows[1].left, windows[0].right - windows[0].left);
  EXPECT_LT(simpleHeight + 100, advancedHeight);
}

}  // namespace
