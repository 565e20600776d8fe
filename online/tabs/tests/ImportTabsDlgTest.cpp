// The "Import" frame headless: opened on its folder page (title, no tabs for
// one page, the page filling the sheet, the typing in the folder field),
// the page's Start and Abbrechen closing it with their result, a busy page
// blocking the close button and Escape, and the tab strip's arrangement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/SettingsLibrary.h"
#include "maintenance/DBScanDlg.h"
#include "online/tabs/ImportTabsDlg.h"
#include "scanning/LibraryScanStart.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

class CRecordingPage : public CDBScanDlg {
 public:
  CRecordingPage() : CDBScanDlg(FALSE, nullptr) {}
  std::vector<SLibraryScanChoice> started;

 protected:
  void StartScan(const SLibraryScanChoice& choice) override { started.push_back(choice); }
};

// The frame with a recording page, a chosen work-area height and the tab
// arrangement open to the test.
class CTestFrame : public CImportTabsDlg {
 public:
  CTestFrame(int tab, CWnd* parent, int workArea = 1000) : CImportTabsDlg(tab, parent), m_workArea(workArea) {}
  CRecordingPage* recording = nullptr;
  using CZomraTabsBase::ArrangeTabs;

 protected:
  std::unique_ptr<CDBScanDlg> CreateFolderPage() override {
    auto page = std::make_unique<CRecordingPage>();
    recording = page.get();
    return page;
  }
  int WorkAreaHeight() const override { return m_workArea; }

 private:
  int m_workArea;
};

HWND FindPage(HWND frame) {
  struct Find {
    static BOOL CALLBACK Each(HWND w, LPARAM out) {
      if (::GetDlgItem(w, CDBScanDlg::IDC_EDIT1) != nullptr) {
        *reinterpret_cast<HWND*>(out) = w;
        return FALSE;
      }
      return TRUE;
    }
  };
  HWND page = nullptr;
  ::EnumChildWindows(frame, &Find::Each, reinterpret_cast<LPARAM>(&page));
  return page;
}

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

class ImportTabsDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(owner.Make());
    App().m_pMainWnd = &owner;
    g_regOVDBA_LastAddedDir = L"";
    g_regOVDBA_LastScanFlags = static_cast<EMediaScanOpts>(0);
  }
  void TearDown() override {
    App().m_pMainWnd = nullptr;
    if (owner.GetSafeHwnd() != nullptr) owner.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  MainWindow owner;
};

}  // namespace

TEST_F(ImportTabsDlgTest, OpensOnTheFolderPageFillingTheSheetWithNoTabsAndTheTypingInTheFolderField) {
  std::wstring title, folderText;
  bool tabsHidden = false, pageShown = false, fills = false, inField = false;
  owner.Script({[&](HWND frame) {
    title = Text(frame);
    tabsHidden = !Visible(frame, CZomraTabsBase::IDC_RD_TAB1) && !Visible(frame, CZomraTabsBase::IDC_RD_TAB2) &&
                 !Visible(frame, CZomraTabsBase::IDC_RD_TAB3);
    HWND page = FindPage(frame);
    if (page == nullptr) return;
    pageShown = ::IsWindowVisible(page) != FALSE;
    const RECT p = ScreenRect(page);
    RECT sheet{};
    HWND sheetWindow = ::GetDlgItem(frame, CZomraTabsBase::IDC_CTRL_SHEET);
    ::GetClientRect(sheetWindow, &sheet);
    ::MapWindowPoints(sheetWindow, nullptr, reinterpret_cast<POINT*>(&sheet), 2);
    fills = ::EqualRect(&p, &sheet) != FALSE && ::GetParent(page) == frame;
    inField = ::GetFocus() == ::GetDlgItem(page, CDBScanDlg::IDC_EDIT1);
    folderText = Text(::GetDlgItem(page, CDBScanDlg::IDC_EDIT1));
    Press(frame, IDCANCEL);
  }});
  CTestFrame frame(CImportTabsDlg::kFolderPage, &owner);
  frame.m_strProgramText = L"sonvera";
  frame.m_strPath = L"D:\\Vorgabe\\";
  EXPECT_EQ(IDCANCEL, frame.DoModal());
  EXPECT_EQ(L"Import", title);
  EXPECT_TRUE(tabsHidden) << "a single page shows no tab";
  EXPECT_TRUE(pageShown);
  EXPECT_TRUE(fills) << "the folder page does not fill the sheet";
  EXPECT_TRUE(inField) << "the focus is not in the folder field";
  EXPECT_EQ(L"D:\\Vorgabe\\", folderText) << "the path is the folder of a first use";
  EXPECT_EQ(-1, frame.GetResult());
  EXPECT_EQ(CImportTabsDlg::kFolderPage, frame.GetCurrentPage());
}

