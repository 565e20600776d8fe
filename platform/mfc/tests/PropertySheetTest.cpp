// CPropertySheet / CPropertyPage: the framework's modal loop over a sheet,
// page switching, data exchange on the pages, OK / Abbrechen / Übernehmen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/tests/DialogTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

using namespace mfc_dialog_test;
namespace res = sonvera::win32::res;

namespace {

constexpr UINT IDD_PAGE_COMMON = 4201, IDD_PAGE_PATHS = 4202, IDD_PAGE_AUDIO = 4203;
constexpr int IDC_VALUE = 1101, IDC_FLAG = 1102;
constexpr UINT kTcmGetItemRect = 0x1300u + 10;

std::vector<BYTE> PageTemplate(const wchar_t* caption) {
  res::Dialog d;
  d.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
  d.cx = 200;
  d.cy = 100;
  d.title = caption;
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items = {res::LText(L"&Wert (1–10):", 0xFFFF, 7, 9, 60, 8),
             res::EditText(IDC_VALUE, 70, 7, 50, 12, WS_TABSTOP | ES_AUTOHSCROLL),
             res::AutoCheckBox(L"&Einschalten", IDC_FLAG, 7, 27, 100, 10, WS_TABSTOP)};
  return res::BuildDialogTemplate(d);
}

const bool g_resources = [] {
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD_PAGE_COMMON), 0, PageTemplate(L"Allgemeines"));
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD_PAGE_PATHS), 0, PageTemplate(L"Pfade"));
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD_PAGE_AUDIO), 0, PageTemplate(L"Audio"));
  return true;
}();

class ValuePage : public CPropertyPage {
 public:
  explicit ValuePage(UINT id) : CPropertyPage(id) { (void)g_resources; }
  int m_value = 5;
  int m_flag = 0;
  int m_applied = 0, m_reset = 0, m_setActive = 0, m_killActive = 0;

  BOOL OnSetActive() override {
    ++m_setActive;
    return CPropertyPage::OnSetActive();
  }
  BOOL OnKillActive() override {
    ++m_killActive;
    return CPropertyPage::OnKillActive();
  }
  BOOL OnApply() override {
    ++m_applied;
    return CPropertyPage::OnApply();
  }
  void OnReset() override {
    ++m_reset;
    CPropertyPage::OnReset();
  }

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_VALUE, m_value);
    DDV_MinMaxInt(pDX, m_value, 1, 10);
    DDX_Check(pDX, IDC_FLAG, m_flag);
  }
  afx_msg void OnFlag() { SetModified(TRUE); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ValuePage, CPropertyPage)
  ON_BN_CLICKED(IDC_FLAG, OnFlag)
END_MESSAGE_MAP()

