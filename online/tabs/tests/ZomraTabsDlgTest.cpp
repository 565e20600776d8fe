// The "Online Album" frame headless: without an album to manage only the
// send page, without tabs (also when the manager was asked for); with a
// synchronisation address both tabs, the manager a captionless page of the
// frame that signs in when its tab shows; the send button posting the
// main window's send command and closing the frame with 2; the links set
// up from the web settings or hidden; the low-screen place of the button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appgui/SkinImages.h"
#include "appgui/StaticUrl.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "online/albums/OvWebLogDlg.h"
#include "online/albums/ZomraAccounts.h"
#include "online/albums/ZomraDownloadDlg.h"
#include "online/tabs/ZomraTabsDlg.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// The main window records the commands posted to it.
class CommandMain : public MainWindow {
 public:
  std::vector<UINT> commands;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return MainWindow::WindowProc(message, wParam, lParam);
  }
};

class CLowPage : public CZomraUploadPage {
 public:
  explicit CLowPage(int workArea) : m_workArea(workArea) {}

 protected:
  int WorkAreaHeight() const override { return m_workArea; }

 private:
  int m_workArea;
};

class CTestFrame : public CZomraTabsDlg {
 public:
  CTestFrame(int tab, CWnd* parent, int workArea = 1000) : CZomraTabsDlg(tab, parent), m_workArea(workArea) {}

 protected:
  std::unique_ptr<CZomraUploadPage> CreateSendPage() override { return std::make_unique<CLowPage>(m_workArea); }

 private:
  int m_workArea;
};

std::wstring Text(HWND w) {
  wchar_t text[256] = {};
  ::GetWindowTextW(w, text, 256);
  return text;
}

RECT ScreenRect(HWND w) {
  RECT r{};
  ::GetWindowRect(w, &r);
  return r;
}

void Press(HWND dialog, UINT id) {
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// What the frame shows, read while it runs.
struct Seen {
  std::wstring title;
  bool tabs[3] = {};
  std::wstring tabTexts[3];
  bool sendShown = false, albumShown = false, albumExists = false;
  bool sendFills = false, albumFills = false;
  bool albumHasCaption = true, albumCloseShown = true;
  bool focusOnSend = false, sendAllShown = true;
};

void Read(HWND frame, Seen& seen) {
  seen.title = Text(frame);
  const UINT ids[] = {CZomraTabsBase::IDC_RD_TAB1, CZomraTabsBase::IDC_RD_TAB2, CZomraTabsBase::IDC_RD_TAB3};
  for (int i = 0; i < 3; ++i) {
    seen.tabs[i] = Visible(frame, static_cast<int>(ids[i]));
    seen.tabTexts[i] = Text(::GetDlgItem(frame, static_cast<int>(ids[i])));
  }
  auto* dialog = dynamic_cast<CZomraTabsDlg*>(CWnd::FromHandlePermanent(frame));
  if (dialog == nullptr) return;
  RECT sheet{};
  HWND sheetWindow = ::GetDlgItem(frame, CZomraTabsBase::IDC_CTRL_SHEET);
  ::GetClientRect(sheetWindow, &sheet);
  ::MapWindowPoints(sheetWindow, nullptr, reinterpret_cast<POINT*>(&sheet), 2);
  if (HWND send = dialog->GetSendPage() != nullptr ? dialog->GetSendPage()->GetSafeHwnd() : nullptr) {
    seen.sendShown = ::IsWindowVisible(send) != FALSE;
    const RECT r = ScreenRect(send);
    seen.sendFills = ::EqualRect(&r, &sheet) != FALSE && ::GetParent(send) == frame;
    seen.focusOnSend = ::GetFocus() == ::GetDlgItem(send, CZomraUploadPage::IDC_UPLOAD_TO_ZOMRA_SELECTED);
    seen.sendAllShown = Visible(send, CZomraUploadPage::IDC_UPLOAD_TO_ZOMRA_ALL);
  }
  if (HWND album = dialog->GetAlbumPage() != nullptr ? dialog->GetAlbumPage()->GetSafeHwnd() : nullptr) {
    seen.albumExists = true;
    seen.albumShown = ::IsWindowVisible(album) != FALSE;
    const RECT r = ScreenRect(album);
    seen.albumFills = ::EqualRect(&r, &sheet) != FALSE && ::GetParent(album) == frame;
    const LONG style = ::GetWindowLongW(album, GWL_STYLE);
    seen.albumHasCaption = (style & WS_CAPTION) == WS_CAPTION || (style & WS_CHILD) == 0;
    seen.albumCloseShown = Visible(album, IDCANCEL);
  }
}

class ZomraTabsDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(owner.Make());
    App().m_pMainWnd = &owner;
    CZomraAccountManager::DestroyInstance();
    SetSyncUrl(L"");
    const std::string library = ORVELZOMRA_LIBRARY;
    zomra::SetClientFolder(sonvera::win32::HostToMappedPath(library.substr(0, library.rfind('/'))));
    zomra::UiHooks hooks;
    hooks.runSignInDialog = [this](COvWebLogDlg&) -> INT_PTR {
      ++signInDialogs;
      return IDCANCEL;
    };
    hooks.message = [](UINT, UINT, CWnd*) {};
    zomra::SetUiHooks(hooks);
  }
  void TearDown() override {
    zomra::SetUiHooks({});
    SetSyncUrl(L"");
    CZomraAccountManager::DestroyInstance();
    CStaticUrl::SetWebSettingsReader(nullptr);
    CSkinImageListMgr::SetErrorReporter(nullptr);
    App().m_pMainWnd = nullptr;
    if (owner.GetSafeHwnd() != nullptr) owner.DestroyWindow();
    Pump();
  }
  static void SetSyncUrl(const wchar_t* address) {
    COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
    ini.WriteString(L"MyWeb", nullptr, nullptr);
    ini.WriteString(L"Web", L"SyncURL", *address != 0 ? address : nullptr);
    ini.Save();
  }
  COVGUIUtils utils;
  CommandMain owner;
  int signInDialogs = 0;
};

}  // namespace

