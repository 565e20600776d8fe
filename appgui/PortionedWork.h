#pragma once
// The feedback dialog of the foundation's bounded waits (CPortionedTodo):
// the progress dialog of template 3094 ("Dialogs\ProgressMessage.ini") with
// the wait's text, a bar for the elapsed share of the maximum time and a
// cancel button. It is a progress entry while it exists, so a long wait is
// also shown in the transport console (whose abort cancels it).

#include "appgui/ProgressDlg.h"

class IWaitFeedbackUI;

class CPortionedTodoFeedBackDlg : public CProgressMessageDlg {
 public:
  // A dialog of the calling thread's main window (none: a top window).
  explicit CPortionedTodoFeedBackDlg(const wchar_t* text);
  BOOL OnInitDialog() override;
  const OvOSAL::OvString& GetWaitText() const { return m_strText; }

 private:
  OvOSAL::OvString m_strText;
};

// The foundation's wait feedback seam made of this dialog (installed by
// InstallFoundationSeams).
IWaitFeedbackUI* GetPortionedWorkFeedbackUI();
