#include "navigation/navigator/DriveNodes.h"

#include "media/PlaylistSource.h"
#include "skin/controls/Menu.h"

namespace {
constexpr UINT kBurnListTextId = 10262;
}  // namespace

CNavigatorTreeCDNode::CNavigatorTreeCDNode(CNavigatorTreeDeviceToplevelNode* section, const wchar_t* root)
    : CNavigatorTreeDeviceNode(1635, section, root) {}

void CNavigatorTreeCDNode::PrepareMenu(COV_Menu* menu) {
  CNavigatorTreeDeviceNode::PrepareMenu(menu);
  if (menu != nullptr) menu->RemoveItem(eCmdExplore, MF_BYCOMMAND);
}

void CNavigatorTreeCDNode::OnEject() {
  m_ejected = m_pSection != nullptr && m_pSection->EjectDrive(m_path);
}

void CNavigatorTreeCDNode::OnImport() {
  if (m_pSection != nullptr) m_pSection->ImportCd(m_path);
}

void CNavigatorTreeCDNode::OnRefresh() {
  if (m_pSection != nullptr) m_pSection->RefreshDrive(m_path, this);
}

CNavigatorTreeKelmoNode::CNavigatorTreeKelmoNode(CNavigatorTreeDeviceToplevelNode* section)
    : CNavigatorTreeDeviceNode(1636, section, L"") {
  SetOrderIndex(0);  // before the drives, which count from 1
  UpdateFill();
}

CNavigatorTreeKelmoNode::BurnListSource& CNavigatorTreeKelmoNode::BurnList() {
  static BurnListSource source;
  return source;
}

bool CNavigatorTreeKelmoNode::UpdateFill() {
  ISetupPlaylist* list = BurnList() ? BurnList()() : nullptr;
  const int fill = list != nullptr ? list->GetEntryCount() : 0;
  if (fill == m_fill) return false;
  m_fill = fill;
  CString text;
  text.LoadString(kBurnListTextId);
  if (fill > 0) text.AppendFormat(L" (%d)", fill);
  SetText(text);
  return true;
}
