// The drive an import from CD or DVD reads: none, one and several loaded
// drives; the dialog's radio buttons over real CD drives of the file layer
// (drives.ini and a mount table naming them iso9660), its OK and Cancel; and
// the main window's "CD importieren..." that asks it.
#include "mainwindow/SelectImportSource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/Raradado.h"
#include "disc/DriveManager.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/HostDirs.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

CRaradaDoApp& App() { return mwtest::App("importsource"); }

constexpr int kD = 3, kE = 4, kF = 5, kG = 6, kH = 7;

// What the dialog showed, and what the "user" does in it.
struct Seen {
  std::vector<std::wstring> texts;  // of the visible radio buttons, in order
  int hidden = 0;                   // radio buttons left hidden
  int shown = 0;                    // times the dialog was shown
  int asked = 0;                    // times the no-disc question was asked
};

// The drive manager's answers replaced by a set of loaded drives, the
// question answered by a list of answers, and the dialog driven by `press`
// (the radio button to click, then OK; -1 Cancel).
class FakeSelect : public CSelectImportSource {
 public:
  FakeSelect(Seen& seen, std::set<int> loaded, std::set<int> audio, int press, bool fakeDrives = true)
      : CSelectImportSource(nullptr),
        m_seen(seen),
        m_loaded(std::move(loaded)),
        m_audio(std::move(audio)),
        m_press(press),
        m_fakeDrives(fakeDrives) {}
  std::vector<bool> answers;     // Retry (true) or Cancel
  std::set<int> loadOnRetry;     // drives that hold a disc after the first Retry

 protected:
  bool IsLoadedCdDrive(int drive) override {
    return m_fakeDrives ? m_loaded.count(drive) != 0 : CSelectImportSource::IsLoadedCdDrive(drive);
  }
  bool IsAudioCD(int drive) override {
    return m_fakeDrives ? m_audio.count(drive) != 0 : CSelectImportSource::IsAudioCD(drive);
  }
  bool AskForDisc() override {
    const bool retry = m_seen.asked < static_cast<int>(answers.size()) && answers[m_seen.asked];
    ++m_seen.asked;
    if (retry) m_loaded.insert(loadOnRetry.begin(), loadOnRetry.end());
    return retry;
  }
  INT_PTR ShowModal() override {
    ++m_seen.shown;
    return CSelectImportSource::ShowModal();
  }
  BOOL OnInitDialog() override {
    const BOOL result = CSelectImportSource::OnInitDialog();
    for (UINT id : kRadioIds) {
      HWND radio = ::GetDlgItem(m_hWnd, static_cast<int>(id));
      if (radio == nullptr) continue;
      if ((::GetWindowLongW(radio, GWL_STYLE) & WS_VISIBLE) == 0) {
        ++m_seen.hidden;
        continue;
      }
      wchar_t text[200] = {};
      ::GetWindowTextW(radio, text, static_cast<int>(std::size(text)));
      m_seen.texts.push_back(text);
    }
    // The user's answer comes through the message queue, as clicks do.
    if (m_press >= 0) {
      ::PostMessageW(::GetDlgItem(m_hWnd, static_cast<int>(kRadioIds[m_press])), BM_CLICK, 0, 0);
      ::PostMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    } else {
      ::PostMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    return result;
  }

 private:
  Seen& m_seen;
  std::set<int> m_loaded, m_audio;
  int m_press;
  bool m_fakeDrives;
};

class SelectImportSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    RegisterSkinnedControlsWithDesigner();
  }
  COVGUIUtils utils;
};

TEST_F(SelectImportSourceTest, NoneOneOrSeveralDrives) {
  struct Case {
    const char* what;
    std::set<int> loaded;
    std::vector<bool> answers;
    std::set<int> loadOnRetry;
    int press;
    int expected, shown, asked;
  } cases[] = {
      {"one drive: no dialog", {kE}, {}, {}, -1, kE, 0, 0},
      {"no drive, Cancel", {}, {false}, {}, 0, -1, 0, 1},
      {"no drive, Retry with a disc, then it", {}, {true}, {kG}, -1, kG, 0, 1},
      {"no drive, Retry without one, Cancel", {}, {true, false}, {}, 0, -1, 0, 2},
      {"three drives, the second", {kD, kF, kH}, {}, {}, 1, kF, 1, 0},
      {"three drives, the first", {kD, kF, kH}, {}, {}, 0, kD, 1, 0},
      {"two drives, Cancel", {kD, kF}, {}, {}, -1, -1, 1, 0},
  };
  for (const Case& c : cases) {
    Seen seen;
    FakeSelect select(seen, c.loaded, {}, c.press);
    select.answers = c.answers;
    select.loadOnRetry = c.loadOnRetry;
    EXPECT_EQ(select.SelectDrive(), c.expected) << c.what;
    EXPECT_EQ(seen.shown, c.shown) << c.what;
    EXPECT_EQ(seen.asked, c.asked) << c.what;
  }
}

TEST_F(SelectImportSourceTest, DrivesPastTheFourthGetNoButton) {
  Seen seen;
  FakeSelect select(seen, {kD, kE, kF, kG, kH}, {kE}, 3);
  EXPECT_EQ(select.SelectDrive(), kG);
  EXPECT_EQ(select.GetDrives().size(), 5u);
  ASSERT_EQ(seen.texts.size(), 4u);
  EXPECT_EQ(seen.texts[0], L"Laufwerk D:\\ enth\u00e4lt eine Daten-CD");
  EXPECT_EQ(seen.texts[1], L"Laufwerk E:\\ enth\u00e4lt eine Audio-CD");
  EXPECT_EQ(seen.texts[3], L"Laufwerk G:\\ enth\u00e4lt eine Daten-CD");
}

