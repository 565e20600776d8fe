#pragma once
// CPagePushButton: a push button a page makes in code rather than through
// its layout. Where the page is a skinned dialog whose layout names a
// control-template file holding the button template (the default skin's
// "DefaultButton"), it is the skin's button (COV_UniButton: the template's
// face, font and text colours); else a plain push button. Either sends
// BN_CLICKED with its id to the page. GUI thread only.

#include "appgui/PageButtonBase.h"

class COV_BeautyDialogDesigner;

// The button template `name` of the control-template file the loaded layout
// of `designer` names; null when there is none. `keep` holds the file (the
// template's pictures live in it).
const COVButtonTemplate* FindLayoutButtonTemplate(COV_BeautyDialogDesigner& designer, const wchar_t* name,
                                                  COVTemplateFilePtr* keep);

class CPagePushButton : public CPageButtonBase {
 public:
  CPagePushButton() : CPageButtonBase(m_skinButton) {}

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

 private:
  COV_UniButton m_skinButton;
};
