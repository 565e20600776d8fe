// Dragging from the navigator: the tree is the source's provider, so a
// target learns that the drag comes from the navigator tree.
#include "appgui/OvDragDrop.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/NavigatorTreeNode.h"

bool StartNavigatorNodeDrag(CNavigatorTree* tree, CNavigatorTreeNode* node) {
  if (tree == nullptr || node == nullptr) return false;
  auto* source = new COvDataSource(tree, L"NavigatorTree");
  // The node fills the source it is handed; sources are counted and go with
  // their last release.
  COvDataSource* filled = source;
  if (!node->GetDragData(tree, filled) || filled != source) {
    source->ExternalRelease();
    return false;
  }
  source->StartDrag();
  source->ExternalRelease();
  return true;
}
