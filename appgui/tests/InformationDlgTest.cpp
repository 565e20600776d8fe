// The program's message box driven headless with injected clicks and keys:
// its button sets and their answers, the check box and the answers it
// keeps in the per-user ini (read back by python3's configparser), the
// confirmation before file actions, calls from other threads, and the
// batch collector.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
using CInfo = CBaseInformationDlg<>;
using sonvera::controls::tests::raw::Press;

namespace {

// Evaluated during static initialisation, before a test opens a window; an existing value of the
// variable wins.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// The section of the user ini as configparser reads it ("key=value" lines),
// or "<none>" without the section.
std::map<std::string, std::string> StoredSection() {
  // Writes pending changes to the file first, because the script reads the disk and not the cache.
  FlushIniCache(true);
  // The script picks the encoding by the byte order mark and falls back to cp1252. Setting
  // optionxform to str keeps the case of keys, without which "Set1" would come back as "set1", and
  // interpolation is off so that a percent sign stays plain text.
  const char* script = R"PY(
import configparser, sys
raw = open(sys.argv[1], 'rb').read()
if raw.startswith(b'\xff\xfe'):
    text = raw.decode('utf-16')
elif raw.startswith(b'\xef\xbb\xbf'):
    text = raw.decode('utf-8-sig')
else:
    text = raw.decode('cp1252')
p = configparser.ConfigParser(interpolation=None, strict=False)
p.optionxform = str
p.read_string(text)
if not p.has_section('IDsForNotToShowAgain'):
    print('<none>')
else:
    for k, v in p.items('IDsForNotToShowAgain'):
        print(k + '=' + v)
)PY";
  std::map<std::string, std::string> out;
  // A missing file counts as a missing section, so callers have one result to compare with.
  if (!std::filesystem::exists(HostPath("user.ini"))) {
    out["<none>"] = "";
    return out;
  }
  auto result = sonvera::testing::RunTool({"python3", "-c", script, HostPath("user.ini")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  size_t start = 0;
  while (start < result.out.size()) {
    size_t end = result.out.find('\n', start);
    // A last line without a line break ends at the end of the output; start then moves past the
    // size and the loop stops.
    if (end == std::string::npos) end = result.out.size();
    std::string line = result.out.substr(start, end - start);
    const size_t eq = line.find('=');
    if (eq == std::string::npos) out[line] = "";
    else out[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return out;
}

// Replaces the ini behind the program's back, so the order matters: pending writes are flushed
// before the file is overwritten, as they could otherwise land on top of the new text, and the
// cached text is forgotten afterwards so that the next read sees the file.
void WriteUserIni(const std::string& text) {
  OvConfigurationManager::GetInstance()->Reset();
  FlushIniCache(true);
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // cache is dropped. Binary mode keeps the line ends as given.
  std::ofstream(HostPath("user.ini"), std::ios::binary) << text;
  ForgetIniFileText(WinPath("user.ini").c_str());
}

class InformationDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    // Emptied before the answers are created, so that nothing an earlier test stored can answer a
    // box here.
    WriteUserIni("");
    CInfo::CreateStoredAnswers();
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
  }
  // The application lets go of the window before it is destroyed. A SetUp that failed at Make has
  // no window, hence the check of the handle.
  void TearDown() override {
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    CInfo::DestroyStoredAnswers();
    Pump();
  }
  // The box's buttons left to right as their ids.
  static std::vector<int> ShownButtons(HWND box) {
    // Pairs of left edge and id: sorting them orders the buttons as they stand on screen, whatever
    // their order in the list below.
    std::vector<std::pair<int, int>> found;
    // The ids looked for. A button that is not listed here would go unnoticed, so a new button of
    // the box has to be added.
    for (int id : std::initializer_list<int>{IDOK, IDCANCEL, IDRETRY, IDIGNORE, IDYES, IDNO, IDYESALL, IDNOALL, IDC_ALWAYS, IDC_NEVER,
                   IDIGNOREALL, IDOKALL, IDC_INFO_HELP})
      if (Visible(box, id)) found.push_back({RectIn(box, id).left, id});
    std::sort(found.begin(), found.end());
    std::vector<int> ids;
    for (auto& f : found) ids.push_back(f.second);
    return ids;
  }
  COVGUIUtils utils;
  MainWindow main;
};

// ---- button sets and answers ----------------------------------------------

struct SetCase {
  UINT flags;
  std::vector<int> buttons;
  int click;
};

TEST_F(InformationDlgTest, EachButtonSetShowsItsButtonsInOneRowAndAClickAnswersWithTheButton) {
  // Some rows are less obvious: the abort set shows IDCANCEL in the last place and no abort
  // button, the bare 7 shows OK alone, and MBX_CANCELFIRST turns the single OK into a single
  // Cancel.
  const SetCase cases[] = {
      {MB_OK, {IDOK}, IDOK},
      {MB_OKCANCEL, {IDOK, IDCANCEL}, IDCANCEL},
      {MB_ABORTRETRYIGNORE, {IDRETRY, IDIGNORE, IDCANCEL}, IDIGNORE},
      {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDNO},
      {MB_YESNO | MBX_ALWAYSNEVER, {IDYES, IDNO, IDC_ALWAYS, IDC_NEVER}, IDYES},
      {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY},
      {MBX_OKOKALL, {IDOK, IDOKALL}, IDOKALL},
      {MBX_RETRYIGNOREALLCANCEL, {IDRETRY, IDIGNORE, IDIGNOREALL, IDCANCEL}, IDIGNOREALL},
      {MBX_YESALLNOALL, {IDYES, IDYESALL, IDNO, IDNOALL}, IDNOALL},
      {MBX_YESALLNOALL, {IDYES, IDYESALL, IDNO, IDNOALL}, IDYESALL},
      {7, {IDOK}, IDOK},
      {MB_OK | MBX_CANCELFIRST, {IDCANCEL}, IDCANCEL},
  };
  for (const auto& c : cases) {
    std::vector<int> shown;
    // Collects the comparisons with &=, so one wrong gap keeps it 0. Neighbouring buttons have to
    // be exactly 8 pixels apart; a box with a single button has no gap to compare.
    int gapsOk = true;
    main.Script({[&](HWND box) {
      shown = ShownButtons(box);
      for (size_t i = 1; i < shown.size(); ++i)
        gapsOk &= RectIn(box, shown[i]).left - RectIn(box, shown[i - 1]).right == 8;
      ClickItem(box, c.click);
    }});
    const int answer = CInfo::ShowModal(L"Eine Frage an Sie.", 0, c.flags, -1, nullptr, L"Test");
    EXPECT_EQ(answer, c.click) << std::hex << c.flags;
    EXPECT_EQ(shown, c.buttons) << std::hex << c.flags;
    EXPECT_TRUE(gapsOk) << std::hex << c.flags;
  }
}

TEST_F(InformationDlgTest, EscapeClosesAnOkOnlyBoxWithCancel) {
  // The box has no Cancel button, yet Escape answers IDCANCEL. Code that asks with MB_OK has to
  // expect this answer besides IDOK.
  main.Script({[&](HWND) { Press(VK_ESCAPE); }});
  EXPECT_EQ(CInfo::ShowModal(L"Nur zur Information.", 0, MB_OK, -1, nullptr, nullptr), IDCANCEL);
}

TEST_F(InformationDlgTest, EnterAnswersWithTheFocusedButtonOfTheDefaultSlot) {
  int focused = 0;
  main.Script({[&](HWND) {
    // Read before Enter is pressed, to show that the second slot of Yes, No, Cancel already had
    // the focus.
    focused = ::GetDlgCtrlID(::GetFocus());
    Press(VK_RETURN);
  }});
  EXPECT_EQ(CInfo::ShowModal(L"Weiter?", 0, MB_YESNOCANCEL | MB_DEFBUTTON2, -1, nullptr, nullptr), IDNO);
  EXPECT_EQ(focused, IDNO);
  // Here the focus is moved by hand, which shows that Enter follows the focus and not the slot set
  // by the flags.
  main.Script({[&](HWND box) {
    ::SetFocus(::GetDlgItem(box, IDYESALL));
    Press(VK_RETURN);
  }});
  EXPECT_EQ(CInfo::ShowModal(L"Alle?", 0, MBX_YESALLNOALL, -1, nullptr, nullptr), IDYESALL);
}

TEST_F(InformationDlgTest, TheBoxIsSkinnedWithTheCaptionTextAndHelpButton) {
  std::wstring title, text;
  // Each flag starts with the opposite of what is expected, so a step that did not run makes the
  // test fail.
  bool skinnedButton = false, helpShown = false, checkShown = true;
  main.Script({[&](HWND box) {
    title = sonvera::controls::tests::raw::TextOf(box);
    text = sonvera::controls::tests::raw::TextOf(::GetDlgItem(box, IDC_INFORMATION));
    // FromHandlePermanent finds a window only if a C++ object is attached to it, and the cast then
    // tells whether that object is the skinned button.
    skinnedButton = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(::GetDlgItem(box, IDOK))) != nullptr;
    helpShown = Visible(box, IDC_INFO_HELP);
    checkShown = Visible(box, IDC_DONT_SHOW_ME_AGAIN);
    ClickItem(box, IDOK);
  }});
  // An id alone does not bring the check box: MBX_OFFERDONTSHOW is missing, so it stays hidden.
  EXPECT_EQ(CInfo::ShowModal(L"Hallo", 4711, MB_OK | MB_HELP, -1, nullptr, L"Überschrift"), IDOK);
  EXPECT_EQ(title, L"Überschrift");
  EXPECT_EQ(text, L"Hallo");
  EXPECT_TRUE(skinnedButton);
  EXPECT_TRUE(helpShown);
  EXPECT_FALSE(checkShown);
}

TEST_F(InformationDlgTest, WithoutMainWindowARunningApplicationShowsThePlainForm) {
  // Without a main window and with a host that reports a running application, the box takes its
  // plain form.
  App().m_pMainWnd = nullptr;
  CInfoDlgHost host;
  host.isRunning = [] { return true; };
  CInfo::SetHost(host);
  bool skinned = true;
  std::wstring title;
  main.Script({[&](HWND box) {
    skinned = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(::GetDlgItem(box, IDYES))) != nullptr;
    title = sonvera::controls::tests::raw::TextOf(box);
    ClickItem(box, IDYES);
  }});
  // main is passed as the parent, so it still owns the box and receives the idle messages that
  // drive the script. The null title falls back to the application's name.
  EXPECT_EQ(CInfo::ShowModal(L"Schlicht", 0, MB_YESNO, -1, &main, nullptr), IDYES);
  EXPECT_FALSE(skinned);
  EXPECT_EQ(title, L"Sonvera");
  // The host outlasts the single box, so a default one is put back for the tests that follow.
  CInfo::SetHost(CInfoDlgHost{});
}

