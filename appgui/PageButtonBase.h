#pragma once
// CPageButtonBase: what the buttons a page makes in code share: the pair of
// windows one of which stands for the button (the skin's COV_UniButton,
// made through the page layout's designer, or a plain CButton), the held
// control-template file whose pictures the skin's button draws with, and
// the window calls that go to whichever of the two was made. The derived
// button owns its skin's button and hands it to the base. GUI thread only.

#include "platform/mfc/Controls.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/ControlTemplates.h"

class CPageButtonBase {
 public:
  CPageButtonBase(const CPageButtonBase&) = delete;
  CPageButtonBase& operator=(const CPageButtonBase&) = delete;

  bool IsSkinned() const { return m_bSkinned; }
  CWnd& Window() { return m_bSkinned ? static_cast<CWnd&>(m_skinned) : static_cast<CWnd&>(m_plain); }
  const CWnd& Window() const {
    return m_bSkinned ? static_cast<const CWnd&>(m_skinned) : static_cast<const CWnd&>(m_plain);
  }
  // The skin's button; null for a plain one.
  COV_UniButton* GetSkinButton() { return m_bSkinned ? &m_skinned : nullptr; }
  HWND GetSafeHwnd() const { return Window().GetSafeHwnd(); }

  // Nothing before the button's window is made.
  void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
  void ShowWindow(int show);
  void EnableWindow(BOOL enable);
  // The skin's button draws its own text: it takes the caption as well.
  void SetWindowText(const wchar_t* text);

 protected:
  // `skinned` is the derived button's member (not yet made).
  explicit CPageButtonBase(COV_UniButton& skinned) : m_skinned(skinned) {}
  ~CPageButtonBase() = default;

  COV_UniButton& m_skinned;
  CButton m_plain;
  COVTemplateFilePtr m_templates;
  bool m_bSkinned = false;
};
