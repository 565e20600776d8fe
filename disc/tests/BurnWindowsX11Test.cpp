// The windows of an audio-CD write on a real X server (the test command
// starts Xvfb), saved as pictures for a person to look at and judged by
// their pixels: the progress bar red up to the part written while track 2
// is written, the kit's error box of an image that cannot be made and the
// result window with the log behind it, the disc information dialog and
// the recorder choice; the result window's menu driven by the pointer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "disc/AudioCdToc.h"
#include "disc/AudioCdWrite.h"
#include "disc/BurnDiscInfoDlg.h"
#include "disc/CdRecorderDlgs.h"
#include "disc/MsgBar.h"
#include "disc/RecorderInfoDlg.h"
#include "disc/ResultWnd.h"
#include "platform/testing/LabelFit.h"
#include "platform/win32/base/Text.h"
#include "platform/testing/XInput.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
namespace fs = std::filesystem;

namespace {

const int kUseDisplay = setenv("SONVERA_HEADLESS", "0", 1);

bool IsRed(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60; }
bool IsWhite(COLORREF c) { return GetRValue(c) > 240 && GetGValue(c) > 240 && GetBValue(c) > 240; }

void Redraw(HWND window) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

TEST(BurnWindowsX11, TheWritesWindowsOnX11) {
  (void)kUseDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  App();
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  MainWindow main;
  ASSERT_TRUE(main.Make());
  App().m_pMainWnd = &main;
  const std::string dir = HostPath("burn-x11");
  fs::remove_all(dir);
  fs::create_directories(dir);

  AudioCdTocSource source;
  AudioCdTocEntry a, b;
  a.title = L"Eins";
  a.byteLength = 2 * 44100 * 4;
  a.lengthMs = 2000;
  b.title = L"Zwei";
  b.byteLength = 3 * 44100 * 4;
  b.lengthMs = 3000;
  source.entries = {a, b};
  const std::wstring toc = sonvera::win32::HostToMappedPath(dir + "/Liste.tcx");
  ASSERT_TRUE(WriteAudioCdToc(toc, source));
  const auto silence = [](std::uint8_t* buffer, std::size_t bytes) {
    std::memset(buffer, 0, bytes);
    return bytes;
  };
  std::vector<std::wstring> notices;
  const AudioBurnNotice previousNotice = SetAudioBurnNotice([&](const std::wstring& text) { notices.push_back(text); });

  // The bar once track 2 (from sector 150 of 375) is reached.
  bool barJudged = false;
  std::uint32_t position = 0;
  const MsgBarObserver previousObserver = SetMsgBarObserver([&](const MsgBarEvent& e) {
    if (e.kind == MsgBarEvent::ePosition) position = e.value;
    if (barJudged || e.kind != MsgBarEvent::eText || e.text != L"Writing track 2") return;
    barJudged = true;
    Redraw(e.window);
    HWND bar = ::GetDlgItem(e.window, kMsgBarBar);
    RECT r{};
    ::GetClientRect(bar, &r);
    // The sectors written so far, short of track 2's start.
    EXPECT_GT(position, 100u);
    EXPECT_LE(position, 150u);
    const int painted = static_cast<int>(r.right * position / 375);
    EXPECT_TRUE(IsRed(sonvera::gdi::testing::ClientPixel(bar, 1, r.bottom / 2))) << "the bar's written part is red";
    EXPECT_TRUE(IsRed(sonvera::gdi::testing::ClientPixel(bar, painted - 3, r.bottom / 2)));
    EXPECT_TRUE(IsWhite(sonvera::gdi::testing::ClientPixel(bar, r.right - 2, r.bottom / 2))) << "the rest is empty";
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(e.window, sonvera::testing::ScreenshotPath("burn-progress-bar.png")));
    wchar_t title[64] = {}, text[64] = {};
    ::GetDlgItemTextW(e.window, kMsgBarTitle, title, 64);
    ::GetDlgItemTextW(e.window, kMsgBarText, text, 64);
    EXPECT_STREQ(title, L"Total time: 01 minutes");
    EXPECT_STREQ(text, L"Writing track 2");
  });
  AudioCdImageTarget target{sonvera::win32::HostToMappedPath(dir + "/images"), L"Liste"};
  AudioBurnChoices choices;
  choices.owner = &main;
  ASSERT_TRUE(WriteAudioCdFromToc(toc, silence, nullptr, "Liste", "", {}, target, nullptr, nullptr, &choices));
  EXPECT_TRUE(barJudged);
  EXPECT_TRUE(fs::exists(dir + "/images/Liste.cue"));

