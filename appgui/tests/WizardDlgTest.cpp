// The wizard frame headless with the default skin's layout: the page order
// with back and next, the buttons each page allows and their labels on the
// last page, the start page, and Enter inside a page.
#include "appgui/WizardDlg.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "platform/mfc/DataExchange.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

// Puts a frame with three pages through its paces in real windows: the fixture registers a page
// template in memory, adds the pages to the frame, and each test sets fields or page flags before
// Create. Button presses are sent as WM_COMMAND messages, and results are read back from the child
// windows and the wizard's own state. The last test uses its own frame and page instead. The
// environment variable is set during static initialisation, before a test can run, and the final 0
// given to setenv keeps a value that is already set.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

namespace res = sonvera::win32::res;
using infodlg_test::App;
using infodlg_test::Pump;

constexpr UINT kPageTemplate = 29301;
constexpr UINT kPageEdit = 1001;

// SetUp calls this for each test while the registration lasts for the whole process, so call_once
// lets only the first call through.
void RegisterPageTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    // WS_VISIBLE is left out, so a new page starts hidden and the bit that StyleVisible reads
    // comes from a later show. WS_CHILD lets the page sit inside the frame.
    d.style = WS_CHILD | DS_CONTROL;
    d.cx = 200;
    d.cy = 100;
    d.title = L"";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {res::ChildControl(kPageEdit, L"Edit", L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 7, 7,
                                 120, 13)};
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(kPageTemplate), 0,
                                     res::BuildDialogTemplate(d));
  });
}

// The two answers are plain fields, so a test can decide what the wizard is told when it asks the
// page.
class Page : public CWizardPageDlgBase {
 public:
  explicit Page(CWizardDlgBase* wizard) : CWizardPageDlgBase(kPageTemplate, wizard) {}
  BOOL CanCancel() override { return canCancel; }
  BOOL CanGoNext() override { return canGoNext; }
  // The same line works in both directions: pDX decides whether the edit's text goes into value or
  // value goes into the edit.
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, kPageEdit, value); }
  BOOL canCancel = TRUE;
  BOOL canGoNext = TRUE;
  CString value;
};

class Wizard : public CWizardDlgBase {
 public:
  Wizard() : CWizardDlgBase(IDD_WIZARD_DLG_BASE, nullptr) {}
  // The base is not called, so OK is only counted and the frame stays open for the checks that
  // follow.
  void OnOK() override { ++oks; }
  int oks = 0;
};

