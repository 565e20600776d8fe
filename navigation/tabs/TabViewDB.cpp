/*
 * Lets a library page exist before its core does. A page built with a source asks it when the
 * window is set up and then by timer; the first usable answer ends the asking and goes to
 * AttachCore, which connects the core to the page. A page built with a core has no source and
 * never starts this timer.
 */
#include "navigation/tabs/TabViewDB.h"

#include "navigation/tabs/TabContainer.h"
#include "views/core/DBVCoreKavrel.h"

BEGIN_MESSAGE_MAP(CTabViewDB, CTabViewVisualization)
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CTabViewDB::CTabViewDB(CFVCombinedCore* combined, CFTFVCore* core, IBrowseHistoryListener* owner, CWnd* parent,
                       CNavigatorTreeNode* node, bool panoramaAllowed)
    : CTabViewVisualization(combined, core, owner, parent, node, CTabContainer::IDD, panoramaAllowed) {
  CTabContainer::RegisterResources();
  SetPageName(L"CTabViewDB");
}

CTabViewDB::CTabViewDB(CoreSource source, IBrowseHistoryListener* owner, CWnd* parent, CNavigatorTreeNode* node,
                       bool panoramaAllowed)
    : CTabViewDB(nullptr, nullptr, owner, parent, node, panoramaAllowed) {
  m_source = std::move(source);
}

// The container's empty child template; the page makes its controls itself.
int CTabViewDB::GetDialogTemplateId() const { return static_cast<int>(CTabContainer::IDD); }

BOOL CTabViewDB::OnInitDialog() {
  const BOOL result = CTabViewVisualization::OnInitDialog();
  // The timer starts only if the first request fails; m_bTimer notes whether SetTimer succeeded.
  if (m_source && !TakeCoreFromSource()) m_bTimer = SetTimer(kCoreTimer, kCoreRetryMs, nullptr) != 0;
  return result;
}

bool CTabViewDB::TakeCoreFromSource() {
  if (!m_source) return GetViewCore() != nullptr;
  CFVCombinedCore* combined = m_source();
  if (combined == nullptr || combined->GetLibraryCore() == nullptr) return false;
  // Dropped before AttachCore runs, so a late timer message finds no source and cannot attach a
  // second time.
  m_source = nullptr;
  if (m_bTimer && GetSafeHwnd() != nullptr) KillTimer(kCoreTimer);
  m_bTimer = false;
  AttachCore(combined, combined->GetLibraryCore());
  return true;
}

void CTabViewDB::OnTimer(UINT_PTR id) {
  if (id == kCoreTimer) {
    TakeCoreFromSource();
    return;
  }
  CTabViewVisualization::OnTimer(id);
}

void CTabViewDB::OnDestroy() {
  if (m_bTimer) KillTimer(kCoreTimer);
  m_bTimer = false;
  CTabViewVisualization::OnDestroy();
}
