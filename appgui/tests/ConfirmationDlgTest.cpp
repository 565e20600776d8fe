// The confirmation dialog, the question before the library is deleted and
// the bookmark dialog, opened modally from their templates and the default
// skin's layouts and driven with injected clicks and keys.
#include <gtest/gtest.h>

#include "appgui/ConfirmationDlg.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/CRMCounterTable.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
using sonvera::controls::tests::raw::Press;
using sonvera::controls::tests::raw::TextOf;

namespace {

// Runs during static initialisation, before the first test can open a window. The last argument 0
// keeps a value already set in the environment, so a caller can still choose another mode. The
// comma expression only serves to give the constant a value.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

class ConfirmationDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, so the address given to the configuration manager stays valid after SetUp returns
    // and from one test to the next.
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
  }
  void TearDown() override {
    // The application lets go of the window before it is destroyed, so code that runs during the
    // teardown can't reach a dead window through m_pMainWnd.
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  // The ids come back in the fixed order OK, Cancel, Yes, No, whatever their place on the dialog,
  // and expected lists must use that order.
  static std::vector<int> ShownButtons(HWND dialog) {
    std::vector<int> ids;
    for (int id : {static_cast<int>(IDOK), static_cast<int>(IDCANCEL), static_cast<int>(CConfirmationDlg::IDC_BTN_YES),
                   static_cast<int>(CConfirmationDlg::IDC_BTN_NO)})
      if (Visible(dialog, id)) ids.push_back(id);
    return ids;
  }
  COVGUIUtils utils;
  MainWindow main;
};

TEST_F(ConfirmationDlgTest, TheDatabaseQuestionShowsYesNoTheInformationIconAndAnUntickedOption) {
  std::vector<int> shown;
  std::wstring option, title;
  HICON icon = nullptr;
  int ticked = -1;
  // The step runs while Ask is blocked in its modal loop. The dialog is gone when Ask returns, so
  // everything to be checked is copied out here, and the key that closes it comes last.
  main.Script({[&](HWND dialog) {
    shown = ShownButtons(dialog);
    auto* check = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(
        ::GetDlgItem(dialog, CConfirmationDlg::IDC_CHK_OPTION)));
    // -1 marks a control that is missing or is not a COV_UniButton, so the 0 expected below proves
    // a real, unticked box.
    ticked = check != nullptr ? check->GetCheck() : -1;
    option = TextOf(::GetDlgItem(dialog, CConfirmationDlg::IDC_CHK_OPTION));
    title = TextOf(dialog);
    icon = reinterpret_cast<HICON>(
        ::SendDlgItemMessageW(dialog, CConfirmationDlg::IDC_CONFIRM_ICON, STM_GETICON, 0, 0));
    Press(VK_ESCAPE);
  }});
  // Starts as true, so false afterwards proves that Ask writes the answer even when the question
  // is cancelled.
  bool playlists = true;
  EXPECT_FALSE(CDatabaseDeleteDlg::Ask(&playlists));
  EXPECT_FALSE(playlists);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(shown, (std::vector<int>{CConfirmationDlg::IDC_BTN_YES, CConfirmationDlg::IDC_BTN_NO}));
  EXPECT_EQ(ticked, 0);
  EXPECT_EQ(option, L"Alle gespeicherten Playlisten löschen");
  EXPECT_EQ(title, L"Sonvera");
  // With a null instance LoadIcon returns the shared system icon, so comparing the handles is
  // enough.
  EXPECT_EQ(icon, ::LoadIconW(nullptr, IDI_INFORMATION));
}

TEST_F(ConfirmationDlgTest, YesDeletesTheDatabaseAndThePlaylistsOnlyWhenTicked) {
  main.Script({[&](HWND dialog) { ClickItem(dialog, CConfirmationDlg::IDC_BTN_YES); }});
  bool playlists = true;
  EXPECT_TRUE(CDatabaseDeleteDlg::Ask(&playlists));
  EXPECT_FALSE(playlists);

  main.Script({[&](HWND dialog) { ClickItem(dialog, CConfirmationDlg::IDC_CHK_OPTION); },
               [&](HWND dialog) { ClickItem(dialog, CConfirmationDlg::IDC_BTN_YES); }});
  // The variable is still false from the first question, so the true below can only come from the
  // tick.
  EXPECT_TRUE(CDatabaseDeleteDlg::Ask(&playlists));
  EXPECT_TRUE(playlists);

  // Enter takes the default, which deletes nothing.
  main.Script({[&](HWND) { Press(VK_RETURN); }});
  EXPECT_FALSE(CDatabaseDeleteDlg::Ask(&playlists));
  EXPECT_FALSE(playlists);
}

// The result of DoModal is a code of its own and not the id of the button: Cancel and Escape give
// 0, No 1, OK 2 and Yes 3.
struct EndCase {
  UINT set;
  int button;  // 0: Escape
  INT_PTR result;
  bool option;
};

