// The "B&ereitstellen" button of the skinned menu bar on a real X server
// (the test command starts Xvfb): xdotool clicks the button, the menu
// provider's popup opens and is saved as a picture, and clicking its
// fallback entry reaches the provider, which opens the entry's address.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mainwindow/MainMenuBar.h"
#include "mainwindow/MainMenus.h"
#include "mainwindow/ProvideMenu.h"
#include "media/FileInfoArray.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Menu.h"
#include "skin/controls/Menu.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/BeautyDialogFixture.h"

namespace {

// Runs a click test against a popup menu that holds the thread while it is open. One xdotool click
// on the button queues real X input, and PumpUntil dispatches it so that the menu appears. A timer
// started beforehand then calls StepTick, which reads the entries, saves the picture and clicks
// the fallback entry, one step per tick. The timer callback and the test share a MenuSteps object
// through g_steps, which has to be set before the timer starts. The address ends up in
// Host::opened, the condition the test waits for. The variable here sets the environment during
// static initialisation, before any test runs.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using OvOSAL::OvPath;
using OvOSAL::OvString;
using sonvera::testing::RunTool;

// Empties the queue without blocking. Dispatching the button click can stay inside the menu's own
// message loop, so a single call may last as long as the popup is open.
void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// The deadline is looked at only between two Pump calls, so it cannot end an open menu; the tick
// limit in StepTick does that.
bool PumpUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look, for a condition that came true during the final sleep.
  return condition();
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The point is in screen coordinates. Success only means that xdotool ran; the click itself
// arrives later through the message queue, so callers have to pump before they see its effect.
bool Click(POINT at) {
  const auto result = RunTool({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"});
  return result.started && result.exitCode == 0;
}

// The program as far as the menu needs it: a main window, nothing
// installed, the fallback entry of the installation settings.
class Host : public IProvideMenuHost {
 public:
  bool MainWindowExists() override { return true; }
  bool IsWaveEditorInstalled() override { return false; }
  bool IsBurningModuleInstalled() override { return false; }
  COV_Menu* GetOnlineMenu() override { return nullptr; }
  // Just the two settings of the fallback entry have a value; any other key reads as an empty
  // string.
  OvString GetInstallSetting(const wchar_t* key) override {
    if (std::wstring(key) == L"DummyName") return OvString(L"Mehr Programme entdecken");
    if (std::wstring(key) == L"DummyURL") return OvString(L"https://example.org/programme");
    return OvString();
  }
  OvPath GetSpecialFolder(int) override { return OvPath(L"C:\\Temp\\"); }
  void OpenUrl(const OvString& url) override { opened.emplace_back(static_cast<const wchar_t*>(url)); }
  void PostCommand(UINT id) override { posted.push_back(id); }
  bool RunViewCommand(UINT) override { return false; }
  bool GetActiveSelection(CFileInfoArray&, bool&) override { return false; }
  bool BurnFiles(CFileInfoArray&, int) override { return false; }
  int ShowMessage(const OvString&, UINT) override { return IDOK; }
  void ShowProgress(UINT) override {}
  void CloseProgress() override {}
  bool CreateFolder(const OvPath&) override { return false; }
  bool FolderExists(const OvPath&) override { return false; }
  bool FileExists(const OvString&) override { return false; }
  bool IsOnRemovableOrCD(const CFileInfo&) override { return false; }
  void StopPlayersUsingPath(const OvString&) override {}
  bool ConvertToTemporary(const CFileInfo&, int, int, int, CFileInfo&) override { return false; }
  bool CopyFile(const OvString&, const OvString&, DWORD&) override { return false; }
  bool WriteRegion(const CFileInfo&, const OvString&) override { return false; }
  void DeleteFile(const OvString&) override {}
  OvString ErrorText(DWORD) override { return OvString(); }

  // The test waits for the first address here, and posted has to stay empty: the entry must open
  // its address without posting a command.
  std::vector<std::wstring> opened;
  std::vector<UINT> posted;
};

// Offers no use case and no entries, so the menu the test expects holds two items only.
class NoUseCases : public IProvideHandOver {
 public:
  bool GetNextUseCase(LONG&) override { return false; }
  bool IsUseCaseAvailable(LONG) override { return false; }
  int GetUseCaseKind(LONG) override { return 0; }
  std::vector<std::pair<OvString, OvString>> GetEntries(LONG) override { return {}; }
  bool HandOver(LONG, const OvString&, const CFileInfoArray&) override { return false; }
};

struct MenuSteps {
  CJorvoMainMenu* bar = nullptr;
  int ticks = 0;
  bool saved = false, clicked = false;
  std::string png;
  std::vector<std::wstring> items;
};
// Points to a local of the test. StepTick uses it without a null check, so it must be set for as
// long as the timer runs.
MenuSteps* g_steps = nullptr;

// A timer callback gets no pointer of the caller's, hence the global. Each tick does at most one
// step and returns early when the menu is not ready, which leaves the step to a later tick.
void CALLBACK StepTick(HWND, UINT, UINT_PTR, DWORD) {
  MenuSteps& s = *g_steps;
  // At 50 ms a tick, 300 ticks are about 15 seconds, half of PumpUntil's 30. Closing the menu then
  // lets its loop return, so a stuck popup ends as a failed expectation and not as a hang.
  if (++s.ticks > 300) {
    ::EndMenu();
    return;
  }
  COV_Menu* menu = s.bar->GetCurrentMenu();
  if (menu == nullptr || s.clicked) return;
  const int entry = FindMenuPosition(menu, CProvideMenu::kIdFallback);
  RECT item{};
  // The entry has no rectangle to click until the popup is on screen, so a failed call means
  // waiting for the next tick.
  if (entry < 0 || !::GetMenuItemRect(nullptr, menu->GetSafeHmenu(), static_cast<UINT>(entry), &item)) return;
  if (!s.saved) {
    // Ticks count from the start of the timer, not from the opening of the popup: the picture is
    // taken on the tenth tick at the earliest, about half a second in.
    if (s.ticks < 10) return;
    for (int i = 0; i < ::GetMenuItemCount(menu->GetSafeHmenu()); ++i) {
      CString text;
      menu->GetItemText(static_cast<UINT>(i), text, MF_BYPOSITION);
      s.items.emplace_back(static_cast<const wchar_t*>(text));
    }
    // The popup's window is found through the screen point at the centre of the entry.
    HWND popup = ::WindowFromPoint(Centre(item));
    if (popup == nullptr) return;
    // The entry is clicked on a later tick, because the click closes the menu and there would be
    // nothing left to save.
    s.saved = sonvera::gdi::testing::SaveWindowPng(popup, s.png);
    return;
  }
  // Set before the click, so that no further tick clicks a second time.
  s.clicked = true;
  Click(Centre(item));
}

TEST(MainWindowX11, TheProvideButtonOpensTheProvidersMenuAndItsEntryReachesIt) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  const auto probe = RunTool({"xdotool", "--version"});
  ASSERT_TRUE(probe.started && probe.exitCode == 0) << "xdotool is missing (scripts/install-deps)";
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  Host host;
  NoUseCases useCases;
  CProvideMenu::SetHost(&host);
  CProvideMenu::SetHandOver(&useCases);

  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"provide host", WS_POPUP | WS_VISIBLE, 40, 40, 760, 300,
                              nullptr, nullptr));
  CJorvoMainMenu bar(1 | 64, &parent);
  // The template bytes must outlive the CreateIndirect call, which reads them through a plain
  // pointer.
  const std::vector<BYTE> bytes = dlgtest::DialogTemplate(WS_CHILD | WS_VISIBLE, 700, 22);
  ASSERT_TRUE(bar.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), &parent));
  bar.MoveWindow(0, 0, 700, 22, TRUE);
  CWnd* provide = bar.GetDlgItem(CProvideMenu::kButtonId);
  ASSERT_NE(provide, nullptr);
  // xdotool hits whatever is on the screen at that point, so the button has to be visible before
  // its rectangle is used.
  ASSERT_TRUE(PumpUntil([&] { return provide->IsWindowVisible() != FALSE; }));
  Pump();

  MenuSteps steps;
  steps.bar = &bar;
  steps.png = sonvera::testing::ScreenshotPath("provide-menu-x11.png");
  g_steps = &steps;
  // Without a window the system picks the timer's id, and KillTimer needs the returned value. The
  // ticks arrive as messages, so the menu's own loop delivers them too.
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &StepTick);
  RECT button{};
  provide->GetWindowRect(&button);
  ASSERT_TRUE(Click(Centre(button)));
  EXPECT_TRUE(PumpUntil([&] { return !host.opened.empty(); }));
  ::KillTimer(nullptr, timer);
  g_steps = nullptr;

  EXPECT_TRUE(steps.saved);
  EXPECT_TRUE(steps.clicked);
  // Compares number, order and text of the entries, so one extra entry fails the test.
  EXPECT_EQ(steps.items, (std::vector<std::wstring>{L"Online ver\u00f6ffentlichen", L"Mehr Programme entdecken"}));
  EXPECT_EQ(host.opened, std::vector<std::wstring>{L"https://example.org/programme"});
  EXPECT_TRUE(host.posted.empty());
  ASSERT_TRUE(std::filesystem::exists(steps.png));
  EXPECT_GT(std::filesystem::file_size(steps.png), 1000u);
  bar.DestroyWindow();
  parent.DestroyWindow();
  // The provider holds pointers to host and useCases, which end with this scope.
  CProvideMenu::SetHost(nullptr);
  CProvideMenu::SetHandOver(nullptr);
}

}  // namespace
