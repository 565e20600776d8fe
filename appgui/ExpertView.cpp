#include "appgui/ExpertView.h"

#include "appgui/KeyToCommandMap.h"
#include "appgui/RoutableCmd.h"

namespace {

void FillExpertViewCommands(CKeyToCommandMap& map) {
  map.Add(new CActionRoutableBtn(L"ToggleExpert", L"Ctrl-Shift-F12", 1, IDC_TOGGLE_EXPERT, 0, false, 0));
}

}  // namespace

CKeyToCommandMap& GetExpertViewCommandMap() {
  static CKeyToCommandMap map(&FillExpertViewCommands);
  return map;
}
