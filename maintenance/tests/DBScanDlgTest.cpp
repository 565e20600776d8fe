// The library scan page headless: its choices from the settings, "Start"
// with the job choice handed on and the settings stored (the per-user
// program ini read back by python3's configparser and by a fresh page),
// cancel, a second activation, the share option, and the frame
// "Musik importieren" that 34070 opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/CRMCounterTable.h"
#include "config/IniFile.h"
#include "appgui/ChooseFolderDlg.h"
#include "config/SettingsLibrary.h"
#include "maintenance/DBScanDlg.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/process/Modules.h"
#include "scanning/LibraryScanStart.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/controls/Static.h"
#include "skin/controls/StaticLook.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

// The last argument 0 leaves a value already set in the environment alone, so a run can still
// choose another mode. As a namespace-scope constant it is evaluated before main, and so before a
// test creates a window.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// The page with the scan start recorded instead of queued.
class CRecordingPage : public CDBScanDlg {
 public:
  CRecordingPage(BOOL direct, CWnd* parent, bool shared = false) : CDBScanDlg(direct, parent), m_shared(shared) {}
  // One entry for each StartScan call, in order; the tests check its size to prove that exactly
  // one scan, or none, was asked for.
  std::vector<SLibraryScanChoice> started;

 protected:
  void StartScan(const SLibraryScanChoice& choice) override { started.push_back(choice); }
  // Answers with the constructor's value, so one run can play both kinds of installation whatever
  // the machine is set to.
  bool IsDataSharedBetweenUsers() const override { return m_shared; }

 private:
  bool m_shared;
};

