#pragma once
// CContentView: the interface and base of every view of the main window
// that shows media and offers a context menu and the edit commands (copy,
// cut, paste). A content view is never a window by itself: the list
// classes derive from their list or control base and take CContentView
// (or CContentViewFiles, ContentViewFiles.h) as a further base; the view
// reaches its own window only by a run-time cast of itself to CWnd.
//
// Commands the view does not handle itself go to its menu listeners (the
// main window, its layers, the tab pages) in registration order.
//
// GUI thread only; the listener list's own critical section is held while
// the listeners are called (a listener may add or remove listeners on the
// same thread during the walk).

#include <cstdint>

#include "foundation/ListenerAccu.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"

class COV_Menu;
class CKeyboardHandlerBase;
class CWnd;
class CContentView;

// The state of every context-menu command (or group of commands) of a
// content view: one signed 32-bit entry each.
struct ContentViewCommandStates {
  static constexpr int kCount = 70;
  int32_t states[kCount] = {};
  int32_t& operator[](int entry) { return states[entry]; }
  int32_t operator[](int entry) const { return states[entry]; }
};

// The values of an entry; any other value leaves the menu item as loaded.
enum : int32_t {
  eCommandEnabled = 0,
  eCommandGrayed = 1,
  eCommandDisabled = 2,
  eCommandChecked = 8,  // check mark set, item enabled
  eCommandRemoved = 512,
};

// Entries whose meaning the base itself knows.
enum : int {
  eStateLockForOthers = 48,  // "Für andere Nutzer sperren"
  eStateShareWithAll = 49,   // "Für alle Nutzer freigeben"
};

// The standard edit commands.
enum : UINT {
  ID_EDIT_COPY = 57634,
  ID_EDIT_CUT = 57635,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_CLEAR = 57632,
  ID_EDIT_SELECT_ALL = 57642,
};

class IListenerContentViewMenu {
 public:
  virtual ~IListenerContentViewMenu() = default;
  // Non-zero when the listener handled the command.
  virtual int OnContentViewCommand(UINT id, CContentView* view) = 0;
};

class CContentView {
 public:
  // The number of sub-menu holders a file view's context menu is built with.
  static constexpr int kSubMenuHolderCount = 16;

  CContentView() = default;
  virtual ~CContentView();
  CContentView(const CContentView&) = delete;
  CContentView& operator=(const CContentView&) = delete;

  virtual bool IsContextMenuOpen();
  virtual void ShowContextMenu(int x, int y, CWnd* parent, int flags);
  // Removes stray separators from the menu and its sub-menus, then the
  // shortcut texts.
  virtual void FinishContextMenu(COV_Menu* menu, ContentViewCommandStates& states);
  // `holders`: kSubMenuHolderCount empty menus, or null.
  virtual void BuildContextMenu(COV_Menu* menu, COV_Menu* holders, int x, int y, int flags);
  // Non-zero when handled.
  virtual int OnCommand(UINT id);
  virtual void GetCommandStates(ContentViewCommandStates& states, int32_t defaultState);
  virtual void SetMenuItemState(COV_Menu* menu, UINT commandId, int32_t state);
  virtual CKeyboardHandlerBase* GetKeyboardHandler();
  virtual void AddShortcutTexts(COV_Menu* menu);
  virtual int CopyToClipboard(bool cut);
  virtual int PasteFromClipboard();
  virtual void AddMenuListener(IListenerContentViewMenu* listener);
  virtual void RemoveMenuListener(IListenerContentViewMenu* listener);

  // The view's own window (null when the view is not a window).
  CWnd* GetViewWindow();

 protected:
  // Tracks the menu at (x, y) over `owner` in return-command mode; the
  // chosen command, 0 when the menu was dismissed.
  virtual UINT TrackContextMenu(COV_Menu* menu, int x, int y, CWnd* owner);
  // Offers the command to the listeners in list order; the first non-zero
  // answer, 0 when none takes it.
  int FireMenuCommand(UINT id);

  bool m_bContextMenuOpen = false;
  CListenerAccuEx<IListenerContentViewMenu> m_MenuListeners;
};

// Menu helpers the views share.
namespace content_view_menu {
// The menu (the given one or one of its sub-menus, at any depth) that
// holds the item with command `id`, and the item's position there; null
// when no item has that command.
COV_Menu* FindItemOwner(COV_Menu* menu, UINT id, int* position);
// The sub-menu object of `menu` at `position`; null for a plain item.
COV_Menu* SubMenuAt(COV_Menu* menu, int position);
bool HasItem(COV_Menu* menu, UINT id);
// Removes the item with command `id`, wherever it sits; false when absent.
bool RemoveCommand(COV_Menu* menu, UINT id);
// The item's text; empty when absent.
CString GetCommandText(COV_Menu* menu, UINT id);
bool SetCommandText(COV_Menu* menu, UINT id, const wchar_t* text);
// Attaches a copy of `source` as a pop-up with `text` at `position` of
// `menu`; the new sub-menu object, null on failure.
COV_Menu* InsertPopupAt(COV_Menu* menu, int position, COV_Menu* source, const wchar_t* text);
// Puts a pop-up copy of `source` in place of the item with command
// `placeholderId` under that item's text, then removes the placeholder.
// Nothing is attached when `source` has no item; the placeholder goes in
// any case. The new sub-menu object, or null.
COV_Menu* ReplaceWithPopup(COV_Menu* menu, UINT placeholderId, COV_Menu* source);
}  // namespace content_view_menu
