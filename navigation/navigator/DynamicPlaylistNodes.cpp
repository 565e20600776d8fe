/*
 * Shows a dynamic playlist's filter as a navigator node, which holds one reference to the filter
 * and takes its text, order and icon from it. A drop is accepted only on the favourites list and
 * ends in MakeLibraryFavourites. The menu's choice goes through RunCommand, which selects the node
 * in the tree. AddDynamicNode fills a section and uses the text to avoid a second node for the
 * same list.
 */
#include "navigation/navigator/DynamicPlaylistNodes.h"

#include "navigation/navigator/DynamicPlaylists.h"
#include "navigation/navigator/NavigatorTree.h"
#include "appgui/OvDragDrop.h"
#include "platform/mfc/Menu.h"

CNavigatorTreeDynamicPLNode::CNavigatorTreeDynamicPLNode(CDynamicListboxFilter* filter) : m_pFilter(filter) {
  // A null filter is allowed: the text id is then 0, so the node refuses drops and shows the
  // playlist icon.
  if (m_pFilter != nullptr) {
    m_pFilter->AddRef();
    SetText(static_cast<const wchar_t*>(m_pFilter->GetName()));
    SetOrderIndex(GetDynamicOrderIndex(m_pFilter->GetTextId()));
  }
}

CNavigatorTreeDynamicPLNode::~CNavigatorTreeDynamicPLNode() {
  if (m_pFilter != nullptr) m_pFilter->Release();
}

UINT CNavigatorTreeDynamicPLNode::GetTextId() const { return m_pFilter != nullptr ? m_pFilter->GetTextId() : 0; }

CString CNavigatorTreeDynamicPLNode::GetIconName() {
  if (m_pFilter != nullptr && m_pFilter->GetIconKey() != nullptr) return CString(m_pFilter->GetIconKey());
  return L"PlaylistNode";
}

HRESULT CNavigatorTreeDynamicPLNode::QueryDrop(IDataObject* data, POINT, DWORD, DWORD& effect) {
  // Cleared first, so that each refusal below leaves the effect at 0.
  effect = 0;
  if (GetTextId() != kTextFavouriteSongs || data == nullptr) return E_FAIL;
  COvDataObject object(data);
  if (object.GetFilePaths().empty()) return E_FAIL;
  effect = 4;
  return S_OK;
}

HRESULT CNavigatorTreeDynamicPLNode::Drop(IDataObject* data, POINT) {
  // Repeats the checks of QueryDrop, so a drop does not depend on an earlier query.
  if (GetTextId() != kTextFavouriteSongs || data == nullptr) return E_FAIL;
  COvDataObject object(data);
  const std::vector<std::wstring> paths = object.GetFilePaths();
  if (paths.empty()) return E_FAIL;
  // The count is not looked at: S_OK also covers files that were favourites already.
  MakeLibraryFavourites(paths);
  return S_OK;
}

void CNavigatorTreeDynamicPLNode::ShowContextMenu(CNavigatorTree* tree, POINT point) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  menu.AppendMenu(MF_STRING, kCommandOpen, L"\u00d6ffnen...");
  HWND owner = tree != nullptr ? tree->GetSafeHwnd() : nullptr;
  // With TPM_RETURNCMD the call returns the chosen id instead of sending a command message; 0
  // means that nothing was chosen.
  const UINT chosen = static_cast<UINT>(
      menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y,
                          owner != nullptr ? CWnd::FromHandle(owner) : nullptr));
  if (chosen != 0) RunCommand(tree, chosen);
}

bool CNavigatorTreeDynamicPLNode::RunCommand(CNavigatorTree* tree, UINT id) {
  if (id != kCommandOpen) return false;
  if (tree != nullptr) tree->SelectNode(this);
  return true;
}

CNavigatorTreeDynamicPLNode* AddDynamicNode(CNavigatorTree* tree, CNavigatorTreeNode* section,
                                            CDynamicListboxFilter* filter) {
  if (tree == nullptr || section == nullptr || filter == nullptr) return nullptr;
  const CString name(static_cast<const wchar_t*>(filter->GetName()));
  for (COV_OVTLCViewItem* child = tree->GetChildItem(section); child != nullptr;
       child = tree->GetNextSiblingItem(child)) {
    // The first child with this text ends the search. If it is of another class the result is null
    // and nothing is inserted.
    if (child->GetText() != name) continue;
    auto* existing = dynamic_cast<CNavigatorTreeDynamicPLNode*>(child);
    if (existing != nullptr) existing->m_keep = true;
    return existing;
  }
  auto* node = new CNavigatorTreeDynamicPLNode(filter);
  if (!tree->InsertItemAt(node, section, 0)) {
    // The tree did not take the node, so it is deleted here, which also gives back its reference
    // to the filter.
    delete node;
    return nullptr;
  }
  return node;
}