// The page's answer closes the frame: Start (1) with the scan started for
// the typed folder, the page's own cancel (2) without; Enter in the folder
// field is the page's Start.
TEST_F(ImportTabsDlgTest, ThePagesAnswerClosesTheFrameWithItsResult) {
  enum How { kStart, kEnter, kPageCancel };
  struct Case {
    How how;
    int result;
    size_t started;
  } cases[] = {{kStart, 1, 1}, {kEnter, 1, 1}, {kPageCancel, 2, 0}};
  for (const Case& c : cases) {
    owner.Script({[&](HWND frame) {
      HWND page = FindPage(frame);
      if (page == nullptr) return;
      ::SetDlgItemTextW(page, CDBScanDlg::IDC_EDIT1, L"D:\\Rahmen\\");
      if (c.how == kStart) Press(page, IDOK);
      if (c.how == kEnter) Press(frame, IDOK);
      if (c.how == kPageCancel) Press(page, IDCANCEL);
    }});
    CTestFrame frame(CImportTabsDlg::kFolderPage, &owner);
    EXPECT_EQ(IDOK, frame.DoModal());
    EXPECT_EQ(c.result, frame.GetResult());
    ASSERT_NE(nullptr, frame.recording);
    ASSERT_EQ(c.started, frame.recording->started.size());
    if (c.started) { EXPECT_EQ(std::wstring(L"D:\\Rahmen\\"), std::wstring(frame.recording->started[0].folder)); }
  }
}

// While the page reports itself busy the close button is disabled and
// neither it, Escape nor the page's answer closes the frame; freed, the
// close button ends it as cancelled.
TEST_F(ImportTabsDlgTest, ABusyPageBlocksTheCloseButtonEscapeAndItsOwnAnswer) {
  bool disabledWhileBusy = false, openWhileBusy = false, enabledAfter = false;
  owner.Script({[&](HWND frame) {
                  ::SendMessageW(frame, CZomraTabsBase::kBusyMessage, 1, 0);
                  disabledWhileBusy = !::IsWindowEnabled(::GetDlgItem(frame, IDCANCEL));
                  Press(frame, IDCANCEL);
                  ::SendMessageW(frame, WM_KEYDOWN, VK_ESCAPE, 0);
                  ::SendMessageW(frame, CZomraTabsBase::kPageMessage, 1, 0);
                },
                [&](HWND frame) {
                  openWhileBusy = ::IsWindowVisible(frame) != FALSE;
                  ::SendMessageW(frame, CZomraTabsBase::kBusyMessage, 0, 0);
                  enabledAfter = ::IsWindowEnabled(::GetDlgItem(frame, IDCANCEL)) != FALSE;
                  ClickOn(::GetDlgItem(frame, IDCANCEL));
                }});
  CTestFrame frame(CImportTabsDlg::kFolderPage, &owner);
  EXPECT_EQ(IDCANCEL, frame.DoModal());
  EXPECT_TRUE(disabledWhileBusy);
  EXPECT_TRUE(openWhileBusy) << "the frame closed while its page was busy";
  EXPECT_TRUE(enabledAfter);
  EXPECT_FALSE(frame.IsBusy());
  EXPECT_EQ(-1, frame.GetResult()) << "the answer sent while busy was taken";
}

TEST_F(ImportTabsDlgTest, WithNoRequestedPageNoPageIsShown) {
  bool pageShown = true;
  owner.Script({[&](HWND frame) {
    HWND page = FindPage(frame);
    pageShown = page == nullptr || ::IsWindowVisible(page);
    Press(frame, IDCANCEL);
  }});
  CTestFrame frame(0, &owner);
  EXPECT_EQ(IDCANCEL, frame.DoModal());
  EXPECT_FALSE(pageShown);
  EXPECT_EQ(0, frame.GetCurrentPage());
}

