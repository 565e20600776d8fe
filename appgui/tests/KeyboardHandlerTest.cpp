// The keyboard handler: the order in which a key is offered, the event
// kinds of commands, remote-control buttons, shortcut sets, menu suffixes
// and command tooltips.
#include "appgui/KeyboardHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appgui/KeyListener.h"
#include "appgui/KeyToCommandMap.h"
#include "appgui/RemoteControl.h"
#include "appgui/RoutableCmd.h"
#include "appgui/ShortcutText.h"
#include "config/IniFile.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Menu.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Messages.h"
#include "skin/controls/Menu.h"

namespace {

struct Run {
  std::wstring name;
  int kind;
  CWnd* window;
};
std::vector<Run> g_runs;

// Stands in for ordinary commands: running one appends to g_runs, and it matches by its id alone,
// whatever the window. A text id of 0 means no description, which is how the tests get commands
// that have a shortcut but no text.
class RecordingCmd : public CRoutableCmd {
 public:
  RecordingCmd(const wchar_t* name, const wchar_t* key, UINT id, UINT textId = 0)
      : CRoutableCmd(name, key, 1, textId, id, 0, 0) {}
  void Execute(int kind, CWnd* window) override { g_runs.push_back({GetName(), kind, window}); }
  bool Matches(UINT id, CWnd*) const override { return id == m_nCommandId; }
  bool GetDescription(OvOSAL::OvString& out, UINT, CWnd*) const override {
    if (m_nTextId == 0) return false;
    out.Format(L"Text %u", m_nTextId);
    return true;
  }
};

constexpr UINT kCopyId = 5001;
constexpr UINT kPlayId = 5002;
constexpr UINT kAllId = 5003;
constexpr UINT kRemoteOnlyId = 5004;

// SelectAll and SelectAllToo share one id, so menus and tooltips must join the keys of both.
// RemoteOnly has a remote button and no key, while Play has one of each.
void FillTestCommands(CKeyToCommandMap& map) {
  map.Add(new RecordingCmd(L"Play", L"PAUSE,RC_Pause", kPlayId, 900));
  map.Add(new CActiveKeyTargetSuggestedAction(L"EditCopy", L"Ctrl-C", 1, CActiveKeyTargetSuggestedAction::eCopy, 0,
                                              kCopyId));
  map.Add(new RecordingCmd(L"SelectAll", L"Ctrl-A", kAllId));
  map.Add(new RecordingCmd(L"SelectAllToo", L"F9", kAllId));
  map.Add(new RecordingCmd(L"RemoteOnly", L"RC_Play", kRemoteOnlyId));
  map.Add(new RecordingCmd(L"Hand", L"RC_MouseRightUp", 3235));
}

// The map is made on first use and then lives until the program ends. Bindings loaded by one test
// would therefore still be there in the next, which is why SetUp loads the defaults again.
struct TestWindowClass {
  static CKeyToCommandMap& GetStaticKeyToCommandMap() {
    static CKeyToCommandMap map(&FillTestCommands);
    return map;
  }
};
using TestHandler = CKeyboardHandler<TestWindowClass>;

// Answers the handler's questions from plain fields that a test can set, and records what it is
// told. Keys that nobody wanted end in unhandled; takeUnhandled decides whether the host claims
// them.
struct Host : IKeyboardHandlerHost {
  bool IsScreenModeOn() override { return screenMode; }
  void RestoreIfMinimised() override { ++restores; }
  bool OnUnhandledKey(UINT vk, UINT, UINT) override {
    unhandled.push_back(vk);
    return takeUnhandled;
  }
  OvOSAL::OvString GetProgramText() override { return OvOSAL::OvString(L"Sonvera Test"); }
  bool screenMode = false;
  bool takeUnhandled = true;
  int restores = 0;
  std::vector<UINT> unhandled;
};

class Listener : public CKeyListener {
 public:
  // The listener is enabled as soon as it is built, so one that is declared in a test takes part
  // in the next key.
  explicit Listener(bool take) : CKeyListener(true), take(take) {}
  bool OnKey(UINT vk, UINT, UINT, bool down) override {
    keys.push_back({vk, down});
    // Leaves the list from within the call, while the key is still being handed round.
    if (leaveOnKey) Enable(false);
    return take;
  }
  bool take;
  bool leaveOnKey = false;
  std::vector<std::pair<UINT, bool>> keys;
};

class Target : public CActiveKeyboardTarget {
 public:
  // Records the key whether or not it takes it, so a test can tell a target that declined from one
  // that was not asked.
  bool OnTargetAction(UINT key, UINT, UINT, BOOL pressed, int action) override {
    seen.push_back({key, pressed != FALSE, action});
    return take;
  }
  struct Seen {
    UINT key;
    bool pressed;
    int action;
  };
  std::vector<Seen> seen;
  bool take = false;
};

struct KeyboardHandlerBase_Routed {
  CKeyboardHandlerBase* handler;
  std::vector<bool> taken;
};

std::vector<int> g_down;
// Imitates GetKeyState: the high bit of the result says that the key is down. g_down holds the
// keys a test wants held.
SHORT FakeState(int vk) {
  for (int down : g_down)
    if (down == vk) return static_cast<SHORT>(0x8000);
  return 0;
}

bool RemoteAvailable() { return true; }
// Puts a remote button above the low 14 bits of a key code: RC(39) is 39 * 16384 = 0x9C000.
constexpr DWORD RC(DWORD button) { return button << 14; }

class KeyboardHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_runs.clear();
    g_down.clear();
    // The key state query and the host are global, so the earlier ones are kept and put back in
    // TearDown.
    previousQuery = SetShortcutKeyStateQuery(&FakeState);
    previousHost = SetKeyboardHandlerHost(&host);
    ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), L"main", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                                nullptr, nullptr));
    ::SetActiveWindow(window.m_hWnd);
    handler.SetTargetWindow(&window);
    handler.SetCommandWindow(&window);
    COVIniFile none;
    // The ini object has no file behind it, so the default bindings are loaded and no shortcut
    // file can change the results.
    ASSERT_TRUE(handler.GetKeyToCommandMap()->Load(none, L"Test", true, false));
  }
  void TearDown() override {
    window.DestroyWindow();
    SetKeyboardHandlerHost(previousHost);
    SetShortcutKeyStateQuery(previousQuery);
  }
  // Key flags as a key message carries them: the scan code, the extended
  // bit, the previous-state bit.
  static UINT Flags(UINT scan, bool repeat = false) { return scan | (repeat ? KF_REPEAT : 0); }

  Host host;
  IKeyboardHandlerHost* previousHost = nullptr;
  ShortcutKeyStateQuery previousQuery = nullptr;
  CWnd window;
  TestHandler handler{L"Test"};
};

