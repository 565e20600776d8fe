/*
 * Waits by timer for the library to open, then makes a regions core of the page's own and attaches
 * it. The base is built with neither core nor source, so its own polling stays idle, and the timer
 * here has an id of its own. Timer messages with other ids go on to the base.
 */
#include "navigation/tabs/TabViewDBRecorded.h"

#include "views/core/DBVCoreRegions.h"

BEGIN_MESSAGE_MAP(CTabViewDBRecorded, CTabViewDB)
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CTabViewDBRecorded::CTabViewDBRecorded(LibraryTest libraryOpen, IBrowseHistoryListener* owner, CWnd* parent,
                                       CNavigatorTreeNode* node, bool panoramaAllowed)
    : CTabViewDB(nullptr, nullptr, owner, parent, node, panoramaAllowed), m_libraryOpen(std::move(libraryOpen)) {
  SetPageName(L"CTabViewDBRecorded");
}

CTabViewDBRecorded::~CTabViewDBRecorded() {
  if (m_pRegionsCore != nullptr) {
    m_pRegionsCore->Release();
    m_pRegionsCore = nullptr;
  }
}

BOOL CTabViewDBRecorded::OnInitDialog() {
  const BOOL result = CTabViewDB::OnInitDialog();
  if (!TakeRegionsCore()) m_bWaiting = SetTimer(kRegionsCoreTimer, kCoreRetryMs, nullptr) != 0;
  return result;
}

bool CTabViewDBRecorded::TakeRegionsCore() {
  if (m_pRegionsCore != nullptr) return true;
  // A core made before the library is open would fill once, from nothing.
  if (!m_libraryOpen || !m_libraryOpen()) return false;
  auto* core = new CDBVCoreRegions();
  core->AddRef();
  // Stored before AttachCore, so a further call ends at the first test and no second core is made.
  // AttachCore gets no combined core, as this core is not the shared one.
  m_pRegionsCore = core;
  if (m_bWaiting && GetSafeHwnd() != nullptr) KillTimer(kRegionsCoreTimer);
  m_bWaiting = false;
  AttachCore(nullptr, core);
  return true;
}

void CTabViewDBRecorded::OnTimer(UINT_PTR id) {
  if (id == kRegionsCoreTimer) {
    TakeRegionsCore();
    return;
  }
  CTabViewDB::OnTimer(id);
}

void CTabViewDBRecorded::OnDestroy() {
  if (m_bWaiting) KillTimer(kRegionsCoreTimer);
  m_bWaiting = false;
  CTabViewDB::OnDestroy();
}
