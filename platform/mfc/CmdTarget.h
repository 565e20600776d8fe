#pragma once
// Command targets and message maps. A class with DECLARE_MESSAGE_MAP has a
// static table of entries (message, notification code, id range, handler
// signature, member function); dispatch looks through the most derived
// class's table first and follows the base links up to CCmdTarget, whose
// table is empty. Handlers are member functions of the class stored as
// AFX_PMSG and called back with the signature recorded in the entry.

#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/user/WinUser.h"

class CCmdTarget;
class CCmdUI;
class CWnd;

#ifndef afx_msg
#define afx_msg
#endif

typedef void (CCmdTarget::*AFX_PMSG)();

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;   // window message (WM_COMMAND, WM_NOTIFY, reflected ones …)
  UINT nCode;      // control or notification code, CN_UPDATE_COMMAND_UI, 0
  UINT nID;        // first control id (0 for window messages)
  UINT_PTR nLastID;  // last control id; for registered messages the address of the number
  UINT_PTR nSig;   // AfxSig_* of the handler
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Handler signatures. Names follow the arguments: v void, b BOOL, i int,
// u UINT, w UINT/WPARAM, l LPARAM/LRESULT, p CPoint, W CWnd*.
enum AfxSig : UINT_PTR {
  AfxSig_end = 0,
  // commands and notifications (dispatched by OnCmdMsg)
  AfxSig_vv,          // void ()
  AfxSig_bv,          // BOOL ()
  AfxSig_vw,          // void (UINT id)                     ON_COMMAND_RANGE
  AfxSig_bw,          // BOOL (UINT id)                     ON_COMMAND_EX
  AfxSig_cmdui,       // void (CCmdUI*)                     ON_UPDATE_COMMAND_UI
  AfxSig_cmduiw,      // void (CCmdUI*, UINT id)
  AfxSig_vNMHDRpl,    // void (NMHDR*, LRESULT*)            ON_NOTIFY, ON_NOTIFY_REFLECT
  AfxSig_bNMHDRpl,    // BOOL (NMHDR*, LRESULT*)            ON_NOTIFY_REFLECT_EX
  AfxSig_vwNMHDRpl,   // void (UINT id, NMHDR*, LRESULT*)   ON_NOTIFY_RANGE
  AfxSig_bwNMHDRpl,   // BOOL (UINT id, NMHDR*, LRESULT*)   ON_NOTIFY_EX
  // window messages (dispatched by CWnd::OnWndMsg)
  AfxSig_lwl,         // LRESULT (WPARAM, LPARAM)           ON_MESSAGE, ON_REGISTERED_MESSAGE
  AfxSig_vwl,         // void (WPARAM, LPARAM)              ON_THREAD_MESSAGE
  AfxSig_is,          // int (LPCREATESTRUCT)               OnCreate
  AfxSig_bs,          // BOOL (LPCREATESTRUCT)              OnNcCreate
  AfxSig_vwii,        // void (UINT, int, int)              OnSize
  AfxSig_vii,         // void (int, int)                    OnMove
  AfxSig_vwp,         // void (UINT, CPoint)                mouse buttons, moves, non-client mouse
  AfxSig_bwsp,        // BOOL (UINT, short, CPoint)         OnMouseWheel
  AfxSig_vwww,        // void (UINT, UINT, UINT)            keys and characters
  AfxSig_vbw,         // void (BOOL, UINT)                  OnShowWindow
  AfxSig_vb,          // void (BOOL)                        OnEnable, OnEndSession
  AfxSig_bb,          // BOOL (BOOL)                        OnNcActivate
  AfxSig_vwWb,        // void (UINT, CWnd*, BOOL)           OnActivate
  AfxSig_vW,          // void (CWnd* from wParam)           OnSetFocus, OnKillFocus
  AfxSig_vW2,         // void (CWnd* from lParam)           OnCaptureChanged
  AfxSig_vPOS,        // void (WINDOWPOS*)                  OnWindowPosChanging/Changed
  AfxSig_vMMI,        // void (MINMAXINFO*)                 OnGetMinMaxInfo
  AfxSig_vCALC,       // void (BOOL, NCCALCSIZE_PARAMS*)    OnNcCalcSize
  AfxSig_lp,          // LRESULT (CPoint)                   OnNcHitTest
  AfxSig_bWww,        // BOOL (CWnd*, UINT, UINT)           OnSetCursor
  AfxSig_uv,          // UINT ()                            OnGetDlgCode
  AfxSig_vwwW,        // void (UINT, UINT, CScrollBar*)     OnHScroll, OnVScroll
  AfxSig_vt,          // void (UINT_PTR)                    OnTimer
  AfxSig_vWp,         // void (CWnd*, CPoint)               OnContextMenu
  AfxSig_vul,         // void (UINT, LPARAM)                OnSysCommand, OnParentNotify
  AfxSig_viSS,        // void (int, LPSTYLESTRUCT)          OnStyleChanging/Changed
  AfxSig_bwl,         // BOOL (UINT, DWORD_PTR)             OnDeviceChange
  AfxSig_vws,         // void (UINT, LPCTSTR)               OnSettingChange
  AfxSig_vww2,        // void (LOWORD, HIWORD of wParam)    OnUpdateUIState
  AfxSig_vWuuu,       // void (CWnd*, UINT, UINT, UINT)     OnAppCommand
};

