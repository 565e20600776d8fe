/*
 * Turns key messages and remote-control buttons into commands of the owner window's key map, and
 * writes the same keys into menu items and tooltips. A key press passes the key listeners, then
 * the active target, then the command bound to its composed code, and the first to take it ends
 * the path. The derived handler supplies the map and the set name; LoadShortcuts must have filled
 * the map before keys find commands or menus show them. Questions about the rest of the program go
 * to one replaceable host shared by all handlers.
 */
#include "appgui/KeyboardHandlerBase.h"

#include <cwchar>
#include <cwctype>
#include <string>

#include "appgui/JorvoDialog.h"
#include "appgui/KeyListener.h"
#include "appgui/KeyToCommandMap.h"
#include "appgui/RoutableCmd.h"
#include "appgui/ShortcutKeys.h"
#include "appgui/ShortcutText.h"
#include "config/IniFile.h"
#include "config/ProgramPath.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/user/Input.h"
#include "skin/controls/Menu.h"

namespace {

// Event kinds handed to CRoutableCmd::Execute.
constexpr int kKindPressed = 1;
constexpr int kKindRepeated = 2;
constexpr int kKindReleased = 4;
// Windows sets that bit on every WM_KEYUP, so an ordinary key release arrives as 8; a
// remote-control release is sent as 4.
constexpr int kKindReleasedAfterDown = 8;  // the key message's previous-state bit was set
constexpr UINT kPreviousStateBit = 0x4000;  // KF_REPEAT

// Stands in while no host is set, so callers of Host() need no null check. GetKeyboardHandlerHost
// still answers null in that state.
IKeyboardHandlerHost g_noHost;
IKeyboardHandlerHost* g_host = nullptr;
IKeyboardHandlerHost& Host() { return g_host != nullptr ? *g_host : g_noHost; }

OvOSAL::OvString& ShortcutFolder() {
  static OvOSAL::OvString folder;
  return folder;
}

OvOSAL::OvString Text(const std::wstring& text) { return OvOSAL::OvString(text.c_str()); }

// The resource text with its one "%s" replaced by `argument`; the texts are
// ours, but they are still never used as a free format.
OvOSAL::OvString WithArgument(UINT id, const OvOSAL::OvString& argument) {
  std::wstring text = LoadShortcutString(id);
  const size_t at = text.find(L"%s");
  // The text is searched once, so a "%s" inside the argument stays as it is. A text without the
  // placeholder comes back unchanged and the argument is dropped.
  if (at != std::wstring::npos) text.replace(at, 2, static_cast<const wchar_t*>(argument));
  return Text(text);
}

OvOSAL::OvString Loaded(UINT id) { return Text(LoadShortcutString(id)); }

// Command ids whose tooltip is just a string resource.
struct STooltipText {
  UINT commandId;
  UINT textId;
};
constexpr STooltipText kTooltipTexts[] = {
    {2305, 34077}, {2315, 34040}, {2701, 34066}, {2790, 59356}, {2791, 59498}, {2792, 59497},
    {2793, 34073}, {2807, 34081}, {2808, 34071}, {3229, 34071}, {3207, 59588}, {3208, 59589},
    {3209, 59589}, {3211, 59590}, {3212, 59591}, {3213, 59594}, {3214, 59594}, {3219, 59592},
    {3220, 59592}, {3223, 59593}, {3224, 59593}, {3227, 59598}, {3231, 59596}, {3233, 59629},
    {3253, 59618}, {3259, 59623}, {3260, 59624}, {6234, 34086}, {6397, 64570}, {32695, 59805},
    {34215, 34079}, {34216, 34080}, {34222, 34059}, {34256, 34256}, {34258, 34258}, {34262, 34262},
    {34263, 34263}, {34269, 62361}, {34270, 34270}, {34290, 34290}, {34291, 34291}, {34292, 34292},
    {34295, 34295}, {35001, 35001}, {35041, 62330}, {35042, 34030}, {35045, 35045}, {35053, 35053},
    {35054, 35054}, {35281, 64571}, {57670, 34062}, {62362, 62362}, {62363, 62363}, {62709, 62709},
};

// The ids the tooltip rules know; the result starts true for them.
bool IsSpecialTooltipId(UINT id) {
  for (const STooltipText& entry : kTooltipTexts)
    if (entry.commandId == id) return true;
  // Every id with a case in ApplyTooltipRule must also be here or in the table, because
  // GetCommandTooltip asks this function first and skips the rules otherwise. Ids without a rule,
  // such as 3203, only make the result start as true.
  switch (id) {
    case 3203: case 3204: case 3205: case 3206: case 3215: case 3216: case 3217: case 3221: case 3222:
    case 3226: case 3228: case 3232: case 3235: case 3236: case 3238: case 6055: case 4106: case 34213:
    case 34214: case 5716: case 34232: case 34233: case 5717: case 6077: case 6771: case 6768:
    case 62364: case 62365: case 35063: case 57664:
      return true;
    default:
      return false;
  }
}

// Sets the tooltip text of the ids with a rule. False when the operation
// must give up at once (a tab view without a back target for 6771).
bool ApplyTooltipRule(UINT id, CWnd* window, OvOSAL::OvString& tooltip, OvOSAL::OvString& shortcut) {
  IKeyboardHandlerHost& host = Host();
  for (const STooltipText& entry : kTooltipTexts)
    if (entry.commandId == id) {
      tooltip = Loaded(entry.textId);
      return true;
    }
  switch (id) {
    case 3235:
    case 3236: {
      const bool next = id == 3236;
      tooltip = Loaded(next ? 62229 : 62227);
      // The arrow key's text goes in first; GetCommandTooltip appends the keys of matching
      // commands behind it.
      shortcut = Text(LoadShortcutString(next ? 35140 : 35138, next ? L"RightArrow" : L"LeftArrow"));
      break;
    }
    case 3238:
    case 6055: tooltip = WithArgument(59550, host.GetPlaylistTerm()); break;
    case 4106:
    case 34213:
    case 34214: tooltip = WithArgument(id, host.GetPlaylistTerm()); break;
    case 5716:
      tooltip = host.ShowsPortableDeviceView() ? Loaded(62445) : WithArgument(59450, host.GetPlaylistTerm());
      break;
    case 34232:
    case 34233: {
      const bool selected = id == 34232;
      if (host.ShowsPortableDeviceView()) tooltip = Loaded(selected ? 62447 : 62446);
      else tooltip = WithArgument(selected ? 59482 : 59481, host.GetPlaylistTerm());
      break;
    }
    case 6077:
    case 6771: {
      OvOSAL::OvString name;
      const bool forward = id == 6077;
      if (host.GetTabViewTargetName(window, forward, name)) tooltip = WithArgument(forward ? 62365 : 62364, name);
      // Without a target name 6771 ends the whole tooltip, while 6077 goes on with an empty text
      // that a command's description may still fill.
      if (!forward && tooltip.IsEmpty()) return false;
      break;
    }
    case 6768:
      if (host.IsOnlineTabViewCurrent()) tooltip = Loaded(59993);
      break;
    case 62364:
    case 62365: tooltip = WithArgument(id, host.GetHistoryTargetName(id == 62365)); break;
    case 35063: {
      OvOSAL::OvString partner;
      if (host.GetPhotoPrintPartnerName(partner)) {
        tooltip = WithArgument(partner.CompareNoCase(L"orvel") == 0 ? 12191 : 12187, partner);
        tooltip.Replace(L"&&", L"&");
      }
      break;
    }
    case 57664: {
      OvOSAL::OvString text = Loaded(57664);
      text += L" ";
      text += host.GetProgramText();
      tooltip = text;
      break;
    }
    default: break;  // none of its own
  }
  return true;
}

// "Ctrl+A, " becomes "Ctrl+A". A text of separators alone becomes empty, which the emptiness test
// at the end of GetCommandTooltip relies on.
void TrimShortcutOutput(OvOSAL::OvString& text) {
  std::wstring s = static_cast<const wchar_t*>(text);
  while (!s.empty() && (s.back() == L' ' || s.back() == L',')) s.pop_back();
  text = s.c_str();
}

// The text of a menu item by position (the record of a skinned menu, else
// the menu's own string).
std::wstring ItemText(CMenu* menu, UINT position) {
  if (auto* skinned = dynamic_cast<COV_Menu*>(menu)) {
    CString text;
    skinned->GetItemText(position, text, MF_BYPOSITION);
    return static_cast<LPCWSTR>(text);
  }
  // Room for 256 characters and the terminating null; a longer item text is cut.
  wchar_t buffer[257] = {0};
  ::GetMenuStringW(menu->GetSafeHmenu(), position, buffer, 257, MF_BYPOSITION);
  return buffer;
}

void SetItemText(CMenu* menu, UINT position, UINT id, const std::wstring& text) {
  if (auto* skinned = dynamic_cast<COV_Menu*>(menu)) {
    skinned->SetItemText(position, MF_BYPOSITION, 1, text.c_str());
    return;
  }
  // ModifyMenuW replaces the item's flags together with its text, so the grayed, disabled and
  // checked state is read first and handed back.
  const UINT state = ::GetMenuState(menu->GetSafeHmenu(), position, MF_BYPOSITION) &
                     (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  ::ModifyMenuW(menu->GetSafeHmenu(), position, MF_BYPOSITION | MF_STRING | state, id, text.c_str());
}

}  // namespace

IKeyboardHandlerHost* SetKeyboardHandlerHost(IKeyboardHandlerHost* host) {
  IKeyboardHandlerHost* previous = g_host;
  g_host = host;
  return previous;
}

IKeyboardHandlerHost* GetKeyboardHandlerHost() { return g_host; }

bool CKeyboardHandlerBase::CCtrl::Matches(UINT controlId, CWnd* window) const {
  if (controlId != m_nControlId) return false;
  // Without a window only an entry with dialog id 0 can match.
  if (window == nullptr) return m_nDialogId == 0;
  const HWND hwnd = window->GetSafeHwnd();
  // A program dialog is compared by its own dialog id, any other window by its control id. In both
  // cases the control must exist in the window at this moment, so the same command can match in
  // one window and not in another.
  if (auto* dialog = dynamic_cast<COVJorvoDialog*>(CWnd::FromHandlePermanent(hwnd)))
    return dialog->GetDialogId() == m_nDialogId && ::GetDlgItem(hwnd, static_cast<int>(controlId)) != nullptr;
  return static_cast<UINT>(::GetDlgCtrlID(hwnd)) == m_nDialogId &&
         ::GetDlgItem(hwnd, static_cast<int>(controlId)) != nullptr;
}

OvOSAL::OvString CKeyboardHandlerBase::CCtrl::GetText() const {
  OvOSAL::OvString text;
  if (m_nTextId != 0) text.LoadStringW(m_nTextId);
  return text;
}

CKeyboardHandlerBase::CKeyboardHandlerBase() { CRemoteControlConsumerList::GetInstance()->AddConsumer(this); }

CKeyboardHandlerBase::~CKeyboardHandlerBase() {
  // Undoes the constructor's registration: the handler leaves the list before the list is
  // released. When no list exists there is nothing to undo.
  if (CRemoteControlConsumerList* list = CRemoteControlConsumerList::GetExisting()) {
    list->RemoveConsumer(this);
    CRemoteControlConsumerList::Release();
  }
}

int CKeyboardHandlerBase::ActionOf(const CRoutableCmd* command) const {
  // The cast of a null command gives null too, so callers may pass the result of a failed key
  // lookup and get 0.
  if (auto* action = dynamic_cast<const CActiveKeyTargetSuggestedAction*>(command)) return action->GetActionCode();
  return 0;
}

bool CKeyboardHandlerBase::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (m_pTarget == nullptr || m_pCommand == nullptr) return false;
  // A disabled window gets no keys, not even through the listeners, unless the host reports screen
  // mode.
  if (m_pTarget->GetSafeHwnd() != nullptr && !::IsWindowEnabled(m_pTarget->GetSafeHwnd()) &&
      !Host().IsScreenModeOn())
    return false;
  if (DispatchToKeyListeners(key, repeat, flags, true)) return true;
  Host().RestoreIfMinimised();
  // The key code is composed from the flags, not from the virtual key, so a message without a scan
  // code would find no command. The low byte is filled from the keyboard layout: key 0x41 gives
  // 0x1E on a US keyboard.
  if ((flags & 0xFF) == 0) flags |= ::MapVirtualKeyW(key, MAPVK_VK_TO_VSC) & 0xFF;
  CKeyToCommandMap* map = GetKeyToCommandMap();
  CRoutableCmd* command = map != nullptr ? map->GetCommandForKey(ComposeKeyCode(flags)) : nullptr;
  // The target is asked even when no command is bound, with action code 0. If it takes the key,
  // the command found above is not executed.
  if (CActiveKeyboardTarget* target = GetActiveTarget()) {
    if (target->OnTargetAction(key, repeat, flags, TRUE, ActionOf(command))) return true;
  }
  if (command == nullptr) return Host().OnUnhandledKey(key, repeat, flags);
  // Flags 0x001E give a first press (1), flags 0x401E an automatic repeat (2).
  command->Execute((flags & kPreviousStateBit) != 0 ? kKindRepeated : kKindPressed, m_pCommand);
  return true;
}

