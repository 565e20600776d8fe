// Dragging from the navigator. Kept apart from the tree's source: the drag
// and drop header and the list-box base each declare a provider base of
// their own, which one source file cannot include together.
#include "appgui/OvDragDrop.h"
#include "navigation/navigator/NavigatorTreeNode.h"

bool StartNavigatorNodeDrag(CNavigatorTree* tree, CNavigatorTreeNode* node) {
  if (tree == nullptr || node == nullptr) return false;
  auto* source = new COvDataSource(static_cast<COvDataSourceProvider*>(nullptr), "CNavigatorTree", L"NavigatorTree");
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
