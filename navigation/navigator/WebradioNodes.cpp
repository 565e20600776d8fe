#include "navigation/navigator/WebradioNodes.h"

#include <iterator>
#include <mutex>

#include "navigation/navigator/NavigatorTree.h"
#include "platform/win32/resources/StringTable.h"

namespace {

enum : UINT { kTextSection = 64770, kTextStations = 64771, kTextJobs = 64779, kTextBrimset = 64788 };

const sonvera::win32::StringResource kStrings[] = {
    {kTextSection, L"Webradio"},
    {kTextStations, L"Alle Sender"},
    {kTextJobs, L"Geplante Timer-Aufnahmen"},
    {kTextBrimset, L"Brimset"},
};

void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

template <class Node>
Node* InsertChild(CNavigatorTree* tree, CNavigatorTreeNode* parent) {
  auto* node = new Node;
  if (!tree->InsertItemAt(node, parent, 0)) {
    delete node;
    return nullptr;
  }
  return node;
}

}  // namespace

CNavigatorTreeWebradioStationsNode::CNavigatorTreeWebradioStationsNode() {
  RegisterStrings();
  SetTextFromResource(kTextStations);
  SetOrderIndex(1);
}

CNavigatorTreeWebradioJobsNode::CNavigatorTreeWebradioJobsNode() {
  RegisterStrings();
  SetTextFromResource(kTextJobs);
  SetOrderIndex(2);
}

CNavigatorTreeBrimsetNode::CNavigatorTreeBrimsetNode() {
  RegisterStrings();
  SetTextFromResource(kTextBrimset);
  SetOrderIndex(3);
  SetTourName(L"MyBrimset");
}

CNavigatorTreeWebradioToplevelNode::CNavigatorTreeWebradioToplevelNode(CNavigatorTree* tree)
    : CNavigatorTreeTopLevelNode(tree) {
  RegisterStrings();
  SetTextFromResource(kTextSection);
  SetTourName(L"MyWebradioNode");
}

void CNavigatorTreeWebradioToplevelNode::Populate() {
  CNavigatorTree* tree = GetTree();
  if (tree == nullptr || m_pJobs != nullptr) return;
  // Inserted at the front in this order; the tree orders them by index.
  m_pBrimset = InsertChild<CNavigatorTreeBrimsetNode>(tree, this);
  m_pJobs = InsertChild<CNavigatorTreeWebradioJobsNode>(tree, this);
  m_pStations = InsertChild<CNavigatorTreeWebradioStationsNode>(tree, this);
}

void CNavigatorTreeWebradioToplevelNode::SelectionChanging(CNavigatorTree*, CNavigatorTreeNode*,
                                                           CNavigatorTreeNode* newNode, bool& allow) {
  if (newNode == this) allow = false;
}

void RegisterWebradioSection() {
  CNavigatorTree::SetSectionFactory(CNavigatorTree::eSectionWebradio, [](CNavigatorTree* tree) {
    return static_cast<CNavigatorTreeTopLevelNode*>(new CNavigatorTreeWebradioToplevelNode(tree));
  });
}
