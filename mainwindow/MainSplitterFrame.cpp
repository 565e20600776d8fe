/*
 * Passes selected messages from a splitter up to its parent window and hands the parent's answer
 * back. CMainSplitterFrame attaches its own forwarder in LoadState, so nothing is forwarded
 * through it before a load has succeeded.
 */
#include "mainwindow/MainSplitterFrame.h"

namespace {

constexpr UINT kMsgDragQuery = 1246;
constexpr UINT kMsgDragDrop = 1247;

}  // namespace

bool CForwardMessagesToParent::OnSplitterMessage(COvSplitter* splitter, LRESULT* result, UINT message,
                                                 WPARAM wParam, LPARAM lParam) {
  if (splitter == nullptr || splitter->GetSafeHwnd() == nullptr) return false;
  const HWND parent = ::GetParent(splitter->GetSafeHwnd());
  if (parent == nullptr) return false;
  LRESULT answer = 0;
  switch (message) {
    case WM_GETDLGCODE: {
      // lParam may be null here, when no particular message is being asked about; the answer is
      // then DLGC_WANTALLKEYS alone.
      const auto* record = reinterpret_cast<const MSG*>(lParam);
      answer = record != nullptr ? ::SendMessageW(parent, record->message, record->wParam, record->lParam) : 0;
      answer |= DLGC_WANTALLKEYS;
      break;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_COMMAND:
    case WM_MOUSEWHEEL:
    case kMsgDragQuery:
    case kMsgDragDrop:
    case 1360:
    case 1361:
    case 1386:
      answer = ::SendMessageW(parent, message, wParam, lParam);
      break;
    default:
      // False marks the message as not taken, and `result` stays unwritten.
      return false;
  }
  if (result != nullptr) *result = answer;
  return true;
}

bool CMainSplitterFrame::LoadState(COVIniFile* ini, const wchar_t* section, int defaultHiddenPane) {
  if (!COvSplitter::LoadState(ini, section, defaultHiddenPane)) return false;
  // The forwarder is a member, so it lives as long as this object.
  SetFrameInterface(&m_forwarder);
  return true;
}
