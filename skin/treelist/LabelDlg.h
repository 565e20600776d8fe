#pragma once
// COV_LabelDlg: the small window shown over an item while its label is
// edited in place. One edit field with the old text selected; Return,
// Escape or the loss of focus end it, the listeners hear once that editing
// ended, and the editor deletes itself.

#include <string>

#include "foundation/ListenerAccu.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

class COV_LabelDlgListener : public COV_Listener {
 public:
  ~COV_LabelDlgListener() override = default;
  // The sender carries the editor (COV_LabelDlg*) and identifier 0.
  virtual void OnLabelEditEnd(COV_Sender&) {}
};

class COV_LabelDlgListenerAccu : public COV_ListenerAccuT<COV_LabelDlgListener> {
 public:
  void FireLabelEditEnd(COV_Sender& s) {
    FireVoid(0x1, [&](COV_LabelDlgListener* l) { l->OnLabelEditEnd(s); });
  }
};

constexpr DWORD OVLABEL_ENDED = 0x1;
constexpr DWORD OVLABEL_CANCELLED = 0x2;

class COV_LabelDlg : public CDialog, public COV_LabelDlgListenerAccu {
 public:
  static constexpr UINT kEditId = 101;

  COV_LabelDlg() = default;
  ~COV_LabelDlg() override = default;

  BOOL Create(LPARAM item, LPCWSTR text, const RECT& rect, CWnd* parent, DWORD style, DWORD exStyle);
  // The text; while the edit field exists it is read from it first.
  const std::wstring& GetText();
  DWORD GetState() const { return m_state; }
  LPARAM GetItem() const { return m_item; }
  void EndEdit(bool cancel);
  CEdit& Edit() { return m_edit; }

  BOOL PreTranslateMessage(MSG* message) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  void OnOK() override { EndEdit(false); }
  void OnCancel() override { EndEdit(true); }

 private:
  void ReadEdit();

  LPARAM m_item = 0;
  std::wstring m_text;
  DWORD m_state = 0;
  CEdit m_edit;
};
