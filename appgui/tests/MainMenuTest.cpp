/*
 * Drives popup menus and a skinned menu bar through real menu loops and checks what their
 * observers and listeners are told. A menu loop blocks its caller, so a test first fills the
 * global queue g_steps and then holds a Stepper, whose thread timer takes one step per tick from
 * inside the loop; an empty queue ends the menu. The bar tests build their three buttons from a
 * layout written at set-up, and BarListener fills the menus and logs requests and commands. The
 * last test styles menus from a skin file, which changes global state that it puts back at the
 * end.
 */
#include "appgui/MainMenu.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "appgui/JorvoMenu.h"
#include "appgui/tests/AppGuiTestSupport.h"
#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/UniButton.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/BeautyDialogFixture.h"

namespace {

using skintest::PumpAll;

// In "Alles && E&xportieren" the doubled ampersand is stepped over and the single one marks x, so
// x finds position 1. "&&Speichern" has no marked key, so s finds nothing, and neither does o for
// "Ohne": a first letter alone does not count.
TEST(SkinnedMenuMnemonics, ASingleAmpersandMarksTheKeyAndADoubledOneIsLiteral) {
  COV_Menu menu;
  menu.AppendItem(MF_STRING, 11, L"&&Speichern");
  menu.AppendItem(MF_STRING, 12, L"Alles && E&xportieren");
  menu.AppendItem(MF_STRING, 13, L"&Datei");
  menu.AppendItem(MF_STRING, 14, L"Ohne");
  struct Case {
    wchar_t typed;
    int position;
  };
  // Upper and lower case find the same item here; the Alt keys of the menu bar, tested further
  // down, do tell them apart.
  for (const Case c : {Case{L'x', 1}, Case{L'X', 1}, Case{L'd', 2}, Case{L's', -1}, Case{L'o', -1}})
    EXPECT_EQ(FindMenuMnemonic(&menu, c.typed), c.position) << static_cast<char>(c.typed);

  // Through a window of COV_MenuParent: the item is executed by position.
  COV_MenuParent<CWnd> parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  // WM_MENUCHAR carries the typed character in the low word of wParam and the kind of menu in the
  // high word. The answer has the item's position, not its command id, in the low word and the
  // action in the high word.
  EXPECT_EQ(parent.SendMessage(WM_MENUCHAR, MAKEWPARAM(L'X', MF_POPUP), reinterpret_cast<LPARAM>(menu.GetSafeHmenu())),
            MAKELRESULT(1, MNC_EXECUTE));
  // For a key that no item marks, just the action word is checked, because the low word has no
  // meaning without MNC_EXECUTE.
  EXPECT_NE(HIWORD(parent.SendMessage(WM_MENUCHAR, MAKEWPARAM(L'q', MF_POPUP),
                                      reinterpret_cast<LPARAM>(menu.GetSafeHmenu()))),
            MNC_EXECUTE);
  parent.DestroyWindow();
}

class MenuObserver : public IOVJorvoMenuListener {
 public:
  void OnMenuCreated(COVJorvoMenu* m) override { events.push_back(L"created " + std::to_wstring(m->GetOpeningCommand())); }
  void OnMenuDestroyed(COVJorvoMenu*) override { events.push_back(L"destroyed"); }
  void OnMenuOpening(COVJorvoMenu*) override { events.push_back(L"opening"); }
  std::vector<std::wstring> events;
};

// Menu loops of these tests (tracked without notifications, so without
// WM_ENTERIDLE): a thread timer runs the next step on each tick; with none
// left the menu is ended.
std::deque<std::function<void()>> g_steps;

void CALLBACK StepTick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_steps.empty()) {
    EndMenu();
    return;
  }
  // The step is moved out and removed before it runs. A step may enter a message loop of its own,
  // and a tick arriving there must find the next step and not the same one again.
  auto step = std::move(g_steps.front());
  g_steps.pop_front();
  step();
}