// Keeps the notifications the page posts.
class CHost : public CWnd {
 public:
  bool Make() {
    return CreateEx(0, AfxRegisterWndClass(0), L"Import", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 700, 600, nullptr,
                    nullptr) != FALSE;
  }
  // Each pair is wParam and lParam. The tests expect wParam 1 after a start and 2 after a cancel.
  std::vector<std::pair<WPARAM, LPARAM>> notices;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Only the import message is recorded and answered here; everything else must go on to CWnd
    // for the window to work normally.
    if (message == CDBScanDlg::kImportDialogMessage) {
      notices.emplace_back(wParam, lParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

bool Checked(HWND page, int id) { return ::IsDlgButtonChecked(page, id) == BST_CHECKED; }
void Check(HWND page, int id, bool on) {
  ::SendDlgItemMessageW(page, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
std::wstring TextOf(HWND page, int id) {
  // Zero-filled, so an empty field gives an empty string; text beyond 1023 characters would be
  // cut.
  wchar_t text[1024] = {};
  ::GetDlgItemTextW(page, id, text, 1024);
  return text;
}
// Sends the command the button itself would send to its parent. SendMessage returns only after the
// page has handled it, so a recorded start is there at once, while a posted notification still
// needs Pump.
void PressStart(HWND page) {
  ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(page, IDOK)));
}

// What python3's configparser reads from the per-user program ini.
std::string IniByPython(const std::string& section, const std::string& key) {
  const std::string script =
      "import configparser,sys\n"
      "raw=open(sys.argv[1],'rb').read()\n"
      "text=raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe',b'\\xfe\\xff') else raw.decode('utf-8-sig')\n"
      "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
      "c.optionxform=str\n"
      "c.read_string(text)\n"
      "print(c.get(sys.argv[2],sys.argv[3],fallback='<none>'),end='')\n";
  // With "-c" Python puts "-c" itself into sys.argv[0], so the ini path, section and key arrive as
  // arguments 1 to 3.
  const auto r = sonvera::testing::RunTool({"python3", "-c", script, HostPath("user.ini"), section, key});
  // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
  // value.
  EXPECT_EQ(0, r.exitCode) << r.err;
  return r.out;
}

class DBScanDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static because the configuration manager is handed its address; a local factory would be
    // gone after SetUp while the tests still use the settings.
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    // If this fails, the test body is skipped but TearDown still runs, which is why TearDown
    // checks the handle before destroying the window.
    ASSERT_TRUE(host.Make());
    App().m_pMainWnd = &host;
    // First use: nothing stored, nothing loaded.
    g_regOVDBA_LastAddedDir = L"";
    // The settings are globals shared by all tests of the process. Without this reset, the folder
    // and flags of an earlier start would show up in a test that expects a first use.
    g_regOVDBA_LastScanFlags = static_cast<EMediaScanOpts>(0);
  }
  void TearDown() override {
    // Cleared before the window goes: in MFC, destroying the window that is still the main window
    // posts a quit message, which would disturb the message loops of later tests.
    App().m_pMainWnd = nullptr;
    if (host.GetSafeHwnd() != nullptr) host.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  // A fixture member, so it outlives the pages that the test bodies create with it as parent.
  CHost host;
};

}  // namespace

TEST_F(DBScanDlgTest, FirstUseShowsSubFoldersTickedAndOnlyTheOfferedOptions) {
  CRecordingPage page(FALSE, &host);
  ASSERT_TRUE(page.Create(CDBScanDlg::IDD, &host));
  // Hands over the name used in the head text, the default folder, and the window and message for
  // the page's answer.
  page.Activate(L"sonvera", L"D:\\Musik\\", host.GetSafeHwnd(), CDBScanDlg::kImportDialogMessage);
  const HWND p = page.GetSafeHwnd();
  EXPECT_TRUE(page.IsStarted());
  // The stored flags are 0 here, yet the subfolder box is ticked: with nothing stored the page
  // uses its own default instead of reading 0 as "all off".
  EXPECT_TRUE(Checked(p, CDBScanDlg::IDC_BUTTON4));
  EXPECT_FALSE(Checked(p, CDBScanDlg::IDC_BUTTON5));
  EXPECT_FALSE(Checked(p, CDBScanDlg::IDC_BUTTON8));
  EXPECT_EQ(L"D:\\Musik\\", TextOf(p, CDBScanDlg::IDC_EDIT1)) << "the default folder while none was started";
  // Position 0 means the text begins with this sentence; what follows it is not checked.
  EXPECT_EQ(0u, TextOf(p, CDBScanDlg::IDC_STATIC1).find(L"sonvera muss Dateien und Ordner importieren"));
  // The casts give the braced list a single element type; IDCANCEL and the page's enumerators
  // would not deduce one together.
  for (int hidden : {static_cast<int>(IDCANCEL), static_cast<int>(CDBScanDlg::IDC_BUTTON6),
                     static_cast<int>(CDBScanDlg::IDC_BUTTON7), static_cast<int>(CDBScanDlg::IDC_MAKE_PUBLIC)})
    EXPECT_FALSE(Visible(p, hidden)) << hidden;
  for (int shown : {static_cast<int>(IDOK), static_cast<int>(CDBScanDlg::IDC_BUTTON4),
                    static_cast<int>(CDBScanDlg::IDC_BUTTON5), static_cast<int>(CDBScanDlg::IDC_BUTTON8)})
    EXPECT_TRUE(Visible(p, shown)) << shown;
  page.DestroyWindow();
}

// The head's icon square (the skinned static of the layout) holds the
// program's icon, resource 110 of the program's module, for its look to draw.
TEST_F(DBScanDlgTest, TheHeadsIconSquareHoldsTheProgramsIcon) {
  // A 16 x 16 icon file of one 32-bit image.
  std::vector<BYTE> file(6 + 16 + 40 + 16 * 16 * 4 + 16 * 4, 0);
  // Writes little-endian, low byte first, as the icon format requires; put32 builds on it with the
  // low half first.
  auto put16 = [&](size_t at, int v) { file[at] = static_cast<BYTE>(v), file[at + 1] = static_cast<BYTE>(v >> 8); };
  auto put32 = [&](size_t at, int v) { put16(at, v), put16(at + 2, v >> 16); };
  // The 6-byte file header: type 1 for an icon, holding one image.
  put16(2, 1), put16(4, 1);
  file[6] = 16, file[7] = 16;
  // The rest of the directory entry: one plane, 32 bits, 40 + 1024 + 64 = 1128 bytes of image
  // data, starting at offset 6 + 16 = 22.
  put16(10, 1), put16(12, 32), put32(14, 40 + 16 * 16 * 4 + 16 * 4), put32(18, 22);
  // The bitmap header. Its height is 32 for a 16-pixel icon because it counts the colour rows and
  // the mask rows together.
  put32(22, 40), put32(26, 16), put32(30, 32), put16(34, 1), put16(36, 32);
  // Pixels start at 22 + 40 = 62 and are stored blue, green, red, alpha, so bytes 2 and 3 make
  // each one opaque red. The 64 mask bytes, 16 rows of 4, stay zero.
  for (size_t i = 62; i < 62 + 16 * 16 * 4; i += 4) file[i + 2] = 0xFF, file[i + 3] = 0xFF;
  sonvera::gdi::RegisterIconResource(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(110), false, file.data(),
                                     file.size());
  // LoadIcon returns a shared handle, the same one for repeated loads of one resource, so the
  // handles can be compared directly below.
  const HICON programIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(110));
  ASSERT_NE(programIcon, nullptr);