TEST_F(ConfirmationDlgTest, EachWayOfEndingGivesItsResultAndTheFinalTick) {
  const EndCase cases[] = {
      {2, CConfirmationDlg::IDC_BTN_NO, 1, true},
      {0, IDOK, 2, true},
      {2, CConfirmationDlg::IDC_BTN_YES, 3, false},
      {1, IDCANCEL, 0, true},
      {7, 0, 0, true},
  };
  for (const auto& c : cases) {
    CConfirmationDlg dialog(c.set, 3, nullptr);
    dialog.SetOptionChecked(true);
    std::vector<int> shown;
    std::vector<std::function<void(HWND)>> steps{[&](HWND d) { shown = ShownButtons(d); }};
    // Each dialog starts ticked, so a case that expects false needs one click on the box before
    // the closing step. The click must come first, because the next step ends the dialog.
    if (!c.option) steps.push_back([](HWND d) { ClickItem(d, CConfirmationDlg::IDC_CHK_OPTION); });
    steps.push_back([&](HWND d) {
      if (c.button == 0) Press(VK_ESCAPE);
      else ClickItem(d, c.button);
    });
    main.Script(steps);
    EXPECT_EQ(dialog.DoModal(), c.result) << c.set << " " << c.button;
    EXPECT_EQ(dialog.IsOptionChecked(), c.option) << c.set << " " << c.button;
    EXPECT_FALSE(main.Exhausted());
    // Set 7 shows none of the four buttons, yet Escape still ends the dialog and gives 0.
    if (c.set == 7) {
      EXPECT_TRUE(shown.empty());
    }
    if (c.set == 1) {
      EXPECT_EQ(shown, (std::vector<int>{IDOK, IDCANCEL}));
    }
  }
}

class HomePage : public IOnlineHomePage {
 public:
  OvOSAL::OvString GetName() const override { return name; }
  OvOSAL::OvString GetDefaultName() const override { return L"Startseite"; }
  OvOSAL::OvString GetAddress() const override { return address; }
  void SetName(const wchar_t* n) override { name = n; }
  void SetAddress(const wchar_t* a) override { address = a; }
  OvOSAL::OvString name, address;
};

TEST_F(ConfirmationDlgTest, TheBookmarkDialogEditsNameAndAddressAndCountsItsUse) {
  HomePage page;
  page.address = L"http://example.org/alt";
  // The counters are global and may already have counted, so the test compares against the values
  // read here. The opening is counted by the constructor, before DoModal runs.
  const int opened = g_crmONLINE_Homepage_Change_Open.GetValue();
  const int confirmed = g_crmONLINE_Homepage_Change_OK.GetValue();
  CBookmarkDlg dialog(nullptr);
  EXPECT_EQ(g_crmONLINE_Homepage_Change_Open.GetValue(), opened + 1);
  dialog.SetFromBookmark(page);
  std::wstring shownName;
  main.Script({[&](HWND d) {
    shownName = TextOf(::GetDlgItem(d, CBookmarkDlg::IDC_EDIT_NAME));
    dialog.GetNameField().SetText(L"Meine Seite");
    dialog.GetAddressField().SetText(L"http://example.org/neu");
    ClickItem(d, IDOK);
  }});
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // The page has no name of its own, so the field shows the default name instead of staying empty.
  EXPECT_EQ(shownName, L"Startseite");
  EXPECT_EQ(g_crmONLINE_Homepage_Change_OK.GetValue(), confirmed + 1);
  // The dialog's window is gone by now, so the edited texts have to survive in the dialog object
  // until this call.
  dialog.CopyToBookmark(page);
  EXPECT_EQ(std::wstring(page.name), L"Meine Seite");
  EXPECT_EQ(std::wstring(page.address), L"http://example.org/neu");
}

TEST_F(ConfirmationDlgTest, AnEmptyAddressLeavesTheHomePageAlone) {
  HomePage page;
  page.name = L"Alt";
  page.address = L"http://example.org/alt";
  CBookmarkDlg dialog(nullptr);
  dialog.SetFromBookmark(page);
  main.Script({[&](HWND d) {
    dialog.GetNameField().SetText(L"Neu");
    dialog.GetAddressField().SetText(L"");
    ClickItem(d, IDOK);
  }});
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // The empty address stops the whole copy: the new name "Neu" is dropped as well, although OK was
  // accepted and DoModal returned IDOK.
  dialog.CopyToBookmark(page);
  EXPECT_EQ(std::wstring(page.name), L"Alt");
  EXPECT_EQ(std::wstring(page.address), L"http://example.org/alt");

  main.Script({[&](HWND) { Press(VK_ESCAPE); }});
  CBookmarkDlg cancelled(nullptr);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

}  // namespace