// Runs the steps with a thread timer for the time of one scope.
struct Stepper {
  // With a null window SetTimer ignores the id passed in and returns a new one, which KillTimer
  // needs later. The ticks arrive through whatever loop dispatches the thread's messages, the
  // menu's modal loop included.
  Stepper() : timer(::SetTimer(nullptr, 0, 15, &StepTick)) {}
  ~Stepper() { ::KillTimer(nullptr, timer); }
  UINT_PTR timer;
};

bool RunStep(UINT) { return false; }

void Press(UINT vk) {
  sonvera::win32::user::headless::Key(vk, true);
  sonvera::win32::user::headless::Key(vk, false);
}

class StepOwner : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (RunStep(message)) return 0;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST(JorvoMenuTest, TheObserverLearnsOfCreationOpeningAndDestruction) {
  MenuObserver observer;
  StepOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                             nullptr));
  {
    // The inner block ends the menu's life before the events are compared, since "destroyed" is
    // reported when the menu object goes.
    COVJorvoMenu menu(5100, &observer);
    menu.AppendItem(MF_STRING, 21, L"Eins");
    // Nothing is selected when the menu opens: Down selects the first item and Return chooses it,
    // giving 21.
    g_steps = {[] { Press(VK_DOWN); }, [] { Press(VK_RETURN); }};
    Stepper stepper;
    // TPM_RETURNCMD makes the call return the chosen command id instead of a success flag.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, 10, 10, &owner), 21);
  }
  EXPECT_EQ(observer.events, (std::vector<std::wstring>{L"created 5100", L"opening", L"destroyed"}));
  owner.DestroyWindow();
}

// A menu bar of three buttons from a layout file of the test folder.
class TestMenuBar : public COV_MainMenu {
 public:
  explicit TestMenuBar(std::wstring folder) : COV_MainMenu(0, nullptr), m_folder(std::move(folder)) {}
  UINT GetDialogId() const override { return 2997; }
  const wchar_t* GetLayoutFileName() const override { return L"MenuBar.ini"; }
  const wchar_t* GetLayoutFolder() const override { return m_folder.c_str(); }
  // The names must match the section names that SetUp writes to the layout file; the ids are what
  // the listeners later receive as button ids.
  void MapLayoutControls() override {
    RegisterControl(L"BtnFile", 4001, nullptr, this);
    RegisterControl(L"BtnEdit", 4002, nullptr, this);
    RegisterControl(L"BtnExtras", 4003, nullptr, this);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (RunStep(message)) return 0;
    return COV_MainMenu::WindowProc(message, wParam, lParam);
  }

 private:
  std::wstring m_folder;
};

// GetMenu leaves its output arguments untouched, so the items go into the menu that the bar hands
// to FillMenu. The length of `asked` tells the tests how many menus were requested so far.
class BarListener : public IOV_MainMenu {
 public:
  void GetMenu(COV_MainMenu*, UINT buttonId, COV_Menu*&, std::vector<COV_Menu*>*&, bool&, bool&) override {
    asked.push_back(buttonId);
  }
  void FillMenu(COV_MainMenu*, UINT, COV_Menu* menu, std::vector<COV_Menu*>*) override {
    menu->AppendItem(MF_STRING, 1, L"Eins");
    menu->AppendItem(MF_STRING, 2000, L"Zweitausend");
  }
  void OnMenuCommand(COV_MainMenu*, UINT buttonId, UINT commandId) override {
    commands.push_back({buttonId, commandId});
  }
  std::vector<UINT> asked;
  std::vector<std::pair<UINT, UINT>> commands;
};

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    COV_UniButton::RegisterWithDesigner();
    const std::string folder = appguitest::MakeFolder("menubar");
    std::string layout =
        "[dialog]\nname = MenuBar\nposition = 0, 0, 300, 30\n"
        "controlTemplateFile = Controls.ini\n\n";
    const char* buttons[][2] = {{"BtnFile", "&Datei"}, {"BtnEdit", "&Bearbeiten"}, {"BtnExtras", "&Xtras"}};
    // The buttons are 80 wide with a gap of 10, so they start at 0, 90 and 180 and the last ends
    // at 260, within the 300 of the dialog.
    int x = 0;
    for (const auto& b : buttons) {
      layout += std::string("[") + b[0] + "]\ncreate = create\ntype = COV_UniButton\nposition = " +
                std::to_string(x) + ", 0, " + std::to_string(x + 80) +
                ", 20\ntemplate = DefaultButton\nstyle = WS_CHILD | WS_VISIBLE\ntext = " + b[1] + "\n\n";
      x += 90;
    }
    appguitest::WriteText(folder + "MenuBar.ini", layout);
    // The layout file has to be written before the dialog is created, because the bar finds its
    // buttons through it.
    bar = std::make_unique<TestMenuBar>(appguitest::Mapped(folder));
    const std::vector<BYTE> bytes = dlgtest::DialogTemplate(WS_POPUP | WS_VISIBLE, 200, 20);
    ASSERT_TRUE(bar->CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())));
    bar->CListenerAccu<IOV_MainMenu>::AddListener(&listener);
    PumpAll();
  }
  void TearDown() override {
    bar->DestroyWindow();
    PumpAll();
    // The steps capture locals of the test body by reference, so any that are left must not
    // survive into the next test.
    g_steps.clear();
  }
  COVGUIUtils utils;
  std::unique_ptr<TestMenuBar> bar;
  BarListener listener;
};