  CRecordingPage page(FALSE, &host);
  ASSERT_TRUE(page.Create(CDBScanDlg::IDD, &host));
  page.Activate(L"sonvera", L"D:\\Musik\\", host.GetSafeHwnd(), CDBScanDlg::kImportDialogMessage);
  // FromHandlePermanent finds only a C++ object really attached to the control and makes no
  // temporary wrapper, so a plain static fails the test here.
  auto* square =
      dynamic_cast<COV_Static*>(CWnd::FromHandlePermanent(::GetDlgItem(page.GetSafeHwnd(), CDBScanDlg::IDC_STATIC_ICON)));
  ASSERT_NE(square, nullptr) << "the icon square is not the layout's skinned static";
  ASSERT_NE(square->GetLook(), nullptr);
  EXPECT_EQ(programIcon, square->GetLook()->GetIcon()) << "the icon square holds no program icon";
  page.DestroyWindow();
}

TEST_F(DBScanDlgTest, StartStoresTheChoicesAndAFreshPageShowsThemAgain) {
  const std::filesystem::path music = HostPath("Musik");
  std::filesystem::create_directories(music);
  const std::wstring folder = WinPath("Musik");
  // The counters may already hold values from earlier use, so the test compares against these
  // starting points.
  const int kavrel = g_crmDATABASE_ScanKavrel, loudness = g_crmDATABASE_ScanLoudness;
  struct Case {
    bool subfolders, watch, loudness;
    // The expected flags combine 0x01 for subfolders, 0x02 for watching and 0x20 for loudness,
    // with 0x08 set in all three cases. The first case is 0x20 + 0x08 + 0x02 = 0x2A.
    DWORD flags;
  } cases[] = {
      {false, true, true, 0x2A},
      {true, false, false, 0x09},
      {true, true, false, 0x0B},
  };
  int expectedLoudness = loudness;
  for (const Case& c : cases) {
    {
      CRecordingPage page(FALSE, &host);
      ASSERT_TRUE(page.Create(CDBScanDlg::IDD, &host));
      page.Activate(L"sonvera", nullptr, host.GetSafeHwnd(), CDBScanDlg::kImportDialogMessage);
      const HWND p = page.GetSafeHwnd();
      ::SetDlgItemTextW(p, CDBScanDlg::IDC_EDIT1, folder.c_str());
      // BM_SETCHECK changes the box without a click notification, so the choices below can be
      // right only if the page reads the boxes when Start is pressed.
      Check(p, CDBScanDlg::IDC_BUTTON4, c.subfolders);
      Check(p, CDBScanDlg::IDC_BUTTON5, c.watch);
      Check(p, CDBScanDlg::IDC_BUTTON8, c.loudness);
      // Drops anything received before, so the single notice counted below belongs to this start.
      host.notices.clear();
      PressStart(p);
      Pump();
      ASSERT_EQ(1u, page.started.size());
      const SLibraryScanChoice& started = page.started[0];
      EXPECT_EQ(folder, std::wstring(started.folder));
      EXPECT_EQ(c.subfolders, started.includeSubfolders);
      EXPECT_EQ(c.watch, started.watch);
      EXPECT_EQ(c.loudness, started.measureLoudness);
      EXPECT_FALSE(started.shareForAllUsers);
      ASSERT_EQ(1u, host.notices.size());
      EXPECT_EQ(1u, host.notices[0].first);
      EXPECT_EQ(0, host.notices[0].second);
      EXPECT_EQ(c.flags, static_cast<DWORD>(g_regOVDBA_LastScanFlags.m_Value));
      page.DestroyWindow();
    }
    if (c.loudness) ++expectedLoudness;
    // What reaches the file, as an outside reader sees it.
    FlushIniCache(false);
    // The file holds the flags in decimal: 0x2A is read back as "42".
    EXPECT_EQ(std::to_string(c.flags), IniByPython("OVDBA", "LastScanFlags"));
    // Narrows character by character, which is correct only while the test path is plain ASCII.
    std::string expectedFolder(folder.begin(), folder.end());
    EXPECT_EQ(expectedFolder, IniByPython("OVDBA", "LastAddedDir"));
    // The next start: the settings come from the file, the page shows them.
    FlushIniCache(true);
    // Blanks the values in memory, so that the folder and ticks on the next page have to come from
    // the Load calls.
    g_regOVDBA_LastAddedDir = L"";
    g_regOVDBA_LastScanFlags = static_cast<EMediaScanOpts>(0);
    g_regOVDBA_LastAddedDir.Load();
    g_regOVDBA_LastScanFlags.Load();
    CRecordingPage again(FALSE, &host);
    ASSERT_TRUE(again.Create(CDBScanDlg::IDD, &host));
    // The default folder differs on purpose: seeing the stored folder proves that it wins over the
    // default.
    again.Activate(L"sonvera", L"C:\\Anderswo\\", host.GetSafeHwnd(), CDBScanDlg::kImportDialogMessage);
    const HWND a = again.GetSafeHwnd();
    EXPECT_EQ(folder, TextOf(a, CDBScanDlg::IDC_EDIT1));
    EXPECT_EQ(c.subfolders, Checked(a, CDBScanDlg::IDC_BUTTON4));
    EXPECT_EQ(c.watch, Checked(a, CDBScanDlg::IDC_BUTTON5));
    EXPECT_EQ(c.loudness, Checked(a, CDBScanDlg::IDC_BUTTON8));
    again.DestroyWindow();
  }
  // The sound analysis is counted on every start, loudness when asked for.
  EXPECT_EQ(kavrel + 3, static_cast<int>(g_crmDATABASE_ScanKavrel));
  EXPECT_EQ(expectedLoudness, static_cast<int>(g_crmDATABASE_ScanLoudness));
}

