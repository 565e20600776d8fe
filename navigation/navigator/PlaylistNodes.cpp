/*
 * Builds the playlist section of the navigator tree and routes its buttons and drops.
 * RegisterPlaylistSection stores a factory; the section node it makes creates its filters in the
 * constructor, and Populate later inserts the child rows and keeps plain pointers to three of
 * them. Those pointers are null until Populate has run, so the lookups and drop handlers must cope
 * with null. The section also listens to the button dialogs of its two list nodes and passes the
 * presses on to the main controller or the main window.
 */
#include "navigation/navigator/PlaylistNodes.h"

#include <iterator>
#include <mutex>

#include "mainwindow/JorvoMain.h"
#include "mainwindow/RaradaDoDlg.h"
#include "media/FileInfo.h"
#include "navigation/navigator/DynamicPlaylistNodes.h"
#include "navigation/navigator/DynamicPlaylists.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/PlaylistFileNodes.h"
#include "platform/win32/resources/StringTable.h"

namespace {

enum : UINT { kTextSection = 64694, kTextPlaylist = 12175 };

const sonvera::win32::StringResource kStrings[] = {
    {kTextSection, L"Playlisten"},
    {kTextPlaylist, L"Playliste"},
};

// Both node constructors call this before they set a text, so it does not matter which node is
// made first; the flag keeps it to one registration per process.
void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

}  // namespace

CNavigatorTreeMainPlaylistNode::CNavigatorTreeMainPlaylistNode() {
  RegisterStrings();
  SetTextFromResource(kTextPlaylist);
  // First in the section, before the dynamic lists (0 to 4) and the
  // folders of playlist files.
  SetOrderIndex(-2);
}

CNavigatorTreePlaylistToplevelNode::CNavigatorTreePlaylistToplevelNode(CNavigatorTree* tree)
    : CNavigatorTreeTopLevelNode(tree) {
  RegisterStrings();
  SetTextFromResource(kTextSection);
  m_filters = CreateDynamicFilters();
}

// The nodes (the tree's) hold references of their own.
CNavigatorTreePlaylistToplevelNode::~CNavigatorTreePlaylistToplevelNode() {
  for (CDynamicListboxFilter* filter : m_filters) filter->Release();
}

CNavigatorTreeDynamicPLNode* CNavigatorTreePlaylistToplevelNode::FindDynamicNode(UINT textId) {
  CNavigatorTree* tree = GetTree();
  if (tree == nullptr) return nullptr;
  // The tree is searched afresh on each call, so no pointer to a dynamic node has to be kept up to
  // date here.
  for (COV_OVTLCViewItem* child = tree->GetChildItem(this); child != nullptr; child = tree->GetNextSiblingItem(child))
    if (auto* node = dynamic_cast<CNavigatorTreeDynamicPLNode*>(child); node != nullptr && node->GetTextId() == textId)
      return node;
  return nullptr;
}

CNavigatorTreeNode* CNavigatorTreePlaylistToplevelNode::FindChildByTextId(UINT textId) {
  // These two ids are answered from the members, so the result is null before Populate has run.
  if (textId == 64698) return m_pMyLists;
  if (textId == CNavigatorTreePLLirumFolderListNode::kTextAutoPlaylists) return m_pAutoLists;
  CNavigatorTree* tree = GetTree();
  if (tree == nullptr) return nullptr;
  CString text;
  if (!text.LoadString(textId)) return nullptr;
  for (COV_OVTLCViewItem* child = tree->GetChildItem(this); child != nullptr; child = tree->GetNextSiblingItem(child))
    if (child->GetText() == text) return dynamic_cast<CNavigatorTreeNode*>(child);
  return nullptr;
}

void CNavigatorTreePlaylistToplevelNode::Populate() {
  CNavigatorTree* tree = GetTree();
  // m_pMain doubles as the "already populated" mark, so a second call adds nothing.
  if (tree == nullptr || m_pMain != nullptr) return;
  auto* node = new CNavigatorTreeMainPlaylistNode;
  // A refused node still belongs to us and is deleted. m_pMain stays null, so a later call tries
  // the whole section again.
  if (!tree->InsertItemAt(node, this, 0)) {
    delete node;
    return;
  }
  m_pMain = node;
  for (CDynamicListboxFilter* filter : m_filters) AddDynamicNode(tree, this, filter);
  // The user's playlist files follow the dynamic lists.
  m_pMyLists = AddMyPlaylistsNode(tree, this);
  if (m_pMyLists != nullptr) {
    auto* dialog = new CNavigatorTreePLMyListsNodeDlg;
    AttachNodeButtonDialog(dialog, tree, m_pMyLists);
    dialog->AddListener(static_cast<INavigatorTreePLMyListsNodeDlg*>(this));
  }
  m_pAutoLists = AddAutoPlaylistsNode(tree, this);
  if (m_pAutoLists != nullptr) {
    auto* dialog = new CNavigatorTreePLLirumFolderListNodeDlg;
    AttachNodeButtonDialog(dialog, tree, m_pAutoLists);
    dialog->AddListener(static_cast<INavigatorTreePLLirumFolderListNodeDlg*>(this));
  }
  // One sort after the last insertion puts all the children in their order.
  tree->SortChildren(this);
}

void CNavigatorTreePlaylistToplevelNode::SelectionChanging(CNavigatorTree*, CNavigatorTreeNode*,
                                                           CNavigatorTreeNode* newNode, bool& allow) {
  // This only ever vetoes: allow is left alone for other nodes, so a refusal made elsewhere
  // stands.
  if (newNode == this) allow = false;
}

HRESULT CNavigatorTreePlaylistToplevelNode::QueryDrop(IDataObject* data, POINT point, DWORD keyState, DWORD& effect) {
  if (m_pMyLists == nullptr) {
    effect = 0;
    return E_FAIL;
  }
  return m_pMyLists->QueryDrop(data, point, keyState, effect);
}

HRESULT CNavigatorTreePlaylistToplevelNode::Drop(IDataObject* data, POINT point) {
  return m_pMyLists != nullptr ? m_pMyLists->Drop(data, point) : E_FAIL;
}

void CNavigatorTreePlaylistToplevelNode::NewPlaylistButtonPressed() {
  if (CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->NewPlaylist(nullptr);
}

void CNavigatorTreePlaylistToplevelNode::AutoPlaylistButtonPressed() {
  CRaradaDoDlg* window = CRaradaDoDlg::GetMainDlg();
  if (window == nullptr) return;
  // The window hands back the start record with a reference for us.
  if (CFileInfo* record = window->GeneratePlaylistFromView(true)) record->Release();
}

void RegisterPlaylistSection() {
  // Nothing is built here; the section comes into being when the tree calls the factory with
  // itself.
  CNavigatorTree::SetSectionFactory(CNavigatorTree::eSectionPlaylists, [](CNavigatorTree* tree) {
    return static_cast<CNavigatorTreeTopLevelNode*>(new CNavigatorTreePlaylistToplevelNode(tree));
  });
}
