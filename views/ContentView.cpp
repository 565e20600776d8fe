/*
 * Supplies the default behaviour of a view's context menu and edit commands, and the helpers that
 * find, remove, rename and insert menu items by command id. OnCommand sends copy, cut and paste to
 * the view's own clipboard methods and offers other ids to the menu listeners. Item states travel
 * as a ContentViewCommandStates record, which GetCommandStates fills and SetMenuItemState applies
 * item by item. The helpers go through FindItemOwner, so an item is reached at whatever depth it
 * sits, and changes are made by position in the menu that directly holds it.
 */
#include "views/ContentView.h"

#include <algorithm>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/JorvoMenu.h"
#include "appgui/KeyboardHandlerBase.h"
#include "platform/mfc/AfxWin.h"
#include "skin/controls/Menu.h"
#include "views/ContentViewHost.h"

CContentView::~CContentView() = default;

bool CContentView::IsContextMenuOpen() { return m_bContextMenuOpen; }

void CContentView::ShowContextMenu(int, int, CWnd*, int) {}

// Belongs after the last item removal, because a removed command can leave two separators side by
// side. The states are not used at this level.
void CContentView::FinishContextMenu(COV_Menu* menu, ContentViewCommandStates&) {
  if (menu == nullptr) return;
  menu->RemoveRedundantSeparators();
  AddShortcutTexts(menu);
}

void CContentView::BuildContextMenu(COV_Menu*, COV_Menu*, int, int, int) {}

// The clipboard results are returned as they are, so the listeners are not asked about these three
// ids even when the answer is 0.
int CContentView::OnCommand(UINT id) {
  switch (id) {
    case ID_EDIT_COPY: return CopyToClipboard(false);
    case ID_EDIT_CUT: return CopyToClipboard(true);
    case ID_EDIT_PASTE: return PasteFromClipboard();
    default: return FireMenuCommand(id);
  }
}

int CContentView::FireMenuCommand(UINT id) {
  // The list lock is not held while a listener runs its command (it may
  // wait on threads that register or leave); a listener that an earlier one
  // removed meanwhile is not called, and a listener may leave (or destroy
  // itself) from within its own call without breaking the walk.
  int result = 0;
  m_MenuListeners.ForEachListenerWhile([&](IListenerContentViewMenu* listener) {
    result = listener->OnContentViewCommand(id, this);
    // True continues the walk. With answers 0, 3 and 1 the walk ends at the second listener, the
    // result is 3 and the third is not asked.
    return result == 0;
  });
  return result;
}

void CContentView::GetCommandStates(ContentViewCommandStates& states, int32_t defaultState) {
  // Entries 60 and 61 keep what the caller's record held.
  for (int entry = 0; entry < ContentViewCommandStates::kCount; ++entry)
    if (entry != 60 && entry != 61) states[entry] = defaultState;
  // Without the option flag both sharing entries become eCommandRemoved, so the items disappear
  // instead of being greyed.
  const int32_t rights = GetContentViewHost().HasOptionFlag8() ? defaultState : eCommandRemoved;
  states[eStateLockForOthers] = rights;
  states[eStateShareWithAll] = rights;
}

void CContentView::SetMenuItemState(COV_Menu* menu, UINT commandId, int32_t state) {
  // Callers pass the sub-menu they got without checking it, so a null menu has to be a silent
  // no-op.
  if (menu == nullptr || menu->GetSafeHmenu() == nullptr) return;
  HMENU handle = menu->GetSafeHmenu();
  switch (state) {
    case eCommandEnabled: ::EnableMenuItem(handle, commandId, MF_BYCOMMAND | MF_ENABLED); break;
    case eCommandGrayed: ::EnableMenuItem(handle, commandId, MF_BYCOMMAND | MF_GRAYED); break;
    case eCommandDisabled: ::EnableMenuItem(handle, commandId, MF_BYCOMMAND | MF_DISABLED); break;
    // Checking and enabling are separate system calls, and no other case touches the check mark: a
    // later eCommandEnabled does not clear it.
    case eCommandChecked:
      ::CheckMenuItem(handle, commandId, MF_BYCOMMAND | MF_CHECKED);
      ::EnableMenuItem(handle, commandId, MF_BYCOMMAND | MF_ENABLED);
      break;
    // A removed item is gone for later calls, so a state applied afterwards to the same id has no
    // effect.
    case eCommandRemoved: content_view_menu::RemoveCommand(menu, commandId); break;
    default: break;
  }
}

CWnd* CContentView::GetViewWindow() { return dynamic_cast<CWnd*>(this); }

