#include <gtest/gtest.h>

#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/KeyToCommandMap.h"
#include "appgui/RoutableCmd.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/Fader.h"
#include "skin/controls/Knob.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/BeautyDialogFixture.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

struct Posted {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Takes the posted messages of the thread off the queue without
// dispatching them, so a test sees exactly what a command posted.
std::vector<Posted> TakePosted(UINT first = WM_COMMAND, UINT last = WM_COMMAND) {
  std::vector<Posted> out;
  MSG m;
  while (PeekMessageW(&m, nullptr, first, last, PM_REMOVE)) out.push_back(Posted{m.hwnd, m.message, m.wParam, m.lParam});
  return out;
}

void PumpAll() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

std::vector<BYTE> ChildDialogTemplate() {
  sonvera::win32::res::DialogItem press;
  press.id = 4711;
  press.windowClass = L"Button";
  press.title = L"Press";
  press.style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
  press.x = 4;
  press.y = 4;
  press.cx = 40;
  press.cy = 14;
  return dlgtest::DialogTemplate(WS_CHILD | WS_VISIBLE, 100, 60, {press});
}

class TestDialog : public CJorvoDlg {
 public:
  explicit TestDialog(UINT id) : CJorvoDlg(id, nullptr) {}
};

class RoutableCmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), L"handler", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                nullptr, nullptr));
    PumpAll();
    PumpAll();
  }
  void TearDown() override {
    RoutableCommands::SetActiveDeckQuery(nullptr);
    window.DestroyWindow();
    PumpAll();
  }
  CWnd window;
};

TEST_F(RoutableCmdTest, ButtonCommandRepeatsOnlyWithItsRepeatFlag) {
  struct Case {
    bool repeat;
    int trigger;
    bool posts;
  };
  const Case cases[] = {
      {false, eRoutableTriggerPressed, true},  {false, eRoutableTriggerRepeated, false},
      {false, eRoutableTriggerReleased, false}, {true, eRoutableTriggerPressed, true},
      {true, eRoutableTriggerRepeated, true},   {true, eRoutableTriggerReleased, false},
  };
  for (const Case& c : cases) {
    CActionRoutableBtn command(L"Play", L"Space", 10, 5100, 0, c.repeat, 0);
    command.Execute(c.trigger, &window);
    const std::vector<Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), c.posts ? 1u : 0u) << "repeat " << c.repeat << " trigger " << c.trigger;
    if (c.posts) {
      EXPECT_EQ(posted[0].hwnd, window.GetSafeHwnd());
      EXPECT_EQ(posted[0].wParam, MAKEWPARAM(5100, 0));
      EXPECT_EQ(posted[0].lParam, 0);
    }
  }
}

TEST_F(RoutableCmdTest, ButtonCommandWithoutCommandIdPostsNothing) {
  CActionRoutableBtn command(L"Nothing", L"", 10, 0, 0, true, 0);
  command.Execute(eRoutableTriggerPressed, &window);
  command.Execute(eRoutableTriggerPressed, nullptr);
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(RoutableCmdTest, DialogBoundCommandGoesToItsDialogOrElseToTheHandlersWindow) {
  const std::vector<BYTE> bytes = ChildDialogTemplate();
  CActionRoutableBtn command(L"Press", L"P", 10, 4711, 0, false, 1653);

  // Not among the window's descendants yet: the handler's own window.
  command.Execute(eRoutableTriggerPressed, &window);
  std::vector<Posted> posted = TakePosted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].hwnd, window.GetSafeHwnd());
  EXPECT_FALSE(command.Matches(4711, &window));

  // A dialog with another id does not take it either.
  TestDialog other(1000);
  ASSERT_TRUE(other.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), &window));
  command.Execute(eRoutableTriggerPressed, &window);
  posted = TakePosted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].hwnd, window.GetSafeHwnd());

  // Nested one level deeper, the dialog with the id gets it.
  CWnd holder;
  ASSERT_TRUE(holder.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200,
                              window.GetSafeHwnd(), nullptr));
  TestDialog dialog(1653);
  ASSERT_TRUE(dialog.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), &holder));
  PumpAll();
  command.Execute(eRoutableTriggerPressed, &window);
  posted = TakePosted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].hwnd, dialog.GetSafeHwnd());
  EXPECT_EQ(command.GetFoundWindow(), ::GetDlgItem(dialog.GetSafeHwnd(), 4711));
  EXPECT_TRUE(command.Matches(4711, &dialog));
  EXPECT_FALSE(command.Matches(4711, &other));
  EXPECT_FALSE(command.Matches(4712, &dialog));
  other.DestroyWindow();
  dialog.DestroyWindow();
  holder.DestroyWindow();
}

