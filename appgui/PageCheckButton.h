#pragma once
// CPageCheckButton: a check box or radio button a page makes in code rather
// than through its layout. Where the page is a skinned dialog whose layout
// names a control-template file holding the template (the default skin's
// "DefaultCheckBox" and "DefaultRadio"), it is the skin's status button
// (COV_UniButton: the template's marks, font and text colours on the skin's
// ground); else a plain auto check box or auto radio button. Either keeps
// its state as a button does (BM_GETCHECK / BM_SETCHECK, a click or Space
// toggles it, a radio unchecks the others of its group) and sends
// BN_CLICKED with its id to the page. GUI thread only.

#include "appgui/PageButtonBase.h"

class CPageCheckButton : public CPageButtonBase {
 public:
  CPageCheckButton() : CPageButtonBase(m_statusButton) {}

  // The skin's status button with a standard button's keyboard: Space
  // toggles it on release, Return, Escape, Tab and the arrows stay the
  // dialog's, BM_CLICK clicks it. A radio the arrow keys move the focus to
  // is checked and clicked, as an auto radio button is; a check box only
  // takes the focus.
  class CStatusButton : public COV_UniButton {
   public:
    // The arrow keys on the focused button go to its page's dialog
    // manager before the window's keyboard handler (which would hand them
    // to the active list).
    BOOL PreTranslateMessage(MSG* msg) override;

   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

   private:
    // Whether the focus, coming from `previous`, was moved here by an
    // arrow key within the group.
    bool FocusCameByArrow(HWND previous) const;
  };

  enum EKind { eCheckBox, eRadio };
  static constexpr const wchar_t* kCheckBoxTemplate = L"DefaultCheckBox";
  static constexpr const wchar_t* kRadioTemplate = L"DefaultRadio";

  // Makes the control on `parent` at `place` (parent client pixels);
  // `style` adds window styles (WS_GROUP, WS_TABSTOP) to a visible child.
  // The template is the kind's default unless `templateName` names one.
  // False when neither the skin's control nor a plain one could be made.
  bool Create(const wchar_t* text, EKind kind, const RECT& place, CWnd* parent, UINT id, DWORD style = 0,
              const wchar_t* templateName = nullptr);
  EKind GetKind() const { return m_kind; }
  int GetCheck() const;
  void SetCheck(int check);

 private:
  CStatusButton m_statusButton;
  EKind m_kind = eCheckBox;
  DWORD m_style = 0;
};
