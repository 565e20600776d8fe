/*
 * Builds the navigator section for the computer's drives: a top-level node with one explorer node
 * below it. The registered factory creates the section, and Populate inserts the child and
 * remembers it. The section forwards drops to that child and does not let itself be selected.
 */
#include "navigation/navigator/ExplorerNodes.h"

#include <iterator>
#include <mutex>

#include "navigation/navigator/NavigatorTree.h"
#include "platform/win32/resources/StringTable.h"

namespace {

enum : UINT { kTextSection = 64700, kTextExplorer = 64699 };

const sonvera::win32::StringResource kStrings[] = {
    {kTextSection, L"Mein Computer"},
    {kTextExplorer, L"Meine Laufwerke"},
};

void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

}  // namespace

CNavigatorTreeExplorerNode::CNavigatorTreeExplorerNode() {
  // Both constructors register the strings before they set their text, so it does not matter which
  // runs first.
  RegisterStrings();
  SetTextFromResource(kTextExplorer);
  SetOrderIndex(kOrderIndex);
}

CNavigatorTreeExplorerToplevelNode::CNavigatorTreeExplorerToplevelNode(CNavigatorTree* tree)
    : CNavigatorTreeTopLevelNode(tree) {
  RegisterStrings();
  SetTextFromResource(kTextSection);
  SetTourName(L"MyComputerNode");
}

void CNavigatorTreeExplorerToplevelNode::Populate() {
  CNavigatorTree* tree = GetTree();
  // A remembered child makes a second call do nothing, so the node is not inserted twice.
  if (tree == nullptr || m_pExplorer != nullptr) return;
  auto* node = new CNavigatorTreeExplorerNode;
  if (!tree->InsertItemAt(node, this, 0)) {
    delete node;
    return;
  }
  // Set only after the insertion worked; after a failure it stays null and Populate can try again.
  m_pExplorer = node;
}

HRESULT CNavigatorTreeExplorerToplevelNode::QueryDrop(IDataObject* data, POINT point, DWORD keyState, DWORD& effect) {
  if (m_pExplorer != nullptr) return m_pExplorer->QueryDrop(data, point, keyState, effect);
  effect = 0;
  return E_FAIL;
}

HRESULT CNavigatorTreeExplorerToplevelNode::Drop(IDataObject* data, POINT point) {
  if (m_pExplorer != nullptr) return m_pExplorer->Drop(data, point);
  return E_FAIL;
}

void CNavigatorTreeExplorerToplevelNode::SelectionChanging(CNavigatorTree*, CNavigatorTreeNode*,
                                                           CNavigatorTreeNode* newNode, bool& allow) {
  // Refuses only its own selection and otherwise leaves allow as it came.
  if (newNode == this) allow = false;
}

void RegisterExplorerSection() {
  CNavigatorTree::SetSectionFactory(CNavigatorTree::eSectionExplorer, [](CNavigatorTree* tree) {
    return static_cast<CNavigatorTreeTopLevelNode*>(new CNavigatorTreeExplorerToplevelNode(tree));
  });
}