TEST_F(RoutableCmdTest, HeldButtonPostsPressAndReleaseCodesOnly) {
  CActionRoutableHldBtn command(L"Forward", L"", 10, 5200, 0, 0);
  command.Execute(eRoutableTriggerPressed, &window);
  command.Execute(eRoutableTriggerRepeated, &window);
  command.Execute(eRoutableTriggerRepeated, &window);
  command.Execute(eRoutableTriggerReleased, &window);
  const std::vector<Posted> posted = TakePosted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].wParam, MAKEWPARAM(5200, kRoutableHoldPressed));
  EXPECT_EQ(posted[1].wParam, MAKEWPARAM(5200, kRoutableHoldReleased));
  EXPECT_EQ(posted[0].lParam, reinterpret_cast<LPARAM>(window.GetSafeHwnd()));
}

TEST_F(RoutableCmdTest, HeldButtonEndsOnAKeyboardReleaseToo) {
  CActionRoutableHldBtn command(L"RewindLeft", L"", 10, 6184, 0, 0);
  command.Execute(eRoutableTriggerPressed, &window);
  command.Execute(eRoutableTriggerReleasedKey, &window);
  const std::vector<Posted> posted = TakePosted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[1].wParam, MAKEWPARAM(6184, kRoutableHoldReleased));
}

TEST_F(RoutableCmdTest, ButtonCommandShowsThePressOnASkinnedButton) {
  struct Clicks : COV_UniButtonListener {
    std::vector<UINT> ids;
    void OnClicked(COV_Sender& s, UINT, POINT) override { ids.push_back(s.GetId()); }
  } listener;
  COV_DIB picture;
  skintest::Make24(picture, 40, 20, [](int, int) { return RGB(0, 128, 0); });
  COV_UniButton button;
  ASSERT_TRUE(button.CWnd::Create(L"Button", L"", WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 30}, &window, 5300));
  const RECT placement{0, 0, 40, 20};
  ASSERT_TRUE(button.Init(5300, &picture, nullptr, L"", 0, nullptr, nullptr, nullptr, &placement, nullptr, nullptr, 0,
                          true));
  button.COV_UniButtonListenerAccu::AddListener(&listener, 0);
  PumpAll();
  CActionRoutableBtn command(L"Stop", L"Q", 10, 5300, 0, false, 0);
  command.Execute(eRoutableTriggerPressed, &window);
  EXPECT_EQ(listener.ids, std::vector<UINT>{5300});
  EXPECT_EQ(TakePosted().size(), 1u);
  button.COV_UniButtonListenerAccu::RemoveListener(&listener);
  button.DestroyWindow();
}

TEST_F(RoutableCmdTest, FaderCommandStepsByItsShareOfTheRangeAndDropsStepsPastTheEnds) {
  COV_Fader fader;
  ASSERT_TRUE(fader.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 120, 30), &window, 5400));
  fader.Init(5400, 1000, 0, 500, &window, OVF_HORIZONTAL, 0, true);
  struct Case {
    int divisor;
    int start;
    int expected;
  };
  const Case cases[] = {
      {100, 500, 510},   // a hundredth of the range up
      {-100, 500, 490},  // and down
      {1, 0, 1000},      // the whole range
      {1, 500, 500},     // past the end: dropped
      {-1, 500, 500},    // past the start: dropped
      {0, 500, 500},     // no divisor: nothing
      {-100, 5, 5},      // one step below 0 is dropped
  };
  for (const Case& c : cases) {
    fader.SetValue(c.start, false, true);
    CActionRoutableFadr command(L"VolumeUp", L"NUM+", 10, 5400, 0, c.divisor, 0, 0);
    command.Execute(eRoutableTriggerPressed, &window);
    EXPECT_EQ(fader.GetMappedValue(), c.expected) << "divisor " << c.divisor << " from " << c.start;
  }
  fader.DestroyWindow();
}