TEST_F(KeyboardHandlerTest, HoldingAKeyRunsItsCommandAsPressRepeatsAndRelease) {
  EXPECT_TRUE(handler.OnKeyDown(VK_PAUSE, 1, Flags(0x45)));
  EXPECT_TRUE(handler.OnKeyDown(VK_PAUSE, 1, Flags(0x45, true)));
  EXPECT_TRUE(handler.OnKeyDown(VK_PAUSE, 1, Flags(0x45, true)));
  EXPECT_TRUE(handler.OnKeyUp(VK_PAUSE, 1, Flags(0x45, true)));  // a real release carries the bit
  EXPECT_TRUE(handler.OnKeyUp(VK_PAUSE, 1, Flags(0x45)));
  ASSERT_EQ(g_runs.size(), 5u);
  // Kind 1 is a press, 2 a repeat, 8 a release with the previous-state bit and 4 a release without
  // it.
  const int kinds[] = {1, 2, 2, 8, 4};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(g_runs[i].name, L"Play");
    EXPECT_EQ(g_runs[i].kind, kinds[i]) << i;
    EXPECT_EQ(g_runs[i].window, &window);
  }
  EXPECT_TRUE(host.unhandled.empty());
  // Once for each of the three key-downs; the two key-ups do not restore the window.
  EXPECT_EQ(host.restores, 3);
}

