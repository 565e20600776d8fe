#include "navigation/navigator/PlaylistNodes.h"

#include <iterator>
#include <mutex>

#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/PlaylistFileNodes.h"
#include "platform/win32/resources/StringTable.h"

namespace {

enum : UINT { kTextSection = 64694, kTextPlaylist = 12175 };

const sonvera::win32::StringResource kStrings[] = {
    {kTextSection, L"Playlisten"},
    {kTextPlaylist, L"Playliste"},
};

void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

}  // namespace

CNavigatorTreeMainPlaylistNode::CNavigatorTreeMainPlaylistNode() {
  RegisterStrings();
  SetTextFromResource(kTextPlaylist);
  // First in the section, before the folders of playlist files.
  SetOrderIndex(0);
}

CNavigatorTreePlaylistToplevelNode::CNavigatorTreePlaylistToplevelNode(CNavigatorTree* tree)
    : CNavigatorTreeTopLevelNode(tree) {
  RegisterStrings();
  SetTextFromResource(kTextSection);
}

void CNavigatorTreePlaylistToplevelNode::Populate() {
  CNavigatorTree* tree = GetTree();
  if (tree == nullptr || m_pMain != nullptr) return;
  auto* node = new CNavigatorTreeMainPlaylistNode;
  if (!tree->InsertItemAt(node, this, 0)) {
    delete node;
    return;
  }
  m_pMain = node;
  // The user's playlist files follow "Playliste".
  m_pMyLists = AddMyPlaylistsNode(tree, this);
  tree->SortChildren(this);
}

void CNavigatorTreePlaylistToplevelNode::SelectionChanging(CNavigatorTree*, CNavigatorTreeNode*,
                                                           CNavigatorTreeNode* newNode, bool& allow) {
  if (newNode == this) allow = false;
}

void RegisterPlaylistSection() {
  CNavigatorTree::SetSectionFactory(CNavigatorTree::eSectionPlaylists, [](CNavigatorTree* tree) {
    return static_cast<CNavigatorTreeTopLevelNode*>(new CNavigatorTreePlaylistToplevelNode(tree));
  });
}