// No synchronisation address and no account (the default install): the
// send page alone, whichever page was asked for; no tab button shows.
TEST_F(ZomraTabsDlgTest, WithoutAnAlbumOnlyTheSendPageShowsWithNoTabsWhateverWasAsked) {
  for (int requested : {1, 2}) {
    SCOPED_TRACE(requested);
    Seen seen;
    owner.Script({[&](HWND frame) {
      Read(frame, seen);
      Press(frame, IDCANCEL);
    }});
    CTestFrame frame(requested, &owner);
    EXPECT_FALSE(frame.IsAlbumAvailable());
    EXPECT_EQ(IDCANCEL, frame.DoModal());
    EXPECT_EQ(L"Online Album", seen.title);
    EXPECT_FALSE(seen.tabs[0] || seen.tabs[1] || seen.tabs[2]) << "one page shows no tab";
    EXPECT_TRUE(seen.sendShown) << "the frame showed no page";
    EXPECT_TRUE(seen.sendFills) << "the send page does not fill the sheet";
    EXPECT_TRUE(seen.focusOnSend);
    EXPECT_FALSE(seen.sendAllShown) << "\"Alle Dateien senden\" stays hidden";
    EXPECT_FALSE(seen.albumExists) << "a manager page without an album";
    EXPECT_EQ(CZomraTabsDlg::kSendPage, frame.GetCurrentPage());
    EXPECT_EQ(0, signInDialogs);
  }
}