// Follows the order of OnKeyDown, but a release needs no target window, does not restore the
// program and is not offered to the host when no command is bound.
bool CKeyboardHandlerBase::OnKeyUp(UINT key, UINT repeat, UINT flags) {
  if (m_pCommand == nullptr) return false;
  if (DispatchToKeyListeners(key, repeat, flags, false)) return true;
  CKeyToCommandMap* map = GetKeyToCommandMap();
  CRoutableCmd* command = map != nullptr ? map->GetCommandForKey(ComposeKeyCode(flags)) : nullptr;
  if (CActiveKeyboardTarget* target = GetActiveTarget()) {
    if (target->OnTargetAction(key, repeat, flags, FALSE, ActionOf(command))) return true;
  }
  if (command == nullptr) return false;
  command->Execute((flags & kPreviousStateBit) != 0 ? kKindReleasedAfterDown : kKindReleased, m_pCommand);
  return true;
}

void CKeyboardHandlerBase::OnRemoteControlButton(int button, int state) {
  if (m_pCommand == nullptr || ::GetActiveWindow() == nullptr || button <= 0) return;
  CKeyToCommandMap* map = GetKeyToCommandMap();
  if (map == nullptr) return;
  // The button number is shifted above the keyboard part of a code, the form in which the map
  // holds remote-control entries.
  CRoutableCmd* command = map->GetCommandForKey(static_cast<DWORD>(button) << kRemoteButtonShift);
  if (command == nullptr) return;
  // State -1 is a release, 0 a first press and any other value a repeat.
  command->Execute(state == -1 ? kKindReleased : state != 0 ? kKindRepeated : kKindPressed, m_pCommand);
}