TEST_F(KeyboardHandlerTest, ModifiersOfTheKeyStateChooseTheCommand) {
  g_down = {VK_RCONTROL};
  EXPECT_TRUE(handler.OnKeyDown('A', 1, Flags(0x1E)));
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(g_runs[0].name, L"SelectAll");
  g_down = {VK_LCONTROL, VK_RMENU};  // AltGr+A is no Ctrl-A
  host.takeUnhandled = false;
  EXPECT_FALSE(handler.OnKeyDown('A', 1, Flags(0x1E)));
  EXPECT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(host.unhandled, std::vector<UINT>{'A'});
}

// Real key messages through a window, with the key state the window
// manager keeps: the sides of the modifiers and AltGr reach the key code.
KeyboardHandlerBase_Routed* g_routed = nullptr;
// Splits lParam the way the handler expects it: the repeat count in the low word, the scan code
// and flags in the high word. While g_routed is null the window just does the default handling.
LRESULT CALLBACK RoutingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_routed != nullptr && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN))
    g_routed->taken.push_back(g_routed->handler->OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)));
  if (g_routed != nullptr && (message == WM_KEYUP || message == WM_SYSKEYUP))
    g_routed->handler->OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void PumpAll() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

TEST_F(KeyboardHandlerTest, KeyMessagesOfAWindowCarryTheModifierSides) {
  SetShortcutKeyStateQuery(nullptr);  // the window manager's own key state
  WNDCLASSW wc{};
  wc.lpfnWndProc = RoutingProc;
  wc.lpszClassName = L"SonveraKeyRouting";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"keys", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ::SetActiveWindow(hwnd);
  ::SetFocus(hwnd);
  PumpAll();
  KeyboardHandlerBase_Routed routed{&handler, {}};
  g_routed = &routed;
  namespace hl = sonvera::win32::user::headless;
  // Holds the given keys, taps the main key and lets go again. All events are queued before the
  // first is pumped, so by then every key is up; the right modifiers are found because the key
  // state follows the messages as they are taken from the queue.
  auto press = [&](std::initializer_list<UINT> held, UINT key) {
    for (UINT vk : held) hl::Key(vk, true);
    hl::Key(key, true);
    hl::Key(key, false);
    for (UINT vk : held) hl::Key(vk, false);
    PumpAll();
  };
  press({VK_RCONTROL}, 'A');  // right Ctrl + A: 0x21E, SelectAll
  // The Ctrl key sends messages of its own, but those run no command, so just the press and
  // release of A remain.
  ASSERT_EQ(g_runs.size(), 2u);
  EXPECT_EQ(g_runs[0].name, L"SelectAll");
  EXPECT_EQ(g_runs[0].kind, 1);
  EXPECT_EQ(g_runs[1].kind, 8);
  g_runs.clear();
  press({}, VK_F9);
  ASSERT_EQ(g_runs.size(), 2u) << "press and release";
  EXPECT_EQ(g_runs[0].kind, 1);
  EXPECT_EQ(g_runs[1].kind, 8) << "a key-up carries the previous-state bit";
  g_runs.clear();
  host.unhandled.clear();
  press({VK_LCONTROL, VK_RMENU}, 'A');  // AltGr + A is no Ctrl-A
  EXPECT_TRUE(g_runs.empty());
  EXPECT_FALSE(host.unhandled.empty());
  // Points to a local variable, so it is cleared before the window is destroyed and the test
  // returns.
  g_routed = nullptr;
  DestroyWindow(hwnd);
  PumpAll();
}

TEST_F(KeyboardHandlerTest, AKeyWithoutScanCodeTakesThatOfItsVirtualKey) {
  // The flags hold neither scan code nor extended bit, so F9 can be found only through the virtual
  // key.
  EXPECT_TRUE(handler.OnKeyDown(VK_F9, 1, 0));
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(g_runs[0].name, L"SelectAllToo");
  // Key-ups are not repaired.
  host.takeUnhandled = true;
  // The answer is false although the host would take any unhandled key: a key-up that finds no
  // command is not offered to it.
  EXPECT_FALSE(handler.OnKeyUp(VK_F9, 1, 0));
  EXPECT_EQ(g_runs.size(), 1u);
}

