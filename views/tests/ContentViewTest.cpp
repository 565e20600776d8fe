// The content-view base: command dispatch to the menu listeners, the edit
// commands, the state values on menu items, the base command states, the
// keyboard handler lookup and the context menu's open flag.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/KeyboardHandlerBase.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/user/Menu.h"
#include "views/ContentView.h"
#include "views/tests/ContentViewTestSupport.h"

namespace {

using namespace contentview_test;

class PlainView : public CContentView {};

class Listener : public IListenerContentViewMenu {
 public:
  Listener(std::vector<int>* log, int tag, int answer) : m_log(log), m_tag(tag), m_answer(answer) {}
  int OnContentViewCommand(UINT id, CContentView* view) override {
    m_log->push_back(m_tag);
    lastId = id;
    lastView = view;
    if (action) action();
    return m_answer;
  }
  std::function<void()> action;
  UINT lastId = 0;
  CContentView* lastView = nullptr;

 private:
  std::vector<int>* m_log;
  int m_tag;
  int m_answer;
};

TEST(ContentView, WithoutListenersEveryUnknownCommandAndTheEditCommandsAnswerZero) {
  FakeHost host;
  PlainView view;
  for (UINT id : {0u, 1u, 32889u, 57634u, 57635u, 57637u, 65535u}) EXPECT_EQ(view.OnCommand(id), 0) << id;
  FakeFilesView files;
  // The file view's own table does not know these; nothing takes them.
  for (UINT id : {0u, 1u, 2712u, 57634u, 57635u, 57637u, 40000u}) EXPECT_EQ(files.OnCommand(id), 0) << id;
}

TEST(ContentView, ListenersAreAskedInOrderUntilOneTakesTheCommand) {
  PlainView view;
  std::vector<int> log;
  Listener first(&log, 1, 0), second(&log, 2, 7), third(&log, 3, 9);
  view.AddMenuListener(&first);
  view.AddMenuListener(&second);
  view.AddMenuListener(&first);  // a duplicate is ignored
  view.AddMenuListener(&third);
  EXPECT_EQ(view.OnCommand(32889), 7);
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  EXPECT_EQ(second.lastId, 32889u);
  EXPECT_EQ(second.lastView, &view);
  // The edit commands never reach the listeners.
  log.clear();
  EXPECT_EQ(view.OnCommand(57634), 0);
  EXPECT_TRUE(log.empty());
  view.RemoveMenuListener(&second);
  EXPECT_EQ(view.OnCommand(1), 9);
  EXPECT_EQ(log, (std::vector<int>{1, 3}));
}

TEST(ContentView, AListenerMayRemoveItselfAndOthersDuringTheWalk) {
  PlainView view;
  std::vector<int> log;
  Listener first(&log, 1, 0), second(&log, 2, 0), third(&log, 3, 5);
  first.action = [&] {
    view.RemoveMenuListener(&first);
    view.RemoveMenuListener(&second);
  };
  view.AddMenuListener(&first);
  view.AddMenuListener(&second);
  view.AddMenuListener(&third);
  EXPECT_EQ(view.OnCommand(100), 5);
  // The removed second listener is not called any more.
  EXPECT_EQ(log, (std::vector<int>{1, 3}));
  log.clear();
  EXPECT_EQ(view.OnCommand(100), 5);
  EXPECT_EQ(log, (std::vector<int>{3}));
}

// A command that waits for another thread which registers a listener (a
// dialog waiting on a worker): the list is not locked while the command
// runs, so the other thread gets through (joined after the command, so a
// locked list fails the test instead of hanging it). The new listener is
// first asked by the next command.
TEST(ContentView, ACommandMayWaitForAThreadThatRegistersAListener) {
  PlainView view;
  std::vector<int> log;
  Listener waiting(&log, 1, 0), late(&log, 2, 4);
  bool registeredMeanwhile = false, started = false;
  std::thread registrar;
  waiting.action = [&] {
    if (started) return;
    started = true;
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> registered = done->get_future();
    registrar = std::thread([&view, &late, done] {
      view.AddMenuListener(&late);
      done->set_value();
    });
    registeredMeanwhile = registered.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  };
  view.AddMenuListener(&waiting);
  EXPECT_EQ(view.OnCommand(200), 0);
  registrar.join();
  EXPECT_TRUE(registeredMeanwhile);
  EXPECT_EQ(log, (std::vector<int>{1}));
  EXPECT_EQ(view.OnCommand(200), 4);
  EXPECT_EQ(log, (std::vector<int>{1, 1, 2}));
}

// A menu of three plain items, 101 to 103, as a resource would give it.
std::unique_ptr<COV_Menu> ThreeItems() {
  auto menu = std::make_unique<COV_Menu>();
  for (UINT id : {101u, 102u, 103u}) menu->AppendItem(MF_STRING, id, L"Eintrag");
  return menu;
}

TEST(ContentView, StateValuesChangeTheMenuItemAndOtherValuesLeaveItAsLoaded) {
  PlainView view;
  struct Case {
    int32_t state;
    bool present;
    UINT flags;  // grayed, disabled, checked bits after applying
  };
  const Case cases[] = {
      {0, true, MF_ENABLED},        {1, true, MF_GRAYED},   {2, true, MF_DISABLED}, {8, true, MF_CHECKED},
      {512, false, 0},              {3, true, MF_GRAYED},   {4, true, MF_GRAYED},   {-1, true, MF_GRAYED},
      {-512, true, MF_GRAYED},      {513, true, MF_GRAYED}, {16, true, MF_GRAYED},  {0x7FFFFFFF, true, MF_GRAYED},
  };
  for (const Case& c : cases) {
    auto menu = ThreeItems();
    // Loaded grayed: an unchanged item stays grayed.
    ::EnableMenuItem(menu->GetSafeHmenu(), 102, MF_BYCOMMAND | MF_GRAYED);
    view.SetMenuItemState(menu.get(), 102, c.state);
    const UINT state = ::GetMenuState(menu->GetSafeHmenu(), 102, MF_BYCOMMAND);
    if (!c.present) {
      EXPECT_EQ(state, static_cast<UINT>(-1)) << c.state;
      EXPECT_EQ(::GetMenuItemCount(menu->GetSafeHmenu()), 2) << c.state;
      EXPECT_EQ(menu->GetItems().size(), 2u) << c.state;
      continue;
    }
    EXPECT_EQ(state & (MF_GRAYED | MF_DISABLED | MF_CHECKED), c.flags) << c.state;
    EXPECT_EQ(::GetMenuItemCount(menu->GetSafeHmenu()), 3) << c.state;
  }
}

TEST(ContentView, BaseStatesSetTheDefaultButKeepEntries60And61) {
  FakeHost host;
  PlainView view;
  for (bool flag : {true, false}) {
    host.optionFlag8 = flag;
    ContentViewCommandStates states;
    for (int i = 0; i < ContentViewCommandStates::kCount; ++i) states[i] = 1000 + i;
    view.GetCommandStates(states, 2);
    for (int i = 0; i < ContentViewCommandStates::kCount; ++i) {
      int32_t expected = 2;
      if (i == 60 || i == 61) expected = 1000 + i;
      if (i == 48 || i == 49) expected = flag ? 2 : 512;
      EXPECT_EQ(states[i], expected) << "entry " << i << " flag " << flag;
    }
  }
}

TEST(ContentView, FinishingRemovesStraySeparatorsInMenuAndSubMenus) {
  FakeHost host;
  PlainView view;
  COV_Menu source;
  source.AppendItem(MF_SEPARATOR, 0, nullptr);
  source.AppendItem(MF_STRING, 201, L"A");
  source.AppendItem(MF_SEPARATOR, 0, nullptr);
  source.AppendItem(MF_SEPARATOR, 0, nullptr);
  source.AppendItem(MF_STRING, 202, L"B");
  source.AppendItem(MF_SEPARATOR, 0, nullptr);
  COV_Menu menu;
  menu.AppendItem(MF_SEPARATOR, 0, nullptr);
  menu.AppendItem(MF_STRING, 101, L"Eins");
  menu.AppendItem(MF_SEPARATOR, 0, nullptr);
  menu.AppendItem(MF_SEPARATOR, 0, nullptr);
  menu.AddPopup(&source, L"Unter", 0, 0);
  menu.AppendItem(MF_SEPARATOR, 0, nullptr);
  ContentViewCommandStates states;
  view.FinishContextMenu(&menu, states);
  HMENU h = menu.GetSafeHmenu();
  ASSERT_EQ(::GetMenuItemCount(h), 3);
  EXPECT_EQ(::GetMenuItemID(h, 0), 101u);
  EXPECT_EQ(::GetMenuItemID(h, 1), 0u);
  EXPECT_NE(::GetSubMenu(h, 2), nullptr);
  HMENU sub = ::GetSubMenu(h, 2);
  ASSERT_EQ(::GetMenuItemCount(sub), 3);
  EXPECT_EQ(::GetMenuItemID(sub, 0), 201u);
  EXPECT_EQ(::GetMenuItemID(sub, 2), 202u);
  // A view that is no keyboard handler and has no window: no shortcut texts.
  EXPECT_TRUE(host.shortcutCalls.empty());
}

class HandlerView : public CContentView, public CKeyboardHandlerBase {};

TEST(ContentView, KeyboardHandlerIsTheViewItselfOrNoneOutsideASkinnedDialog) {
  FakeHost host;
  HandlerView handlerView;
  EXPECT_EQ(handlerView.GetKeyboardHandler(), static_cast<CKeyboardHandlerBase*>(&handlerView));
  COV_Menu menu;
  handlerView.AddShortcutTexts(&menu);
  ASSERT_EQ(host.shortcutCalls.size(), 1u);
  EXPECT_EQ(host.shortcutCalls[0].first, static_cast<CKeyboardHandlerBase*>(&handlerView));
  EXPECT_EQ(host.shortcutCalls[0].second, &menu);

  // A list window whose parents hold no skinned dialog.
  class WindowView : public CWnd, public CContentView {};
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Eltern", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                              nullptr));
  WindowView list;
  ASSERT_TRUE(list.CreateEx(0, AfxRegisterWndClass(0), L"Liste", WS_CHILD, 0, 0, 100, 100, parent.GetSafeHwnd(), nullptr));
  EXPECT_EQ(list.GetViewWindow(), static_cast<CWnd*>(&list));
  EXPECT_EQ(list.GetKeyboardHandler(), nullptr);
  host.shortcutCalls.clear();
  list.AddShortcutTexts(&menu);
  EXPECT_TRUE(host.shortcutCalls.empty());
  list.DestroyWindow();
  parent.DestroyWindow();
}

TEST(ContentView, AViewInsideASkinnedDialogUsesTheDialogsKeyboardHandler) {
  FakeHost host;
  namespace res = sonvera::win32::res;
  res::Dialog form;
  form.style = WS_POPUP | WS_VISIBLE;
  form.cx = 200;
  form.cy = 150;
  form.title = L"Dialog";
  const std::vector<BYTE> bytes = res::BuildDialogTemplate(form);
  class Dialog : public CJorvoDlg {
   public:
    Dialog() : CJorvoDlg(2990, nullptr) {}
  } dialog;
  CKeyboardHandlerBase handler;
  dialog.SetKeyboardHandler(&handler);
  ASSERT_TRUE(dialog.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())));
  // The list sits in a plain frame inside the dialog: the climb goes on
  // past windows that are no skinned dialog.
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Rahmen", WS_CHILD | WS_VISIBLE, 0, 0, 150, 100,
                             dialog.GetSafeHwnd(), nullptr));
  class WindowView : public CWnd, public CContentView {} list;
  ASSERT_TRUE(list.CreateEx(0, AfxRegisterWndClass(0), L"Liste", WS_CHILD | WS_VISIBLE, 0, 0, 100, 80,
                            frame.GetSafeHwnd(), nullptr));
  EXPECT_EQ(list.GetKeyboardHandler(), &handler);
  COV_Menu menu;
  ContentViewCommandStates states;
  list.FinishContextMenu(&menu, states);
  ASSERT_EQ(host.shortcutCalls.size(), 1u);
  EXPECT_EQ(host.shortcutCalls[0].first, &handler);
  list.DestroyWindow();
  frame.DestroyWindow();
  dialog.DestroyWindow();
}