TEST_F(DBScanDlgTest, CancelNotifiesTwoAndASecondActivationKeepsTheTypedFolder) {
  CRecordingPage page(FALSE, &host);
  ASSERT_TRUE(page.Create(CDBScanDlg::IDD, &host));
  page.Activate(L"sonvera", L"D:\\Erst\\", host.GetSafeHwnd(), CDBScanDlg::kImportDialogMessage);
  const HWND p = page.GetSafeHwnd();
  ::SetDlgItemTextW(p, CDBScanDlg::IDC_EDIT1, L"D:\\Getippt\\");
  // Passes another name, another folder, no window and message 0. The cancel below must still
  // reach the host, so the first activation's target has to stay in force.
  page.Activate(L"anders", L"D:\\Zweit\\", nullptr, 0);
  EXPECT_EQ(L"D:\\Getippt\\", TextOf(p, CDBScanDlg::IDC_EDIT1));
  host.notices.clear();
  page.OnCancel();
  Pump();
  ASSERT_EQ(1u, host.notices.size());
  EXPECT_EQ(2u, host.notices[0].first);
  EXPECT_TRUE(page.started.empty());
  EXPECT_TRUE(::IsWindow(p)) << "the host decides about the page";
  page.DestroyWindow();
}

TEST_F(DBScanDlgTest, SharingCountsOnlyWhereTheInstallationSharesData) {
  for (bool shared : {false, true}) {
    CRecordingPage page(FALSE, &host, shared);
    ASSERT_TRUE(page.Create(CDBScanDlg::IDD, &host));
    page.Activate(L"sonvera", L"D:\\Musik\\", host.GetSafeHwnd(), CDBScanDlg::kImportDialogMessage);
    const HWND p = page.GetSafeHwnd();
    EXPECT_EQ(shared, Visible(p, CDBScanDlg::IDC_MAKE_PUBLIC));
    // The tick is set even where the box is hidden, to show that the start ignores it there.
    Check(p, CDBScanDlg::IDC_MAKE_PUBLIC, true);
    PressStart(p);
    ASSERT_EQ(1u, page.started.size());
    EXPECT_EQ(shared, page.started[0].shareForAllUsers);
    EXPECT_EQ(shared, (static_cast<DWORD>(g_regOVDBA_LastScanFlags.m_Value) & 0x04) != 0);
    page.DestroyWindow();
  }
}