// Walks down the chain by letting each stage decline in turn. With Ctrl held, C is first kept by
// the listener; once that is gone the target sees the key and declines, and the command runs; at
// the end the target takes Pause and the command stays idle.
TEST_F(KeyboardHandlerTest, ListenersThenTheActiveTargetThenTheCommand) {
  Target target;
  handler.AddTarget(&target, 1);
  ASSERT_EQ(handler.GetActiveTarget(), &target);
  g_down = {VK_LCONTROL};
  {
    Listener listener(true);
    EXPECT_TRUE(handler.OnKeyDown('C', 1, Flags(0x2E)));
    EXPECT_TRUE(handler.OnKeyUp('C', 1, Flags(0x2E, true)));
    ASSERT_EQ(listener.keys.size(), 2u);
    EXPECT_TRUE(listener.keys[0].second);
    EXPECT_FALSE(listener.keys[1].second);
    EXPECT_TRUE(target.seen.empty()) << "a listener that takes the key ends the handling";
  }
  // The target gets the edit action of the bound command, down and up.
  EXPECT_TRUE(handler.OnKeyDown('C', 1, Flags(0x2E))) << "EditCopy runs (and does nothing)";
  ASSERT_EQ(target.seen.size(), 1u);
  EXPECT_EQ(target.seen[0].action, CActiveKeyTargetSuggestedAction::eCopy);
  EXPECT_TRUE(target.seen[0].pressed);
  // A key bound to an ordinary command gives action 0; a target that takes
  // it keeps the command from running.
  target.take = true;
  // Ctrl must be up again, or Pause would be looked up as a different key.
  g_down = {};
  EXPECT_TRUE(handler.OnKeyDown(VK_PAUSE, 1, Flags(0x45)));
  EXPECT_EQ(target.seen.back().action, 0);
  EXPECT_TRUE(g_runs.empty());
  EXPECT_TRUE(handler.OnKeyUp(VK_PAUSE, 1, Flags(0x45, true)));
  EXPECT_FALSE(target.seen.back().pressed);
  EXPECT_TRUE(g_runs.empty());
  // The handler belongs to the fixture and outlives this target, so the target has to be taken out
  // first.
  handler.RemoveTarget(&target);
}

TEST_F(KeyboardHandlerTest, ADisabledTargetWindowTakesKeysOnlyInFullScreenMode) {
  window.EnableWindow(FALSE);
  EXPECT_FALSE(handler.OnKeyDown(VK_PAUSE, 1, Flags(0x45)));
  EXPECT_TRUE(g_runs.empty());
  host.screenMode = true;
  EXPECT_TRUE(handler.OnKeyDown(VK_PAUSE, 1, Flags(0x45)));
  EXPECT_EQ(g_runs.size(), 1u);
  // Without windows nothing is handled.
  TestHandler bare(L"Test");
  EXPECT_FALSE(bare.OnKeyDown(VK_PAUSE, 1, Flags(0x45)));
  EXPECT_FALSE(bare.OnKeyUp(VK_PAUSE, 1, Flags(0x45)));
  EXPECT_EQ(g_runs.size(), 1u);
}

TEST_F(KeyboardHandlerTest, ListenersThatLeaveDuringAKeyAreNotAskedAgain) {
  Listener first(false), second(false);
  // This listener drops out while the first key is being handed round. The other must still get
  // that key and the next one, so leaving the list may not upset the walk over it.
  first.leaveOnKey = true;
  EXPECT_TRUE(first.IsEnabled());
  handler.OnKeyDown(VK_PAUSE, 1, Flags(0x45));
  handler.OnKeyDown(VK_PAUSE, 1, Flags(0x45));
  EXPECT_EQ(first.keys.size(), 1u);
  EXPECT_EQ(second.keys.size(), 2u);
  EXPECT_FALSE(first.IsEnabled());
  first.Enable(true);
  first.Enable(true);  // listed once
  first.leaveOnKey = false;
  EXPECT_FALSE(DispatchToKeyListeners('X', 1, 0, true));
  // One key before it left and one now. Had the second Enable listed it twice, this key would have
  // arrived twice and the count would be 3.
  EXPECT_EQ(first.keys.size(), 2u);
  Listener off(true);
  off.Enable(false);
  EXPECT_FALSE(DispatchToKeyListeners('X', 1, 0, true));
}