TEST_F(RoutableCmdTest, FaderCommandTurnsAKnobByItsShareOfTheMaximum) {
  COV_Knob knob;
  ASSERT_TRUE(knob.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 40, 50, 80), &window, 5401));
  knob.Init(5401, 200, 0, 100, 0, &window);
  const struct {
    int divisor;
    int start;
    int expected;
  } cases[] = {{100, 100, 102}, {-100, 100, 98}, {1, 0, 200}, {1, 100, 100}, {-2, 50, 50}};
  for (const auto& c : cases) {
    knob.SetValue(c.start, true);
    CActionRoutableFadr command(L"VolumeUp", L"NUM+", 10, 5401, 0, c.divisor, 0, 0);
    command.Execute(eRoutableTriggerPressed, &window);
    EXPECT_EQ(knob.GetValue(), c.expected) << "divisor " << c.divisor << " from " << c.start;
  }
  knob.DestroyWindow();
}

TEST_F(RoutableCmdTest, ActiveDeckCommandsFollowThePlayersDeck) {
  static int deck = 0;
  RoutableCommands::SetActiveDeckQuery([] { return deck; });
  CActiveTableAction pause(L"PauseActiveTable", L"", 10, 6001, 6002, false);
  deck = 1;
  pause.Execute(eRoutableTriggerPressed, &window);
  deck = 0;
  pause.Execute(eRoutableTriggerPressed, &window);
  pause.Execute(eRoutableTriggerRepeated, &window);  // no repeat flag
  std::vector<Posted> posted = TakePosted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(LOWORD(posted[0].wParam), 6002);
  EXPECT_EQ(LOWORD(posted[1].wParam), 6001);

  // Held down: the start value on the press, then on the first repeat the
  // value before the step, and one step more on each further repeat.
  CActiveTableFader speed(L"SpeedUpActiveTable", L"", 10, 0x8101, 0x8102, 7, 3);
  deck = 1;
  speed.Execute(eRoutableTriggerPressed, &window);
  speed.Execute(eRoutableTriggerRepeated, &window);
  speed.Execute(eRoutableTriggerRepeated, &window);
  speed.Execute(eRoutableTriggerReleased, &window);
  posted = TakePosted(0x8101, 0x8102);
  ASSERT_EQ(posted.size(), 3u);
  for (const Posted& p : posted) {
    EXPECT_EQ(p.message, 0x8102u);
    EXPECT_EQ(p.wParam, 0x8102u);
  }
  EXPECT_EQ(posted[0].lParam, 7);
  EXPECT_EQ(posted[1].lParam, 7);
  EXPECT_EQ(posted[2].lParam, 10);
}

TEST(KeyToCommandMapTest, FillerRunsMapRegistersAndFindsCommandsInOrder) {
  static CKeyToCommandMap* seen = nullptr;
  {
    CKeyToCommandMap map([](CKeyToCommandMap& m) {
      seen = &m;
      m.Add(new CActionRoutableBtn(L"OK", L"ENTER", 10, IDOK, 0, false, 0));
      m.Add(new CActionRoutableBtn(L"Cancel", L"ESC", 10, IDCANCEL, 0, false, 0));
      m.Add(new CActionRoutableBtn(L"OK2", L"Ctrl-ENTER", 10, IDOK, 0, false, 0));
    });
    EXPECT_EQ(seen, &map);
    const std::vector<CKeyToCommandMap*> all = CKeyToCommandMap::GetAllMaps();
    EXPECT_NE(std::find(all.begin(), all.end(), &map), all.end());
    CRoutableCmd* first = map.FindNextCommand(IDOK, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), L"OK");
    CRoutableCmd* second = map.FindNextCommand(IDOK, first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), L"OK2");
    EXPECT_EQ(map.FindNextCommand(IDOK, second, nullptr), nullptr);
    CActionRoutableBtn stranger(L"X", L"", 10, IDOK, 0, false, 0);
    EXPECT_EQ(map.FindNextCommand(IDOK, &stranger, nullptr), first);  // not in the map: from the start
    EXPECT_EQ(map.FindByName(L"Cancel")->GetCommandId(), static_cast<UINT>(IDCANCEL));
    EXPECT_STREQ(map.FindByName(L"Cancel")->GetIniName(), L"Cancel");
  }
  const std::vector<CKeyToCommandMap*> after = CKeyToCommandMap::GetAllMaps();
  EXPECT_EQ(std::find(after.begin(), after.end(), seen), after.end());
}