TEST(ContentView, ADismissedContextMenuStillReachesTheListenersWithZero) {
  FakeHost host;
  FakeFilesView view;
  std::vector<int> log;
  Listener listener(&log, 1, 0);
  view.AddMenuListener(&listener);
  EXPECT_FALSE(view.IsContextMenuOpen());
  view.trackAnswer = 0;
  view.ShowContextMenu(10, 20, nullptr, 1);
  EXPECT_TRUE(view.openDuringTrack);
  EXPECT_FALSE(view.IsContextMenuOpen());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(listener.lastId, 0u);
  // A chosen command the view does not know goes on to the listener too.
  view.trackAnswer = 40001;
  view.ShowContextMenu(10, 20, nullptr, 1);
  EXPECT_EQ(listener.lastId, 40001u);
}

TEST(ContentView, TheAlbumLookupCounterIsBackAtItsStartAfterEveryLookup) {
  FakeHost host;
  FakeFilesView view;
  EXPECT_EQ(CContentViewFiles::GetAlbumLookupCounter(), -1);
  EXPECT_FALSE(view.LookUpAlbumOnline(nullptr, nullptr));
  EXPECT_FALSE(view.LookUpAlbumOnline(nullptr, nullptr));
  EXPECT_EQ(CContentViewFiles::GetAlbumLookupCounter(), -1);
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