TEST_F(KeyboardHandlerTest, RemoteButtonsRunTheirCommandsInEveryLiveHandler) {
  CRemoteControlConsumerList* list = CRemoteControlConsumerList::GetExisting();
  ASSERT_NE(list, nullptr);
  // Button 42 is RC_Pause. State 0 is a press and gives kind 1, state 7 counts as a repeat with
  // kind 2, and -1 is the release with kind 4.
  list->Dispatch(42, 0);
  list->Dispatch(42, 7);
  list->Dispatch(42, -1);
  ASSERT_EQ(g_runs.size(), 3u);
  EXPECT_EQ(g_runs[0].kind, 1);
  EXPECT_EQ(g_runs[1].kind, 2);
  EXPECT_EQ(g_runs[2].kind, 4);
  g_runs.clear();
  // A second handler that comes and goes leaves the first one its buttons.
  {
    // Leaving its scope must take this handler out of the list without ending the list, which the
    // fixture's handler still needs.
    TestHandler dialog(L"Test");
    EXPECT_EQ(list->GetConsumerCount(), 2);
  }
  ASSERT_EQ(CRemoteControlConsumerList::GetExisting(), list);
  EXPECT_EQ(list->GetConsumerCount(), 1);
  // The keyboard's play/pause key arrives as an application command: a
  // press and at once a release.
  EXPECT_TRUE(list->OnAppCommand(WM_APPCOMMAND, 0, static_cast<LPARAM>(14u << 16)));
  ASSERT_EQ(g_runs.size(), 2u);
  EXPECT_EQ(g_runs[0].kind, 1);
  EXPECT_EQ(g_runs[1].kind, 4);
  // Command 8 has no button assigned, and the message number counts as well: the lParam that
  // worked above is refused in a key message.
  EXPECT_FALSE(list->OnAppCommand(WM_APPCOMMAND, 0, static_cast<LPARAM>(8u << 16)));
  EXPECT_FALSE(list->OnAppCommand(WM_KEYDOWN, 0, static_cast<LPARAM>(14u << 16)));
  // Without an active window buttons are ignored.
  ::SetActiveWindow(nullptr);
  if (::GetActiveWindow() == nullptr) {
    g_runs.clear();
    list->Dispatch(42, 0);
    EXPECT_TRUE(g_runs.empty());
  }
}

TEST(RemoteControlConsumerList, TheListLivesAsLongAsItHasConsumers) {
  struct Consumer : CRemoteControlConsumer {
    void OnRemoteControlButton(int button, int state) override { got.push_back({button, state}); }
    std::vector<std::pair<int, int>> got;
  };
  // A live keyboard handler would already have made the list, so this test runs without the
  // fixture.
  ASSERT_EQ(CRemoteControlConsumerList::GetExisting(), nullptr);
  Consumer a, b;
  CRemoteControlConsumerList* list = CRemoteControlConsumerList::GetInstance();
  list->AddConsumer(&a);
  // Adding a consumer twice lists it once: a, a and b count as two.
  list->AddConsumer(&a);
  list->AddConsumer(&b);
  EXPECT_EQ(list->GetConsumerCount(), 2);
  // The media keys: volume down, volume up, next, previous, stop, play/pause.
  const std::pair<int, int> keys[] = {{9, 15}, {10, 14}, {11, 41}, {12, 40}, {13, 43}, {14, 42}};
  // The command sits in the high word of lParam, whose top four bits name the input device.
  // Setting 0x8000 there checks that those bits are masked off: 0x8009 must still be read as
  // command 9.
  for (const auto& [command, button] : keys)
    EXPECT_TRUE(list->OnAppCommand(WM_APPCOMMAND, 0, static_cast<LPARAM>((static_cast<DWORD>(command) << 16) |
                                                                          0x8000u << 16)));
  ASSERT_EQ(b.got.size(), 12u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(b.got[2 * i], std::make_pair(keys[i].second, 0));
    EXPECT_EQ(b.got[2 * i + 1], std::make_pair(keys[i].second, -1));
  }
  EXPECT_TRUE(list->RemoveConsumer(&a));
  EXPECT_FALSE(list->RemoveConsumer(&a));
  // Release ends the list only when no consumer is left, so one user cannot pull it away from
  // another.
  CRemoteControlConsumerList::Release();
  EXPECT_EQ(CRemoteControlConsumerList::GetExisting(), list) << "b still wants its buttons";
  list->RemoveConsumer(&b);
  CRemoteControlConsumerList::Release();
  EXPECT_EQ(CRemoteControlConsumerList::GetExisting(), nullptr);
}

