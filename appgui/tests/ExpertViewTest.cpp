// The expert-view key: one button command in a table of its own that the
// shortcut machinery finds, pressing the expert-view button of a dialog.
#include "appgui/ExpertView.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "appgui/KeyToCommandMap.h"
#include "appgui/RoutableCmd.h"
#include "config/IniFile.h"
#include "platform/mfc/AfxWin.h"

namespace {

// Checks the expert-view command from its table to its effect: the table is among those the
// shortcut machinery lists, an empty configuration still yields a key code, and that code leads
// back to the same command. Executing the command with a dialog that has the button must then
// leave a WM_COMMAND in the dialog's queue.
TEST(ExpertViewKey, ToggleExpertIsListedBoundToItsDefaultKeyAndPressesTheButton) {
  CKeyToCommandMap& map = GetExpertViewCommandMap();
  const auto all = CKeyToCommandMap::GetAllMaps();
  EXPECT_NE(std::find(all.begin(), all.end(), &map), all.end()) << "among all routable-command tables";
  ASSERT_EQ(map.GetCommands().size(), 1u);
  CRoutableCmd* command = map.FindByName(L"ToggleExpert");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(std::wstring(command->GetDefaultKey()), L"Ctrl-Shift-F12");
  EXPECT_EQ(command->GetCommandId(), 5011u);
  EXPECT_NE(dynamic_cast<CActionRoutableBtn*>(command), nullptr);

  // Nothing is stored in this file, so the key codes below come from the default key.
  COVIniFile none;
  ASSERT_TRUE(map.Load(none, L"Expert", true, false));
  const std::vector<DWORD> codes = map.GetKeyCodes(command);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(map.GetCommandForKey(codes.front()), command);

  CWnd dialog;
  ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), L"encoder", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
  CWnd button;
  ASSERT_TRUE(button.CreateEx(0, AfxRegisterWndClass(0), L"expert", WS_CHILD, 0, 0, 20, 20, dialog.GetSafeHwnd(),
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_TOGGLE_EXPERT))));
  command->Execute(eRoutableTriggerPressed, &dialog);
  MSG msg{};
  bool posted = false;
  // PeekMessage takes out what was posted, and no message loop runs here, so the command is still
  // waiting. The loop drains the queue and remembers whether one message carried the button's
  // identifier in its low word.
  while (::PeekMessageW(&msg, dialog.GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
    posted = posted || LOWORD(msg.wParam) == IDC_TOGGLE_EXPERT;
  EXPECT_TRUE(posted) << "WM_COMMAND 5011 to the window that owns the button";
  dialog.DestroyWindow();
}

}  // namespace
