// The framework's rich edit control and the initialisation of the rich
// edit libraries.

#include "platform/mfc/RichEditCtrl.h"

#include <algorithm>
#include <vector>

#include "platform/win32/process/Modules.h"

// Creates rich edit controls and reads their text, positions and formats by sending window
// messages. Both creation methods load the version 1 library first and give up when that fails,
// since the window class they name depends on it. The string getters size a zeroed buffer
// beforehand, let the control fill it and build the result from the count the control returns.
IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

namespace {

// A library loaded once per process and kept; a failed load is tried
// again at the next call.
BOOL LoadOnce(HMODULE& module, const wchar_t* name) {
  if (!module) module = LoadLibraryW(name);
  return module != nullptr;
}

HMODULE g_richEdit1 = nullptr;
HMODULE g_richEdit2 = nullptr;

}  // namespace

BOOL AfxInitRichEdit() { return LoadOnce(g_richEdit1, L"RICHED32.DLL"); }
BOOL AfxInitRichEdit2() { return LoadOnce(g_richEdit2, L"RICHED20.DLL"); }

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!AfxInitRichEdit()) return FALSE;
  return CWnd::Create(L"RICHEDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CRichEditCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!AfxInitRichEdit()) return FALSE;
  return CWnd::CreateEx(dwExStyle, L"RICHEDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

int CRichEditCtrl::GetLine(int nIndex, LPTSTR lpszBuffer) const {
  // The buffer's first word holds its size, as the caller set it.
  return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
}

int CRichEditCtrl::GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const {
  if (!lpszBuffer || nMaxLength <= 0) return 0;
  // The capacity has to fit the one word the control reads it from, so 70000 is stored as 65535.
  // The text then overwrites that word, and the caller must go by the returned count to know where
  // the line ends.
  lpszBuffer[0] = static_cast<TCHAR>(std::min(nMaxLength, 0xFFFF));
  return GetLine(nIndex, lpszBuffer);
}

long CRichEditCtrl::GetTextLengthEx(DWORD dwFlags, UINT uCodePage) const {
  GETTEXTLENGTHEX gl{dwFlags, uCodePage == static_cast<UINT>(-1) ? CP_UNICODE_RICHEDIT : uCodePage};
  return static_cast<long>(SendMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0));
}

int CRichEditCtrl::GetTextRange(int nFirst, int nLast, CString& refString) const {
  // A negative end stands for the end of the text. The length is asked only to size the buffer;
  // the message still carries the caller's nLast. With nFirst 2 and nLast 5 the buffer gets 3
  // characters plus a terminator.
  int last = nLast < 0 ? static_cast<int>(GetTextLengthEx()) : nLast;
  if (last < nFirst) {
    refString.Empty();
    return 0;
  }
  std::vector<WCHAR> buf(static_cast<size_t>(last - nFirst) + 1, 0);
  TEXTRANGEW tr{{nFirst, nLast}, buf.data()};
  int n = static_cast<int>(SendMessage(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr)));
  refString = CString(buf.data(), n);
  return n;
}

CString CRichEditCtrl::GetSelText() const {
  CHARRANGE cr{0, 0};
  GetSel(cr);
  // The extra element is room for the terminator the control writes; an empty selection gives a
  // one-element buffer and an empty string.
  std::vector<WCHAR> buf(static_cast<size_t>(std::max<LONG>(cr.cpMax - cr.cpMin, 0)) + 1, 0);
  int n = static_cast<int>(SendMessage(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buf.data())));
  return CString(buf.data(), n);
}

CPoint CRichEditCtrl::PosFromChar(UINT nChar) const {
  POINT p{0, 0};
  SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), static_cast<LPARAM>(nChar));
  return CPoint(p.x, p.y);
}

int CRichEditCtrl::CharFromPos(CPoint pt) const {
  POINT p{pt.x, pt.y};
  return static_cast<int>(SendMessage(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&p)));
}

void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const {
  CHARRANGE cr{0, 0};
  GetSel(cr);
  nStartChar = cr.cpMin;
  nEndChar = cr.cpMax;
}

void CRichEditCtrl::SetSel(long nStartChar, long nEndChar) {
  CHARRANGE cr{static_cast<LONG>(nStartChar), static_cast<LONG>(nEndChar)};
  SetSel(cr);
}

DWORD CRichEditCtrl::GetFormat(WPARAM scope, CHARFORMATW* cf, UINT size) const {
  // The control tells the short structure from the extended one by cbSize, so it must be set
  // before the message goes out.
  cf->cbSize = size;
  return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, scope, reinterpret_cast<LPARAM>(cf)));
}

BOOL CRichEditCtrl::SetFormat(WPARAM scope, CHARFORMATW* cf, UINT size) {
  cf->cbSize = size;
  return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, scope, reinterpret_cast<LPARAM>(cf)));
}