TEST_F(KeyboardHandlerTest, ASetFromTheShortcutFileElseTheDefaults) {
  const std::filesystem::path root = std::filesystem::path(sonvera::testing::TestRoot()) / "keyboard-handler";
  const std::filesystem::path empty = root / "none", folder = root / "with-file";
  std::filesystem::create_directories(empty);
  std::filesystem::create_directories(folder);
  std::filesystem::remove(empty / "shortcuts.ini");
  {
    // The inner block closes the file, so its text is on disk before LoadShortcuts reads it.
    std::ofstream out(folder / "shortcuts.ini", std::ios::binary);
    out << "[Shortcuts_Test]\r\nPlay=F5\r\nSelectAll=\r\n[Shortcuts_Other]\r\nPlay=F6\r\n";
  }
  // No file: the defaults.
  CKeyboardHandlerBase::SetShortcutFolder(sonvera::win32::HostToMappedPath(empty.string()).c_str());
  EXPECT_TRUE(handler.LoadShortcuts());
  // 0x45 is Pause, 0x3F F5, 0x40 F6 and 0x11E left Ctrl with A. Play moves from Pause to F5, and
  // SelectAll, whose entry is empty, loses its key and does not fall back to the default.
  EXPECT_NE(handler.GetKeyToCommandMap()->GetCommandForKey(0x45), nullptr);
  CKeyboardHandlerBase::SetShortcutFolder(sonvera::win32::HostToMappedPath(folder.string()).c_str());
  EXPECT_TRUE(handler.LoadShortcuts());
  CKeyToCommandMap* map = handler.GetKeyToCommandMap();
  EXPECT_EQ(map->GetCommandForKey(0x45), nullptr);
  ASSERT_NE(map->GetCommandForKey(0x3F), nullptr);
  EXPECT_EQ(map->GetCommandForKey(0x3F)->GetName(), std::wstring(L"Play"));
  EXPECT_EQ(map->GetCommandForKey(0x11E), nullptr) << "a section that binds keys is taken alone";
  EXPECT_TRUE(handler.LoadShortcuts(L"Other"));
  EXPECT_NE(map->GetCommandForKey(0x40), nullptr);
  EXPECT_EQ(map->GetSetName(), OvOSAL::OvString(L"Other"));
  // The folder is shared by all handlers and the map by all tests, so both go back to their
  // defaults.
  CKeyboardHandlerBase::SetShortcutFolder(nullptr);
  COVIniFile none;
  map->Load(none, L"Test", true, false);
}