// A notification routed through OnCmdMsg.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

// Filled by OnCmdMsg instead of calling the handler (used to ask whether a
// command has one).
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AFX_PMSG pmf;
};

// OnCmdMsg codes: LOWORD the notification code, HIWORD the message (0 is
// WM_COMMAND). CN_UPDATE_COMMAND_UI asks for the state of a command.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (static_cast<UINT>(-1))
#define CN_EVENT (static_cast<UINT>(-100))

// Messages a parent reflects to its child control are handled there as
// WM_REFLECT_BASE + message. WM_CTLCOLOR is the single colour message the
// WM_CTLCOLOR* family is reflected as (lParam points at an AFX_CTLCOLOR).
#define WM_REFLECT_BASE 0xBC00u
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019u
#endif
// Framework-private messages.
#define WM_QUERYAFXWNDPROC 0x0360u
#define WM_IDLEUPDATECMDUI 0x0363u
#define WM_KICKIDLE 0x036Au
#define WM_COMMANDHELP 0x0365u

struct AFX_CTLCOLOR {
  HWND hWnd;
  HDC hDC;
  UINT nCtlType;  // CTLCOLOR_*: message - WM_CTLCOLORMSGBOX
};
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  CCmdTarget() = default;
  ~CCmdTarget() override = default;

  // Looks for a handler of (nID, nCode) in the message maps and calls it.
  // TRUE when a handler took the command (an _EX handler can decline).
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  // The entry for (message, code, id) in this object's maps, most derived
  // first; null when none has one.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// Searches one table (not its bases) as the framework does: message, code
// and an id inside [nID, nLastID].
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* entries, UINT message, UINT code, UINT id);
// Calls a command handler with its signature; TRUE when it took the command.
BOOL AfxDispatchCmdMsg(CCmdTarget* target, UINT nID, int nCode, AFX_PMSG pfn, void* pExtra, UINT_PTR nSig,
                       AFX_CMDHANDLERINFO* pHandlerInfo);

// The state of a user-interface element for a command (menu item, tool
// bar button, control): ON_UPDATE_COMMAND_UI handlers set it.
class CCmdUI {
 public:
  CCmdUI() = default;
  virtual ~CCmdUI() = default;

  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);  // 0 unchecked, 1 checked, 2 indeterminate
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCTSTR lpszText);
  // Lets the command be routed on to further targets.
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  // Asks target for the state; with bDisableIfNoHndler an element whose
  // command has no handler at all is disabled, one with a handler enabled.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  UINT m_nIndexMax = 0;
  CWnd* m_pOther = nullptr;  // the control or bar the element lives in, if any
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
};