namespace {

class CRecordingFrame : public CImportMusicDlg {
 public:
  using CImportMusicDlg::CImportMusicDlg;
  // Not owning: the frame holds the page. It is read after DoModal, so it relies on the frame
  // keeping the page object until the frame itself ends.
  CRecordingPage* recording = nullptr;

 protected:
  std::unique_ptr<CDBScanDlg> CreatePage(BOOL direct) override {
    auto page = std::make_unique<CRecordingPage>(direct, nullptr);
    // Taken before the return hands ownership to the caller.
    recording = page.get();
    return page;
  }
};

}  // namespace

TEST_F(DBScanDlgTest, TheImportFrameEndsWithThePagesAnswer) {
  MainWindow owner;
  ASSERT_TRUE(owner.Make());
  App().m_pMainWnd = &owner;
  struct Case {
    bool start;
    INT_PTR result;
    int pageResult;
  } cases[] = {{true, IDOK, 1}, {false, IDCANCEL, 0}};
  for (const Case& c : cases) {
    // Queued before DoModal, which does not return until the dialog has ended; the action then
    // works on the open frame.
    owner.Script({[&](HWND frame) {
      // Looks through the frame's direct children for the one that contains the folder field; that
      // child is the page.
      HWND page = ::FindWindowExW(frame, nullptr, nullptr, nullptr);
      while (page != nullptr && ::GetDlgItem(page, CDBScanDlg::IDC_EDIT1) == nullptr)
        page = ::FindWindowExW(frame, page, nullptr, nullptr);
      if (page == nullptr) return;
      if (c.start) {
        ::SetDlgItemTextW(page, CDBScanDlg::IDC_EDIT1, L"D:\\Rahmen\\");
        PressStart(page);
      } else {
        ::SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      }
    }});
    CRecordingFrame frame(L"sonvera", FALSE, &owner);
    EXPECT_EQ(c.result, frame.DoModal());
    EXPECT_EQ(c.pageResult, frame.GetPageResult());
    ASSERT_NE(nullptr, frame.recording);
    EXPECT_EQ(c.start ? 1u : 0u, frame.recording->started.size());
    if (c.start) { EXPECT_EQ(std::wstring(L"D:\\Rahmen\\"), std::wstring(frame.recording->started[0].folder)); }
  }
  // Points the application back to the fixture's window before the local owner is destroyed.
  App().m_pMainWnd = &host;
  owner.DestroyWindow();
}

TEST_F(DBScanDlgTest, TheDirectChoiceAsksWithTheImportChooserFirst) {
  MainWindow owner;
  ASSERT_TRUE(owner.Make());
  App().m_pMainWnd = &owner;
  std::filesystem::create_directories(HostPath("Direkt"));
  const std::wstring folder = WinPath("Direkt") + L"\\";
  // Activate gets no default folder below, so the stored one is what the chooser must open with.
  g_regOVDBA_LastAddedDir = folder.c_str();
  struct Case {
    UINT press;
    size_t started;
    WPARAM notice;
  } cases[] = {{IDOK, 1, 1}, {IDCANCEL, 0, 2}};
  for (const Case& c : cases) {
    // A new window for each case starts with no notices, and being separate from the page's parent
    // it shows that the answer goes to the handle given to Activate.
    CHost notify;
    ASSERT_TRUE(notify.Make());
    // Stays empty if the chooser never opens, which then fails the comparison with the folder.
    std::wstring asked;
    owner.Script({[&](HWND chooser) {
      asked = TextOf(chooser, CChooseFolderDlg::IDC_EDIT_PATH);
      ::SendMessageW(chooser, WM_COMMAND, MAKEWPARAM(c.press, BN_CLICKED), 0);
    }});
    CRecordingPage page(TRUE, &owner);
    ASSERT_TRUE(page.Create(CDBScanDlg::IDD, &owner));
    page.Activate(L"sonvera", nullptr, notify.GetSafeHwnd(), CDBScanDlg::kImportDialogMessage);
    Pump();
    EXPECT_EQ(folder, asked) << "the chooser starts at the page's folder";
    ASSERT_EQ(c.started, page.started.size());
    if (c.started) { EXPECT_EQ(folder, std::wstring(page.started[0].folder)); }
    ASSERT_EQ(1u, notify.notices.size());
    EXPECT_EQ(c.notice, notify.notices[0].first);
    page.DestroyWindow();
    notify.DestroyWindow();
  }
  App().m_pMainWnd = &host;
  owner.DestroyWindow();
}

