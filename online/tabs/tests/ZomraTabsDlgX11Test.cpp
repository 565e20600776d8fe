// The "Online Album" window on a real X server, driven through XTest as a
// person drives it: with a synchronisation address its two tabs; a click on
// "Verwalten" brings the album manager's page up over the sheet (the
// clicks there reach the manager), one on "Senden" the send page back, and
// the close button ends the window. Pictures of both pages are saved.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "online/albums/OvWebLogDlg.h"
#include "online/albums/ZomraAccounts.h"
#include "online/albums/ZomraDownloadDlg.h"
#include "online/tabs/ZomraTabsDlg.h"
#include "platform/testing/ScreenPicture.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/XInput.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

// Runs its full time on purpose: repainting only happens while messages are dispatched, so a plain
// sleep before a picture would capture stale windows.
void PumpFor(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The condition is tested before the first pump, so one that already holds costs no wait. It is
// called repeatedly and must therefore have no side effects.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done() && std::chrono::steady_clock::now() < end) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Asked once more, so a condition fulfilled by the last pump still counts although the time has
  // run out.
  return done();
}

// The result is in screen coordinates, as both XClickAt and WindowFromPoint expect.
POINT Middle(HWND w) {
  RECT r{};
  ::GetWindowRect(w, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// IsChild is false for the page itself, hence the separate comparison; a hit on any nested control
// counts too.
bool Within(HWND hit, HWND page) { return hit != nullptr && (hit == page || ::IsChild(page, hit)); }

// The share of the pixels of `area` (screen) that differ between the two
// pictures.
double ChangedShare(const sonvera::testing::ScreenPicture& a, const sonvera::testing::ScreenPicture& b,
                    const RECT& area) {
  long changed = 0, all = 0;
  // Every second pixel in both directions is sampled, a quarter of the area: 200 x 100 pixels give
  // 100 x 50 = 5000 samples, of which 100 changed ones make a share of 0.02.
  for (int y = area.top; y < area.bottom; y += 2)
    for (int x = area.left; x < area.right; x += 2) {
      ++all;
      if (sonvera::testing::ColourDistance(a.At(x, y), b.At(x, y)) > 24) ++changed;
    }
  // An empty area counts as unchanged instead of dividing by zero.
  return all == 0 ? 0.0 : static_cast<double>(changed) / static_cast<double>(all);
}

class ZomraTabsDlgX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static because its address stays registered after the test; TearDown does not take it back.
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    // A failure here skips the test body but not TearDown, which therefore checks the window
    // handle before destroying it.
    ASSERT_TRUE(owner.Make());
    App().m_pMainWnd = &owner;
    CZomraAccountManager::DestroyInstance();
    {
      // The address has to be saved before the test builds its frame, since the script requires
      // the manager page to exist.
      COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
      ini.WriteString(L"MyWeb", nullptr, nullptr);
      ini.WriteString(L"Web", L"SyncURL", L"http://127.0.0.1:9/album");
      ini.Save();
    }
    const std::string library = ORVELZOMRA_LIBRARY;
    // Cuts the library path down to its folder: "/a/b/lib.so" becomes "/a/b".
    zomra::SetClientFolder(sonvera::win32::HostToMappedPath(library.substr(0, library.rfind('/'))));
    zomra::UiHooks hooks;
    // Showing the manager asks for a first account; answering with cancel at once keeps a second
    // modal dialog from holding up the script.
    hooks.runSignInDialog = [](COvWebLogDlg&) -> INT_PTR { return IDCANCEL; };
    hooks.message = [](UINT, UINT, CWnd*) {};
    zomra::SetUiHooks(hooks);
  }
  void TearDown() override {
    zomra::SetUiHooks({});
    {
      COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
      ini.WriteString(L"Web", L"SyncURL", nullptr);
      ini.Save();
    }
    CZomraAccountManager::DestroyInstance();
    CSkinImageListMgr::SetErrorReporter(nullptr);
    // Cleared before the window goes, so the application never points to a destroyed main window.
    App().m_pMainWnd = nullptr;
    if (owner.GetSafeHwnd() != nullptr) owner.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  MainWindow owner;
};

}  // namespace

