#pragma once
// The keyboard handler of a window that takes shortcuts (the main window,
// the mini player, a few dialogs). It offers a key to the key listeners,
// then to the active keyboard target (with the edit action of the bound
// command), then runs the routable command its window class's
// CKeyToCommandMap binds to the key; a key without a command goes to the
// main window's unhandled-key operation. Remote-control buttons run the
// command bound to the button. A handler without a map takes no keys, so a
// dialog whose handler is this base alone behaves as one without keys of
// its own.
//
// CKeyboardHandler<T> (KeyboardHandler.h) is the handler of a window class
// T with T's static map and set name.

#include "appgui/ActiveKeyboardTarget.h"
#include "appgui/RemoteControl.h"
#include "foundation/OvString.h"
#include "platform/mfc/AfxWin.h"

class CKeyToCommandMap;
class CMenu;

// What the handlers ask of the main window. The main window installs it;
// without one no window is full-screen or minimised, unhandled keys are
// not taken and the tooltip rules that need the main window give nothing.
class IKeyboardHandlerHost {
 public:
  virtual ~IKeyboardHandlerHost() = default;
  virtual bool IsScreenModeOn() { return false; }
  // Restores the main window when it is minimised.
  virtual void RestoreIfMinimised() {}
  // The main window's operation for a key no command is bound to.
  virtual bool OnUnhandledKey(UINT virtualKey, UINT repeat, UINT keyFlags) {
    (void)virtualKey, (void)repeat, (void)keyFlags;
    return false;
  }
  // The singular playlist term ("Playlist").
  virtual OvOSAL::OvString GetPlaylistTerm() { return OvOSAL::OvString(L"Playlist"); }
  // True when the main window shows the portable-device view.
  virtual bool ShowsPortableDeviceView() { return false; }
  // The main window's back or forward target; empty for none.
  virtual OvOSAL::OvString GetHistoryTargetName(bool forward) {
    (void)forward;
    return OvOSAL::OvString();
  }
  // The back or forward target a tab view `window` reports; false when the
  // window is no tab view or reports none.
  virtual bool GetTabViewTargetName(CWnd* window, bool forward, OvOSAL::OvString& name) {
    (void)window, (void)forward, (void)name;
    return false;
  }
  virtual bool IsOnlineTabViewCurrent() { return false; }
  // The photo-print partner's name; false when it cannot be read.
  virtual bool GetPhotoPrintPartnerName(OvOSAL::OvString& name) {
    (void)name;
    return false;
  }
  virtual OvOSAL::OvString GetProgramText() { return OvOSAL::OvString(L"sonvera"); }
  virtual OvOSAL::OvString GetFeatureString(int id) {
    OvOSAL::OvString text;
    text.Format(L"String_%d", id);
    return text;
  }
};
// Not owned; answers the previous host.
IKeyboardHandlerHost* SetKeyboardHandlerHost(IKeyboardHandlerHost* host);
IKeyboardHandlerHost* GetKeyboardHandlerHost();

class CKeyboardHandlerBase : public CRemoteControlConsumer, public CActiveKeyTragetAggregator {
 public:
  // A control a command stands for: {control id, dialog id (0 = none), text id}.
  class ICtrl {
   public:
    virtual ~ICtrl() = default;
    virtual bool Matches(UINT controlId, CWnd* window) const = 0;
    virtual OvOSAL::OvString GetText() const = 0;
  };
  class CCtrl : public ICtrl {
   public:
    CCtrl(UINT controlId, UINT dialogId, UINT textId)
        : m_nControlId(controlId), m_nDialogId(dialogId), m_nTextId(textId) {}
    // Another control id: false. Without a window: true when there is no
    // dialog id. With a skinned dialog: its id is the dialog id and it has
    // a child with the control id; with another window the same against
    // the window's control id.
    bool Matches(UINT controlId, CWnd* window) const override;
    OvOSAL::OvString GetText() const override;  // nothing for text id 0

   private:
    UINT m_nControlId, m_nDialogId, m_nTextId;
  };

  // Lists the handler in the remote-control consumer list.
  CKeyboardHandlerBase();
  // Takes it off the list and releases the list when it was the last one.
  ~CKeyboardHandlerBase() override;

  // virtual key, repeat count, key flags (the high word of the key
  // message's lParam). True when the key was used.
  virtual bool OnKeyDown(UINT key, UINT repeat, UINT flags);
  // True when a command ran or a listener or the active target took the key.
  virtual bool OnKeyUp(UINT key, UINT repeat, UINT flags);
  // button number, state 0 pressed, -1 released, other values repeated.
  void OnRemoteControlButton(int button, int state) override;
  // The map the handler's commands live in; null for a handler without.
  virtual CKeyToCommandMap* GetKeyToCommandMap() { return nullptr; }
  // The handler's shortcut set ("Global" for the main window); null for none.
  virtual const wchar_t* GetShortcutSetName() { return nullptr; }
  virtual void SetTargetWindow(CWnd* window) { m_pTarget = window; }
  virtual void SetCommandWindow(CWnd* window) { m_pCommand = window; }
  // The handler's own set from the program folder's shortcut file.
  virtual bool LoadShortcuts() { return LoadShortcuts(nullptr); }
  // The set `setName` (null: the handler's own) from "shortcuts.ini" in
  // the program folder; when that binds no key, the commands' defaults.
  // True when a key was bound.
  bool LoadShortcuts(const wchar_t* setName);
  // Appends the shortcut texts of the commands to the menu's items
  // ("label\tshortcuts"), descending into skinned sub-menus one level when
  // `descend` is set.
  void AddShortcutsToMenu(CMenu* menu, bool descend);
  // The tooltip and shortcut texts of a command for the skinned tooltip;
  // true when either is set or the id has a tooltip rule.
  bool GetCommandTooltip(UINT commandId, OvOSAL::OvString& tooltip, OvOSAL::OvString& shortcut, CWnd* window);

  CWnd* GetTargetWindow() const { return m_pTarget; }
  CWnd* GetCommandWindow() const { return m_pCommand; }

  // The folder "shortcuts.ini" is read from (the program folder unless set;
  // empty restores it).
  static void SetShortcutFolder(const wchar_t* folder);
  static OvOSAL::OvString GetShortcutFilePath();

 private:
  int ActionOf(const class CRoutableCmd* command) const;

  CWnd* m_pTarget = nullptr;
  CWnd* m_pCommand = nullptr;
};