TEST_F(InformationDlgTest, ALongTextGrowsTheBoxAndMovesTheButtonsBelowIt) {
  RECT shortBox{}, longBox{}, shortOk{}, longOk{}, longText{};
  main.Script({[&](HWND box) {
    ::GetWindowRect(box, &shortBox);
    shortOk = RectIn(box, IDOK);
    ClickItem(box, IDOK);
  }});
  CInfo::ShowModal(L"Kurz.", 0, MB_OK, -1, nullptr, nullptr);
  std::wstring text;
  // Thirty sentences are far more than one line holds, so the text has to wrap and the box has to
  // grow.
  for (int i = 0; i < 30; ++i) text += L"Ein ziemlich langer Satz, der umbrechen muss. ";
  main.Script({[&](HWND box) {
    ::GetWindowRect(box, &longBox);
    longOk = RectIn(box, IDOK);
    longText = RectIn(box, IDC_INFORMATION);
    ClickItem(box, IDOK);
  }});
  EXPECT_EQ(CInfo::ShowModal(text.c_str(), 0, MB_OK, -1, nullptr, nullptr), IDOK);
  // The growth of the whole window. The OK button has to move down by the same amount, which means
  // its distance to the bottom edge stays the same.
  const int grown = (longBox.bottom - longBox.top) - (shortBox.bottom - shortBox.top);
  EXPECT_GT(grown, 40);
  EXPECT_EQ(longOk.top - shortOk.top, grown);
  EXPECT_GT(longOk.top, longText.bottom);
}

