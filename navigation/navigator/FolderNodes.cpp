/*
 * Supplies the maker the device section calls for folder nodes, and trims those nodes' context
 * menus in steps, each class first letting its base prepare the menu and then removing entries by
 * command id.
 */
#include "navigation/navigator/FolderNodes.h"

#include <initializer_list>

#include "navigation/navigator/DriveNodes.h"
#include "skin/controls/Menu.h"

namespace {

// A null menu is left alone, so the PrepareMenu overrides can pass theirs on unchecked.
void RemoveCommands(COV_Menu* menu, std::initializer_list<UINT> commands) {
  if (menu == nullptr) return;
  for (UINT command : commands) menu->RemoveMenu(command, MF_BYCOMMAND);
}

}  // namespace

CNavigatorTreeNodeFolder::CNavigatorTreeNodeFolder(CNavigatorTreeDeviceToplevelNode* section,
                                                   CNavigatorTreeDeviceNode* device, const wchar_t* path)
    : CNavigatorTreeDeviceNode(kMenuId, section, path), m_pDevice(device) {}

void CNavigatorTreeNodeFolder::PrepareMenu(COV_Menu* menu) {
  CNavigatorTreeDeviceNode::PrepareMenu(menu);
  RemoveCommands(menu, {eCmdExplore, eCmdImport});
}

void CNavigatorTreeNodeFolderCD::PrepareMenu(COV_Menu* menu) {
  CNavigatorTreeNodeFolder::PrepareMenu(menu);
  // With the two the base call removes, a CD folder loses eight commands.
  RemoveCommands(menu, {eCmdNewFolder, eCmdCut, eCmdPaste, eCmdRename, eCmdDelete, eCmdCopy});
}

// The lambda captures nothing, so it can outlive this call.
void RegisterFolderNodes() {
  CNavigatorTreeDeviceToplevelNode::FolderNodes() =
      [](CNavigatorTreeDeviceToplevelNode* section, CNavigatorTreeDeviceNode* owner,
         const wchar_t* path) -> CNavigatorTreeDeviceNode* {
    if (dynamic_cast<CNavigatorTreePortableNode*>(owner) != nullptr)
      return new CNavigatorTreeNodeFolderPortable(section, owner, path);
    // A null owner fails both casts and also yields no node.
    if (dynamic_cast<CNavigatorTreeCDNode*>(owner) == nullptr) return nullptr;
    return new CNavigatorTreeNodeFolderCD(section, owner, path);
  };
}
