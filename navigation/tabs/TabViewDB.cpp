#include "navigation/tabs/TabViewDB.h"

#include "navigation/tabs/TabContainer.h"

CTabViewDB::CTabViewDB(CFVCombinedCore* combined, CFTFVCore* core, IBrowseHistoryListener* owner, CWnd* parent,
                       CNavigatorTreeNode* node)
    : CTabViewFV(combined, core, owner, parent, node, CTabContainer::IDD) {
  CTabContainer::RegisterResources();
  SetPageName(L"CTabViewDB");
}

// The container's empty child template; the page makes its controls itself.
int CTabViewDB::GetDialogTemplateId() const { return static_cast<int>(CTabContainer::IDD); }