// A CCmdUI that only records what the handler set (no element behind it);
// used to test whether a command is still enabled before routing it.
class CTestCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn = TRUE) override;
  void SetCheck(int nCheck = 1) override;
  void SetRadio(BOOL bOn = TRUE) override;
  void SetText(LPCTSTR lpszText) override;

  BOOL m_bEnabled = TRUE;
  int m_nCheck = -1;  // -1: never set
  BOOL m_bRadioSet = FALSE;
  BOOL m_bRadio = FALSE;
  BOOL m_bTextSet = FALSE;
  CString m_strText;
};

// ---- message map macros ----

#define DECLARE_MESSAGE_MAP()                      \
 protected:                                        \
  static const AFX_MSGMAP* GetThisMessageMap();    \
  const AFX_MSGMAP* GetMessageMap() const override;

// The entries store every handler as one member-pointer type (as the
// framework does); the warning about those casts is off inside a map.
#define SONVERA_PTM_WARNING_DISABLE \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wcast-function-type\"")
#define SONVERA_PTM_WARNING_RESTORE _Pragma("GCC diagnostic pop")

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                \
  SONVERA_PTM_WARNING_DISABLE                                                \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                          \
    typedef theClass ThisClass;                                              \
    typedef baseClass TheBaseClass;                                          \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define BEGIN_TEMPLATE_MESSAGE_MAP(theClass, type_name, baseClass)           \
  SONVERA_PTM_WARNING_DISABLE                                                \
  template <typename type_name>                                              \
  const AFX_MSGMAP* theClass<type_name>::GetMessageMap() const { return GetThisMessageMap(); } \
  template <typename type_name>                                              \
  const AFX_MSGMAP* theClass<type_name>::GetThisMessageMap() {               \
    typedef theClass<type_name> ThisClass;                                   \
    typedef baseClass TheBaseClass;                                          \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                     \
  {0, 0, 0, 0, AfxSig_end, static_cast<AFX_PMSG>(nullptr)}};                 \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                        \
  }                                                                          \
  SONVERA_PTM_WARNING_RESTORE

// Turns a member of the class being mapped into the stored form, checking
// its signature against the one the entry promises.
#define SONVERA_MSG_PMF(sigType, memberFxn) \
  reinterpret_cast<AFX_PMSG>(static_cast<sigType>(&ThisClass::memberFxn))

// Commands (menus, accelerators, control notifications with code 0)
#define ON_COMMAND(id, memberFxn)                                        \
  {WM_COMMAND, CN_COMMAND, static_cast<WORD>(id), static_cast<WORD>(id), AfxSig_vv, \
   SONVERA_MSG_PMF(void (CCmdTarget::*)(), memberFxn)},
#define ON_COMMAND_EX(id, memberFxn)                                     \
  {WM_COMMAND, CN_COMMAND, static_cast<WORD>(id), static_cast<WORD>(id), AfxSig_bw, \
   SONVERA_MSG_PMF(BOOL (CCmdTarget::*)(UINT), memberFxn)},
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                          \
  {WM_COMMAND, CN_COMMAND, static_cast<WORD>(id), static_cast<WORD>(idLast), AfxSig_vw, \
   SONVERA_MSG_PMF(void (CCmdTarget::*)(UINT), memberFxn)},
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                       \
  {WM_COMMAND, CN_COMMAND, static_cast<WORD>(id), static_cast<WORD>(idLast), AfxSig_bw, \
   SONVERA_MSG_PMF(BOOL (CCmdTarget::*)(UINT), memberFxn)},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                              \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<WORD>(id), static_cast<WORD>(id), AfxSig_cmdui, \
   SONVERA_MSG_PMF(void (CCmdTarget::*)(CCmdUI*), memberFxn)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<WORD>(id), static_cast<WORD>(idLast), AfxSig_cmdui, \
   SONVERA_MSG_PMF(void (CCmdTarget::*)(CCmdUI*), memberFxn)},

