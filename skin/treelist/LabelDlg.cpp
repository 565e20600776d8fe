#include "skin/treelist/LabelDlg.h"

#include <vector>

BOOL COV_LabelDlg::Create(LPARAM item, LPCWSTR text, const RECT& rect, CWnd* parent, DWORD style, DWORD exStyle) {
  // The control-parent bit follows the parent's.
  if (parent != nullptr && (parent->GetExStyle() & WS_EX_CONTROLPARENT))
    exStyle |= WS_EX_CONTROLPARENT;
  else
    exStyle &= ~WS_EX_CONTROLPARENT;
  m_item = item;
  m_text = text != nullptr ? text : L"";
  LPCTSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW),
                                    static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)),
                                    ::LoadIconW(nullptr, IDI_APPLICATION));
  return CreateEx(exStyle, cls, L"", style, rect, parent, static_cast<UINT>(-1));
}

void COV_LabelDlg::ReadEdit() {
  if (m_edit.GetSafeHwnd() == nullptr) return;
  const int length = ::GetWindowTextLengthW(m_edit.GetSafeHwnd());
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, 0);
  ::GetWindowTextW(m_edit.GetSafeHwnd(), buffer.data(), length + 1);
  m_text = buffer.data();
}

const std::wstring& COV_LabelDlg::GetText() {
  ReadEdit();
  return m_text;
}

void COV_LabelDlg::EndEdit(bool cancel) {
  if (m_state & OVLABEL_ENDED) return;
  if (cancel) m_state |= OVLABEL_CANCELLED;
  ReadEdit();
  DestroyWindow();
}

BOOL COV_LabelDlg::PreTranslateMessage(MSG* message) {
  // Return commits even in the multi-line field, Escape cancels; both are consumed.
  if (message != nullptr && message->message == WM_KEYDOWN &&
      (message->wParam == VK_RETURN || message->wParam == VK_ESCAPE)) {
    EndEdit(message->wParam == VK_ESCAPE);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(message);
}

LRESULT COV_LabelDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
      RECT client{};
      ::GetClientRect(m_hWnd, &client);
      if (m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOHSCROLL | ES_WANTRETURN,
                        CRect(0, 0, client.right, client.bottom), this, kEditId)) {
        ::SendMessageW(m_edit.GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)),
                       0);
        ::SetWindowTextW(m_edit.GetSafeHwnd(), m_text.c_str());
        ::SendMessageW(m_edit.GetSafeHwnd(), EM_SETSEL, 0, -1);
        ::SendMessageW(m_edit.GetSafeHwnd(), EM_SCROLLCARET, 0, 0);
        ::SetFocus(m_edit.GetSafeHwnd());
      }
      return result;
    }
    case WM_SIZE:
      if (m_edit.GetSafeHwnd() != nullptr)
        ::SetWindowPos(m_edit.GetSafeHwnd(), nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_KILLFOCUS) {
        EndEdit(false);
        return 0;
      }
      break;
    case WM_DESTROY:
      m_state |= OVLABEL_ENDED;
      break;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

LRESULT COV_LabelDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CDialog::DefWindowProc(message, wParam, lParam);
}

void COV_LabelDlg::PostNcDestroy() {
  COV_Sender sender(this, 0);
  FireLabelEditEnd(sender);
  delete this;
}