// The view itself is asked first, then its parent windows from the inside out. The first
// COVJorvoDialog met decides, even if its own handler is null.
CKeyboardHandlerBase* CContentView::GetKeyboardHandler() {
  if (auto* handler = dynamic_cast<CKeyboardHandlerBase*>(this)) return handler;
  CWnd* window = GetViewWindow();
  if (window == nullptr || window->GetSafeHwnd() == nullptr) return nullptr;
  for (HWND parent = ::GetParent(window->GetSafeHwnd()); parent != nullptr; parent = ::GetParent(parent)) {
    // The permanent map yields only windows that already have a lasting CWnd object on this
    // thread; other parents give null and the climb goes on.
    if (auto* dialog = dynamic_cast<COVJorvoDialog*>(CWnd::FromHandlePermanent(parent)))
      return dialog->GetKeyboardHandler();
  }
  return nullptr;
}

void CContentView::AddShortcutTexts(COV_Menu* menu) {
  if (menu == nullptr) return;
  if (CKeyboardHandlerBase* handler = GetKeyboardHandler()) GetContentViewHost().AppendShortcutTexts(handler, menu);
}

int CContentView::CopyToClipboard(bool) { return 0; }

int CContentView::PasteFromClipboard() { return 0; }

void CContentView::AddMenuListener(IListenerContentViewMenu* listener) { m_MenuListeners.AddListener(listener); }

void CContentView::RemoveMenuListener(IListenerContentViewMenu* listener) {
  m_MenuListeners.RemoveListener(listener);
}

UINT CContentView::TrackContextMenu(COV_Menu* menu, int x, int y, CWnd* owner) {
  if (menu == nullptr || owner == nullptr) return 0;
  // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND, so the caller
  // has to dispatch it.
  const UINT flags = TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD;
  if (auto* skinned = dynamic_cast<COVJorvoMenu*>(menu))
    return static_cast<UINT>(skinned->TrackPopupMenu(flags, x, y, owner));
  return static_cast<UINT>(menu->TrackPopupMenu(flags, x, y, owner));
}

// ---- menu helpers ----------------------------------------------------------------------------