TEST_F(InformationDlgTest, ABoxAskedForWhileAWindowIsBeingMadeAnswersCancel) {
  // A window class of its own procedure: CreateEx's window stays "being
  // made" through its creation messages.
  static int answer = 0;
  // The lambda has no captures so that it converts to a WNDPROC; it can still write answer because
  // that variable is static.
  static WNDPROC proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // WM_CREATE arrives inside CreateEx, so the box is asked for while the window is still being
    // made.
    if (m == WM_CREATE) answer = CInfo::ShowModal(L"Zu früh", 0, MB_YESNO, -1, nullptr, nullptr);
    return DefWindowProcW(h, m, w, l);
  };
  const wchar_t* cls = sonvera::controls::tests::raw::RegisterTestClass(L"InfoDlgEarly", proc);
  CWnd early;
  // No steps: a box that did appear would be ended with kExhausted and would set the flag.
  // IDCANCEL without the flag shows that none was opened.
  main.Script({});
  ASSERT_TRUE(early.CreateEx(0, cls, L"früh", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_EQ(main.StepsRun(), 0u);
  EXPECT_FALSE(main.Exhausted());
  early.DestroyWindow();
}

// ---- the check box and the remembered answers -------------------------------

TEST_F(InformationDlgTest, ATickedBoxIsRememberedAcrossSavingAndAFreshLoad) {
  std::wstring label;
  // Two steps, because ticking the check box does not end the dialog: the first reads the label
  // and ticks, and the next idle answers with No.
  main.Script({[&](HWND box) {
    label = sonvera::controls::tests::raw::TextOf(::GetDlgItem(box, IDC_DONT_SHOW_ME_AGAIN));
    ClickItem(box, IDC_DONT_SHOW_ME_AGAIN);
  },
               [&](HWND box) { ClickItem(box, IDNO); }});
  // The fourth argument names the answer that the check box offers to repeat; with IDNO the label
  // speaks of "Nein".
  EXPECT_EQ(CInfo::ShowModal(L"Frage", 4711, MB_YESNO | MBX_OFFERDONTSHOW, IDNO, nullptr, nullptr), IDNO);
  EXPECT_EQ(label, L"Diese Rückfrage immer mit \"Nein\" beantworten.");
  CInfo::SaveStoredAnswers();
  // A stored pair is the box's id and the answer's button id; IDNO is 7, hence "4711,7".
  EXPECT_EQ(StoredSection(), (std::map<std::string, std::string>{{"Set1", "4711,7"}}));

  // Throws away the answers in memory, so the next box can be answered from the ini only.
  CInfo::DestroyStoredAnswers();
  CInfo::CreateStoredAnswers();
  main.Script({});
  EXPECT_EQ(CInfo::ShowModal(L"Frage", 4711, MB_YESNO | MBX_OFFERDONTSHOW, IDNO, nullptr, nullptr), IDNO);
  EXPECT_EQ(main.StepsRun(), 0u);
  // This is the check that tells: with an empty script, a box on screen would have been ended as
  // exhausted.
  EXPECT_FALSE(main.Exhausted());
}

TEST_F(InformationDlgTest, AlwaysAndNeverAnswerWithoutShowingAfterSavingAndAFreshLoad) {
  bool checkShown = true;
  main.Script({[&](HWND box) {
    // The two extra buttons take the place of the check box, which stays hidden even though its
    // ticked flag is passed.
    checkShown = Visible(box, IDC_DONT_SHOW_ME_AGAIN);
    ClickItem(box, IDC_ALWAYS);
  }});
  EXPECT_EQ(CInfo::ShowModal(L"Immer?", 300, MB_YESNO | MBX_ALWAYSNEVER | MBX_DONTSHOWCHECKED, -1, nullptr, nullptr),
            IDYES);
  EXPECT_FALSE(checkShown);
  main.Script({[&](HWND box) { ClickItem(box, IDC_NEVER); }});
  EXPECT_EQ(CInfo::ShowModal(L"Nie?", 301, MB_YESNO | MBX_ALWAYSNEVER, -1, nullptr, nullptr), IDNO);
  CInfo::SaveStoredAnswers();
  // Always is stored as Yes (6) and never as No (7), both pairs in one key.
  EXPECT_EQ(StoredSection(), (std::map<std::string, std::string>{{"Set1", "300,6,301,7"}}));

  CInfo::DestroyStoredAnswers();
  CInfo::CreateStoredAnswers();
  main.Script({});
  EXPECT_EQ(CInfo::ShowModal(L"Immer?", 300, MB_YESNO | MBX_ALWAYSNEVER, -1, nullptr, nullptr), IDYES);
  EXPECT_EQ(CInfo::ShowModal(L"Nie?", 301, MB_YESNO | MBX_ALWAYSNEVER, -1, nullptr, nullptr), IDNO);
  EXPECT_EQ(main.StepsRun(), 0u);
  EXPECT_FALSE(main.Exhausted());
}

TEST_F(InformationDlgTest, StoredCancelAndRetryAreDroppedAndTheBoxIsShownAgain) {
  // Three pairs: 5 with Cancel (2), 6 with Retry (4) and 7 with Yes (6). The file is written after
  // SetUp created the answers and is still honoured, so its content is not fixed at
  // CreateStoredAnswers.
  WriteUserIni("[IDsForNotToShowAgain]\r\nSet1=5,2,6,4,7,6\r\n");
  int shown = 0;
  main.Script({[&](HWND box) {
    ++shown;
    ClickItem(box, IDOK);
  },
               [&](HWND box) {
                 ++shown;
                 ClickItem(box, IDOK);
               }});
  EXPECT_EQ(CInfo::ShowModal(L"a", 5, MB_OK, -1, nullptr, nullptr), IDOK);
  EXPECT_EQ(CInfo::ShowModal(L"b", 6, MB_OK, -1, nullptr, nullptr), IDOK);
  EXPECT_EQ(shown, 2);
  // Only the pair with Yes survived the reading, so this box answers by itself and shown stays at
  // 2.
  EXPECT_EQ(CInfo::ShowModal(L"c", 7, MB_YESNO, -1, nullptr, nullptr), IDYES);
  EXPECT_EQ(shown, 2);
  CInfo::WriteStoredAnswers();
  // Writing back leaves the dropped pairs out of the file as well.
  EXPECT_EQ(StoredSection(), (std::map<std::string, std::string>{{"Set1", "7,6"}}));
}

TEST_F(InformationDlgTest, TickingAndCancellingOrRetryingStoresNothing) {
  const struct {
    UINT flags;
    // The third case is the counterpart: the same ticking followed by OK is stored.
    int click;
  } cases[] = {{MB_OKCANCEL, IDCANCEL}, {MB_RETRYCANCEL, IDRETRY}, {MB_OKCANCEL, IDOK}};
  for (const auto& c : cases) {
    main.Script({[&](HWND box) { ClickItem(box, IDC_DONT_SHOW_ME_AGAIN); },
                 [&](HWND box) { ClickItem(box, c.click); }});
    // The id is made from the button, so the cases use 902, 904 and 901 and cannot answer for one
    // another.
    EXPECT_EQ(CInfo::ShowModal(L"x", 900 + c.click, c.flags | MBX_OFFERDONTSHOW, -1, nullptr, nullptr), c.click);
  }
  int answer = 0;
  // FindStoredAnswer returns 0 when it has an answer and 1 when it has none; the answer itself
  // comes back through the pointer.
  EXPECT_EQ(CInfo::FindStoredAnswer(900 + IDCANCEL, &answer), 1);
  EXPECT_EQ(CInfo::FindStoredAnswer(900 + IDRETRY, &answer), 1);
  EXPECT_EQ(CInfo::FindStoredAnswer(900 + IDOK, &answer), 0);
  EXPECT_EQ(answer, IDOK);
}

TEST_F(InformationDlgTest, TheSystemBoxFlagShowsTheSystemBoxOwnedByTheMainWindow) {
  bool skinned = true;
  HWND owner = nullptr;
  main.Script({[&](HWND box) {
    // The system's own box has no C++ object attached, so the lookup gives null.
    skinned = CWnd::FromHandlePermanent(box) != nullptr;
    owner = ::GetWindow(box, GW_OWNER);
    ClickItem(box, IDNO);
  }});
  EXPECT_EQ(CInfo::ShowModal(L"System", 0, MB_YESNO | MBX_SYSTEMBOX, -1, nullptr, nullptr), IDNO);
  EXPECT_FALSE(skinned);
  // No parent was passed, so the main window became the owner. That ownership is also what lets
  // the script reach this box.
  EXPECT_EQ(owner, main.GetSafeHwnd());
}

TEST_F(InformationDlgTest, ManyAnswersAreWrittenTwentyPairsAKeyAndReadBackInOrder) {
  // Odd ids get Yes and even ones No, so a pair that lost its place would show in the texts below.
  for (UINT id = 1; id <= 45; ++id) CInfo::StoreAnswer(1000 + id, id % 2 ? IDYES : IDNO);
  CInfo::WriteStoredAnswers();
  const auto section = StoredSection();
  // 45 pairs at 20 a key make three keys: 20, 20 and 5. An assertion, because the lookups by key
  // below would throw if one were missing.
  ASSERT_EQ(section.size(), 3u);
  // n pairs have 2n - 1 commas: 20 pairs have 39, and 39 / 2 + 1 is 20 in integer division.
  auto pairs = [](const std::string& v) { return std::count(v.begin(), v.end(), ',') / 2 + 1; };
  EXPECT_EQ(pairs(section.at("Set1")), 20);
  EXPECT_EQ(pairs(section.at("Set2")), 20);
  EXPECT_EQ(pairs(section.at("Set3")), 5);
  EXPECT_EQ(section.at("Set1").substr(0, 16), "1001,6,1002,7,10");
  EXPECT_EQ(section.at("Set3"), "1041,6,1042,7,1043,6,1044,7,1045,6");
  int answer = 0;
  EXPECT_EQ(CInfo::FindStoredAnswer(1045, &answer), 0);
  EXPECT_EQ(answer, IDYES);
  EXPECT_EQ(CInfo::FindStoredAnswer(1044, &answer), 0);
  EXPECT_EQ(answer, IDNO);
}

TEST_F(InformationDlgTest, AnEmptyKeyEndsTheReadingAndTheFirstPairOfAnIdWins) {
  // Id 10 stands twice, first with Yes and then with No, and the Yes counts. The empty Set2 ends
  // the reading, so id 12 in Set3 is not found.
  WriteUserIni("[IDsForNotToShowAgain]\r\nSet1=10,6,11,7,10,7\r\nSet2=\r\nSet3=12,6\r\n");
  int answer = 0;
  EXPECT_EQ(CInfo::FindStoredAnswer(10, &answer), 0);
  EXPECT_EQ(answer, IDYES);
  EXPECT_EQ(CInfo::FindStoredAnswer(11, &answer), 0);
  EXPECT_EQ(CInfo::FindStoredAnswer(12, &answer), 1);
}

TEST_F(InformationDlgTest, TheResetDeletesTheWholeSection) {
  WriteUserIni("[Other]\r\nKey=1\r\n[IDsForNotToShowAgain]\r\nSet1=10,6\r\nSet2=11,7\r\n");
  CInfo::ResetStoredAnswers();
  EXPECT_EQ(StoredSection(), (std::map<std::string, std::string>{{"<none>", ""}}));
  int answer = 0;
  EXPECT_EQ(CInfo::FindStoredAnswer(10, &answer), 1);
  // The neighbouring section has to survive the reset.
  COVIniFile ini(WinPath("user.ini").c_str());
  EXPECT_EQ(std::wstring(ini.GetString(L"Other", L"Key", L"")), L"1");
}

// ---- the confirmation before file actions -----------------------------------

TEST_F(InformationDlgTest, NoAndDontAskAgainKeepsAnsweringNo) {
  // The arguments are the number of files, the two limits of the range and the id. Five files do
  // not exceed the lower limit of 5, so the answer is yes without a question.
  EXPECT_TRUE(CInfo::CheckStoredAnswer(5, 5, 30, 62377));
  EXPECT_EQ(main.StepsRun(), 0u);
  std::wstring text;
  main.Script({[&](HWND box) {
    text = sonvera::controls::tests::raw::TextOf(::GetDlgItem(box, IDC_INFORMATION));
    ClickItem(box, IDC_DONT_SHOW_ME_AGAIN);
  },
               [&](HWND box) { ClickItem(box, IDNO); }});
  // 12 lies within 5 to 30 and nothing is stored yet, so the box appears; its No comes back as
  // false and is kept under the id.
  EXPECT_FALSE(CInfo::CheckStoredAnswer(12, 5, 30, 62377));
  EXPECT_EQ(text, L"Diese Aktion betrifft 12 Dateien. Fortfahren?");
  // Asked again within the range: the stored no, without a box.
  main.Script({});
  EXPECT_FALSE(CInfo::CheckStoredAnswer(20, 5, 30, 62377));
  EXPECT_FALSE(main.Exhausted());
  CInfo::SaveStoredAnswers();
  EXPECT_EQ(StoredSection(), (std::map<std::string, std::string>{{"Set1", "62377,7"}}));
}

TEST_F(InformationDlgTest, YesAndDontAskAgainAnswersYesAndAboveTheRangeItAlwaysAsks) {
  main.Script({[&](HWND box) { ClickItem(box, IDC_DONT_SHOW_ME_AGAIN); },
               [&](HWND box) { ClickItem(box, IDYES); }});
  EXPECT_TRUE(CInfo::CheckStoredAnswer(3, 2, 6, 62393));
  main.Script({});
  // Within 2 to 6 the stored Yes answers, and the empty script proves that no box came up.
  EXPECT_TRUE(CInfo::CheckStoredAnswer(4, 2, 6, 62393));
  EXPECT_FALSE(main.Exhausted());
  bool checkShown = true;
  main.Script({[&](HWND box) {
    checkShown = Visible(box, IDC_DONT_SHOW_ME_AGAIN);
    ClickItem(box, IDNO);
  }});
  // 7 is above the upper limit of 6, so the stored Yes is passed over and the box asks without
  // offering the check box. The No given here therefore holds for this call alone.
  EXPECT_FALSE(CInfo::CheckStoredAnswer(7, 2, 6, 62393));
  EXPECT_FALSE(checkShown);
}

// ---- other threads -------------------------------------------------------------

struct WorkerCall {
  std::atomic<bool> returned{false};
  std::atomic<int> answer{0};
};

// Runs on a framework thread and blocks in ShowFromAnyThread until the GUI thread has shown the
// box and got its answer.
UINT AskFromWorker(LPVOID p) {
  auto* call = static_cast<WorkerCall*>(p);
  call->answer = CInfo::ShowFromAnyThread(L"Vom Arbeiter", 0, MB_YESNO, -1, nullptr, nullptr);
  call->returned = true;
  return 0;
}

TEST_F(InformationDlgTest, AFrameworkThreadWaitsForTheAnswerWhileTheGuiThreadWaitsForIt) {
  WorkerCall call;
  bool returnedBeforeClick = true;
  std::wstring text;
  main.Script({[&](HWND box) {
    text = sonvera::controls::tests::raw::TextOf(::GetDlgItem(box, IDC_INFORMATION));
    // Still false while the box is open: the worker has not come back from its call.
    returnedBeforeClick = call.returned;
    ClickItem(box, IDNO);
  }});
  // Started suspended, so that m_bAutoDelete can be cleared before the thread has a chance to end.
  // Otherwise the object could delete itself and its handle while the test still uses them.
  CWinThread* worker = AfxBeginThread(&AskFromWorker, &call, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(worker, nullptr);
  worker->m_bAutoDelete = FALSE;
  worker->ResumeThread();
  // The GUI thread blocks on the worker, which waits for its box.
  HANDLE handle = worker->m_hThread;
  // Serves box requests while waiting for the thread. A plain wait would deadlock: the worker
  // waits for its box, and this thread, which has to show it, waits for the worker.
  EXPECT_EQ(CInfo::WaitServingRequests(1, &handle, false, 60000), WAIT_OBJECT_0);
  EXPECT_TRUE(call.returned);
  EXPECT_FALSE(returnedBeforeClick);
  EXPECT_EQ(call.answer, IDNO);
  EXPECT_EQ(text, L"Vom Arbeiter");
  EXPECT_EQ(main.requests, 1);
  // With auto-delete off the object belongs to the test.
  delete worker;
}

UINT PostFromWorker(LPVOID p) {
  auto* call = static_cast<WorkerCall*>(p);
  CInfo::PostFromAnyThread(L"Nachricht ohne Warten", 0, MB_OK, nullptr, nullptr);
  call->returned = true;
  return 0;
}

TEST_F(InformationDlgTest, AFrameworkThreadPostsAModelessBoxWithoutWaiting) {
  WorkerCall call;
  CWinThread* worker = AfxBeginThread(&PostFromWorker, &call, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(worker, nullptr);
  worker->m_bAutoDelete = FALSE;
  worker->ResumeThread();
  HANDLE handle = worker->m_hThread;
  // Nothing is served while waiting: the worker is done before its box.
  EXPECT_EQ(::WaitForSingleObject(handle, 60000), WAIT_OBJECT_0);
  EXPECT_TRUE(call.returned);
  delete worker;
  // The request still lies in this thread's queue, so no box can exist until Pump dispatches it.
  // The box is looked up by the application's name, its title when none is passed.
  EXPECT_EQ(::FindWindowW(nullptr, L"Sonvera"), nullptr);
  Pump();
  HWND box = ::FindWindowW(nullptr, L"Sonvera");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(sonvera::controls::tests::raw::TextOf(::GetDlgItem(box, IDC_INFORMATION)), L"Nachricht ohne Warten");
  ClickItem(box, IDOK);
  // The click is only input so far; pumping lets the modeless box handle it and go away.
  Pump();
  EXPECT_FALSE(::IsWindow(box));
  EXPECT_EQ(main.requests, 1);
}

TEST_F(InformationDlgTest, AFrameworkThreadWithoutMainWindowIsAnsweredMinusOne) {
  // Cleared before the worker starts: without a main window there is nobody to send the request
  // to, and the call answers -1 instead of waiting. The answer starts at 0, so the -1 has to come
  // from the call.
  App().m_pMainWnd = nullptr;
  WorkerCall call;
  CWinThread* worker = AfxBeginThread(&AskFromWorker, &call, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(worker, nullptr);
  worker->m_bAutoDelete = FALSE;
  worker->ResumeThread();
  HANDLE handle = worker->m_hThread;
  EXPECT_EQ(CInfo::WaitServingRequests(1, &handle, false, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(call.answer, -1);
  delete worker;
}

TEST_F(InformationDlgTest, AThreadWithoutFrameworkObjectShowsTheSystemBoxWithoutOwner) {
  std::atomic<int> answer{0};
  std::atomic<DWORD> threadId{0};
  // A plain std::thread has no CWinThread behind it, which sends the call down the system box path
  // instead of a request to the main window.
  std::thread plain([&] {
    threadId = ::GetCurrentThreadId();
    answer = CInfo::ShowFromAnyThread(L"Ohne Rahmen", 0, MB_YESNO | MBX_ALWAYSNEVER, -1, nullptr, nullptr);
  });
  HWND box = nullptr;
  // Looks up to 6000 times with waits of up to 5 ms, about 30 seconds at most. threadId is 0 until
  // the thread has stored its id.
  for (int i = 0; i < 6000 && box == nullptr; ++i) {
    if (threadId != 0)
      ::EnumThreadWindows(threadId, [](HWND h, LPARAM l) -> BOOL {
        // Invisible helper windows of the thread are skipped; the first visible one is taken as
        // the box and FALSE ends the enumeration.
        if (!::IsWindowVisible(h)) return TRUE;
        *reinterpret_cast<HWND*>(l) = h;
        return FALSE;
      }, reinterpret_cast<LPARAM>(&box));
    // The box's activation talks to this thread's windows: keep serving them.
    if (box == nullptr) {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      Pump();
    }
  }
  if (box == nullptr) {
    // Destroying a std::thread that is still joinable would terminate the process, so it is
    // detached before the test gives up.
    plain.detach();
    FAIL() << "no system box";
  }
  EXPECT_EQ(sonvera::controls::tests::raw::TextOf(box), L"Sonvera");
  EXPECT_EQ(::GetWindow(box, GW_OWNER), nullptr);
  // The system box has Yes and No only (the program's bits are masked off).
  ClickOn(::GetDlgItem(box, IDNO));
  // Keeps serving this thread's windows until the worker has its answer, so that the join below
  // does not block them.
  for (int i = 0; i < 6000 && answer == 0; ++i) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    Pump();
  }
  plain.join();
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(main.requests, 0);
}

TEST_F(InformationDlgTest, AModelessBoxAnswersLaterAndGoesAway) {
  // Returns before the user has answered; the box lives on the messages that Pump dispatches.
  CInfo::ShowModeless(L"Ohne Warten", 0, MB_OK, nullptr, nullptr);
  Pump();
  HWND box = ::FindWindowW(nullptr, L"Sonvera");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(::IsWindowVisible(box));
  ClickItem(box, IDOK);
  Pump();
  EXPECT_FALSE(::IsWindow(box));
}

// ---- the collector -----------------------------------------------------------------

TEST_F(InformationDlgTest, TheCollectorShowsOneSummaryWithCrLfLinesAndTheWorstIcon) {
  std::wstring text;
  HICON icon = nullptr;
  // Set up before the collector exists, because the summary box opens when the collector is
  // destroyed at the end of the inner block. text and icon are filled there.
  main.Script({[&](HWND box) {
    text = sonvera::controls::tests::raw::TextOf(::GetDlgItem(box, IDC_INFORMATION));
    icon = reinterpret_cast<HICON>(::SendDlgItemMessageW(box, IDC_INFO_ICON, STM_GETICON, 0, 0));
    ClickItem(box, IDOK);
  }});
  {
    CMultiReq collector;
    int answer = 0;
    EXPECT_FALSE(collector.GetAnswer(64209, &answer));
    collector.SetAnswer(64209, IDIGNOREALL);
    // The first answer for an id stays: this second one is ignored and GetAnswer still gives
    // IDIGNOREALL.
    collector.SetAnswer(64209, IDOK);
    EXPECT_TRUE(collector.GetAnswer(64209, &answer));
    EXPECT_EQ(answer, IDIGNOREALL);
    collector.AddMessage(L"Erste", MB_ICONWARNING);
    collector.AddMessage(L"Zweite", MB_ICONERROR);
    collector.AddMessage(L"Dritte", MB_ICONWARNING);
    // The error outranks the warnings before and after it, so the order of the messages does not
    // matter.
    EXPECT_EQ(collector.GetIcon(), static_cast<int>(MB_ICONERROR));
  }
  // Each message gets a "* " in front, with an empty line between two messages and nothing after
  // the last.
  EXPECT_EQ(text, L"* Erste\r\n\r\n* Zweite\r\n\r\n* Dritte");
  // System icons are shared, so loading the icon again gives the same handle and the two can be
  // compared.
  EXPECT_EQ(icon, ::LoadIconW(nullptr, IDI_ERROR));
  EXPECT_EQ(main.StepsRun(), 1u);
}

TEST_F(InformationDlgTest, ALongCollectionEndsWithOneContinuationMark) {
  CMultiReq collector;
  // Sixty messages of 26 characters, with their marks and separators, would come to more than 1900
  // characters, far above the 600 checked below.
  for (int i = 0; i < 60; ++i) collector.AddMessage(L"Eine Zeile über eine Datei", MB_ICONWARNING);
  const std::wstring text = static_cast<const wchar_t*>(collector.GetText());
  // The last six characters are the line break's two, a space and three dots.
  EXPECT_EQ(text.substr(text.size() - 6), L"\r\n ...");
  // The first "..." found is the one at the very end, so the many messages left out produced one
  // mark and not one each.
  EXPECT_EQ(text.find(L"..."), text.size() - 3);
  EXPECT_LT(text.size(), 600u);
  for (size_t i = 0; i < text.size(); ++i) {
    // Cutting the text must not split a line break: every line feed needs its carriage return in
    // front.
    if (text[i] == L'\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == L'\r') << i;
    }
  }
  // The summary is not shown here: the collector leaves with its text.
  main.Script({[&](HWND box) { ClickItem(box, IDOK); }});
}

}  // namespace