  // An image that cannot be made: the kit's box, then the log.
  std::ofstream(dir + "/blocked") << "a file";
  target.folder = sonvera::win32::HostToMappedPath(dir + "/blocked/images");
  bool boxSaved = false, logSaved = false;
  std::wstring boxTitle;
  main.Script({[&](HWND box) {
                 Redraw(box);
                 wchar_t title[64] = {};
                 ::GetWindowTextW(box, title, 64);
                 boxTitle = title;
                 boxSaved = sonvera::gdi::testing::SaveWindowPng(box, sonvera::testing::ScreenshotPath("burn-kit-error.png"));
               },
               [](HWND box) { ::SendMessageW(box, WM_COMMAND, IDOK, 0); }});
  SetAudioBurnNotice([&](const std::wstring& text) {
    notices.push_back(text);
    HWND result = ::FindWindowW(nullptr, L"Resultat Fenster");
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(::IsWindowVisible(result));
    Redraw(result);
    EXPECT_TRUE(IsWhite(sonvera::gdi::testing::ClientPixel(result, 200, 200))) << "a white page";
    // The error lines are red.
    bool red = false;
    for (int y = 0; y < 120 && !red; ++y)
      for (int x = 0; x < 200 && !red; ++x) red = IsRed(sonvera::gdi::testing::ClientPixel(result, x, y));
    EXPECT_TRUE(red) << "no red error line in the log";
    logSaved = sonvera::gdi::testing::SaveWindowPng(result, sonvera::testing::ScreenshotPath("burn-result-window.png"));
  });
  AudioBurnChoices failing;
  failing.owner = &main;
  EXPECT_FALSE(WriteAudioCdFromToc(toc, silence, nullptr, "Liste", "", {}, target, nullptr, nullptr, &failing));
  EXPECT_TRUE(boxSaved);
  EXPECT_EQ(boxTitle, L"Fehler");
  EXPECT_TRUE(logSaved);
  EXPECT_FALSE(main.Exhausted());

  // The disc information and the recorder choice.
  const CdRecorderRecord image = ListCdRecorders().front();
  bool infoSaved = false, choiceSaved = false;
  CCdInfo info(&image, 22500, &main);
  main.Script({[](HWND box) { Redraw(box); },
               [&](HWND box) { infoSaved = sonvera::gdi::testing::SaveWindowPng(box, sonvera::testing::ScreenshotPath("burn-cdinfo.png")); },
               [](HWND box) { ClickItem(box, IDOK); }});
  info.DoModal();
  std::vector<CdRecorderRecord> two(2, image);
  two[1].driveLetter = 'J';
  two[1].targetId = 1;
  main.Script({[](HWND box) { ::SendDlgItemMessageW(box, CSelDrv::IDC_LIST, LB_SETCURSEL, 1, 0); Redraw(box); },
               [&](HWND box) { choiceSaved = sonvera::gdi::testing::SaveWindowPng(box, sonvera::testing::ScreenshotPath("burn-select-recorder.png")); },
               [](HWND box) { ClickItem(box, IDOK); }});
  EXPECT_EQ(ChooseCdRecorder(&main, two), 1);
  EXPECT_TRUE(infoSaved);
  EXPECT_TRUE(choiceSaved);

  SetMsgBarObserver(previousObserver);
  SetAudioBurnNotice(previousNotice);
  App().m_pMainWnd = nullptr;
  main.DestroyWindow();
}

// The recorder information dialog over the image recorder on the X
// server: the checked boxes hold more ink than the clear ones, and no
// label of it (nor of the disc information dialog) is cut at its
// control's edge in the template's font.
TEST(BurnWindowsX11, TheRecorderInformationOnX11) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  App();
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  MainWindow main;
  ASSERT_TRUE(main.Make());
  App().m_pMainWnd = &main;
  // The ink of a check box's square: the pixels that differ from the
  // dialog's ground left of it.
  const auto ink = [](HWND box, UINT id) {
    HWND control = ::GetDlgItem(box, static_cast<int>(id));
    RECT r{};
    ::GetClientRect(control, &r);
    const COLORREF ground = sonvera::gdi::testing::ClientPixel(box, 2, 2);
    const int square = ::GetSystemMetrics(SM_CXMENUCHECK);
    int n = 0;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < square && x < r.right; ++x) {
        const COLORREF c = sonvera::gdi::testing::ClientPixel(control, x, y);
        n += std::abs(GetRValue(c) - GetRValue(ground)) + std::abs(GetGValue(c) - GetGValue(ground)) > 120;
      }
    return n;
  };
  bool saved = false;
  int checkedInk = 1 << 30, clearInk = 0;
  CRecorderInfoDlg dialog(&main);
  main.Script({[](HWND box) { Redraw(box); },
               [&](HWND box) {
                 saved = sonvera::gdi::testing::SaveWindowPng(box, sonvera::testing::ScreenshotPath("burn-recorder-info.png"));
                 for (const RecorderCapabilityBox& b : kRecorderCapabilityBoxTable) {
                   const int n = ink(box, b.control);
                   if (::IsDlgButtonChecked(box, static_cast<int>(b.control)) == BST_CHECKED)
                     checkedInk = std::min(checkedInk, n);
                   else
                     clearInk = std::max(clearInk, n);
                 }
               },
               [](HWND box) { ClickItem(box, CRecorderInfoDlg::IDC_CLOSE); }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_TRUE(saved);
  EXPECT_GT(checkedInk, clearInk) << "a checked box shows no mark";
  CBurnDiscInfoDlg disc(&main);  // registers its template
  std::vector<std::wstring> cut;
  EXPECT_EQ(sonvera::testing::CutLabelsOfDialogTemplates(main.GetSafeHwnd(), {CRecorderInfoDlg::IDD, CBurnDiscInfoDlg::IDD}, cut), 2u);
  std::wstring all;
  for (const std::wstring& line : cut) all += line + L"\n";
  EXPECT_TRUE(cut.empty()) << sonvera::win32::WideToUtf8(all);
  App().m_pMainWnd = nullptr;
  main.DestroyWindow();
}

// What the menu loop of the result window does while it waits: each idle
// call of an open popup runs the next step of the test's script (the
// popup's items are laid out then).
struct MenuScript {
  static MenuScript* current;
  WNDPROC previous = nullptr;
  std::vector<std::function<void(HWND popup)>> steps;
  std::size_t next = 0;
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MenuScript* self = current;
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU && self->next < self->steps.size())
      self->steps[self->next++](reinterpret_cast<HWND>(lParam));
    return ::CallWindowProcW(self->previous, window, message, wParam, lParam);
  }
};
MenuScript* MenuScript::current = nullptr;

bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// A click on the middle of a menu item (screen coordinates): on the menu
// bar of `window`, or on an open popup's item (window null).
bool ClickMenuItem(HWND window, HMENU menu, UINT position) {
  RECT item{};
  if (!::GetMenuItemRect(window, menu, position, &item)) return false;
  return sonvera::testing::XClickAt((item.left + item.right) / 2, (item.top + item.bottom) / 2);
}

TEST(BurnWindowsX11, TheResultWindowsMenuByThePointer) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  App();
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  MainWindow main;
  ASSERT_TRUE(main.Make());
  App().m_pMainWnd = &main;
  {
    CResult result(&main);
    HWND window = result.GetSafeHwnd();
    ASSERT_NE(window, nullptr);
    result.AddLine(0, L"------------------------------------------------------------\nLoading disc 0");
    result.AddLine(2, L"the image folder names no drive");
    result.AddLine(2, L"Writing of TOC has been completed with errors.");
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(window) != FALSE; }));
    HMENU bar = ::GetMenu(window);
    ASSERT_NE(bar, nullptr);
    HMENU file = ::GetSubMenu(bar, 0);
    const auto grayed = [&] { return (::GetMenuState(file, CResult::ID_CLEAR, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    EXPECT_FALSE(grayed());
    MenuScript script;
    MenuScript::current = &script;
    script.previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MenuScript::Proc)));
    bool openSaved = false, grayedSaved = false;
    script.steps = {
        // "Datei" is open over a log with lines: "Inhalt löschen".
        [&](HWND popup) {
          Redraw(popup);
          openSaved = sonvera::gdi::testing::SaveWindowPng(popup, sonvera::testing::ScreenshotPath("burn-result-menu.png"));
          EXPECT_TRUE(ClickMenuItem(nullptr, file, 0));
        },
        // Open again over the empty log: the grayed item takes no click
        // (the popup stays), then "Schließen".
        [&](HWND popup) {
          Redraw(popup);
          grayedSaved =
              sonvera::gdi::testing::SaveWindowPng(popup, sonvera::testing::ScreenshotPath("burn-result-menu-grayed.png"));
          EXPECT_TRUE(ClickMenuItem(nullptr, file, 0));
        },
        [&](HWND) { EXPECT_TRUE(ClickMenuItem(nullptr, file, 2)); },
    };
    ASSERT_TRUE(ClickMenuItem(window, bar, 0));
    ASSERT_TRUE(PumpUntil([&] { return result.Lines().empty(); })) << "the menu did not clear the log";
    EXPECT_TRUE(grayed()) << "a cleared log grays its item";
    EXPECT_TRUE(::IsWindowVisible(window));
    Redraw(window);
    EXPECT_TRUE(IsWhite(sonvera::gdi::testing::ClientPixel(window, 20, 10))) << "the cleared log is an empty page";
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(window, sonvera::testing::ScreenshotPath("burn-result-cleared.png")));
    ASSERT_TRUE(ClickMenuItem(window, bar, 0));
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(window); })) << "Schließen did not hide the window";
    EXPECT_EQ(script.next, 3u) << "the grayed item closed the popup";
    EXPECT_TRUE(::IsWindow(window));
    EXPECT_TRUE(openSaved);
    EXPECT_TRUE(grayedSaved);
    ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(script.previous));
    MenuScript::current = nullptr;
  }
  App().m_pMainWnd = nullptr;
  main.DestroyWindow();
}

}  // namespace