TEST_F(KeyboardHandlerTest, MenuItemsShowTheKeysOfTheirCommands) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, kAllId, L"Alles markieren");
  menu.AppendMenu(MF_STRING, kPlayId, L"Pause ");
  menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
  // None of the test commands has the id 57634, yet the item gets the key of EditCopy. The suffix
  // must leave its id and its greyed state alone.
  menu.AppendMenu(MF_STRING | MF_GRAYED, 57634, L"Kopieren");
  menu.AppendMenu(MF_STRING, kRemoteOnlyId, L"Nur Fernbedienung");
  menu.AppendMenu(MF_STRING, 6000, L"Ohne Befehl");
  CMenu sub;
  ASSERT_TRUE(sub.CreatePopupMenu());
  sub.AppendMenu(MF_STRING, kAllId, L"Unten");
  // Detach hands the menu handle to the parent menu, which destroys it; sub would otherwise
  // destroy it as well.
  menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), L"Mehr");
  handler.AddShortcutsToMenu(&menu, true);
  auto text = [&](UINT position) {
    wchar_t buffer[256] = {0};
    ::GetMenuStringW(menu.m_hMenu, position, buffer, 256, MF_BYPOSITION);
    return std::wstring(buffer);
  };
  EXPECT_EQ(text(0), L"Alles markieren\tStrg+A / F9");
  EXPECT_EQ(text(1), L"Pause \tPAUSE");
  EXPECT_EQ(text(3), L"Kopieren\tCtrl-C");
  EXPECT_EQ(::GetMenuState(menu.m_hMenu, 3, MF_BYPOSITION) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(::GetMenuItemID(menu.m_hMenu, 3), 57634u);
  EXPECT_EQ(text(4), L"Nur Fernbedienung") << "no remote control: no suffix";
  EXPECT_EQ(text(5), L"Ohne Befehl");
  wchar_t buffer[256] = {0};
  ::GetMenuStringW(::GetSubMenu(menu.m_hMenu, 6), 0, buffer, 256, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(buffer), L"Unten") << "only skinned sub-menus are descended";
}

TEST_F(KeyboardHandlerTest, SkinnedMenusAreDescendedOneLevel) {
  // Three levels are built: the menu, its popup and the popup inside that. The first two get
  // suffixes, the innermost keeps its bare text.
  CMenu nested;
  ASSERT_TRUE(nested.CreatePopupMenu());
  nested.AppendMenu(MF_STRING, kAllId, L"Ganz unten");
  CMenu plain;
  ASSERT_TRUE(plain.CreatePopupMenu());
  plain.AppendMenu(MF_STRING, kPlayId, L"Pause");
  plain.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(nested.GetSafeHmenu()), L"Noch mehr");
  COV_Menu menu;
  menu.AppendItem(MF_STRING, kAllId, L"Alles");
  ASSERT_TRUE(menu.AddPopup(&plain, L"Mehr", 0, 0));
  handler.AddShortcutsToMenu(&menu, true);
  CString text;
  menu.GetItemText(0, text, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(text)), L"Alles\tStrg+A / F9");
  ASSERT_EQ(menu.GetSubMenus().size(), 1u);
  COV_Menu* sub = menu.GetSubMenus()[0];
  sub->GetItemText(0, text, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(text)), L"Pause\tPAUSE");
  ASSERT_EQ(sub->GetSubMenus().size(), 1u);
  sub->GetSubMenus()[0]->GetItemText(0, text, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(text)), L"Ganz unten") << "one level only";
}

