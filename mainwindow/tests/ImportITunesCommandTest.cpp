// "iTunes-Datenbank importieren..." through a real (headless) main window on
// the default skin: the command runs the installed import over the window,
// which opens the "iTunes Import" dialog; its Cancel queues nothing. Without
// an installed import the command is not the window's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Raradado.h"
#include "config/ConfigurationManager.h"
#include "mainwindow/ImportITunesCommand.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "playlists/ITunesManager.h"
#include "playlists/PlaylistITunesXML.h"
#include "scanning/ITunesImport.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using mwtest::Pump;

CRaradaDoApp& App() { return mwtest::App("itunes"); }

// The first visible window of this thread over the main window, cancelled
// and closed from a timer of the modal loop; its title kept.
HWND g_owner = nullptr;
HWND g_closed = nullptr;
std::wstring g_closedTitle;

BOOL CALLBACK FindOpened(HWND hwnd, LPARAM result) {
  if (hwnd == g_owner || !::IsWindowVisible(hwnd)) return TRUE;
  if (::GetWindow(hwnd, GW_OWNER) != g_owner && ::GetParent(hwnd) != g_owner && ::GetWindow(hwnd, GW_OWNER) != nullptr)
    return TRUE;
  *reinterpret_cast<HWND*>(result) = hwnd;
  return FALSE;
}

void CALLBACK CloseOpened(HWND, UINT, UINT_PTR id, DWORD) {
  HWND opened = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), &FindOpened, reinterpret_cast<LPARAM>(&opened));
  if (opened == nullptr) return;
  ::KillTimer(nullptr, id);
  g_closed = opened;
  wchar_t title[256] = {};
  ::GetWindowTextW(opened, title, 256);
  g_closedTitle = title;
  ::PostMessageW(opened, WM_COMMAND, IDCANCEL, 0);
}

CWnd* g_parent = nullptr;
int g_runs = 0;
bool g_queued = true;
bool RunRealImport(CWnd* parent) {
  ++g_runs;
  g_parent = parent;
  g_queued = ImportITunesLibrary(parent);
  return g_queued;
}

class ImportITunesCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    RegisterSkinnedControlsWithDesigner();
    g_runs = 0;
    g_parent = nullptr;
    g_closed = nullptr;
    g_closedTitle.clear();
  }
  void TearDown() override {
    SetITunesImportRunner(nullptr);
    Pump();
  }
  COVGUIUtils utils;
};

TEST_F(ImportITunesCommandTest, TheCommandOpensTheImportDialogOverTheWindow) {
  auto window = std::make_unique<CJorvoGUI_Sonvera>();
  ASSERT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
  Pump();
  g_owner = window->GetSafeHwnd();

  // Nothing installed: the window runs no import.
  ::SendMessageW(window->GetSafeHwnd(), WM_COMMAND, kCmdImportITunes, 0);
  EXPECT_EQ(g_runs, 0);

  SetITunesImportRunner(&RunRealImport);
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &CloseOpened);
  // The command returns once its dialog was closed.
  ::SendMessageW(window->GetSafeHwnd(), WM_COMMAND, kCmdImportITunes, 0);
  ::KillTimer(nullptr, timer);
  EXPECT_EQ(g_runs, 1);
  EXPECT_EQ(g_parent, window.get());
  EXPECT_NE(g_closed, nullptr);
  EXPECT_EQ(g_closedTitle, L"iTunes Import");
  EXPECT_FALSE(::IsWindow(g_closed));
  // Cancelled: no import was queued.
  EXPECT_FALSE(g_queued);
  window->DestroyWindow();
}

std::vector<UINT> g_messages;
void CollectMessage(UINT id, const wchar_t*) { g_messages.push_back(id); }

TEST_F(ImportITunesCommandTest, TheSynchronisationTellsThatITunesCannotStart) {
  auto window = std::make_unique<CJorvoGUI_Sonvera>();
  ASSERT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
  Pump();
  CPlaylistITunesXML::SetReportMessage(CollectMessage);
  g_messages.clear();
  ::SendMessageW(window->GetSafeHwnd(), WM_COMMAND, kCmdSyncITunes, 0);
  EXPECT_TRUE(g_messages.empty());
  SetITunesSyncRunner(&SyncWithITunes);
  ::SendMessageW(window->GetSafeHwnd(), WM_COMMAND, kCmdSyncITunes, 0);
  // No iTunes on this system: the refusal, nothing sent.
  EXPECT_EQ(g_messages, std::vector<UINT>{CITunesManager::kStrCannotStart});
  SetITunesSyncRunner(nullptr);
  CPlaylistITunesXML::SetReportMessage(nullptr);
  window->DestroyWindow();
}

}  // namespace
