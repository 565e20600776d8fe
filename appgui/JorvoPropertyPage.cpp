#include "appgui/JorvoPropertyPage.h"

#include "appgui/JorvoDialog.h"

BEGIN_MESSAGE_MAP(CJorvoPropertyPage, CPropertyPage)
  ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

CJorvoPropertyPage::CJorvoPropertyPage(UINT nIDTemplate) : CPropertyPage(nIDTemplate) {
  SetHelpTopic(OvOSAL::OvString(L""));
  m_nIDHelp = nIDTemplate;
}

CJorvoPropertyPage::~CJorvoPropertyPage() = default;

LRESULT CJorvoPropertyPage::OnCommandHelp(WPARAM, LPARAM) {
  // Handled whatever the help call does; a page with help id 0 still asks
  // for topic 0x20000.
  if (IJorvoDialogHost* host = GetJorvoDialogHost()) host->ShowHelpTopic(*this, m_nIDHelp + 0x20000, 1);
  return 1;
}