void CKeyboardHandlerBase::SetShortcutFolder(const wchar_t* folder) {
  ShortcutFolder() = folder != nullptr ? folder : L"";
}

OvOSAL::OvString CKeyboardHandlerBase::GetShortcutFilePath() {
  if (ShortcutFolder().IsEmpty()) return GetFilePathInProgramFolder(L"shortcuts.ini");
  OvOSAL::OvString path = ShortcutFolder();
  // The path is not empty here, so the last index is valid. "D:\Keys" and "D:\Keys\" both give
  // "D:\Keys\shortcuts.ini".
  if (path[path.GetLength() - 1] != L'\\' && path[path.GetLength() - 1] != L'/') path += L"\\";
  path += L"shortcuts.ini";
  return path;
}

bool CKeyboardHandlerBase::LoadShortcuts(const wchar_t* setName) {
  // A given name wins over the owner's set name. The result is true when at least one key was
  // bound, from the file or from the defaults.
  if (setName == nullptr || *setName == 0) setName = GetShortcutSetName();
  if (setName == nullptr || *setName == 0) return false;
  CKeyToCommandMap* map = GetKeyToCommandMap();
  if (map == nullptr) return false;
  return map->LoadShortcutFile(GetShortcutFilePath(), setName);
}

void CKeyboardHandlerBase::AddShortcutsToMenu(CMenu* menu, bool descend) {
  if (menu == nullptr || menu->GetSafeHmenu() == nullptr) return;
  CKeyToCommandMap* map = GetKeyToCommandMap();
  const int count = ::GetMenuItemCount(menu->GetSafeHmenu());
  const std::wstring between = LoadShortcutString(10181, L" / ");
  for (int position = 0; position < count; ++position) {
    if (CMenu* sub = menu->GetSubMenu(position)) {
      // Passing false limits the descent to one level: deeper submenus stay untouched. The item
      // that opens a submenu gets no shortcut itself.
      if (descend && dynamic_cast<COV_Menu*>(sub) != nullptr) AddShortcutsToMenu(sub, false);
      continue;
    }
    const UINT id = ::GetMenuItemID(menu->GetSafeHmenu(), position);
    if (id == 0 || id == static_cast<UINT>(-1)) continue;  // separators
    const std::wstring label = ItemText(menu, static_cast<UINT>(position));
    std::wstring shortcuts;
    bool answered = false;
    if (map != nullptr) {
      // Several commands may stand for one id. Each search starts behind the command found last,
      // so the loop ends at the end of the map.
      for (CRoutableCmd* command = map->FindNextCommand(id, nullptr, nullptr); command != nullptr;
           command = map->FindNextCommand(id, command, nullptr)) {
        // Set even when the command has no key, so that an entry such as "NoShortcut" does not
        // bring back the fixed text below.
        answered = true;
        const std::wstring text = static_cast<const wchar_t*>(map->GetShortcutText(command));
        if (text.empty()) continue;
        if (!shortcuts.empty()) shortcuts += between;
        shortcuts += text;
      }
    }
    std::wstring updated;
    if (!shortcuts.empty()) {
      // The tab separates the label from the key column. Label "Copy" with commands on "Ctrl+C"
      // and "Ctrl+Ins" could become "Copy", a tab, then "Ctrl+C / Ctrl+Ins".
      updated = label + L"\t" + shortcuts;
    } else if (!answered) {
      const wchar_t* fixed = id == 57634 ? L"\tCtrl-C" : id == 57635 ? L"\tCtrl-X"
                           : id == 57637 ? L"\tCtrl-V" : id == 57642 ? L"\tCtrl-A" : nullptr;
      if (fixed != nullptr) updated = label + fixed;
    }
    if (updated.empty()) continue;
    if (updated.size() > 1)
      while (!updated.empty() && std::iswspace(static_cast<wint_t>(updated.back()))) updated.pop_back();
    SetItemText(menu, static_cast<UINT>(position), id, updated);
  }
}