// Shown by its own style (the frame itself is not shown in these tests).
bool StyleVisible(HWND window) { return (::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// Text beyond 255 characters is cut. The zeroed buffer gives an empty string when the call fails.
std::wstring TextOf(HWND window) {
  wchar_t text[256] = {};
  ::GetWindowTextW(window, text, 256);
  return text;
}

class WizardDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, because SetFactory gets its address and the object must outlive the single test.
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    RegisterPageTemplate();
    // The vector owns the pages; AddPage gets raw pointers, which stay valid because each page is
    // allocated on its own.
    for (int i = 0; i < 3; ++i) pages.push_back(std::make_unique<Page>(&wizard));
    for (auto& page : pages) wizard.AddPage(page.get());
  }
  void TearDown() override {
    if (wizard.GetSafeHwnd() != nullptr) wizard.DestroyWindow();
    Pump();
  }
  HWND Item(UINT id) { return ::GetDlgItem(wizard.GetSafeHwnd(), static_cast<int>(id)); }
  bool Shown(UINT id) { return StyleVisible(Item(id)); }
  // SendMessage returns after the command was handled, so a test can check at once. The message
  // goes straight to the frame and arrives even when the button is disabled, which the steps past
  // either end rely on.
  void Click(UINT id) { ::SendMessageW(wizard.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

  COVGUIUtils utils;
  Wizard wizard;
  std::vector<std::unique_ptr<Page>> pages;
};

TEST_F(WizardDlgTest, BackAndNextWalkThePagesWithTheButtonsEachPageAllows) {
  wizard.m_strTitle = L"Assistent";
  ASSERT_TRUE(wizard.Create(IDD_WIZARD_DLG_BASE, nullptr));
  EXPECT_EQ(TextOf(wizard.GetSafeHwnd()), L"Assistent");
  struct Step {
    UINT click;  // 0: none
    int index;
    bool back, next;
    const wchar_t* ok;
    const wchar_t* cancel;
  } steps[] = {
      {0, 0, false, true, L"OK", L"Abbrechen"},
      {IDC_WIZARD_NEXT, 1, true, true, L"OK", L"Abbrechen"},
      {IDC_WIZARD_NEXT, 2, true, false, L"Beenden", L"Abbrechen"},
      {IDC_WIZARD_NEXT, 2, true, false, L"Beenden", L"Abbrechen"},  // past the last page: stays
      {IDC_WIZARD_BACK, 1, true, true, L"OK", L"Abbrechen"},
      {IDC_WIZARD_BACK, 0, false, true, L"OK", L"Abbrechen"},
      {IDC_WIZARD_BACK, 0, false, true, L"OK", L"Abbrechen"},
  };
  // The rows share one wizard, so each starts where the one before ended: 0, 1, 2, 2, 1, 0, 0.
  // Reordering them changes what is expected.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.index);
    if (s.click != 0) Click(s.click);
    EXPECT_EQ(wizard.GetCurrentIndex(), s.index);
    EXPECT_EQ(wizard.GetCurrentPage(), pages[static_cast<size_t>(s.index)].get());
    EXPECT_EQ(::IsWindowEnabled(Item(IDC_WIZARD_BACK)) != FALSE, s.back);
    EXPECT_EQ(::IsWindowEnabled(Item(IDC_WIZARD_NEXT)) != FALSE, s.next);
    EXPECT_EQ(TextOf(Item(IDOK)), s.ok);
    EXPECT_EQ(TextOf(Item(IDCANCEL)), s.cancel);
    // Only the current page is shown, inside the page area.
    for (size_t i = 0; i < pages.size(); ++i) {
      // A page not visited yet has no window: in the first row only page 0 is checked.
      if (pages[i]->GetSafeHwnd() != nullptr) {
        EXPECT_EQ(StyleVisible(pages[i]->GetSafeHwnd()), static_cast<int>(i) == s.index) << i;
      }
    }
  }
  RECT area{}, page{};
  ::GetWindowRect(Item(IDC_WIZARD_PAGE_AREA), &area);
  ::GetWindowRect(pages[0]->GetSafeHwnd(), &page);
  // Both rectangles are in screen coordinates, so they compare directly although the windows
  // differ.
  EXPECT_TRUE(::EqualRect(&area, &page));
}

TEST_F(WizardDlgTest, APagesValuesSurviveGoingOnAndBack) {
  ASSERT_TRUE(wizard.Create(IDD_WIZARD_DLG_BASE, nullptr));
  ::SetWindowTextW(::GetDlgItem(pages[0]->GetSafeHwnd(), kPageEdit), L"Musik");
  Click(IDC_WIZARD_NEXT);
  // The test never asks for the exchange itself, so leaving the page must have run DoDataExchange
  // in the saving direction.
  EXPECT_EQ(pages[0]->value, L"Musik");  // saved on leaving
  Click(IDC_WIZARD_BACK);
  EXPECT_EQ(TextOf(::GetDlgItem(pages[0]->GetSafeHwnd(), kPageEdit)), L"Musik");
}

TEST_F(WizardDlgTest, AStartPageOutsideThePagesStartsOnTheFirst) {
  // Three pages make 0 to 2 the valid range. 5 falls back to 0, and the field itself is corrected
  // too.
  wizard.m_nStartPage = 5;
  ASSERT_TRUE(wizard.Create(IDD_WIZARD_DLG_BASE, nullptr));
  EXPECT_EQ(wizard.GetCurrentIndex(), 0);
  EXPECT_EQ(wizard.m_nStartPage, 0);
  // -1 and 3 lie just outside the range on either side; going to the page already shown still
  // counts as success.
  EXPECT_FALSE(wizard.GoToPage(-1));
  EXPECT_FALSE(wizard.GoToPage(3));
  EXPECT_TRUE(wizard.GoToPage(0));
}

TEST_F(WizardDlgTest, AStartPageInsideThePagesIsShownFirst) {
  wizard.m_nStartPage = 2;
  ASSERT_TRUE(wizard.Create(IDD_WIZARD_DLG_BASE, nullptr));
  EXPECT_EQ(wizard.GetCurrentIndex(), 2);
  // Pages are made on their first showing.
  EXPECT_EQ(pages[0]->GetSafeHwnd(), nullptr);
  EXPECT_NE(pages[2]->GetSafeHwnd(), nullptr);
}

TEST_F(WizardDlgTest, ALastPageTextIdOfZeroHidesTheButtonOnEveryPage) {
  // The id is meant for the last page, yet OK is already hidden on page 0. Two clicks later, on
  // page 2, it still is, while Cancel stays.
  wizard.m_nOkTextIdLast = 0;
  ASSERT_TRUE(wizard.Create(IDD_WIZARD_DLG_BASE, nullptr));
  EXPECT_FALSE(Shown(IDOK));
  Click(IDC_WIZARD_NEXT);
  Click(IDC_WIZARD_NEXT);
  EXPECT_FALSE(Shown(IDOK));
  EXPECT_TRUE(Shown(IDCANCEL));
}

TEST_F(WizardDlgTest, APageThatCannotCancelOrGoOnDisablesThoseButtonsWhileCurrent) {
  // Only the middle page refuses, so Cancel goes from enabled to disabled and back as the wizard
  // enters and leaves it.
  pages[1]->canCancel = FALSE;
  pages[1]->canGoNext = FALSE;
  ASSERT_TRUE(wizard.Create(IDD_WIZARD_DLG_BASE, nullptr));
  EXPECT_TRUE(::IsWindowEnabled(Item(IDCANCEL)));
  Click(IDC_WIZARD_NEXT);
  EXPECT_FALSE(::IsWindowEnabled(Item(IDCANCEL)));
  EXPECT_FALSE(::IsWindowEnabled(Item(IDC_WIZARD_NEXT)));
  Click(IDC_WIZARD_BACK);
  EXPECT_TRUE(::IsWindowEnabled(Item(IDCANCEL)));
}

TEST_F(WizardDlgTest, EnterInsideAPageIsTheWizardsOk) {
  ASSERT_TRUE(wizard.Create(IDD_WIZARD_DLG_BASE, nullptr));
  ::SendMessageW(pages[0]->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  // The command went to the page's window, not the frame's. MFC's default OnOK would end the
  // page's dialog and hide it, so the next checks make sure that it still exists and is shown.
  EXPECT_EQ(wizard.oks, 1);
  EXPECT_NE(pages[0]->GetSafeHwnd(), nullptr);
  EXPECT_TRUE(StyleVisible(pages[0]->GetSafeHwnd()));
}

TEST_F(WizardDlgTest, TheFrameForgetsItselfInItsPagesWhenItGoes) {
  // Declared outside the inner block so that it outlives the frame and can be asked afterwards.
  // The null page is ignored: the count stays 1.
  Page lone(nullptr);
  {
    Wizard other;
    other.AddPage(&lone);
    other.AddPage(nullptr);
    EXPECT_EQ(other.GetPageCount(), 1);
    EXPECT_EQ(lone.GetWizard(), &other);
  }
  EXPECT_EQ(lone.GetWizard(), nullptr);
}

}  // namespace