// Control notifications through WM_COMMAND
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                      \
  {WM_COMMAND, static_cast<WORD>(wNotifyCode), static_cast<WORD>(id), static_cast<WORD>(id), AfxSig_vv, \
   SONVERA_MSG_PMF(void (CCmdTarget::*)(), memberFxn)},
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                        \
  {WM_COMMAND, static_cast<WORD>(wNotifyCode), static_cast<WORD>(id), static_cast<WORD>(idLast), AfxSig_vw, \
   SONVERA_MSG_PMF(void (CCmdTarget::*)(UINT), memberFxn)},
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                   \
  {WM_COMMAND + WM_REFLECT_BASE, static_cast<WORD>(wNotifyCode), 0, 0, AfxSig_vv, \
   SONVERA_MSG_PMF(void (CCmdTarget::*)(), memberFxn)},
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                \
  {WM_COMMAND + WM_REFLECT_BASE, static_cast<WORD>(wNotifyCode), 0, 0, AfxSig_bv, \
   SONVERA_MSG_PMF(BOOL (CCmdTarget::*)(), memberFxn)},

// Notifications through WM_NOTIFY
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                      \
  {WM_NOTIFY, static_cast<WORD>(static_cast<int>(wNotifyCode)), static_cast<WORD>(id), static_cast<WORD>(id), \
   AfxSig_vNMHDRpl, SONVERA_MSG_PMF(void (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                        \
  {WM_NOTIFY, static_cast<WORD>(static_cast<int>(wNotifyCode)), static_cast<WORD>(id), static_cast<WORD>(idLast), \
   AfxSig_vwNMHDRpl, SONVERA_MSG_PMF(void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                                   \
  {WM_NOTIFY, static_cast<WORD>(static_cast<int>(wNotifyCode)), static_cast<WORD>(id), static_cast<WORD>(id), \
   AfxSig_bwNMHDRpl, SONVERA_MSG_PMF(BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                                     \
  {WM_NOTIFY, static_cast<WORD>(static_cast<int>(wNotifyCode)), static_cast<WORD>(id), static_cast<WORD>(idLast), \
   AfxSig_bwNMHDRpl, SONVERA_MSG_PMF(BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                              \
  {WM_NOTIFY + WM_REFLECT_BASE, static_cast<WORD>(static_cast<int>(wNotifyCode)), 0, 0, AfxSig_vNMHDRpl, \
   SONVERA_MSG_PMF(void (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                           \
  {WM_NOTIFY + WM_REFLECT_BASE, static_cast<WORD>(static_cast<int>(wNotifyCode)), 0, 0, AfxSig_bNMHDRpl, \
   SONVERA_MSG_PMF(BOOL (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)},

// Any message with the raw parameters
#define ON_MESSAGE(message, memberFxn) \
  {static_cast<UINT>(message), 0, 0, 0, AfxSig_lwl, SONVERA_MSG_PMF(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), memberFxn)},
// A message number from RegisterWindowMessage, kept in a UINT variable
// that must be set before the first message arrives.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                 \
  {0xC000u, 0, 0, reinterpret_cast<UINT_PTR>(&(nMessageVariable)), AfxSig_lwl,            \
   SONVERA_MSG_PMF(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), memberFxn)},
// Thread messages (PostThreadMessage) handled by a CWinThread's map.
#define ON_THREAD_MESSAGE(message, memberFxn) \
  {static_cast<UINT>(message), 0, 0, 0, AfxSig_vwl, SONVERA_MSG_PMF(void (CCmdTarget::*)(WPARAM, LPARAM), memberFxn)},
#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn)                          \
  {0xC000u, 0, 0, reinterpret_cast<UINT_PTR>(&(nMessageVariable)), AfxSig_vwl,            \
   SONVERA_MSG_PMF(void (CCmdTarget::*)(WPARAM, LPARAM), memberFxn)},
