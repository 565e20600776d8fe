#pragma once
// CPagePushButton: a push button a page makes in code rather than through
// its layout. Where the page is a skinned dialog whose layout names a
// control-template file holding the button template (the default skin's
// "DefaultButton"), it is the skin's button (COV_UniButton: the template's
// face, font and text colours); else a plain push button. Either sends
// BN_CLICKED with its id to the page. GUI thread only.

#include "platform/mfc/Controls.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/ControlTemplates.h"

class COV_BeautyDialogDesigner;

// The button template `name` of the control-template file the loaded layout
// of `designer` names; null when there is none. `keep` holds the file (the
// template's pictures live in it).
const COVButtonTemplate* FindLayoutButtonTemplate(COV_BeautyDialogDesigner& designer, const wchar_t* name,
                                                  COVTemplateFilePtr* keep);

class CPagePushButton {
 public:
  static constexpr const wchar_t* kDefaultTemplate = L"DefaultButton";

  // Makes the button on `parent` at `place` (parent client pixels). The
  // skin's button when `parent`'s layout gives `templateName`, else a plain
  // one; false when neither could be made.
  bool Create(const wchar_t* text, const RECT& place, CWnd* parent, UINT id,
              const wchar_t* templateName = kDefaultTemplate);
  // As Create, with the templates of `layout`'s layout for a button whose
  // parent is a pane of that page rather than the page itself (null: a
  // plain button).
  bool CreateWithLayout(const wchar_t* text, const RECT& place, CWnd* parent, UINT id,
                        COV_BeautyDialogDesigner* layout, const wchar_t* templateName = kDefaultTemplate);
  // Destroys the button's window (either kind), so that it can be made again.
  void Destroy();
  bool IsSkinned() const { return m_bSkinned; }
  CWnd& Window() { return m_bSkinned ? static_cast<CWnd&>(m_skinned) : static_cast<CWnd&>(m_plain); }
  const CWnd& Window() const {
    return m_bSkinned ? static_cast<const CWnd&>(m_skinned) : static_cast<const CWnd&>(m_plain);
  }
  // The skin's button; null for a plain one.
  COV_UniButton* GetSkinButton() { return m_bSkinned ? &m_skinned : nullptr; }

  HWND GetSafeHwnd() const { return Window().GetSafeHwnd(); }
  void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
  void ShowWindow(int show);
  void EnableWindow(BOOL enable);
  void SetWindowText(const wchar_t* text);

 private:
  COV_UniButton m_skinned;
  CButton m_plain;
  COVTemplateFilePtr m_templates;
  bool m_bSkinned = false;
};