// Two CD drives of the file layer: D: with an audio CD (its tracks as
// "*.cda" files), F: with a data disc; E: a plain folder drive.
class SelectImportSourceDrives : public SelectImportSourceTest {
 protected:
  void SetUp() override {
    SelectImportSourceTest::SetUp();
    root_ = sonvera::testing::TestRoot() + "/importsource-drives";
    fs::remove_all(root_);
    for (const char* d : {"d", "e", "f"}) fs::create_directories(root_ + "/" + d);
    std::ofstream(root_ + "/d/Track01.cda") << "RIFF";
    std::ofstream(root_ + "/d/Track02.cda") << "RIFF";
    std::ofstream(root_ + "/f/readme.txt") << "data";
    fs::create_directories(sonvera::win32::HostConfigDir());
    Write(sonvera::win32::HostConfigDir() + "/drives.ini",
          "[Drives]\nD=" + root_ + "/d\nE=" + root_ + "/e\nF=" + root_ + "/f\n");
    std::ifstream real("/proc/self/mounts");
    std::string mounts((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    mounts += "/dev/sr0 " + root_ + "/d iso9660 ro 0 0\n/dev/sr1 " + root_ + "/f iso9660 ro 0 0\n";
    Write(root_ + "/mounts", mounts);
    setenv("SONVERA_MOUNTS_FILE", (root_ + "/mounts").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SONVERA_MOUNTS_FILE");
    Write(sonvera::win32::HostConfigDir() + "/drives.ini", "[Drives]\n");
    // The drive manager learns now, while no main window hears its notices,
    // that the test's letters are gone (a later test of this program would
    // get them). A letter that went away is reported by the drive's first
    // check and again by the first one after its next check time: the drive
    // is checked until its letter is no longer present.
    if (CDriveManager* manager = CDriveManager::GetInstance()) {
      manager->RefreshLogicalDrives();
      for (int drive : {kD, kE, kF})
        for (int tries = 0; tries < 400; ++tries) {
          CLockedDrivePtr<CManagedDrive> locked;
          manager->LockDrive(drive, locked);
          if (locked.IsEmpty() || !locked->IsLetterPresent()) break;
          Sleep(5);
        }
    }
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path + ".new") << text;
    std::rename((path + ".new").c_str(), path.c_str());
  }
  std::string root_;
};

TEST_F(SelectImportSourceDrives, TwoLoadedDrivesGiveTwoButtonsInLetterOrder) {
  Seen seen;
  FakeSelect select(seen, {}, {}, 1, false);
  EXPECT_EQ(select.SelectDrive(), kF);
  EXPECT_EQ((std::vector<int>(select.GetDrives())), (std::vector<int>{kD, kF}));
  EXPECT_EQ(seen.shown, 1);
  ASSERT_EQ(seen.texts.size(), 2u);
  EXPECT_EQ(seen.texts[0], L"Laufwerk D:\\ enth\u00e4lt eine Audio-CD");
  EXPECT_EQ(seen.texts[1], L"Laufwerk F:\\ enth\u00e4lt eine Daten-CD");
  EXPECT_EQ(seen.hidden, 2);

  Seen cancelled;
  FakeSelect other(cancelled, {}, {}, -1, false);
  EXPECT_EQ(other.SelectDrive(), -1);
  EXPECT_EQ(cancelled.shown, 1);
}

// "CD importieren..." of the main window asks the dialog; a data disc ends
// with the hint how to pick its files.
class RecordingBox : public IAppMessageBox {
 public:
  std::vector<UINT> ids;
  int Show(const wchar_t*, UINT, UINT promptId) override {
    ids.push_back(promptId);
    return IDOK;
  }
};

Seen g_commandSeen;
int g_commandPress = 0;
std::unique_ptr<CSelectImportSource> MakeFake(CWnd*) {
  return std::make_unique<FakeSelect>(g_commandSeen, std::set<int>{kD, kF}, std::set<int>{kD}, g_commandPress);
}

TEST_F(SelectImportSourceTest, TheImportCommandAsksForTheDrive) {
  auto window = std::make_unique<CJorvoGUI_Sonvera>();
  ASSERT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
  mwtest::Pump();
  RecordingBox box;
  IAppMessageBox* old = SetAppMessageBox(&box);
  CSelectImportSource::CFactory previous = CSelectImportSource::SetFactory(&MakeFake);

  g_commandSeen = Seen{};
  g_commandPress = 1;  // F:, the data disc
  window->SendMessage(WM_COMMAND, 6827, 0);
  EXPECT_EQ(g_commandSeen.shown, 1);
  EXPECT_EQ(g_commandSeen.texts.size(), 2u);
  EXPECT_EQ(box.ids, (std::vector<UINT>{64871}));

  box.ids.clear();
  g_commandSeen = Seen{};
  g_commandPress = -1;  // given up: nothing more
  window->SendMessage(WM_COMMAND, 6827, 0);
  EXPECT_EQ(g_commandSeen.shown, 1);
  EXPECT_TRUE(box.ids.empty());

  CSelectImportSource::SetFactory(previous);
  SetAppMessageBox(old);
  window->DestroyWindow();
  window.reset();
  mwtest::Pump();
}

}  // namespace