class MfcSheet : public ::testing::Test {
 protected:
  Owner owner;
  ValuePage common{IDD_PAGE_COMMON}, paths{IDD_PAGE_PATHS}, audio{IDD_PAGE_AUDIO};
  CPropertySheet sheet{L"Eigenschaftskartei", owner.wnd()};
  void SetUp() override {
    sheet.AddPage(&common);
    sheet.AddPage(&paths);
    sheet.AddPage(&audio);
  }
  static void ClickTab(CPropertySheet& s, int index) {
    HWND tab = s.GetTabControl()->GetSafeHwnd();
    RECT r{};
    SendMessageW(tab, kTcmGetItemRect, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(tab, &p);
    ClickScreen(p.x, p.y);
  }
};

TEST_F(MfcSheet, TabClickAndCtrlTabSwitchPagesAndOkAppliesTheShownOnes) {
  std::vector<int> active;
  owner.Steps({
      [&](HWND) {
        active.push_back(sheet.GetActiveIndex());
        ClickTab(sheet, 1);
      },
      [&](HWND s) {
        active.push_back(sheet.GetActiveIndex());
        SetWindowTextW(GetDlgItem(paths.m_hWnd, IDC_VALUE), L"9");
        (void)s;
        PressWith(VK_CONTROL, VK_TAB);  // back to the first page would be Ctrl+Shift+Tab
      },
      [&](HWND) {
        active.push_back(sheet.GetActiveIndex());
        PressWith2(VK_SHIFT, VK_CONTROL, VK_TAB);
      },
      [&](HWND) {
        active.push_back(sheet.GetActiveIndex());
        Press(VK_RETURN);
      },
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(active, (std::vector<int>{0, 1, 2, 1}));
  EXPECT_EQ(paths.m_value, 9);
  EXPECT_EQ(common.m_applied, 1);
  EXPECT_EQ(paths.m_applied, 1);
  EXPECT_EQ(audio.m_applied, 1);
  EXPECT_EQ(paths.m_setActive, 2);
  EXPECT_TRUE(owner.WasDisabledDuringLoop());
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  EXPECT_EQ(common.m_hWnd, nullptr);
}

TEST_F(MfcSheet, PagesNeverShownAreNeitherAppliedNorReset) {
  owner.Steps({[&](HWND) { Press(VK_ESCAPE); }});
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(common.m_reset, 1);
  EXPECT_EQ(paths.m_reset, 0);
  EXPECT_EQ(common.m_applied + paths.m_applied + audio.m_applied, 0);
}

TEST_F(MfcSheet, SetModifiedEnablesUebernehmen) {
  bool before = true, afterModify = false, afterApply = true;
  owner.Steps({
      [&](HWND s) {
        before = IsWindowEnabled(GetDlgItem(s, ID_APPLY_NOW));
        ClickCenter(GetDlgItem(common.m_hWnd, IDC_FLAG));  // OnFlag: SetModified
      },
      [&](HWND s) {
        afterModify = IsWindowEnabled(GetDlgItem(s, ID_APPLY_NOW));
        sheet.PressButton(PSBTN_APPLYNOW);
      },
      [&](HWND s) {
        afterApply = IsWindowEnabled(GetDlgItem(s, ID_APPLY_NOW));
        sheet.PressButton(PSBTN_CANCEL);
      },
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_FALSE(before);
  EXPECT_TRUE(afterModify);
  EXPECT_FALSE(afterApply);
  EXPECT_EQ(common.m_applied, 1);
  EXPECT_EQ(common.m_flag, 1);  // Übernehmen stored it; Abbrechen does not undo that
}

TEST_F(MfcSheet, AnInvalidValueKeepsTheUserOnThePage) {
  std::unique_ptr<MessageBoxCatcher> catcher;
  int activeAfter = -1, focusAfter = 0;
  owner.Steps({
      [&](HWND s) {
        SetWindowTextW(GetDlgItem(common.m_hWnd, IDC_VALUE), L"42");
        catcher = std::make_unique<MessageBoxCatcher>(s);
        ClickTab(sheet, 2);
      },
      [&](HWND) {
        activeAfter = sheet.GetActiveIndex();
        focusAfter = FocusId();
        SetWindowTextW(GetDlgItem(common.m_hWnd, IDC_VALUE), L"3");
        Press(VK_RETURN);
      },
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  ASSERT_TRUE(catcher);
  EXPECT_EQ(catcher->texts(), std::vector<std::wstring>{L"Geben Sie eine ganze Zahl zwischen 1 und 10 ein."});
  EXPECT_EQ(activeAfter, 0);
  EXPECT_EQ(focusAfter, IDC_VALUE);
  EXPECT_EQ(common.m_value, 3);
  EXPECT_EQ(audio.m_setActive, 0);
}

TEST_F(MfcSheet, SetActivePageBeforeAndDuringTheSheetAndRemovePage) {
  sheet.SetActivePage(2);
  std::vector<int> active;
  int pagesAfterRemove = 0;
  owner.Steps({
      [&](HWND) {
        active.push_back(sheet.GetActiveIndex());
        EXPECT_EQ(sheet.GetActivePage(), &audio);
        sheet.SetActivePage(&common);
        active.push_back(sheet.GetActiveIndex());
        sheet.RemovePage(&paths);
        pagesAfterRemove = sheet.GetPageCount();
        active.push_back(sheet.GetPageIndex(&audio));
      },
      [&](HWND) { sheet.PressButton(PSBTN_OK); },
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(active, (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(pagesAfterRemove, 2);
  EXPECT_EQ(paths.m_applied, 0);
}

TEST_F(MfcSheet, ScreenshotOfAPropertySheet) {
  bool saved = false;
  owner.Steps({[&](HWND s) {
    RedrawWindow(s, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    saved = sonvera::gdi::testing::SaveWindowPng(s, sonvera::testing::ScreenshotPath("mfc-property-sheet.png"));
    Press(VK_ESCAPE);
  }});
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_TRUE(saved);
}

TEST(MfcPropertySheet, ModelessSheetStaysUntilDestroyed) {
  ValuePage page(IDD_PAGE_COMMON);
  CPropertySheet sheet(L"Modeless");
  sheet.AddPage(&page);
  ASSERT_TRUE(sheet.Create());
  EXPECT_TRUE(IsWindowVisible(sheet.m_hWnd));
  EXPECT_EQ(sheet.GetActivePage(), &page);
  wchar_t title[32];
  GetWindowTextW(sheet.m_hWnd, title, 32);
  EXPECT_EQ(std::wstring(title), L"Modeless");
  sheet.PressButton(PSBTN_OK);
  EXPECT_EQ(page.m_applied, 1);
  EXPECT_EQ(sheet.GetActivePage(), nullptr);
  EXPECT_TRUE(IsWindow(sheet.m_hWnd));
  sheet.DestroyWindow();
  EXPECT_EQ(page.m_hWnd, nullptr);
}

TEST(MfcPropertySheet, ASheetWithoutPagesFails) {
  CPropertySheet sheet(L"Leer");
  EXPECT_EQ(sheet.DoModal(), -1);
  EXPECT_FALSE(sheet.Create());
}

}  // namespace