// With an address: "Senden" and "Verwalten"; the manager page is a
// captionless child over the sheet that stays hidden (and asks nothing)
// until its tab is clicked, and then asks for the first account.
TEST_F(ZomraTabsDlgTest, WithAnAddressBothTabsShowAndTheManagerPageStartsAtItsTab) {
  SetSyncUrl(L"http://127.0.0.1:9/album");
  Seen before, after;
  int dialogsBefore = -1;
  owner.Script({[&](HWND frame) {
                  Read(frame, before);
                  dialogsBefore = signInDialogs;
                  ::SendMessageW(::GetDlgItem(frame, CZomraTabsBase::IDC_RD_TAB3), BM_CLICK, 0, 0);
                },
                [&](HWND frame) {
                  Read(frame, after);
                  Press(frame, IDCANCEL);
                }});
  CTestFrame frame(1, &owner);
  EXPECT_TRUE(frame.IsAlbumAvailable());
  EXPECT_EQ(IDCANCEL, frame.DoModal());
  EXPECT_TRUE(before.tabs[0]);
  EXPECT_FALSE(before.tabs[1]);
  EXPECT_TRUE(before.tabs[2]);
  EXPECT_EQ(L"Senden", before.tabTexts[0]);
  EXPECT_EQ(L"Verwalten", before.tabTexts[2]);
  EXPECT_TRUE(before.sendShown);
  EXPECT_TRUE(before.albumExists);
  EXPECT_FALSE(before.albumShown);
  EXPECT_EQ(0, dialogsBefore) << "the manager signed in before its tab showed";
  EXPECT_FALSE(before.albumHasCaption) << "the manager is not a page";
  EXPECT_FALSE(before.albumCloseShown) << "the page shows a close button of its own";
  EXPECT_TRUE(after.albumShown) << "\"Verwalten\" did not show the manager";
  EXPECT_TRUE(after.albumFills);
  EXPECT_FALSE(after.sendShown);
  EXPECT_EQ(1, signInDialogs) << "the manager did not ask for the first account";
  EXPECT_EQ(CZomraTabsDlg::kAlbumPage, frame.GetCurrentPage());
}

// Asked for the manager with an address: its page at once; Escape in the
// manager closes the frame through the page message (result 2).
TEST_F(ZomraTabsDlgTest, TheRequestedManagerShowsAtOnceAndItsEscapeClosesTheFrame) {
  SetSyncUrl(L"http://127.0.0.1:9/album");
  Seen seen;
  owner.Script({[&](HWND frame) {
    Read(frame, seen);
    auto* dialog = dynamic_cast<CZomraTabsDlg*>(CWnd::FromHandlePermanent(frame));
    if (dialog != nullptr && dialog->GetAlbumPage() != nullptr) dialog->GetAlbumPage()->OnCancel();
  }});
  CTestFrame frame(2, &owner);
  EXPECT_EQ(IDOK, frame.DoModal());
  EXPECT_TRUE(seen.albumShown);
  EXPECT_FALSE(seen.sendShown);
  EXPECT_TRUE(seen.tabs[2]);
  EXPECT_EQ(2, frame.GetResult());
}

// Enter in the frame (IDOK) does not close it: only "Schließen", Escape
// and a page's answer do.
TEST_F(ZomraTabsDlgTest, EnterDoesNotCloseTheFrame) {
  bool open = false;
  owner.Script({[&](HWND frame) { ::SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); },
                [&](HWND frame) {
                  open = ::IsWindowVisible(frame) != FALSE;
                  Press(frame, IDCANCEL);
                }});
  CTestFrame frame(1, &owner);
  EXPECT_EQ(IDCANCEL, frame.DoModal());
  EXPECT_TRUE(open) << "Enter closed the frame";
  EXPECT_EQ(-1, frame.GetResult());
}