TEST_F(MainMenuTest, ButtonsOfTheLayoutAreListedAndAChosenCommandReachesTheListeners) {
  ASSERT_EQ(bar->GetMenuButtons().size(), 3u);
  COV_UniButton* file = bar->GetMenuButtons()[0];
  EXPECT_EQ(file->GetDlgCtrlID(), 4001);
  bool pressedWhileOpen = false;
  // The first step runs while OpenButtonMenu is still blocked in its menu loop, the one moment at
  // which the button can be seen as current and checked. Its Down and that of the second step lead
  // to the second item, command 2000.
  g_steps = {[&] {
               pressedWhileOpen = bar->GetCurrentButton() == file && file->GetCheck() == 1;
               Press(VK_DOWN);
             },
             [] { Press(VK_DOWN); }, [] { Press(VK_RETURN); }};
  {
    Stepper stepper;
    EXPECT_EQ(bar->OpenButtonMenu(file), 2000u);
  }
  EXPECT_TRUE(pressedWhileOpen);
  EXPECT_EQ(bar->GetCurrentButton(), nullptr);
  EXPECT_EQ(file->GetCheck(), 0);
  EXPECT_EQ(listener.asked, std::vector<UINT>{4001});
  ASSERT_EQ(listener.commands.size(), 1u);
  EXPECT_EQ(listener.commands[0], std::make_pair(4001u, 2000u));

  // Command 1 is not passed on.
  g_steps = {[] { Press(VK_DOWN); }, [] { Press(VK_RETURN); }};
  {
    Stepper stepper;
    // The return value still names command 1, while the listener's list keeps the single entry
    // from the first menu.
    EXPECT_EQ(bar->OpenButtonMenu(file), 1u);
  }
  EXPECT_EQ(listener.commands.size(), 1u);
}

TEST_F(MainMenuTest, SwitchingEndsTheOpenMenuAndOpensTheOtherButtonsMenu) {
  COV_UniButton* file = bar->GetMenuButtons()[0];
  COV_UniButton* edit = bar->GetMenuButtons()[1];
  COV_UniButton* openAfterSwitch = nullptr;
  // The first tick asks for the switch, the two empty ones leave time for the second menu to open,
  // and the last reads the current button. After that the queue is empty, so the next tick ends
  // the second menu.
  g_steps = {[&] { bar->SwitchToButton(edit); }, [] {}, [] {}, [&] { openAfterSwitch = bar->GetCurrentButton(); }};
  {
    Stepper stepper;
    EXPECT_EQ(bar->OpenButtonMenu(file), 0u);  // ended by the switch
    // The posted request opens the other menu once the first has closed.
    ASSERT_TRUE(skintest::PumpUntil([&] { return listener.asked.size() == 2; }));
  }
  EXPECT_EQ(listener.asked, (std::vector<UINT>{4001, 4002}));
  // The second menu's loop ran inside the pump above, which is why its steps could still be
  // carried out after the first OpenButtonMenu had returned.
  EXPECT_EQ(openAfterSwitch, edit);
  EXPECT_EQ(file->GetCheck(), 0);
  EXPECT_TRUE(listener.commands.empty());
}

