#include "navigation/tabs/MasterTab.h"

BEGIN_MESSAGE_MAP(CMasterTab, COVJorvoDialog)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CMasterTab::CMasterTab(UINT templateId, CWnd* parent)
    : COVJorvoDialog(templateId, parent), m_nTemplateId(templateId), m_pParent(parent), m_strPageName(L"MasterTab") {}

CMasterTab::~CMasterTab() = default;

BOOL CMasterTab::CreatePage(CWnd* parent) {
  // The template the class names, which a page may choose apart from the
  // one it was constructed with.
  const UINT templateId = GetDialogId() != 0 ? GetDialogId() : m_nTemplateId;
  return Create(templateId, parent != nullptr ? parent : m_pParent);
}

BOOL CMasterTab::OnInitDialog() {
  const BOOL result = COVJorvoDialog::OnInitDialog();
  LoadSettings();
  return result;
}

void CMasterTab::OnDestroy() {
  SaveSettings();
  COVJorvoDialog::OnDestroy();
}
