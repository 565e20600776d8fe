#pragma once
// The folder nodes below a drive or player node of the device section:
// the section makes one for each folder the CD and portable lists show
// (RegisterFolderNodes installs the maker). The menu of a folder (1639
// "Folder") loses "Im Windows Explorer zeigen" and "Importieren"; a CD's
// folder loses every other entry as well, since nothing on a disc can be
// changed.

#include "navigation/navigator/DeviceNodes.h"

class CNavigatorTreeNodeFolder : public CNavigatorTreeDeviceNode {
 public:
  enum : UINT { kMenuId = 1639 };

  CString GetExpanderName() override { return L"FolderParent"; }
  CString GetIconName() override { return L"Folder"; }
  void GetStateKey(CString& key) override { key = L"Folder"; }
  bool MayHaveChildren() override { return true; }
  bool HasTabView() override { return true; }
  int GetCapabilities() override { return 1; }
  void PrepareMenu(COV_Menu* menu) override;

  // The drive or device node the folder lies on (not owned).
  CNavigatorTreeDeviceNode* GetDeviceNode() const { return m_pDevice; }

 protected:
  // Made only as one of its kinds.
  CNavigatorTreeNodeFolder(CNavigatorTreeDeviceToplevelNode* section, CNavigatorTreeDeviceNode* device,
                           const wchar_t* path);

 private:
  CNavigatorTreeDeviceNode* m_pDevice;
};

// A folder of an audio or data CD: the CD page shows it.
class CNavigatorTreeNodeFolderCD : public CNavigatorTreeNodeFolder {
 public:
  CNavigatorTreeNodeFolderCD(CNavigatorTreeDeviceToplevelNode* section, CNavigatorTreeDeviceNode* device,
                             const wchar_t* path)
      : CNavigatorTreeNodeFolder(section, device, path) {}
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::eFolderCD; }
  void PrepareMenu(COV_Menu* menu) override;
};

// Installs the device section's folder maker: a CD folder for folders on a
// drive; folders of players are their family's (none is made until it is
// there).
void RegisterFolderNodes();