TEST(KeyToCommandMapTest, TheLayoutSwitchMapHasTheExpertKeyFromTheStart) {
  const CRoutableCmd* found = nullptr;
  for (CKeyToCommandMap* map : CKeyToCommandMap::GetAllMaps())
    if (CRoutableCmd* c = map->FindByName(L"ToggleExpert")) found = c;
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->GetDefaultKey(), L"Ctrl-Shift-F12");
  EXPECT_EQ(found->GetCommandId(), 5011u);
  EXPECT_EQ(found->GetCategory(), 1u);
  EXPECT_EQ(found->GetTextId(), 0u);
}

}  // namespace

namespace {


// A dialog of the default skin's gallery layout that records what its
// initialisation saw and, run modally, closes itself.
class GalleryDialog : public COVJorvoDialog {
 public:
  GalleryDialog() : COVJorvoDialog(1653, nullptr) {}
  UINT GetDialogId() const override { return 1653; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\SkinGallery.ini"; }
  void MapLayoutControls() override { mappedBeforeLayout = GetControlEntries().empty(); }
  bool OnInitDone() override {
    controlsAtInitDone = GetControlEntries().size();
    topAtInitDone = GetTopModalDialog();
    modalAtInitDone = IsRunningModally();
    if (IsRunningModally()) PostMessage(WM_COMMAND, IDOK, 0);
    return true;
  }
  bool mappedBeforeLayout = false;
  size_t controlsAtInitDone = 0;
  COVJorvoDialog* topAtInitDone = nullptr;
  bool modalAtInitDone = false;
};

TEST(JorvoDialogTest, LoadsItsLayoutFromTheSkinAndListsItselfWhileModal) {
  COVGUIUtils utils;  // the framework's process-wide services (name table, timers)
  COV_UniButton::RegisterWithDesigner();
  const std::vector<BYTE> bytes = dlgtest::DialogTemplate(WS_POPUP | WS_VISIBLE, 200, 150);
  const long live = COVJorvoDialog::GetLiveDialogCount();
  {
    GalleryDialog modeless;
    EXPECT_EQ(COVJorvoDialog::GetLiveDialogCount(), live + 1);
    ASSERT_TRUE(modeless.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())));
    EXPECT_TRUE(modeless.mappedBeforeLayout);
    EXPECT_GT(modeless.controlsAtInitDone, 5u);
    EXPECT_FALSE(modeless.modalAtInitDone);
    EXPECT_EQ(modeless.topAtInitDone, nullptr);
    // The gallery's push button is a skinned button reachable by its id.
    CWnd* pushButton = modeless.GetControlWindow(L"PushButton");
    ASSERT_NE(pushButton, nullptr);
    const UINT buttonId = static_cast<UINT>(::GetDlgCtrlID(pushButton->GetSafeHwnd()));
    EXPECT_NE(modeless.GetUniButton(buttonId), nullptr);
    EXPECT_EQ(modeless.GetFader(buttonId), nullptr);
    EXPECT_EQ(modeless.GetUniButton(buttonId + 1000), nullptr);
    modeless.DestroyWindow();

    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(1653), 0, bytes);
    GalleryDialog modal;
    EXPECT_EQ(modal.DoModal(), IDOK);
    EXPECT_TRUE(modal.modalAtInitDone);
    EXPECT_EQ(modal.topAtInitDone, &modal);
    EXPECT_EQ(COVJorvoDialog::GetTopModalDialog(), nullptr);
    EXPECT_FALSE(modal.IsRunningModally());
  }
  EXPECT_EQ(COVJorvoDialog::GetLiveDialogCount(), live);
}

}  // namespace