namespace content_view_menu {

COV_Menu* SubMenuAt(COV_Menu* menu, int position) {
  if (menu == nullptr || menu->GetSafeHmenu() == nullptr) return nullptr;
  HMENU sub = ::GetSubMenu(menu->GetSafeHmenu(), position);
  if (sub == nullptr) return nullptr;
  // The system knows only the handle, so the matching object is looked up among the menu's own
  // sub-menus. A pop-up without such an object gives null, like a plain item.
  for (COV_Menu* candidate : menu->GetSubMenus())
    if (candidate->GetSafeHmenu() == sub) return candidate;
  return nullptr;
}

COV_Menu* FindItemOwner(COV_Menu* menu, UINT id, int* position) {
  // Separators report id 0, so a search for 0 would hit the first separator; it is refused here.
  if (menu == nullptr || menu->GetSafeHmenu() == nullptr || id == 0) return nullptr;
  HMENU handle = menu->GetSafeHmenu();
  const int count = ::GetMenuItemCount(handle);
  for (int i = 0; i < count; ++i) {
    if (::GetSubMenu(handle, i) == nullptr && ::GetMenuItemID(handle, i) == id) {
      if (position != nullptr) *position = i;
      return menu;
    }
  }
  // Sub-menus are searched only after the whole level has failed, so an item directly in this menu
  // wins over a deeper one with the same id. The position is written only on a hit and counts
  // within the returned menu, not the one passed in.
  for (int i = 0; i < count; ++i)
    if (COV_Menu* found = FindItemOwner(SubMenuAt(menu, i), id, position)) return found;
  return nullptr;
}

bool HasItem(COV_Menu* menu, UINT id) { return FindItemOwner(menu, id, nullptr) != nullptr; }

bool RemoveCommand(COV_Menu* menu, UINT id) {
  int position = 0;
  COV_Menu* owner = FindItemOwner(menu, id, &position);
  if (owner == nullptr) return false;
  // The position is valid only for the owner, so the removal must go there and not to the menu
  // passed in.
  return owner->RemoveItem(static_cast<UINT>(position), MF_BYPOSITION) != FALSE;
}

CString GetCommandText(COV_Menu* menu, UINT id) {
  int position = 0;
  CString text;
  if (COV_Menu* owner = FindItemOwner(menu, id, &position))
    owner->GetItemText(static_cast<UINT>(position), text, MF_BYPOSITION);
  return text;
}

bool SetCommandText(COV_Menu* menu, UINT id, const wchar_t* text) {
  int position = 0;
  COV_Menu* owner = FindItemOwner(menu, id, &position);
  if (owner == nullptr || text == nullptr) return false;
  if (COV_MenuItem* record = owner->FindItem(static_cast<UINT>(position), MF_BYPOSITION)) {
    owner->SetItemText(static_cast<UINT>(position), MF_BYPOSITION, 1, text);
    // Reading the record back tells whether the new text was really stored.
    return record->m_strText == text;
  }
  // A plain (not owner-drawn) entry keeps its text in the menu itself.
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STRING;
  info.dwTypeData = const_cast<LPWSTR>(text);
  return ::SetMenuItemInfoW(owner->GetSafeHmenu(), static_cast<UINT>(position), TRUE, &info) != FALSE;
}

namespace {

// A plain menu with the texts, ids, states and pop-ups of a skinned one:
// the skinned menu copies pop-ups through the system's item texts, which
// owner-drawn entries do not have (their texts live in their records).
HMENU PlainCopy(COV_Menu* source) {
  HMENU copy = ::CreatePopupMenu();
  HMENU from = source->GetSafeHmenu();
  for (int i = 0; i < ::GetMenuItemCount(from); ++i) {
    CString text;
    source->GetItemText(static_cast<UINT>(i), text, MF_BYPOSITION);
    // For a pop-up, GetMenuState puts the item count in the high byte: 8 items give 0x800, which
    // equals MF_SEPARATOR. The mask keeps such bits out of the copy.
    const UINT state = ::GetMenuState(from, static_cast<UINT>(i), MF_BYPOSITION) &
                       (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    if (COV_Menu* sub = SubMenuAt(source, i)) {
      ::AppendMenuW(copy, MF_POPUP | MF_STRING | state, reinterpret_cast<UINT_PTR>(PlainCopy(sub)), text);
    } else if (::GetSubMenu(from, i) == nullptr && ::GetMenuItemID(from, i) == 0) {
      ::AppendMenuW(copy, MF_SEPARATOR, 0, nullptr);
    } else {
      ::AppendMenuW(copy, MF_STRING | state, ::GetMenuItemID(from, i), text);
    }
  }
  // Nested copies belong to this handle through MF_POPUP, so destroying it frees the whole tree.
  // The caller owns it.
  return copy;
}

}  // namespace

COV_Menu* InsertPopupAt(COV_Menu* menu, int position, COV_Menu* source, const wchar_t* text) {
  if (menu == nullptr || source == nullptr || menu->GetSafeHmenu() == nullptr) return nullptr;
  // The skinned menu appends pop-ups only; the new entry is then moved
  // from the end to its place. Its record and sub-menu object stay the
  // menu's, only the entry's position changes.
  CMenu plain;
  plain.Attach(PlainCopy(source));
  const BOOL appended = menu->AddPopup(&plain, text, 0, 0);
  plain.DestroyMenu();
  if (!appended) return nullptr;
  HMENU handle = menu->GetSafeHmenu();
  const int last = ::GetMenuItemCount(handle) - 1;
  // The object is looked up while the entry is still last; after the move this position would name
  // another item.
  COV_Menu* added = SubMenuAt(menu, last);
  // With 5 items before the call, the new entry is at 5. Position 2 moves it there, while 5,
  // anything larger or a negative value leaves it at the end.
  if (position < 0 || position >= last) return added;
  wchar_t buffer[260] = {};
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_STRING;
  info.dwTypeData = buffer;
  info.cch = 259;
  if (!::GetMenuItemInfoW(handle, static_cast<UINT>(last), TRUE, &info)) return added;
  // An owner-drawn entry is moved without the string part, since its text lives in the record that
  // the item data refers to. RemoveMenu then detaches the pop-up without destroying it, so the
  // same handle can be inserted again.
  if (!(info.fType & MFT_OWNERDRAW)) info.dwTypeData = buffer;
  else info.fMask &= ~static_cast<UINT>(MIIM_STRING);
  ::RemoveMenu(handle, static_cast<UINT>(last), MF_BYPOSITION);
  ::InsertMenuItemW(handle, static_cast<UINT>(position), TRUE, &info);
  return added;
}

COV_Menu* ReplaceWithPopup(COV_Menu* menu, UINT placeholderId, COV_Menu* source) {
  int position = 0;
  COV_Menu* owner = FindItemOwner(menu, placeholderId, &position);
  if (owner == nullptr) return nullptr;
  COV_Menu* attached = nullptr;
  if (source != nullptr && source->GetSafeHmenu() != nullptr && ::GetMenuItemCount(source->GetSafeHmenu()) > 0) {
    CString text;
    owner->GetItemText(static_cast<UINT>(position), text, MF_BYPOSITION);
    attached = InsertPopupAt(owner, position, source, text);
    // The pop-up took the placeholder's position and pushed it down: with the placeholder at 4,
    // the pop-up is now at 4 and the placeholder at 5.
    if (attached != nullptr) ++position;
  }
  owner->RemoveItem(static_cast<UINT>(position), MF_BYPOSITION);
  return attached;
}

}  // namespace content_view_menu