// "Markierte Medien senden..." posts the main window's send command and
// closes the frame with 2; the page's Escape closes it with 2 and sends
// nothing.
TEST_F(ZomraTabsDlgTest, TheSendButtonPostsTheSendCommandAndClosesTheFrame) {
  struct Case {
    bool button;
    std::vector<UINT> commands;
  } const cases[] = {{true, {CZomraUploadPage::kCmdSendSelected}}, {false, {}}};
  for (const Case& c : cases) {
    owner.commands.clear();
    owner.Script({[&](HWND frame) {
      auto* dialog = dynamic_cast<CZomraTabsDlg*>(CWnd::FromHandlePermanent(frame));
      if (dialog == nullptr || dialog->GetSendPage() == nullptr) return;
      HWND page = dialog->GetSendPage()->GetSafeHwnd();
      if (c.button)
        ClickOn(::GetDlgItem(page, CZomraUploadPage::IDC_UPLOAD_TO_ZOMRA_SELECTED));
      else
        dialog->GetSendPage()->OnCancel();
    }});
    CTestFrame frame(1, &owner);
    EXPECT_EQ(IDOK, frame.DoModal());
    EXPECT_EQ(2, frame.GetResult());
    Pump();
    EXPECT_EQ(c.commands, owner.commands);
  }
}

namespace {
const wchar_t* g_demo = L"";
std::wstring Web(const wchar_t* section, const wchar_t* key) {
  if (std::wstring(section) == L"WEB" && std::wstring(key) == L"Zomra_Demo") return g_demo;
  return L"";
}
}  // namespace

// The demo link takes its address from the web settings; without one it is
// hidden (as is the help link, which has none here).
TEST_F(ZomraTabsDlgTest, TheDemoLinkShowsOnlyWithItsAddress) {
  CStaticUrl::SetWebSettingsReader(&Web);
  for (const wchar_t* address : {L"http://127.0.0.1:9/demo.html", L""}) {
    g_demo = address;
    bool demoShown = false, helpShown = true;
    std::wstring url;
    owner.Script({[&](HWND frame) {
      auto* dialog = dynamic_cast<CZomraTabsDlg*>(CWnd::FromHandlePermanent(frame));
      if (dialog == nullptr || dialog->GetSendPage() == nullptr) return;
      HWND page = dialog->GetSendPage()->GetSafeHwnd();
      demoShown = Visible(page, CZomraUploadPage::IDC_STC_LINK1);
      helpShown = Visible(page, CZomraUploadPage::IDC_HLPLNK_ZOMRAUPLOAD);
      url = dialog->GetSendPage()->DemoLink()->GetUrl().GetString();
      Press(frame, IDCANCEL);
    }});
    CTestFrame frame(1, &owner);
    frame.DoModal();
    EXPECT_EQ(*address != 0, demoShown) << "address \"" << std::wstring(address).size() << "\"";
    EXPECT_FALSE(helpShown);
    if (*address != 0) { EXPECT_EQ(std::wstring(address), url); }
  }
}

// On a low work area the send button moves up to one pixel below the
// first box; on a tall one it stays between the boxes, lower than that.
TEST_F(ZomraTabsDlgTest, OnALowScreenTheSendButtonMovesUpBelowTheFirstBox) {
  for (int workArea : {600, 1000}) {
    SCOPED_TRACE(workArea);
    RECT box{}, second{}, send{};
    owner.Script({[&](HWND frame) {
      auto* dialog = dynamic_cast<CZomraTabsDlg*>(CWnd::FromHandlePermanent(frame));
      if (dialog == nullptr || dialog->GetSendPage() == nullptr) return;
      HWND page = dialog->GetSendPage()->GetSafeHwnd();
      box = ScreenRect(::GetDlgItem(page, CZomraUploadPage::IDC_STC_BOX1));
      second = ScreenRect(::GetDlgItem(page, CZomraUploadPage::IDC_STC_BOX2));
      send = ScreenRect(::GetDlgItem(page, CZomraUploadPage::IDC_UPLOAD_TO_ZOMRA_SELECTED));
      Press(frame, IDCANCEL);
    }});
    CTestFrame frame(1, &owner, workArea);
    frame.DoModal();
    if (workArea < CZomraUploadPage::kLowWorkArea) {
      EXPECT_EQ(box.bottom + 1, send.top);
    } else {
      EXPECT_GT(send.top, box.bottom + 1);
      EXPECT_LT(send.bottom, second.top) << "the button lies over the second box";
    }
  }
}