// The visible tab buttons as wide as the widest, side by side overlapping
// by one pixel, the strip centred; a single one hidden. On a low work area
// the close button moves up to the tab row.
TEST_F(ImportTabsDlgTest, TheTabStripIsCentredOfEqualWidthsOverlappingByOnePixel) {
  struct Case {
    bool shown[3];
    int workArea;
  } cases[] = {{{true, false, true}, 1000}, {{true, true, true}, 1000}, {{false, true, false}, 1000},
               {{true, true, false}, 600}};
  const UINT ids[] = {CZomraTabsBase::IDC_RD_TAB1, CZomraTabsBase::IDC_RD_TAB2, CZomraTabsBase::IDC_RD_TAB3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.workArea);
    std::vector<RECT> placed;
    std::vector<bool> visible;
    RECT client{}, close{}, tabRow{};
    int widest = 0;
    owner.Script({[&](HWND frame) {
      auto* dialog = dynamic_cast<CTestFrame*>(CWnd::FromHandlePermanent(frame));
      if (dialog == nullptr) return;
      // Different widths to start from: the widest sets them all.
      ::SetWindowPos(::GetDlgItem(frame, ids[1]), nullptr, 0, 0, 120, 18, SWP_NOMOVE | SWP_NOZORDER);
      for (int i = 0; i < 3; ++i)
        if (c.shown[i]) {
          const RECT r = ScreenRect(::GetDlgItem(frame, ids[i]));
          widest = std::max(widest, static_cast<int>(r.right - r.left));
        }
      dialog->ArrangeTabs(c.shown[0], c.shown[1], c.shown[2]);
      for (UINT id : ids) {
        visible.push_back(::IsWindowVisible(::GetDlgItem(frame, id)) != FALSE);
        placed.push_back(ScreenRect(::GetDlgItem(frame, id)));
      }
      ::GetClientRect(frame, &client);
      ::MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
      close = ScreenRect(::GetDlgItem(frame, IDCANCEL));
      tabRow = ScreenRect(::GetDlgItem(frame, ids[0]));
      Press(frame, IDCANCEL);
    }});
    CTestFrame frame(0, &owner, c.workArea);
    frame.DoModal();
    ASSERT_EQ(3u, placed.size());
    std::vector<RECT> shown;
    for (int i = 0; i < 3; ++i)
      if (c.shown[i]) shown.push_back(placed[static_cast<size_t>(i)]);
    if (shown.size() == 1) {
      EXPECT_EQ((std::vector<bool>{false, false, false}), visible) << "a single tab stays hidden";
      continue;
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.shown[i], visible[static_cast<size_t>(i)]) << i;
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(widest, shown[i].right - shown[i].left) << i;
      if (i > 0) { EXPECT_EQ(shown[i - 1].right - 1, shown[i].left) << i; }
    }
    const int left = shown.front().left - client.left, right = client.right - shown.back().right;
    EXPECT_LE(std::abs(left - right), 1) << "the strip is not centred: " << left << " / " << right;
    if (c.workArea < CZomraTabsBase::kLowWorkArea) {
      EXPECT_EQ(tabRow.top, close.top) << "the close button did not move up to the tab row";
    } else {
      EXPECT_GT(close.top, tabRow.bottom);
    }
  }
}

namespace {

// A host whose main keyboard handler (the player's keys: the space bar is
// play and pause) is a marker that must never be asked from the page.
struct KeyHost : IJorvoDialogHost {
  void ShowHelpTopic(CCRMHelp&, DWORD, UINT) override {}
  void CloseSplash() override {}
  bool GetSkinIntValues(const wchar_t*, const wchar_t*, std::vector<int>&) override { return false; }
  CKeyboardHandlerBase* GetMainKeyboardHandler() override { return marker; }
  CKeyboardHandlerBase* marker = reinterpret_cast<CKeyboardHandlerBase*>(&storage);
  int storage = 0;
};

}  // namespace

// The page's keys stay in the modal frame: its keyboard handler is the
// frame's (none), not the main window's, so the space bar ticks a check box
// instead of reaching the player.
TEST_F(ImportTabsDlgTest, ThePageTakesTheFramesKeyboardNotTheMainWindows) {
  KeyHost host;
  IJorvoDialogHost* before = GetJorvoDialogHost();
  SetJorvoDialogHost(&host);
  bool asked = false;
  CKeyboardHandlerBase* handler = host.marker;
  owner.Script({[&](HWND frame) {
    auto* dialog = dynamic_cast<CTestFrame*>(CWnd::FromHandlePermanent(frame));
    if (dialog == nullptr || dialog->GetFolderPage() == nullptr) return;
    asked = true;
    handler = dialog->GetFolderPage()->GetKeyboardHandler();
    Press(frame, IDCANCEL);
  }});
  CTestFrame frame(CImportTabsDlg::kFolderPage, &owner);
  frame.DoModal();
  SetJorvoDialogHost(before);
  ASSERT_TRUE(asked);
  EXPECT_EQ(nullptr, handler) << "the page took the main window's keyboard handler";
}
