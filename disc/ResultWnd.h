#pragma once
// The result window of an audio-CD burn (CResult, "Resultat Fenster"):
// registered with the kit's message library for the length of a write, its
// call-back shows the kit's own notes, warnings and errors in message
// boxes. The window holds the burn's results log (the write procedure's
// lines: the discs loaded, how each write ended and why) and shows itself
// with the first error; closing it only hides it. Its menu "Datei" clears
// the log ("Inhalt löschen", 5005, grayed while the log is empty) and closes
// the window ("Schließen", 5008).

#include <functional>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "disc/BurnMessages.h"
#include "disc/KitMessages.h"

class CResult : public CJorvoDlg {
 public:
  enum : UINT { IDD = 693, IDR_MENU = 693, ID_CLEAR = 5005, ID_CLOSE = 5008 };

  // Builds the window modeless and hidden over `owner`.
  explicit CResult(CWnd* owner);
  ~CResult() override;

  // The kit's call-back: the message's texts as one text, shown through
  // the kit-message handler. Answers 0.
  static int MsgCBFunc(const MsgStruct* message);

  // A line of the results log (severity 0 note, 1 warning, 2 error); the
  // window shows itself with the first error.
  void AddLine(int severity, const std::wstring& text);
  void Clear();
  const std::vector<std::wstring>& Lines() const { return m_texts; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnCancel() override;

 private:
  struct Line {
    RECT rect{};
    std::wstring text;
    COLORREF colour = 0;
  };
  void Paint();
  void UpdateScrollBars();
  void UpdateMenu();
  void ScrollTo(int x, int y);

  CWnd* m_pOwner;
  std::vector<Line> m_lines;
  std::vector<std::wstring> m_texts;
  int m_docWidth = 0, m_docHeight = 0;
  int m_scrollX = 0, m_scrollY = 0;
  int m_clientWidth = 0, m_clientHeight = 0;
};

// How the program shows a kit message: kind 0 "Hinweis" (information), 1
// "Warnung", 2 "Fehler" and 3 "SCHWERER AUSNAHMEFEHLER" (error icon) in a
// task-modal box over the main window; other kinds show nothing. A handler
// installed here takes them instead (tests).
using KitMessageHandler = std::function<void(int kind, const std::wstring& caption, const std::wstring& text)>;
KitMessageHandler SetKitMessageHandler(KitMessageHandler handler);
void ShowKitMessage(int kind, const std::wstring& text);

// Shows typed message `textId` (with its arguments, at most 2047
// characters) under the plain caption `captionId` in a message box.
int ShowTypedMessageBox(CWnd* owner, UINT type, unsigned captionId, unsigned textId, int count,
                        const std::vector<TypedArg>& args = {});
