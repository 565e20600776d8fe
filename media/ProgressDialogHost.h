#pragma once
// What the media lists need of the program's progress message dialog
// (CProgressMessageDlg) and of the main window that shows it
// (CRaradaDoDlg::ShowProgressDlgIn). The window layer implements both;
// with no host registered no dialog is shown and nothing is cancelled
// through one.

#include "media/detail/UserInterfaceCallback.h"
#include "platform/win32/base/Types.h"

class IProgressDlg {
 public:
  virtual ~IProgressDlg() = default;
  virtual void SetPos(int percent) = 0;
  // Processes the pending window messages.
  virtual void PumpMessages() = 0;
  // True from the press of its cancel button on.
  virtual bool IsCancelled() = 0;
  virtual void SetTextId(UINT textId) = 0;
};

class IProgressDialogHost {
 public:
  virtual ~IProgressDialogHost() = default;
  // Creates the dialog into *dialog on first use (as a child of `owner`),
  // or shows the existing one, then shows the text. True when a window
  // was created; *dialog may hold a window-less object either way.
  virtual bool ShowProgressDlgIn(IProgressDlg** dialog, UINT templateId, UINT textId, DWORD options,
                                 HWND owner) = 0;
  // Destroys a dialog made by ShowProgressDlgIn, its window first.
  virtual void DestroyProgressDlg(IProgressDlg* dialog) = 0;
};

void SetProgressDialogHost(IProgressDialogHost* host);  // not owned
IProgressDialogHost* GetProgressDialogHost();

// CProgressMessageUI: a progress callback bound to a progress dialog. It
// shows positions as percentages of its range (0..100 unless set), keeps
// the dialog responsive and answers go on until its cancel button was
// pressed; without a dialog it shows nothing and always goes on.
class CProgressMessageUI : public CUserInterfaceCallback {
 public:
  explicit CProgressMessageUI(IProgressDlg* dialog) : m_pDialog(dialog) {}
  ~CProgressMessageUI() override { m_pDialog = nullptr; }
  void SetRange(int lower, int upper) { m_nLower = lower; m_nUpper = upper; }
  void ShowText(const wchar_t*) override {}
  void SetPosition(int position) override;
  bool GoOn() override;

 private:
  IProgressDlg* m_pDialog;
  int m_nLower = 0;
  int m_nUpper = 100;
};
