#pragma once
// The editing the two text controls share: the "Edit" class and the rich
// edit keep their own text layout, painting and formats, and hand the
// caret, the selection by mouse and keyboard, words, the clipboard
// commands, the caret's blink and the focus notifications to this core.
// A control derives its state from EditCore and implements the few
// operations that differ (how a range is selected and replaced, where a
// point falls, one character back or forward, what undo does).

#include <string>
#include <vector>

#include "platform/win32/controls/Controls.h"

namespace sonvera::controls::detail {

// The caret is drawn by the control and blinks with a timer of its own,
// at the system's default rate.
constexpr UINT_PTR kEditCaretTimer = 0xCA7;
constexpr UINT kEditCaretBlink = 530;

// Letters, digits and '_' make the words of Ctrl+arrows and double-clicks.
bool IsEditWordChar(wchar_t c);
// Ctrl+Left: back over blanks, then to the start of the word.
int EditWordLeft(const std::wstring& text, int pos);
// Ctrl+Right: to the end of the word, then over the blanks to the next one.
int EditWordRight(const std::wstring& text, int pos);
// The word around p as [*a, *b); empty when p is between two non-word characters.
void EditWordAt(const std::wstring& text, int p, int* a, int* b);

class EditCore {
 public:
  EditCore();
  virtual ~EditCore();
  EditCore(const EditCore&) = delete;
  EditCore& operator=(const EditCore&) = delete;

  // The messages both controls answer alike: the end of the state
  // (WM_NCDESTROY), focus, the caret's timer,
  // capture, keys and characters, the clipboard, the selection, the
  // modify flag, lines and margins, the format rectangle, read-only and
  // EM_REPLACESEL. e may be null (before WM_NCCREATE, after WM_NCDESTROY):
  // the message is then answered as a control without state answers it.
  // False for every other message.
  static bool Dispatch(HWND hwnd, EditCore* e, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

  HWND hwnd = nullptr;
  // A memory DC holding the control's font, for measuring text.
  HDC measure = nullptr;
  std::wstring text;
  int anchor = 0, caret = 0;
  bool focus = false, caretOn = false, mouseSel = false, modified = false;
  int leftMargin = 1, rightMargin = 1;
  // Consecutive typing at the end of the last typed text is one undo step.
  bool typing = false;
  int typingEnd = -1;

  int SelMin() const { return anchor < caret ? anchor : caret; }
  int SelMax() const { return anchor < caret ? caret : anchor; }
  int Len() const { return static_cast<int>(text.size()); }

  // Focus and the caret's blink (WM_SETFOCUS, WM_KILLFOCUS, WM_TIMER).
  void StartBlink();
  void OnSetFocus();
  void OnKillFocus();
  void OnTimer(WPARAM id);

  // Selecting with the mouse. OnMouseMove answers whether a drag is selecting.
  void OnLButtonDown(int x, int y, WPARAM keys);
  bool OnMouseMove(int x, int y);
  void OnLButtonUp();
  void OnCaptureChanged() { mouseSel = false; }
  // A double-click selects the word under the point, with the blanks after
  // it when withBlanks (the rich edit's way).
  void OnDoubleClick(int x, int y, bool withBlanks);

  // Left, Right (Ctrl by words, Shift extends), Delete, Insert and the
  // vertical keys of a single line; false for the keys the control handles
  // itself (lines and pages of a multi-line control, Home, End).
  bool KeyDown(UINT vk);
  // WM_CHAR: the Ctrl shortcuts, Backspace, Enter, Tab and typed text.
  void Char(wchar_t c);
  // Moves the caret, keeping the anchor when extend, and scrolls it into view.
  void MoveCaret(int pos, bool extend);

  // WM_CUT, WM_CLEAR, WM_PASTE.
  void Cut();
  void Clear();
  void Paste();
  // EM_GETSEL: start and end through the pointers, both packed in the
  // answer, -1 when either does not fit in a word.
  LRESULT GetSel(WPARAM startOut, LPARAM endOut) const;

  bool ReadOnly() const;

  // Cuts s to the room the text limit leaves when s replaces [a, b); true
  // when it had to cut (the caller reports EN_MAXTEXT).
  bool FitToLimit(std::wstring& s, int a, int b, long long limit) const;
  // Whether an edit of [a, b) goes on typing where the last typed text
  // ended: then it joins that undo step instead of starting one.
  bool ContinuesTyping(int a, int b, bool typed) const { return typed && typing && typingEnd == a && a == b; }

  // Binds a new state object to its window (WM_NCCREATE).
  template <class T>
  static T* Attach(HWND window, T* e) {
    e->hwnd = window;
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(static_cast<void*>(e)));
    return e;
  }

 protected:
  // Selects [anchor, caret) as the control allows and repaints.
  virtual void SelectRange(int anchor, int caret) = 0;
  // The character position nearest a client point.
  virtual int PositionAt(int x, int y) const = 0;
  // Scrolls the caret into view, repainting when the view moved.
  virtual void RevealCaret() = 0;
  // Replaces the selection as the user's edit; false when nothing changed.
  virtual bool ReplaceSelection(const std::wstring& s, bool undoable, bool typed) = 0;
  // WM_COPY of the selection.
  virtual void CopySelection() = 0;
  virtual bool CanCut() const { return !ReadOnly(); }
  virtual void UndoStep() = 0;
  virtual void RedoStep() {}
  // One character before / after p (a line break may be two).
  virtual int PrevPos(int p) const { return p - 1; }
  virtual int NextPos(int p) const { return p + 1; }
  // Whether Page Up and Page Down move a single-line control's caret as
  // Up and Down do (left and right).
  virtual bool SingleLinePageKeys() const { return false; }
  // What Enter inserts in a multi-line control.
  virtual const wchar_t* LineBreak() const = 0;
  // A printable character the style lets through.
  virtual bool AcceptsChar(wchar_t) const { return true; }
  // The keys KeyDown leaves to the control.
  virtual void OtherKeyDown(UINT vk) = 0;
  // The control's lines: how many, where one starts, how long it is
  // (without its break), which one holds a position.
  virtual int LineCount() const = 0;
  virtual int LineStart(int line) const = 0;
  virtual int LineLength(int line) const = 0;
  virtual int LineAt(int pos) const = 0;
  // EM_GETRECT: where the text is laid out, in client coordinates.
  virtual RECT TextRect() const = 0;

 private:
  bool Multi() const;
  void Repaint() const;
};

// The state of a control whose layout is a list of lines, each with the
// position of its first character (`start`) and its length without the
// break (`len`).
template <class Line>
class EditCoreWithLines : public EditCore {
 public:
  std::vector<Line> lines;

 protected:
  int LineCount() const override { return static_cast<int>(lines.size()); }
  int LineStart(int line) const override { return lines[static_cast<size_t>(line)].start; }
  int LineLength(int line) const override { return lines[static_cast<size_t>(line)].len; }
};

}  // namespace sonvera::controls::detail