// The page's own "Abbrechen" stays hidden; the frame's "Schließen" below
// the page is there to be clicked, and a click ends the import as cancelled
// with no scan started.
TEST_F(DBScanDlgTest, TheImportFramesCloseButtonBelowThePageCancels) {
  MainWindow owner;
  ASSERT_TRUE(owner.Make());
  App().m_pMainWnd = &owner;
  std::wstring text;
  // All start as false, so the test also fails if the scripted action stops early or never runs.
  bool shown = false, belowThePage = false, pageCancelHidden = false;
  owner.Script({[&](HWND frame) {
    HWND close = ::GetDlgItem(frame, IDCANCEL);
    if (close == nullptr) return;
    shown = ::IsWindowVisible(close) && ::IsWindowEnabled(close);
    wchar_t caption[64] = {};
    ::GetWindowTextW(close, caption, 64);
    text = caption;
    HWND page = ::FindWindowExW(frame, nullptr, nullptr, nullptr);
    while (page != nullptr && ::GetDlgItem(page, CDBScanDlg::IDC_EDIT1) == nullptr)
      page = ::FindWindowExW(frame, page, nullptr, nullptr);
    if (page == nullptr) return;
    pageCancelHidden = !::IsWindowVisible(::GetDlgItem(page, IDCANCEL));
    // Window rectangles are in screen coordinates but the client rectangle is not, so it is mapped
    // to the screen before the comparison.
    RECT pageRect{}, closeRect{}, client{};
    ::GetWindowRect(page, &pageRect);
    ::GetWindowRect(close, &closeRect);
    ::GetClientRect(frame, &client);
    ::MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // Screen y grows downwards: the button must begin at or under the page's lower edge and end
    // within the frame's client area.
    belowThePage = closeRect.top >= pageRect.bottom && closeRect.bottom <= client.bottom;
    // Comes last, since the click ends the dialog and its windows could no longer be measured.
    ClickOn(close);
  }});
  CRecordingFrame frame(L"sonvera", FALSE, &owner);
  EXPECT_EQ(IDCANCEL, frame.DoModal());
  EXPECT_TRUE(shown) << "no close button on the frame";
  EXPECT_EQ(std::wstring(L"Schlie\u00dfen"), text);
  EXPECT_TRUE(belowThePage) << "the close button is not below the page inside the frame";
  EXPECT_TRUE(pageCancelHidden);
  ASSERT_NE(nullptr, frame.recording);
  EXPECT_TRUE(frame.recording->started.empty());
  App().m_pMainWnd = &host;
  owner.DestroyWindow();
}

// What the user types when the frame opens goes into the folder field: the
// focus is there, not on the frame's first button.
TEST_F(DBScanDlgTest, TheImportFrameOpensWithTheFocusInTheFolderField) {
  MainWindow owner;
  ASSERT_TRUE(owner.Make());
  App().m_pMainWnd = &owner;
  bool inField = false;
  owner.Script({[&](HWND frame) {
    HWND page = ::FindWindowExW(frame, nullptr, nullptr, nullptr);
    while (page != nullptr && ::GetDlgItem(page, CDBScanDlg::IDC_EDIT1) == nullptr)
      page = ::FindWindowExW(frame, page, nullptr, nullptr);
    if (page == nullptr) return;
    // GetFocus sees only the calling thread's focus, and it must be asked before the click below,
    // which closes the frame.
    inField = ::GetFocus() == ::GetDlgItem(page, CDBScanDlg::IDC_EDIT1);
    ClickOn(::GetDlgItem(frame, IDCANCEL));
  }});
  CRecordingFrame frame(L"sonvera", FALSE, &owner);
  EXPECT_EQ(IDCANCEL, frame.DoModal());
  EXPECT_TRUE(inField) << "the focus is not in the folder field";
  App().m_pMainWnd = &host;
  owner.DestroyWindow();
}