bool CKeyboardHandlerBase::GetCommandTooltip(UINT commandId, OvOSAL::OvString& tooltip, OvOSAL::OvString& shortcut,
                                             CWnd* window) {
  tooltip.Empty();
  shortcut.Empty();
  bool result = IsSpecialTooltipId(commandId);
  if (result && !ApplyTooltipRule(commandId, window, tooltip, shortcut)) return false;
  CKeyToCommandMap* map = GetKeyToCommandMap();
  if (map != nullptr) {
    // 3232 has its shortcuts and description looked up under 35020, while its own id still decides
    // the tooltip rule.
    const UINT lookup = commandId == 3232 ? 35020 : commandId;
    const std::wstring between = LoadShortcutString(10181, L" / ");
    const std::wstring remote = LoadShortcutString(64137, L"Fernbedienung: ");
    bool first = true;
    for (CRoutableCmd* command = map->FindNextCommand(lookup, nullptr, window); command != nullptr;
         command = map->FindNextCommand(lookup, command, window)) {
      if (first) {
        // Only the first matching command may describe the id, and only when no rule has set a
        // text. For 35062 the host's text then replaces either.
        if (tooltip.IsEmpty()) command->GetDescription(tooltip, lookup, window);
        if (commandId == 35062) tooltip = Host().GetFeatureString(14);
        first = false;
        result = true;
      }
      // An unavailable command has already supplied its description and made the result true; only
      // its keys are left out.
      if (command->IsAvailable(0) != 1) continue;
      OvOSAL::OvString text = map->GetShortcutText(command);
      if (CRemoteControlConsumerList::IsRemoteControlAvailable()) text.Replace(L"RC_", remote.c_str());
      if (text.IsEmpty()) continue;
      if (!shortcut.IsEmpty()) shortcut += between.c_str();
      shortcut += text;
    }
  }
  TrimShortcutOutput(shortcut);
  // A known id without any text still answers false; a shortcut alone is enough for true.
  if (tooltip.IsEmpty() && shortcut.IsEmpty()) return false;
  return result;
}
