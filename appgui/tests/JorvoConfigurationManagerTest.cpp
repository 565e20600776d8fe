// The player's configuration manager: its questions and reports go through
// the player's message box, the switches between shared and per-user
// settings are counted, and its ini files keep their quotes.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "appgui/JorvoConfigurationManager.h"
#include "appgui/ListColumnTable.h"
#include "appgui/tests/AppGuiTestSupport.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/CRMCounterTable.h"
#include "platform/win32/system/SystemInfo.h"
#include "skin/controls/SkinnedControls.h"

using namespace infodlg_test;
using CInfo = CBaseInformationDlg<>;

namespace {

// Every text of a box's children, joined.
std::wstring BoxText(HWND box) {
  // Only direct children are walked, in z-order. The bar after each text keeps a later search from
  // matching across two controls.
  std::wstring all;
  for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    // Zeroed anew for each child, so a child without text adds just its bar; a text above 2047
    // characters is cut.
    wchar_t text[2048] = {};
    ::GetWindowTextW(child, text, 2048);
    all += text;
    all += L"|";
  }
  return all;
}

// The main window is a real one and is made the program's main window, because its script is what
// answers the boxes that the manager brings up.
class JorvoConfigurationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetFactory keeps the address and TearDown does not take it back, so the factory has to
    // outlive the fixture.
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    CInfo::CreateStoredAnswers();
    // A failure here skips the test body but not TearDown, which is why TearDown checks the handle
    // before destroying the window.
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
  }
  void TearDown() override {
    // Withdrawn before the window goes, so that the program never points at a destroyed main
    // window.
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    CInfo::DestroyStoredAnswers();
    Pump();
  }
  // Runs `show` with one box up: its text is kept and `answer` ends it.
  std::wstring Shown(const std::function<void()>& show, int answer) {
    std::wstring seen;
    // The step writes to the local `seen` by reference, so the box has to open and end within
    // show(). If no box comes, the text stays empty and the callers' searches fail.
    main.Script({[&](HWND box) {
      seen = BoxText(box);
      // A box that is an MFC dialog is ended through its own object; one without a permanent CWnd
      // gives null here and is ended through the Win32 call.
      if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(box)))
        dialog->EndDialog(answer);
      else
        ::EndDialog(box, answer);
    }});
    show();
    return seen;
  }
  MainWindow main;
};

TEST_F(JorvoConfigurationManagerTest, TheQuestionsNameTheUserAndAnswerYesOnly) {
  CJorvoConfigurationManager manager;
  wchar_t user[258] = {};
  // Goes in as the buffer's capacity in characters and comes back as the length of the name with
  // its terminator.
  DWORD size = 258;
  ASSERT_TRUE(GetUserNameW(user, &size));
  // Starts as the opposite of the expected answer, as `no` does below, so a call that never ran
  // cannot pass.
  bool yes = false;
  const std::wstring perUser = Shown([&] { yes = manager.ConfirmUserProfileSwitch(true); }, IDYES);
  EXPECT_TRUE(yes);
  EXPECT_NE(perUser.find(L"Windows-Nutzer \"" + std::wstring(user) + L"\" \u00fcbernehmen?"), std::wstring::npos)
      << std::string(perUser.begin(), perUser.end());
  bool no = true;
  const std::wstring shared = Shown([&] { no = manager.ConfirmUserProfileSwitch(false); }, IDNO);
  EXPECT_FALSE(no);
  EXPECT_NE(shared.find(L"als Einstellungen f\u00fcr alle Nutzer"), std::wstring::npos);
}

TEST_F(JorvoConfigurationManagerTest, ReportsCarryTheFileAndTheSystemsText) {
  CJorvoConfigurationManager manager;
  const std::wstring missing = Shown([&] { manager.OnDefaultFileMissing(L"surface.ini"); }, IDOK);
  EXPECT_NE(missing.find(L"Datei\"surface.ini\" kann nicht gefunden werden!"), std::wstring::npos);
  EXPECT_NE(missing.find(L"Bitte installieren Sie sonvera noch einmal!"), std::wstring::npos);
  // The expected text is fetched from the system for the same error 80, so the test holds in
  // whatever language Windows reports it.
  wchar_t system[512] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 80, 0, system, 512, nullptr);
  // An empty text would be found in any string, and the last check would then prove nothing.
  ASSERT_NE(system[0], 0);
  const std::wstring folder = Shown([&] { manager.OnCreateFolderFailed(L"C:\\Daten\\sonvera", 80); }, IDOK);
  EXPECT_NE(folder.find(L"Folder \"C:\\Daten\\sonvera\" could not be created."), std::wstring::npos);
  EXPECT_NE(folder.find(system), std::wstring::npos);
}