TEST_F(KeyboardHandlerTest, CommandTooltipsJoinTheShortcutsOfAllCommandsOfTheId) {
  OvOSAL::OvString tooltip, shortcut;
  EXPECT_TRUE(handler.GetCommandTooltip(kAllId, tooltip, shortcut, nullptr));
  EXPECT_EQ(shortcut, OvOSAL::OvString(L"Strg+A / F9"));
  // The commands have no text id, so the tooltip stays empty; a shortcut alone is enough for a
  // true answer.
  EXPECT_TRUE(tooltip.IsEmpty());
  EXPECT_TRUE(handler.GetCommandTooltip(kPlayId, tooltip, shortcut, nullptr));
  EXPECT_EQ(tooltip, OvOSAL::OvString(L"Text 900"));
  EXPECT_EQ(shortcut, OvOSAL::OvString(L"PAUSE"));
  // Without any text the answer is false.
  EXPECT_FALSE(handler.GetCommandTooltip(kRemoteOnlyId, tooltip, shortcut, nullptr));
  EXPECT_FALSE(handler.GetCommandTooltip(6000, tooltip, shortcut, nullptr));
  // Rules of their own: the photo arrows preset the shortcut, the about
  // item names the program.
  EXPECT_TRUE(handler.GetCommandTooltip(3236, tooltip, shortcut, nullptr));
  EXPECT_EQ(tooltip, OvOSAL::OvString(L"N\u00e4chstes Foto anzeigen"));
  EXPECT_EQ(shortcut, OvOSAL::OvString(L"Nach Rechts"));
  EXPECT_TRUE(handler.GetCommandTooltip(57664, tooltip, shortcut, nullptr));
  EXPECT_EQ(tooltip, OvOSAL::OvString(L"\u00dcber  Sonvera Test"));
  EXPECT_TRUE(handler.GetCommandTooltip(4106, tooltip, shortcut, nullptr));
  EXPECT_EQ(tooltip, OvOSAL::OvString(L"Neue Playlist erstellen"));
  // With a remote control its keys show, "RC_" spelt out.
  auto previous = CRemoteControlConsumerList::SetAvailabilityProbe(&RemoteAvailable);
  EXPECT_TRUE(handler.GetCommandTooltip(kRemoteOnlyId, tooltip, shortcut, nullptr));
  EXPECT_EQ(shortcut, OvOSAL::OvString(L"Fernbedienung: Play"));
  EXPECT_TRUE(handler.GetCommandTooltip(3235, tooltip, shortcut, nullptr));
  // The preset text comes first and the remote button is added to it, not put in its place.
  EXPECT_EQ(shortcut, OvOSAL::OvString(L"Nach Links / Fernbedienung: MouseRightUp"));
  // The probe is global; leaving it set would give remote-control texts to later tests.
  CRemoteControlConsumerList::SetAvailabilityProbe(previous);
}

}  // namespace

namespace {

// A bad line of the shortcut file is skipped; the rest of the set loads.
TEST(KeyToCommandMapEntries, EntriesThatNameNoKeyAreSkippedAndTheRestLoads) {
  const std::filesystem::path folder = std::filesystem::path(sonvera::testing::TestRoot()) / "bad-entries";
  std::filesystem::create_directories(folder);
  const std::string longEntry(300, 'F');
  {
    std::ofstream out(folder / "shortcuts.ini", std::ios::binary);
    out << "[Shortcuts_Test]\r\n"
           "Play=F5\r\n"
           "EditCopy=Ctrl-" << longEntry << "\r\n"          // longer than an entry may be
           "SelectAll=Shift-0x3e\r\n"                       // the number must come first: no key
           "SelectAllToo=\xe2\x82\xac\r\n"                  // a character without a key
           "RemoteOnly=RC_Play\r\n";
  }
  const std::wstring path = sonvera::win32::HostToMappedPath((folder / "shortcuts.ini").string());
  CKeyToCommandMap map(&FillTestCommands);
  COVIniFile ini(path.c_str());
  ASSERT_TRUE(map.Load(ini, L"Test", false, false));
  EXPECT_EQ(map.GetSkippedEntryCount(), 3);
  ASSERT_NE(map.GetCommandForKey(0x3F), nullptr);
  EXPECT_STREQ(map.GetCommandForKey(0x3F)->GetName(), L"Play");
  ASSERT_NE(map.GetCommandForKey(RC(39)), nullptr);
  EXPECT_STREQ(map.GetCommandForKey(RC(39))->GetName(), L"RemoteOnly");
  // A skipped entry does not bring back the default key: the command is left without any.
  EXPECT_TRUE(map.GetKeyCodes(map.FindByName(L"EditCopy")).empty());
  EXPECT_TRUE(map.GetKeyCodes(map.FindByName(L"SelectAll")).empty());
  EXPECT_TRUE(map.GetKeyCodes(map.FindByName(L"SelectAllToo")).empty());
  // These codes have no scan code in the low byte. An entry that was dropped halfway, such as
  // Ctrl- with its long tail, must not leave a bare modifier bound.
  for (DWORD code : {0x100u, 0x200u, 0x1000u, 0x2000u}) EXPECT_EQ(map.GetCommandForKey(code), nullptr);
}

}  // namespace
