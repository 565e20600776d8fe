// The first-start wizard headless with the default skin's layouts: it opens
// on the import page, walks to the ready page and back, ends only there
// with OK, and answers with the folder, the iTunes source or nothing; the
// main window's handling of that answer.
#include "app/FirstStart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/AppDialogsSupport.h"
#include "app/tests/AppTestSupport.h"
#include "config/IniFile.h"
#include "config/SettingsPlayer.h"

using namespace appdlg_test;
using sonvera::controls::tests::raw::Press;
using sonvera::controls::tests::raw::TextOf;

namespace {

// The initialiser runs before main(), so the variable is set before a fixture or test body starts.
// The comma expression yields 0 and the constant exists only for the setenv call. The last
// argument 0 leaves a value already present in the environment as it is.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// The helpers here work on the wizard's raw HWND, because that is what a scripted step receives.
// Page indexes are 0 for the welcome page, 1 for the import page and 2 for the ready page.
class FirstStartTest : public DialogTest {
 protected:
  // The wizard's state as seen from the scripted main window.
  struct Seen {
    std::wstring title;
    bool back = false, forward = false, ok = false;
  };
  // Copies title and button visibility by value, so a step can store the state and the test can
  // compare it after the wizard's window is gone.
  static Seen Look(HWND wizard) {
    return Seen{TextOf(wizard), Visible(wizard, IDC_FS_BTN_BACK), Visible(wizard, IDC_FS_BTN_FOR),
                Visible(wizard, IDOK)};
  }
  // FromHandlePermanent finds only a window object already attached to the handle and makes no
  // temporary one; the cast then gives null for a window of another class. EnterInPage checks for
  // that null, while the other callers rely on being handed the wizard's own window.
  static CFirstStartWizard* WizardOf(HWND window) {
    return dynamic_cast<CFirstStartWizard*>(CWnd::FromHandlePermanent(window));
  }
  // Enter inside the current page (a page passes it on to the wizard).
  static void EnterInPage(HWND wizard) {
    CFirstStartWizard* w = WizardOf(wizard);
    // A failed ASSERT leaves only this helper; the step that called it runs on.
    ASSERT_NE(w, nullptr);
    ::SendMessageW(w->GetPage(w->GetCurrentPage())->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  static HWND ImportPage(HWND wizard) { return WizardOf(wizard)->GetPage(1)->GetSafeHwnd(); }
};

// Each scripted step gets the open wizard, records what it sees and then presses the button that
// leads on to the next step. The lambdas capture by reference, so the locals they fill must
// outlive RunFirstStartWizard.
TEST_F(FirstStartTest, OpensOnTheImportPageAndWalksToTheReadyPageAndBack) {
  std::vector<Seen> seen;
  bool openWhileShown = false;
  // -1 is no page index, so the check for page 1 also fails if the step never ran.
  int pageOnOpen = -1;
  main.Script({[&](HWND w) {
                 openWhileShown = IsFirstStartWizardOpen();
                 pageOnOpen = WizardOf(w)->GetCurrentPage();
                 seen.push_back(Look(w));
                 ClickItem(w, IDC_FS_BTN_FOR);
               },
               [&](HWND w) {
                 seen.push_back(Look(w));
                 ClickItem(w, IDC_FS_BTN_BACK);
               },
               [&](HWND w) {
                 seen.push_back(Look(w));
                 ::SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_FS_BTN_FOR, BN_CLICKED), 0);
               },
               [&](HWND w) { ClickItem(w, IDCANCEL); }});
  // The source starts with a recognisable text to show that a cancelled wizard leaves the caller's
  // string untouched.
  OvOSAL::OvString source = L"unverändert";
  EXPECT_FALSE(RunFirstStartWizard(&main, source));
  EXPECT_FALSE(main.Exhausted());
  EXPECT_FALSE(IsFirstStartWizardOpen());
  EXPECT_TRUE(openWhileShown);
  EXPECT_EQ(pageOnOpen, 1);
  EXPECT_EQ(std::wstring(source), L"unverändert");
  ASSERT_EQ(seen.size(), 3u);
  const Seen import{L"Lokale Musik importieren", false, true, false};
  const Seen ready{L"Geschafft!", true, false, true};
  // Snapshots 0 and 2 are the import page before and after the round trip, snapshot 1 is the ready
  // page between them. Forward and OK are never visible together: the import page offers only
  // forward, the ready page back and OK.
  for (size_t i = 0; i < seen.size(); ++i) {
    const Seen& expected = i == 1 ? ready : import;
    EXPECT_EQ(seen[i].title, expected.title) << i;
    EXPECT_EQ(seen[i].back, expected.back) << i;
    EXPECT_EQ(seen[i].forward, expected.forward) << i;
    EXPECT_EQ(seen[i].ok, expected.ok) << i;
  }
}

// Enter is tried on both pages. After the first one the next step must still find the wizard open
// on page 1; after the second, on the ready page, the run returns true. The folder is typed before
// the first Enter, so it also has to survive the ignored Enter and the page change.
TEST_F(FirstStartTest, EnterEndsTheWizardOnlyOnTheReadyPageWithTheChosenFolder) {
  int pageAfterEnter = -1;
  main.Script({[&](HWND w) {
                 ::SetWindowTextW(::GetDlgItem(ImportPage(w), IDC_FS_EDT_4DB_PATH), L"Z:\\Musik\\Sammlung");
                 EnterInPage(w);
               },
               [&](HWND w) {
                 pageAfterEnter = WizardOf(w)->GetCurrentPage();
                 ClickItem(w, IDC_FS_BTN_FOR);
               },
               [&](HWND w) { EnterInPage(w); }});
  OvOSAL::OvString source;
  EXPECT_TRUE(RunFirstStartWizard(&main, source));
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(pageAfterEnter, 1);
  EXPECT_EQ(std::wstring(source), L"Z:\\Musik\\Sammlung");
}

// Here Enter arrives as a key press instead of a command sent to the page, which is why these
// steps do not need the window handle.
TEST_F(FirstStartTest, TheEnterKeyIsOkWhichOnlyTheReadyPageTakes) {
  int pageAfterEnter = -1;
  main.Script({[&](HWND) { Press(VK_RETURN); },
               [&](HWND w) {
                 pageAfterEnter = WizardOf(w)->GetCurrentPage();
                 ClickItem(w, IDC_FS_BTN_FOR);
               },
               [&](HWND) { Press(VK_RETURN); }});
  OvOSAL::OvString source;
  EXPECT_TRUE(RunFirstStartWizard(&main, source));
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(pageAfterEnter, 1);
}

TEST_F(FirstStartTest, TheChoicesGiveTheirImportSources) {
  // Once the C++ escapes are resolved, the iTunes source reads \\::iTunes:://, a marker in place
  // of a folder path. Importing nothing gives an empty string.
  struct Case {
    UINT radio;
    const wchar_t* expected;
  } cases[] = {{IDC_FS_RD_FROM_ITUNES, L"\\\\::iTunes:://"}, {IDC_FS_RD_NO_IMPORT, L""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    main.Script({[&](HWND w) {
                   ClickOn(::GetDlgItem(ImportPage(w), static_cast<int>(c.radio)));
                   ClickItem(w, IDC_FS_BTN_FOR);
                 },
                 [&](HWND w) { ClickItem(w, IDOK); }});
    // The preset text shows that the wizard really writes the source: for the choice without an
    // import it has to be replaced by an empty string. The result is still true, which tells this
    // answer from a cancel.
    OvOSAL::OvString source = L"vorher";
    EXPECT_TRUE(RunFirstStartWizard(&main, source));
    EXPECT_FALSE(main.Exhausted());
    EXPECT_EQ(std::wstring(source), c.expected);
  }
  EXPECT_EQ(std::wstring(kFirstStartITunesSource), L"\\\\::iTunes:://");
}

// No step clicks IDOK, so the true result can only come from the click on the banner of page 2.
TEST_F(FirstStartTest, TheReadyPagesBannerFinishesTheWizard) {
  main.Script({[&](HWND w) { ClickItem(w, IDC_FS_BTN_FOR); },
               [&](HWND w) {
                 CFirstStartWizard* wizard = WizardOf(w);
                 ClickOn(::GetDlgItem(wizard->GetPage(2)->GetSafeHwnd(), IDC_FS_BTN_BANDEROLE_PG4));
               }});
  OvOSAL::OvString source;
  EXPECT_TRUE(RunFirstStartWizard(&main, source));
  EXPECT_FALSE(main.Exhausted());
}

TEST_F(FirstStartTest, PagesKnowTheirTitlesAndFindTheirWizard) {
  // The wizard is created without a modal run, so its pages can be examined directly and no script
  // is needed. Nothing else ends it, hence the DestroyWindow at the end.
  CFirstStartWizard wizard(&main);
  ASSERT_TRUE(wizard.Create(IDD_FIRSTSTART_WIZARD, &main));
  // A test program has no version record: the program's name is the
  // default one, and every text of the wizard names it alike.
  EXPECT_EQ(std::wstring(wizard.GetPage(0)->GetTitle()), L"sonvera " SONVERA_VERSION);
  EXPECT_EQ(std::wstring(wizard.GetPage(1)->GetTitle()), L"Lokale Musik importieren");
  EXPECT_EQ(std::wstring(wizard.GetPage(2)->GetTitle()), L"Geschafft!");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(wizard.GetPage(i)->FindWizard(), &wizard) << i;
  // The welcome page is made but never shown.
  EXPECT_NE(wizard.GetPage(0)->GetSafeHwnd(), nullptr);
  // Tests the page's own style bit. IsWindowVisible would also be false when just a parent is
  // hidden, and so would not tell whether the page itself was shown.
  EXPECT_FALSE(::GetWindowLongW(wizard.GetPage(0)->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE);
  // The texts the program writes itself.
  EXPECT_FALSE(TextOf(::GetDlgItem(wizard.GetPage(1)->GetSafeHwnd(), IDC_FS_TXT_LIRUM_IMPORT)).empty());
  EXPECT_FALSE(TextOf(::GetDlgItem(wizard.GetPage(2)->GetSafeHwnd(), IDC_FS_TXT_STARTWIZARD_READY)).empty());
  // The page is part of the key because control ids repeat: IDC_FS_STC_TXT1 is on pages 0 and 2,
  // IDC_FS_STC_TXT2 on pages 1 and 2, each with a different text.
  struct Named {
    int page;
    UINT id;
    const wchar_t* text;
  } named[] = {
      {0, IDC_FS_STC_TXT1, L"Willkommen bei sonvera!"},
      {1, IDC_FS_STC_TXT2, L"Welche Musikdateien sollen in sonvera hinzugef\u00fcgt werden?"},
      {1, IDC_FS_TXT_LIRUM_IMPORT,
       L"Beim Import werden Ihre Titel analysiert, damit sonvera Ihnen passende Musik vorschlagen kann."},
      {2, IDC_FS_STC_TXT2, L"sonvera ist jetzt startklar."},
      {2, IDC_FS_STC_TXT1, L"Wir w\u00fcnschen Ihnen viel Spa\u00df mit den umfassenden M\u00f6glichkeiten von sonvera."},
  };
  for (const Named& n : named)
    EXPECT_EQ(TextOf(::GetDlgItem(wizard.GetPage(n.page)->GetSafeHwnd(), n.id)), n.text) << n.page << " " << n.id;
  // With no parent there is no wizard to find, and the lookup has to answer null.
  CFirstStartWizard_pg2 lone(nullptr);
  EXPECT_EQ(lone.FindWizard(), nullptr);
  wizard.DestroyWindow();
}

// The import page with a folder chooser that answers as told.
class ScriptedImportPage : public CFirstStartWizard_pg2 {
 public:
  explicit ScriptedImportPage(CWnd* parent) : CFirstStartWizard_pg2(parent) {}
  bool answer = false;
  OvOSAL::OvString chosen;
  OvOSAL::OvString offered;

 protected:
  bool ChooseFolder(OvOSAL::OvString& folder) override {
    // The incoming folder is noted before it can be overwritten, so a test sees where the chooser
    // would have started. As with a real cancel, the folder stays unchanged when the answer is
    // false.
    offered = folder;
    if (answer) folder = chosen;
    return answer;
  }
};

TEST_F(FirstStartTest, TheFolderChooserStartsOnThePathAndACancelLeavesIt) {
  ScriptedImportPage page(&main);
  ASSERT_TRUE(page.Create(IDD_FIRSTSTART_PG2, &main));
  HWND edit = ::GetDlgItem(page.GetSafeHwnd(), IDC_FS_EDT_4DB_PATH);
  ::SetWindowTextW(edit, L"Z:\\Alt");
  // SendMessage returns only after the page has handled the click, so the field can be read
  // straight after browse().
  const auto browse = [&] {
    ::SendMessageW(page.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_FS_BTN_BROWSE, BN_CLICKED), 0);
  };
  // The answer is still false here, so this first round is the cancel: the chooser is offered
  // Z:\Alt and the field keeps it. The second round answers with Z:\Neu, which must reach both the
  // field and the import source.
  browse();
  EXPECT_EQ(std::wstring(page.offered), L"Z:\\Alt");
  EXPECT_EQ(TextOf(edit), L"Z:\\Alt");
  page.answer = true;
  page.chosen = L"Z:\\Neu";
  browse();
  EXPECT_EQ(TextOf(edit), L"Z:\\Neu");
  EXPECT_EQ(std::wstring(page.GetImportSource()), L"Z:\\Neu");
  page.DestroyWindow();
}

TEST_F(FirstStartTest, AFolderTypedInTheHostFormIsImportedInTheProgramsForm) {
  CFirstStartWizard_pg2 page(&main);
  ASSERT_TRUE(page.Create(IDD_FIRSTSTART_PG2, &main));
  HWND edit = ::GetDlgItem(page.GetSafeHwnd(), IDC_FS_EDT_4DB_PATH);
  ::SetWindowTextW(edit, L"/srv/Musik/Alben");
  EXPECT_EQ(std::wstring(page.GetImportSource()), L"Z:\\srv\\Musik\\Alben");
  EXPECT_EQ(TextOf(edit), L"Z:\\srv\\Musik\\Alben");
  page.DestroyWindow();
}

void ResetConsent() {
  COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  user.WriteInt(L"LirumLiveLogin", L"AnonymTransfer", 0);
  // 7 is neither of the answers the dialog stores (1 for sending, 0 for not sending), so a 7 found
  // later proves that nothing was written.
  user.WriteInt(L"LirumLiveLogin", L"AnonymTransferAnswer", 7);
  ASSERT_TRUE(user.Save());
}

// Reads the saved ini file itself, so the tests see what was stored on disk and not a value held
// in memory.
std::string Consent(const char* key) { return apptest::IniValue(HostPath("user.ini"), "LirumLiveLogin", key); }

TEST_F(FirstStartTest, TheConsentIsStoredWhenItIsToBeKeptAndThenAnswersByItself) {
  ResetConsent();
  {
    CFirstStartLirumFeedbackDlg consent(&main);
    main.Script({[](HWND d) {
      // The box has to be ticked before OK, since OK ends the dialog.
      ClickItem(d, CFirstStartLirumFeedbackDlg::IDC_CHK_NO_SHOW_AGAIN);
      ClickItem(d, IDOK);
    }});
    EXPECT_EQ(consent.DoModal(), IDOK);
    EXPECT_FALSE(main.Exhausted());
  }
  EXPECT_EQ(Consent("AnonymTransfer"), "1");
  EXPECT_EQ(Consent("AnonymTransferAnswer"), "1");
  // Asked again, it ends at once with the stored answer.
  {
    CFirstStartLirumFeedbackDlg again(&main);
    // With an empty script there is no step that could press a button, so IDOK has to come from
    // the stored answer.
    main.Script({});
    EXPECT_EQ(again.DoModal(), IDOK);
    EXPECT_FALSE(main.Exhausted());
  }
}

TEST_F(FirstStartTest, SendingNothingIsStoredOnlyWhenItIsToBeKept) {
  struct Case {
    bool keep;
    const char* transfer;
    // Without the tick both values stay as ResetConsent left them, 0 and 7. With it AnonymTransfer
    // becomes 1 and the answer 0: the first key says that an answer is kept, the second which one
    // it is. DoModal gives IDCANCEL either way.
    const char* answer;
  } cases[] = {{false, "0", "7"}, {true, "1", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    ResetConsent();
    CFirstStartLirumFeedbackDlg consent(&main);
    main.Script({[&](HWND d) {
      if (c.keep) ClickItem(d, CFirstStartLirumFeedbackDlg::IDC_CHK_NO_SHOW_AGAIN);
      ClickItem(d, CFirstStartLirumFeedbackDlg::IDC_BTN_NO_SEND);
    }});
    EXPECT_EQ(consent.DoModal(), IDCANCEL);
    EXPECT_FALSE(main.Exhausted());
    EXPECT_EQ(Consent("AnonymTransfer"), c.transfer);
    EXPECT_EQ(Consent("AnonymTransferAnswer"), c.answer);
  }
}

// Records the calls in order instead of carrying them out. The folder and options change only in
// ScanFolder, so an empty folder means that no scan was asked for.
struct Actions final : IFirstStartActions {
  std::vector<std::string> calls;
  OvOSAL::OvString folder;
  DWORD options = 0;
  // All eight low bits are set so that the test can see which of them are let through to the scan.
  DWORD importOptions = 0xFF;
  bool mainDisabledDuringPromotion = false;
  HWND main = nullptr;
  void ShowPromotionScreen() override {
    calls.push_back("promotion");
    // The state has to be sampled during the call, because the main window is enabled again by the
    // time the handler returns.
    mainDisabledDuringPromotion = main != nullptr && !::IsWindowEnabled(main);
  }
  void ImportFromITunes() override { calls.push_back("itunes"); }
  void ScanFolder(const OvOSAL::OvString& f, DWORD o) override {
    calls.push_back("scan");
    folder = f;
    options = o;
  }
  void StartGuidedTour() override { calls.push_back("tour"); }
  void SendUsageData() override { calls.push_back("send"); }
  DWORD GetImportOptions() override { return importOptions; }
};

bool g_runResult = false;
const wchar_t* g_runSource = L"";
// Passed as a plain function pointer, it cannot capture anything, so its answer comes from the two
// globals, which must be set before the message is handled. It fills the source even when it
// returns false.
bool FakeRun(CWnd*, OvOSAL::OvString& source) {
  source = g_runSource;
  return g_runResult;
}

TEST_F(FirstStartTest, TheMainWindowActsOnTheAnswer) {
  // The promotion comes first in each case. A folder is scanned before the tour, the iTunes import
  // goes without a tour, and an empty source leads straight to it. The last case carries a folder
  // with a cancelled wizard: no scan may follow.
  struct Case {
    bool ok;
    const wchar_t* source;
    std::vector<std::string> calls;
  } cases[] = {
      {true, L"Z:\\Musik", {"promotion", "scan", "tour"}},
      {true, L"\\\\::iTunes:://", {"promotion", "itunes"}},
      {true, L"", {"promotion", "tour"}},
      {false, L"Z:\\Musik", {"promotion", "tour"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.source));
    Actions actions;
    actions.main = main.GetSafeHwnd();
    g_runResult = c.ok;
    g_runSource = c.source;
    OnFirstStartMessage(0, &main, actions, &FakeRun);
    EXPECT_EQ(actions.calls, c.calls);
    EXPECT_TRUE(actions.mainDisabledDuringPromotion);
    EXPECT_TRUE(::IsWindowEnabled(main.GetSafeHwnd()));
    if (!actions.folder.IsEmpty()) {
      EXPECT_EQ(std::wstring(actions.folder), c.source);
      // Of the import options only the bits in 0x38 pass, and 0x41 is always added: 0xFF & 0x38 =
      // 0x38, and 0x38 | 0x41 = 0x79.
      EXPECT_EQ(actions.options, (0xFFu & 0x38u) | 0x41u);
    }
  }
  // Kind 1, the consent question, answered by the stored consent.
  ResetConsent();
  {
    // A kept answer of 1 lets the consent dialog end by itself with IDOK, so the empty script
    // below is enough and "send" is the only call.
    COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
    user.WriteInt(L"LirumLiveLogin", L"AnonymTransfer", 1);
    user.WriteInt(L"LirumLiveLogin", L"AnonymTransferAnswer", 1);
    ASSERT_TRUE(user.Save());
  }
  Actions consent;
  main.Script({});
  OnFirstStartMessage(1, &main, consent, &FakeRun);
  EXPECT_EQ(consent.calls, (std::vector<std::string>{"send"}));
  // Any other kind does nothing.
  Actions none;
  OnFirstStartMessage(2, &main, none, &FakeRun);
  EXPECT_TRUE(none.calls.empty());
}

// Kind 4 is the tip of the day, shown while its setting is on; it is none
// of the wizard's actions.
TEST_F(FirstStartTest, KindFourShowsTheTipOfTheDayWhileItsSettingIsOn) {
  // The setting is a global shared with other tests, so it is put back at the end. The checks in
  // between are all EXPECTs, which do not leave the test early.
  const int stored = g_regCOMMON_TippOfTheDayDialog;
  g_regCOMMON_TippOfTheDayDialog = 1;
  std::wstring shown;
  main.Script({[&](HWND dialog) {
    // The title is read before Escape closes the dialog.
    shown = TextOf(dialog);
    Press(VK_ESCAPE);
  }});
  Actions actions;
  OnFirstStartMessage(kFirstStartTipOfTheDay, &main, actions, &FakeRun);
  EXPECT_EQ(main.StepsRun(), 1u);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(shown, L"Tipp des Tages");
  EXPECT_TRUE(actions.calls.empty());
  // "Schließen" kept the box ticked.
  EXPECT_EQ(static_cast<int>(g_regCOMMON_TippOfTheDayDialog), 1);

  g_regCOMMON_TippOfTheDayDialog = 0;
  // A new script also starts the step count again: it was 1 after the first message and must be 0
  // now, which shows that no dialog was opened.
  main.Script({});
  OnFirstStartMessage(kFirstStartTipOfTheDay, &main, actions, &FakeRun);
  EXPECT_EQ(main.StepsRun(), 0u);
  EXPECT_TRUE(actions.calls.empty());
  g_regCOMMON_TippOfTheDayDialog = stored;
}

}  // namespace