TEST_F(ZomraTabsDlgX11, TheTabsSwitchBetweenTheSendPageAndTheManagerByClicks) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  sonvera::testing::ScreenPicture sendPicture, managePicture, backPicture;
  // The starting values all fail the checks at the end (0 is not above 0.1, 1 is not below 0.02),
  // so a script that stops early cannot pass.
  bool managerShown = false, managerTakesClicks = false, sendBack = false, sendTakesClicks = false;
  double managerChange = 0, backChange = 1;
  owner.Script({[&](HWND frame) {
    auto* dialog = dynamic_cast<CZomraTabsDlg*>(CWnd::FromHandlePermanent(frame));
    ASSERT_NE(nullptr, dialog);
    ASSERT_NE(nullptr, dialog->GetAlbumPage());
    HWND send = dialog->GetSendPage()->GetSafeHwnd();
    HWND album = dialog->GetAlbumPage()->GetSafeHwnd();
    ::RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpFor(400);
    // Measured while the send page is showing and used for both comparisons, so the tab strip and
    // the frame's border do not dilute the shares.
    RECT area{};
    ::GetWindowRect(send, &area);
    ASSERT_TRUE(sendPicture.Take(sonvera::testing::ScreenshotPath("online-album-window-send.png")));
    const POINT manage = Middle(::GetDlgItem(frame, CZomraTabsBase::IDC_RD_TAB3));
    ASSERT_TRUE(sonvera::testing::XClickAt(manage.x, manage.y));
    // Both halves matter: the switch is complete only when one page is visible and the other
    // hidden.
    managerShown = PumpUntil([&] { return ::IsWindowVisible(album) != FALSE && !::IsWindowVisible(send); });
    PumpFor(600);
    const POINT inside = Middle(album);
    // Visibility alone would not reveal a page lying beneath the sheet; the hit test follows the
    // stacking order.
    managerTakesClicks = Within(::WindowFromPoint(inside), album);
    ASSERT_TRUE(managePicture.Take(sonvera::testing::ScreenshotPath("online-album-window-manage.png")));
    managerChange = ChangedShare(sendPicture, managePicture, area);
    const POINT back = Middle(::GetDlgItem(frame, CZomraTabsBase::IDC_RD_TAB1));
    ASSERT_TRUE(sonvera::testing::XClickAt(back.x, back.y));
    sendBack = PumpUntil([&] { return ::IsWindowVisible(send) != FALSE && !::IsWindowVisible(album); });
    PumpFor(600);
    const POINT button = Middle(::GetDlgItem(send, CZomraUploadPage::IDC_UPLOAD_TO_ZOMRA_SELECTED));
    // Stricter than for the manager: the button itself must be hit, not just something on the
    // page.
    sendTakesClicks = ::WindowFromPoint(button) == ::GetDlgItem(send, CZomraUploadPage::IDC_UPLOAD_TO_ZOMRA_SELECTED);
    ASSERT_TRUE(backPicture.Take(sonvera::testing::ScreenshotPath("online-album-window-send-again.png")));
    backChange = ChangedShare(sendPicture, backPicture, area);
    const POINT close = Middle(::GetDlgItem(frame, IDCANCEL));
    ASSERT_TRUE(sonvera::testing::XClickAt(close.x, close.y));
    // The outcome is not checked here; DoModal's return value decides. IsWindow comes first
    // because the frame may already be destroyed.
    PumpUntil([&] { return !::IsWindow(frame) || !::IsWindowVisible(frame); }, 3000);
  }});
  CZomraTabsDlg frame(1, &owner);
  // IDCANCEL tells the close button from a page's answer, which ends the frame with IDOK.
  EXPECT_EQ(IDCANCEL, frame.DoModal()) << "the close button did not end the window";
  EXPECT_TRUE(managerShown) << "a click on \"Verwalten\" did not show the manager";
  EXPECT_TRUE(managerTakesClicks) << "the manager's page does not lie on top over the sheet";
  EXPECT_GT(managerChange, 0.1) << "the sheet's picture hardly changed with the manager's page";
  EXPECT_TRUE(sendBack) << "a click on \"Senden\" did not bring the send page back";
  EXPECT_TRUE(sendTakesClicks);
  EXPECT_LT(backChange, 0.02) << "the send page looks different when it comes back";
}
