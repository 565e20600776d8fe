#pragma once
// The events of the navigator tree. Every listener implements all twelve;
// the ones it does not need stay empty. Node arguments are the navigator
// node under the event or null. The tree calls its listeners on the GUI
// thread while its listener list is locked: a listener must not add or
// remove listeners of the same tree from inside an event.

#include "platform/win32/base/Types.h"

class CNavigatorTree;
class CNavigatorTreeNode;

class INavigatorTree {
 public:
  virtual ~INavigatorTree() = default;
  // Before the selection moves; any listener may clear `allow`.
  virtual void SelectionChanging(CNavigatorTree* tree, CNavigatorTreeNode* oldNode, CNavigatorTreeNode* newNode,
                                 bool& allow) = 0;
  // After the selection moved, and after a vetoed move driven by keys.
  virtual void SelectionChanged(CNavigatorTree* tree, CNavigatorTreeNode* oldNode, CNavigatorTreeNode* newNode) = 0;
  virtual void Expanding(CNavigatorTree* tree, CNavigatorTreeNode* node, bool& allow) = 0;
  // After the node opened and its children were sorted.
  virtual void Expanded(CNavigatorTree* tree, CNavigatorTreeNode* node) = 0;
  virtual void Collapsing(CNavigatorTree* tree, CNavigatorTreeNode* node, bool& allow) = 0;
  virtual void Collapsed(CNavigatorTree* tree, CNavigatorTreeNode* node) = 0;
  virtual void LeftButtonDown(CNavigatorTree* tree, CNavigatorTreeNode* node, POINT point) = 0;
  virtual void RightButtonDown(CNavigatorTree* tree, CNavigatorTreeNode* node, POINT point) = 0;
  virtual void LeftButtonUp(CNavigatorTree* tree, CNavigatorTreeNode* node, POINT point) = 0;
  // Before the node's context menu.
  virtual void RightButtonUp(CNavigatorTree* tree, CNavigatorTreeNode* node, POINT point) = 0;
  virtual void DoubleClick(CNavigatorTree* tree, CNavigatorTreeNode* node, POINT point) = 0;
  // Kept for the listeners that implement it; the tree never raises it.
  virtual void NodeNotify(CNavigatorTree* tree, CNavigatorTreeNode* node, int code) = 0;
};