TEST_F(MainMenuTest, TheMouseOverAnotherButtonAndTheRightArrowOnTheLastSwitchMenus) {
  const auto& b = bar->GetMenuButtons();
  RECT edit = {0, 0, 0, 0}, file = {0, 0, 0, 0};
  b[1]->GetWindowRect(&edit);
  b[0]->GetWindowRect(&file);
  // The menu opens with the mouse on its own button.
  skintest::MoveMouseTo(POINT{(file.left + file.right) / 2, (file.top + file.bottom) / 2});
  std::vector<std::function<void()>> steps;
  steps.push_back([&] {
    skintest::MoveMouseTo(POINT{(edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2});
  });
  // The tracking timer (100 ms) notices the move within a few ticks.
  for (int i = 0; i < 20; ++i) steps.push_back([] {});
  // The move and 20 empty steps at 15 ms keep the menu open for about 315 ms, roughly three
  // periods of the tracking timer.
  g_steps.assign(steps.begin(), steps.end());
  {
    Stepper stepper;
    bar->OpenButtonMenu(b[0]);
    ASSERT_TRUE(skintest::PumpUntil([&] { return listener.asked.size() >= 2; }));
  }
  ASSERT_GE(listener.asked.size(), 2u);
  EXPECT_EQ(listener.asked[1], 4002u);

  // Emptied so that the indices 0 and 1 below refer to this second part.
  listener.asked.clear();
  g_steps = {[&] {
    // The key has to be down while TrackTick runs, so the tick is called by hand between press and
    // release instead of being left to the timer.
    sonvera::win32::user::headless::Key(VK_RIGHT, true);
    bar->TrackTick();  // on the last button: the first comes next
    sonvera::win32::user::headless::Key(VK_RIGHT, false);
  }};
  {
    Stepper stepper;
    bar->OpenButtonMenu(b[2]);
    ASSERT_TRUE(skintest::PumpUntil([&] { return listener.asked.size() >= 2; }));
  }
  EXPECT_EQ(listener.asked[0], 4003u);
  // From 4003, the last button, the right arrow wraps round to 4001.
  EXPECT_EQ(listener.asked[1], 4001u);
}

TEST_F(MainMenuTest, AltKeysCompareExactlyAndNeedTheAltFlag) {
  MSG m;
  // Clears open requests that are already queued, so that those found below can come from OnAltKey
  // alone. Giving the message as both ends of the filter leaves other messages in the queue.
  while (PeekMessageW(&m, bar->GetSafeHwnd(), kMainMenuOpenButton, kMainMenuOpenButton, PM_REMOVE)) {
  }
  EXPECT_FALSE(bar->OnAltKey(L'x', 1, KF_ALTDOWN));  // the button's key is a capital X
  EXPECT_FALSE(bar->OnAltKey(L'X', 1, 0));           // no Alt
  EXPECT_TRUE(bar->OnAltKey(L'X', 1, KF_ALTDOWN));
  ASSERT_TRUE(PeekMessageW(&m, bar->GetSafeHwnd(), kMainMenuOpenButton, kMainMenuOpenButton, PM_REMOVE));
  // The request is posted, not carried out at once, and names the button by its control id: 4003
  // is the one labelled "&Xtras".
  EXPECT_EQ(m.wParam, 4003u);
  EXPECT_FALSE(PeekMessageW(&m, bar->GetSafeHwnd(), kMainMenuOpenButton, kMainMenuOpenButton, PM_REMOVE));
}

TEST_F(MainMenuTest, ArrowNeighboursWrapAndSkipHiddenButtonsAndAHiddenButtonOpensNothing) {
  const auto& b = bar->GetMenuButtons();
  EXPECT_EQ(bar->NeighbourButton(b[2], 1), b[0]);  // right on the last: the first
  EXPECT_EQ(bar->NeighbourButton(b[0], -1), b[2]);
  b[1]->ShowWindow(SW_HIDE);
  EXPECT_EQ(bar->NeighbourButton(b[0], 1), b[2]);
  // SendMessage returns after the bar has handled the request, so the listener can be checked
  // without pumping.
  bar->SendMessage(kMainMenuOpenButton, 4002, 0);  // hidden: nothing opens
  bar->SendMessage(kMainMenuOpenButton, 4999, 0);  // no such button
  EXPECT_TRUE(listener.asked.empty());
}

TEST(ApplySkinToMenuTest, SkinValuesStyleTheMenuAndMissingKeysTakeTheDefaults) {
  const std::string folder = appguitest::MakeFolder("menuskin");
  appguitest::WriteText(folder + "Surface.ini",
                        "[PopupMenu]\nTextHeights = 13, 15\nMenuColor = 1, 2, 3\nTextColor = 200, 100, 50\n"
                        "SubmenuArrow = \nFont_Name = Menu Face\nTextColorDisabled = 9, 8, 7\n"
                        "[LongFace]\nFont_Name = ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij\n");
  SetCurrentSkinFolder(appguitest::Mapped(folder).c_str());
  COV_Menu styled;
  ApplySkinToMenu(&styled, -1, L"PopupMenu");
  // The pair "13, 15" supplies the normal text height first and the height of selected text
  // second.
  EXPECT_EQ(styled.GetSettings().textHeight, 13);
  EXPECT_EQ(styled.GetSettings().selTextHeight, 15);
  EXPECT_EQ(styled.GetSettings().bkgColor, RGB(1, 2, 3));
  // The skin file has no key for this colour, so the default applies. A COLORREF holds blue,
  // green, red from high to low byte: 0x372619 is RGB(25, 38, 55).
  EXPECT_EQ(styled.GetSettings().selBkgColor, static_cast<COLORREF>(0x372619));
  EXPECT_EQ(styled.GetSettings().textColor, RGB(200, 100, 50));
  EXPECT_EQ(styled.GetSettings().selTextColor, static_cast<COLORREF>(0xFFDEB6));
  EXPECT_TRUE(styled.GetSubmenuArrow());
  EXPECT_STREQ(styled.GetSettings().font.lfFaceName, L"Menu Face");
  EXPECT_EQ(styled.GetSettings().disabledTextColor, RGB(9, 8, 7));
  // A face name longer than the font record holds is cut, never overrun.
  LOGFONTW font{};
  GetSkinMenuFont(L"LongFace", &font);
  // lfFaceName has room for 32 characters including the terminator. Of the 36 in the file, 31
  // remain: the 26 capitals and "abcde".
  EXPECT_EQ(std::wstring(font.lfFaceName), L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");

  COV_Menu plain;
  // The file has no section of this name, so the values below are defaults.
  ApplySkinToMenu(&plain, 0, L"Nothing");
  EXPECT_EQ(plain.GetSettings().textHeight, 11);
  EXPECT_EQ(plain.GetSettings().selTextHeight, 12);
  EXPECT_EQ(plain.GetSettings().bkgColor, static_cast<COLORREF>(0x372619));
  EXPECT_EQ(plain.GetSettings().textColor, static_cast<COLORREF>(0xFF9585));
  EXPECT_FALSE(plain.GetSubmenuArrow());
  // Without the key the menu keeps its own disabled colour.
  EXPECT_EQ(plain.GetSettings().disabledTextColor, COV_Menu().GetSettings().disabledTextColor);
  // The skin folder and the ini cache are global; left as they are, they would carry this test's
  // values into later ones.
  SetCurrentSkinFolder(nullptr);
  FlushIniCache(true);
}

}  // namespace