TEST_F(JorvoConfigurationManagerTest, OnlyAChangeOfModeIsCounted) {
  CJorvoConfigurationManager manager;
  // The mode found at the start is not fixed by the test, so the expectations are written relative
  // to it.
  const bool current = manager.UsesUserProfiles();
  // The counters are global and may have moved earlier; only the difference from here on counts.
  const int enabled = g_crmMULTIUSER_Enable.GetValue();
  const int disabled = g_crmMULTIUSER_Disable.GetValue();
  // The same mode: nothing counted, nothing asked.
  main.Script({});
  manager.SetUseUserProfiles(current);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(g_crmMULTIUSER_Enable.GetValue(), enabled);
  EXPECT_EQ(g_crmMULTIUSER_Disable.GetValue(), disabled);
  // The answer is No, yet the switch still has to be counted.
  Shown([&] { manager.SetUseUserProfiles(!current); }, IDNO);
  // From shared settings (current false) enable rises by 1 and disable stays; from per-user
  // settings (current true) it is the other way round.
  EXPECT_EQ(g_crmMULTIUSER_Enable.GetValue(), enabled + (current ? 0 : 1));
  EXPECT_EQ(g_crmMULTIUSER_Disable.GetValue(), disabled + (current ? 1 : 0));
  EXPECT_FALSE(manager.StripIniQuotes());
}

// The player's manager with its program and shell folders below a test
// folder of its own, so that it reads that folder's "Install.cfg".
class PlacedManager : public CJorvoConfigurationManager {
 public:
  // The base has to end in a slash, since the names are appended to it directly.
  explicit PlacedManager(const std::string& base) {
    for (const char* name : {"Player", "appdata", "commonappdata", "commondocs", "documents"})
      std::filesystem::create_directories(base + name);
    // Folders get a closing backslash; the program file further down is a full path and gets none.
    const auto folder = [&](const char* name) { return appguitest::Mapped(base + name) + L"\\"; };
    m_folders[OvOSAL::OvPath::eAppData] = folder("appdata");
    m_folders[OvOSAL::OvPath::eCommonAppData] = folder("commonappdata");
    m_folders[OvOSAL::OvPath::eCommonDocuments] = folder("commondocs");
    m_folders[OvOSAL::OvPath::eMyDocuments] = folder("documents");
    m_folders[OvOSAL::OvPath::eApplicationFolder] = folder("Player");
    m_folders[OvOSAL::OvPath::eApplicationFile] = appguitest::Mapped(base + "Player/sonvera.exe");
  }
  OvOSAL::OvPath GetSpecialFolder(OvOSAL::OvPath::ESpecialFolders which) override {
    auto it = m_folders.find(which);
    // A folder that was not placed comes back as an empty path instead of a real one of the
    // machine.
    return it == m_folders.end() ? OvOSAL::OvPath() : OvOSAL::OvPath(it->second.c_str());
  }

 private:
  std::map<int, std::wstring> m_folders;
};

// Holds a borrowed manager that the test exchanges per case; it is null between cases.
class PlacedFactory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override { return manager; }
  OvConfigurationManager* manager = nullptr;
};

TEST(JorvoConfigurationManagerLists, TheOwnerColumnIsOfferedWhereTheInstallationSharesTheData) {
  // The factory is process-wide, so the one found here is put back at the end.
  OvConfigurationManagerFactory* before = OvConfigurationManager::GetFactory();
  PlacedFactory factory;
  OvConfigurationManager::SetFactory(&factory);
  // The accessor returns a reference, so this clears the installed query; finding one afterwards
  // proves that the install call set it.
  CListColumnTable::UserDataSharedQuery() = nullptr;
  InstallJorvoConfigurationManagerFactory();
  EXPECT_EQ(OvConfigurationManager::GetFactory(), &factory) << "a factory already set stays";
  ASSERT_TRUE(CListColumnTable::UserDataSharedQuery());
  struct Case {
    const char* installCfg;  // beside the program; null: none
    bool shared;
  } cases[] = {
      {nullptr, false},
      {"[install]\r\nUserShareConfigAndData=1\r\n", true},
      {"[install]\r\nUserShareConfigAndData=0\r\n", false},
      {"[other]\r\nUserShareConfigAndData=1\r\n", false},
  };
  for (const Case& c : cases) {
    const std::string base = appguitest::MakeFolder("shared");
    PlacedManager manager(base);
    // Written after the manager is built, because its constructor makes the Player folder.
    if (c.installCfg != nullptr) appguitest::WriteText(base + "Player/Install.cfg", c.installCfg);
    factory.manager = &manager;
    // The same table is asked in each case, so it has to ask the current manager anew: the first
    // answer, false, would be wrong for the second case.
    const CListColumnTable& table = CListColumnTable::Instance();
    EXPECT_EQ(table.IsAvailable(eColOwner), c.shared) << (c.installCfg ? c.installCfg : "none");
    EXPECT_EQ(CListColumnSet(1).Contains(eColOwner), c.shared);
    EXPECT_TRUE(table.IsAvailable(eColArtist));
    // Cleared while the manager still exists, since it goes out of scope with this pass.
    factory.manager = nullptr;
  }
  CListColumnTable::UserDataSharedQuery() = nullptr;
  OvConfigurationManager::SetFactory(before);
}

}  // namespace
