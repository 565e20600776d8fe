/*
 * Routes a command to the member function that handles it and lets handlers set the state of the
 * interface element behind a command. OnCmdMsg splits the code into message and notification code,
 * FindMessageEntry picks a table entry, and AfxDispatchCmdMsg calls the handler with the signature
 * stored there. CCmdUI::DoUpdate takes the same route, first to run an update handler and then, if
 * needed, only to ask whether a command handler exists.
 */
#include "platform/mfc/CmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace {
const AFX_MSGMAP_ENTRY kNoEntries[] = {{0, 0, 0, 0, AfxSig_end, static_cast<AFX_PMSG>(nullptr)}};
// The null base link ends the walk in FindMessageEntry.
const AFX_MSGMAP kCmdTargetMap = {nullptr, &kNoEntries[0]};

// Reads the stored pointer back as its real type. The member used must match the entry's nSig, or
// the handler is called with the wrong arguments.
union CmdHandler {
  AFX_PMSG pfn;
  void (CCmdTarget::*pfn_vv)();
  BOOL (CCmdTarget::*pfn_bv)();
  void (CCmdTarget::*pfn_vw)(UINT);
  BOOL (CCmdTarget::*pfn_bw)(UINT);
  void (CCmdTarget::*pfn_cmdui)(CCmdUI*);
  void (CCmdTarget::*pfn_cmduiw)(CCmdUI*, UINT);
  void (CCmdTarget::*pfn_vNMHDRpl)(NMHDR*, LRESULT*);
  BOOL (CCmdTarget::*pfn_bNMHDRpl)(NMHDR*, LRESULT*);
  void (CCmdTarget::*pfn_vwNMHDRpl)(UINT, NMHDR*, LRESULT*);
  BOOL (CCmdTarget::*pfn_bwNMHDRpl)(UINT, NMHDR*, LRESULT*);
};
}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() { return &kCmdTargetMap; }
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* entries, UINT message, UINT code, UINT id) {
  // Only the AfxSig_end entry stops the loop, so a table must end with one. The first match wins:
  // a range 100 to 200 placed before an entry for 150 hides it.
  for (; entries->nSig != AfxSig_end; ++entries) {
    if (entries->nMessage == message && entries->nCode == code && id >= entries->nID && id <= entries->nLastID)
      return entries;
  }
  return nullptr;
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    if (const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(map->lpEntries, message, code, id)) return entry;
  }
  return nullptr;
}

BOOL AfxDispatchCmdMsg(CCmdTarget* target, UINT nID, int nCode, AFX_PMSG pfn, void* pExtra, UINT_PTR nSig,
                       AFX_CMDHANDLERINFO* pHandlerInfo) {
  // A query returns before the signature is looked at, so nothing runs and pExtra is not touched.
  if (pHandlerInfo != nullptr) {
    pHandlerInfo->pTarget = target;
    pHandlerInfo->pmf = pfn;
    return TRUE;
  }
  CmdHandler h;
  h.pfn = pfn;
  auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
  switch (nSig) {
    case AfxSig_vv:
      (target->*h.pfn_vv)();
      return TRUE;
    case AfxSig_bv:
      // FALSE means the handler declined. OnCmdMsg passes that on without trying base class
      // entries for the same command.
      return (target->*h.pfn_bv)();
    case AfxSig_vw:
      (target->*h.pfn_vw)(nID);
      return TRUE;
    case AfxSig_bw:
      return (target->*h.pfn_bw)(nID);
    case AfxSig_cmdui:
    case AfxSig_cmduiw: {
      auto* cmdUI = static_cast<CCmdUI*>(pExtra);
      if (cmdUI == nullptr || static_cast<UINT>(nCode) != CN_UPDATE_COMMAND_UI) return FALSE;
      if (nSig == AfxSig_cmdui)
        (target->*h.pfn_cmdui)(cmdUI);
      else
        (target->*h.pfn_cmduiw)(cmdUI, nID);
      // A handler that called ContinueRouting lets later targets update too.
      BOOL handled = !cmdUI->m_bContinueRouting;
      // Cleared after being read, so one handler's ContinueRouting does not carry over to the next
      // target asked with the same CCmdUI.
      cmdUI->m_bContinueRouting = FALSE;
      return handled;
    }
    case AfxSig_vNMHDRpl:
      if (notify == nullptr) return FALSE;
      (target->*h.pfn_vNMHDRpl)(notify->pNMHDR, notify->pResult);
      return TRUE;
    case AfxSig_bNMHDRpl:
      if (notify == nullptr) return FALSE;
      return (target->*h.pfn_bNMHDRpl)(notify->pNMHDR, notify->pResult);
    case AfxSig_vwNMHDRpl:
      if (notify == nullptr) return FALSE;
      (target->*h.pfn_vwNMHDRpl)(nID, notify->pNMHDR, notify->pResult);
      return TRUE;
    case AfxSig_bwNMHDRpl:
      if (notify == nullptr) return FALSE;
      return (target->*h.pfn_bwNMHDRpl)(nID, notify->pNMHDR, notify->pResult);
    default:
      return FALSE;
  }
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The message travels in the high word of the code (0 is WM_COMMAND),
  // except for the update request, which is -1 as a whole.
  UINT message = 0;
  UINT code = static_cast<UINT>(nCode);
  // For example, 0x004EFFFE gives message 0x004E (WM_NOTIFY) and code 0xFFFE, the WORD form the
  // map macros store. Splitting the update request would give message 0xFFFF and match no update
  // entry.
  if (code != CN_UPDATE_COMMAND_UI) {
    message = HIWORD(code);
    code = LOWORD(code);
  }
  if (message == 0) message = WM_COMMAND;
  const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, code, nID);
  if (entry == nullptr) return FALSE;
  return AfxDispatchCmdMsg(this, nID, static_cast<int>(code), entry->pfn, pExtra, entry->nSig, pHandlerInfo);
}

// ---- CCmdUI ----

// The base class has no element behind it: it only records that the
// enabled state was decided.
void CCmdUI::Enable(BOOL) { m_bEnableChanged = TRUE; }
void CCmdUI::SetCheck(int) {}
// SetCheck is virtual, so a class that overrides only SetCheck still shows radio state.
void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }
void CCmdUI::SetText(LPCTSTR) {}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF) return TRUE;  // separators and ids that are no commands
  m_bEnableChanged = FALSE;
  BOOL handled = pTarget->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
  // Not handled can also mean that a handler ran and continued routing. If it called Enable,
  // m_bEnableChanged is set and its choice stands.
  if (!handled && bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{nullptr, nullptr};
    BOOL hasHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
    Enable(hasHandler);
  }
  return handled;
}

void CTestCmdUI::Enable(BOOL bOn) {
  m_bEnabled = bOn;
  // DoUpdate relies on this flag; without it the handler's choice could be replaced by the
  // automatic one.
  m_bEnableChanged = TRUE;
}
void CTestCmdUI::SetCheck(int nCheck) { m_nCheck = nCheck; }
// Unlike the base version this does not go through SetCheck, so m_nCheck stays -1 after a radio
// call.
void CTestCmdUI::SetRadio(BOOL bOn) {
  m_bRadioSet = TRUE;
  m_bRadio = bOn;
}
void CTestCmdUI::SetText(LPCTSTR lpszText) {
  // Tells a text set to empty, or to null, from one never set.
  m_bTextSet = TRUE;
  m_strText = lpszText ? lpszText : L"";
}
