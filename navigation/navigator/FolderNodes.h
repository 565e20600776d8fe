#pragma once
// The folder nodes below a drive or player node of the device section:
// the section makes one for each folder the CD and portable lists show
// (RegisterFolderNodes installs the maker). The menu of a folder (1639
// "Folder") loses "Im Dateimanager zeigen" and "Importieren"; a CD's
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

// A folder on a portable player (its path is the device path, "\\Music").
// Files and playlists dropped or pasted on it are copied into it; it can be
// renamed and deleted on the device, and a folder can be made in it.
class CNavigatorTreeNodeFolderPortable : public CNavigatorTreeNodeFolder {
 public:
  CNavigatorTreeNodeFolderPortable(CNavigatorTreeDeviceToplevelNode* section, CNavigatorTreeDeviceNode* device,
                                   const wchar_t* path);
  ~CNavigatorTreeNodeFolderPortable() override;
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::eFolderPortable; }
  bool HasIndependentExpander() override { return true; }
  // The folder's entries, without "Kopieren" and "Ausschneiden".
  void PrepareMenu(COV_Menu* menu) override;
  bool MayShowMenu() override;

  void OnNewFolder() override;
  void OnPaste() override;
  // Asks for the new name; the typed name loses separators, and "." and
  // ".." are no names. True when a rename was queued.
  void OnRename() override { RenameFolder(); }
  void OnDelete() override { DeleteFolder(); }
  bool RenameFolder();
  bool DeleteFolder();
  // The tree's Delete key: the same as "Löschen", its real outcome.
  bool Delete(CNavigatorTree* tree, bool destroy) override;
  HRESULT QueryDrop(IDataObject* data, POINT point, DWORD keyState, DWORD& effect) override;
  // S_OK once something was queued, E_FAIL otherwise.
  HRESULT Drop(IDataObject* data, POINT point) override;

  // The player node the folder lies on, or null.
  CNavigatorTreePortableNode* GetPortableNode() const;
  // The device's folder object of this node (its name in the parent folder,
  // case ignored); false when the device lists no such folder.
  bool FindFolderObject(CPortableObject& object, CString& parentPath);

  // How the delete question is asked (text in, true for Yes); by default
  // the program's message box with Yes and No.
  static std::function<bool(const wchar_t* text)>& AskQuestion();

 private:
  // Carries the folder actions' events (created folders open this node).
  std::shared_ptr<portable_detail::CNodeRelay> m_relay;
};

// Installs the device section's folder maker: a CD folder for folders on a
// drive or a CD folder, a portable folder for folders on a player.
void RegisterFolderNodes();
