/*
 * Declares a rich edit wrapper that keeps no data of its own: text, selection, formats and undo
 * state live in the control, and the methods turn their arguments into a message and cast the
 * answer back. The window must therefore exist before they are of use. The character format
 * methods differ only in scope and structure size and meet in one private getter and one private
 * setter.
 */
#pragma once
// The framework's rich edit control: a thin CWnd wrapper that sends the
// rich edit's messages (platform/win32/richedit). Create makes a control
// of the version 1 class "RICHEDIT" after AfxInitRichEdit, as the
// framework does; a version 2.0 control ("RichEdit20W") is made with
// CWnd::Create and that class name after AfxInitRichEdit2. Notifications
// of the control (EN_REQUESTRESIZE, EN_SELCHANGE, EN_LINK, ...) reach a
// derived class through ON_NOTIFY_REFLECT.

#include "platform/mfc/String.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/richedit/RichEdit.h"

// Loads "RICHED32.DLL" once per process; TRUE while it is loaded.
BOOL AfxInitRichEdit();
// Loads "RICHED20.DLL" once per process; TRUE while it is loaded.
BOOL AfxInitRichEdit2();

class CRichEditCtrl : public CWnd {
  DECLARE_DYNAMIC(CRichEditCtrl)

 public:
  // Makes only the C++ object; the window comes from Create or CreateEx.
  CRichEditCtrl() = default;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  virtual BOOL CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // Lines and text.
  int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT, 0, 0)); }
  int GetFirstVisibleLine() const { return static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE, 0, 0)); }
  // The index travels in lParam, which leaves it its full width; -1 asks for the line where the
  // selection starts.
  long LineFromChar(long nIndex) const { return static_cast<long>(SendMessage(EM_EXLINEFROMCHAR, 0, nIndex)); }
  // Gives the index of the line's first character; -1 means the line with the caret.
  int LineIndex(int nLine = -1) const { return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(nLine), 0)); }
  int LineLength(int nLine = -1) const {
    return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(nLine), 0));
  }
  // Copies line nIndex (with its paragraph mark, no terminator added).
  int GetLine(int nIndex, LPTSTR lpszBuffer) const;
  // nMaxLength is the buffer's size in characters; this overload stores it in the buffer for the
  // caller. A null buffer or a size below 1 gives 0.
  int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const;
  void LineScroll(int nLines, int nChars = 0) {
    // The message wants the horizontal amount in wParam and the vertical one in lParam, the
    // reverse of the parameter order here.
    SendMessage(EM_LINESCROLL, static_cast<WPARAM>(nChars), static_cast<LPARAM>(nLines));
  }
  // Characters of the text with CR LF line ends, as WM_GETTEXTLENGTH.
  long GetTextLength() const { return static_cast<long>(SendMessage(WM_GETTEXTLENGTH, 0, 0)); }
  // The default code page of -1 is replaced by the Unicode one, so the result counts UTF-16 units.
  long GetTextLengthEx(DWORD dwFlags = GTL_DEFAULT, UINT uCodePage = static_cast<UINT>(-1)) const;
  // A negative nLast reads to the end of the text; an end before nFirst empties the string and
  // returns 0.
  int GetTextRange(int nFirst, int nLast, CString& refString) const;
  CString GetSelText() const;
  CPoint PosFromChar(UINT nChar) const;
  int CharFromPos(CPoint pt) const;
  // The range to search goes in through pFindText and the range found comes back in it; the result
  // is the match's first position, or -1 when there is none.
  long FindText(DWORD dwFlags, FINDTEXTEX* pFindText) const {
    return static_cast<long>(SendMessage(EM_FINDTEXTEXW, dwFlags, reinterpret_cast<LPARAM>(pFindText)));
  }

  // Selection.
  void GetSel(CHARRANGE& cr) const { SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
  void GetSel(long& nStartChar, long& nEndChar) const;
  // The range 0 to -1 selects the whole text.
  void SetSel(CHARRANGE& cr) { SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
  void SetSel(long nStartChar, long nEndChar);
  // With an empty selection the text is inserted at the caret. Undo covers the change only when
  // bCanUndo is set.
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE) {
    SendMessage(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
  }
  WORD GetSelectionType() const { return static_cast<WORD>(SendMessage(EM_SELECTIONTYPE, 0, 0)); }
  void HideSelection(BOOL bHide, BOOL bPerm) {
    (void)bPerm;
    SendMessage(EM_HIDESELECTION, bHide, 0);
  }

  // Formats and appearance.
  COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr) {
    // With bSysColor set the control uses the system's window colour and ignores cr. The answer is
    // the former colour.
    return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, bSysColor, static_cast<LPARAM>(cr)));
  }
  DWORD GetDefaultCharFormat(CHARFORMAT& cf) const { return GetFormat(SCF_DEFAULT, &cf, sizeof cf); }
  DWORD GetDefaultCharFormat(CHARFORMAT2& cf) const { return GetFormat(SCF_DEFAULT, &cf, sizeof cf); }
  DWORD GetSelectionCharFormat(CHARFORMAT& cf) const { return GetFormat(SCF_SELECTION, &cf, sizeof cf); }
  DWORD GetSelectionCharFormat(CHARFORMAT2& cf) const { return GetFormat(SCF_SELECTION, &cf, sizeof cf); }
  BOOL SetDefaultCharFormat(CHARFORMAT& cf) { return SetFormat(SCF_DEFAULT, &cf, sizeof cf); }
  BOOL SetDefaultCharFormat(CHARFORMAT2& cf) { return SetFormat(SCF_DEFAULT, &cf, sizeof cf); }
  BOOL SetSelectionCharFormat(CHARFORMAT& cf) { return SetFormat(SCF_SELECTION, &cf, sizeof cf); }
  BOOL SetSelectionCharFormat(CHARFORMAT2& cf) { return SetFormat(SCF_SELECTION, &cf, sizeof cf); }
  // With SCF_WORD added, an empty selection formats the word around the caret instead of only the
  // insertion point.
  BOOL SetWordCharFormat(CHARFORMAT& cf) { return SetFormat(SCF_SELECTION | SCF_WORD, &cf, sizeof cf); }
  BOOL SetWordCharFormat(CHARFORMAT2& cf) { return SetFormat(SCF_SELECTION | SCF_WORD, &cf, sizeof cf); }
  BOOL SetTargetDevice(HDC hDC, long lLineWidth) {
    return static_cast<BOOL>(SendMessage(EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(hDC), lLineWidth));
  }

  // Events, options, state.
  DWORD GetEventMask() const { return static_cast<DWORD>(SendMessage(EM_GETEVENTMASK, 0, 0)); }
  // Replaces the whole mask and returns the old one. To add an event, pass GetEventMask() combined
  // with the new bit, or the other notifications stop.
  DWORD SetEventMask(DWORD dwEventMask) {
    return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, static_cast<LPARAM>(dwEventMask)));
  }
  void RequestResize() { SendMessage(EM_REQUESTRESIZE, 0, 0); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, bReadOnly, 0)); }
  UINT GetOptions() const { return static_cast<UINT>(SendMessage(EM_GETOPTIONS, 0, 0)); }
  void SetOptions(WORD wOp, DWORD dwFlags) { SendMessage(EM_SETOPTIONS, wOp, static_cast<LPARAM>(dwFlags)); }
  // Zero selects the control's default limit; it does not forbid text.
  void LimitText(long nChars = 0) { SendMessage(EM_EXLIMITTEXT, 0, nChars); }
  long GetLimitText() const { return static_cast<long>(SendMessage(EM_GETLIMITTEXT, 0, 0)); }
  BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY, 0, 0)); }
  void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, bModified, 0); }
  void GetRect(LPRECT lpRect) const { SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(lpRect)); }
  void SetRect(LPCRECT lpRect) { SendMessage(EM_SETRECT, 0, reinterpret_cast<LPARAM>(lpRect)); }

  // Streams: the number of characters read or written.
  long StreamIn(int nFormat, EDITSTREAM& es) {
    // The control pulls the data through the callback in es during this call, so whatever the
    // callback uses must live until it returns. The callback's failure is left in es.dwError.
    return static_cast<long>(SendMessage(EM_STREAMIN, static_cast<WPARAM>(nFormat), reinterpret_cast<LPARAM>(&es)));
  }
  long StreamOut(int nFormat, EDITSTREAM& es) {
    return static_cast<long>(SendMessage(EM_STREAMOUT, static_cast<WPARAM>(nFormat), reinterpret_cast<LPARAM>(&es)));
  }

  // Editing.
  BOOL CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO, 0, 0)); }
  BOOL CanRedo() const { return static_cast<BOOL>(SendMessage(EM_CANREDO, 0, 0)); }
  BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO, 0, 0)); }
  BOOL Redo() { return static_cast<BOOL>(SendMessage(EM_REDO, 0, 0)); }
  void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER, 0, 0); }
  // Later typing starts a new undo step instead of joining the current one.
  void StopGroupTyping() { SendMessage(EM_STOPGROUPTYPING, 0, 0); }
  // Zero asks whether any format now on the clipboard can be pasted.
  BOOL CanPaste(UINT nFormat = 0) const { return static_cast<BOOL>(SendMessage(EM_CANPASTE, nFormat, 0)); }
  void Clear() { SendMessage(WM_CLEAR, 0, 0); }
  void Copy() { SendMessage(WM_COPY, 0, 0); }
  void Cut() { SendMessage(WM_CUT, 0, 0); }
  void Paste() { SendMessage(WM_PASTE, 0, 0); }

 private:
  // The extended structure arrives here as a pointer to the short one; size carries its real
  // length.
  DWORD GetFormat(WPARAM scope, CHARFORMATW* cf, UINT size) const;
  BOOL SetFormat(WPARAM scope, CHARFORMATW* cf, UINT size);
};
