#pragma once
// The user's own playlist files below "Playlisten": the folder node
// "Meine Playlisten" with one node per playlist file of the program's own
// format (".ovpl") in the playlist folder (the setting "Playlist"/"Path").
// Choosing a playlist node shows that playlist on the playlist page.
//
// The folder node is read again with Refill; playlists the main controller
// announces (saved, imported, made new) get their node at once and are
// selected; file changes (renamed, deleted) follow through ApplyFileChange.
// GUI thread only.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/OvString.h"
#include "mainwindow/JorvoMainSeams.h"
#include "navigation/navigator/NavigatorTreeNode.h"
#include "navigation/tabs/TabPageNode.h"

class CFileInfo;
class CNavigatorTree;
class ISetupPlaylist;

class CNavigatorTreePLMyListsNode;

// One playlist file.
class CNavigatorTreePLNode : public CNavigatorTreeFTFVNode, public ITabPageNode {
 public:
  enum : UINT { kMenuPlaylistFile = 979 };
  enum : UINT {
    kCommandNew = 35235,
    kCommandImport = 32800,
    kCommandSendToITunes = 32799,
    kCommandMakeM3U = 32801,
    kCommandMakeXSPF = 32830,
    kCommandDelete = 57632,
    kCommandRename = 35022,
  };

  explicit CNavigatorTreePLNode(const wchar_t* path);
  ~CNavigatorTreePLNode() override;

  // The playlist file; the node's text is its file name.
  const std::wstring& GetFilePath() const { return m_path; }
  // A record of the playlist file (type playlist, the path).
  const CFileInfo& GetFileInfo() const { return *m_pRecord; }
  // Takes another path (the file was renamed).
  void SetFilePath(const std::wstring& path);

  bool MayHaveChildren() override { return false; }
  bool HasTabView() override { return true; }
  int GetCapabilities() override { return 3; }
  UINT GetDragCursorId(bool copy) override { return copy ? 1023 : 1014; }
  CString GetIconName() override { return L"PlaylistNode"; }
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::ePlaylist; }
  void ShowContextMenu(CNavigatorTree* tree, POINT point) override;
  // The edited text becomes the file's name (made a valid file name, the
  // extension kept); the folder node follows the rename. An empty text
  // (a cancelled edit) or the same name does nothing.
  void Rename(LPCWSTR text, int flag) override;

  // What a command of the node's menu does; true when it was one of them.
  // "Löschen..." deletes the selected playlists of the folder node, for
  // good with Shift held (`shift`), else into the recycle bin.
  bool RunCommand(CNavigatorTree* tree, UINT id, bool shift = false);
  // Media files (audio or video) carried by their paths: link (4), copy
  // (1) when the first file lies on a CD drive; anything else E_FAIL.
  HRESULT QueryDrop(IDataObject* data, POINT point, DWORD keyState, DWORD& effect) override;
  // Appends the dropped media files to the playlist file (through the
  // player's playlist of the file, which is saved).
  HRESULT Drop(IDataObject* data, POINT point) override;
  // The node protocol's delete: the selected playlists of the folder node.
  bool Delete(CNavigatorTree* tree, bool destroy) override;

  // Refill bookkeeping.
  bool m_keep = true;
  CNavigatorTreePLMyListsNode* m_pList = nullptr;  // the folder node it lies in

 private:
  std::wstring m_path;
  CFileInfo* m_pRecord;  // counted
};

// "Meine Playlisten": the playlist files of the playlist folder.
class CNavigatorTreePLMyListsNode : public CNavigatorTreeNode, public INavigatorTree, public IJorvoMainListener {
 public:
  enum : UINT { kTextMyPlaylists = 64698 };
  enum : int { kOrderIndex = 5 };

  // Registers with the tree (and the main controller while there is one).
  explicit CNavigatorTreePLMyListsNode(CNavigatorTree* tree);
  ~CNavigatorTreePLMyListsNode() override;

  bool MayHaveChildren() override { return true; }
  bool HasTabView() override { return false; }
  int GetCapabilities() override { return 3; }
  void GetStateKey(CString& key) override { key = L"MyPlaylists"; }
  CString GetIconName() override { return L"MyPlaylists"; }
  // Media files (the titles of the program's lists, or files of another
  // program) are taken: linked (4), copied (1) from a CD; anything else
  // E_FAIL.
  HRESULT QueryDrop(IDataObject* data, POINT point, DWORD keyState, DWORD& effect) override;
  // The dropped media files become a new playlist of the playlist folder
  // (through the main controller, which announces it: its node comes
  // selected, its name ready to be typed).
  HRESULT Drop(IDataObject* data, POINT point) override;

  // Reads the playlist folder again: new files get a node, nodes of files
  // that went are removed (a selected one hands the selection to its next
  // sibling, else the one before it). False without a tree.
  bool Refill();
  // The node of a playlist file (path compared without case), else null.
  CNavigatorTreePLNode* FindNodeByPath(const wchar_t* path);
  // A playlist written or loaded by the program: its node (own format
  // only), selected when asked, its label edited when asked.
  bool AddPlaylist(ISetupPlaylist* playlist, bool select, bool edit);
  // A file was renamed (newPath set) or deleted (newPath null or empty).
  void ApplyFileChange(const wchar_t* oldPath, const wchar_t* newPath);
  // A node's file was renamed by the node itself.
  void NodeMoved(CNavigatorTreePLNode* node, const std::wstring& path);
  // The number of playlist nodes.
  int GetPlaylistCount();
  // The files of the playlist nodes.
  std::vector<std::wstring> GetPlaylistPaths() const;
  // Deletes the files of the selected playlist nodes after the user agreed
  // (the program's question through the media-file operations' host; with
  // none every question answers No): for good with `permanently`, else
  // into the recycle bin; their nodes go. A file that is missing from a
  // folder that is there is forgotten (the library and the main window are
  // told, the node goes); one whose volume is not reachable (an offline
  // share, a drive not mounted) keeps its node and its library record.
  // The number of nodes removed.
  int DeleteSelected(bool permanently);

  // ---- INavigatorTree: this node is never selected ----
  void SelectionChanging(CNavigatorTree* tree, CNavigatorTreeNode* oldNode, CNavigatorTreeNode* newNode,
                         bool& allow) override;
  void SelectionChanged(CNavigatorTree*, CNavigatorTreeNode*, CNavigatorTreeNode*) override {}
  // Opening this node or the section above it reads the folder again, so
  // that files written meanwhile (saved as new, exported) are there.
  void Expanding(CNavigatorTree* tree, CNavigatorTreeNode* node, bool& allow) override;
  void Expanded(CNavigatorTree*, CNavigatorTreeNode*) override {}
  void Collapsing(CNavigatorTree*, CNavigatorTreeNode*, bool&) override {}
  void Collapsed(CNavigatorTree*, CNavigatorTreeNode*) override {}
  void LeftButtonDown(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void RightButtonDown(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void LeftButtonUp(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void RightButtonUp(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void DoubleClick(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void NodeNotify(CNavigatorTree*, CNavigatorTreeNode*, int) override {}

  // ---- IJorvoMainListener: an announced playlist gets its node ----
  void OnEventRouted(DWORD, int, bool) override {}
  void OnCrossfadeTimeChanged(CJorvoMain*) override {}
  void OnPlaylistAnnounced(ISetupPlaylist* playlist, int flag) override;
  void OnFilesImported(const wchar_t*) override {}
  void OnAutoLoudnessChanged(CJorvoMain*) override {}

 protected:
  // `myLists`: "Meine Playlisten" (the tree's list of the user's files),
  // else "Auto-Playlisten".
  CNavigatorTreePLMyListsNode(CNavigatorTree* tree, bool myLists);
  // The folder whose playlist files the node lists (with a separator at
  // its end; empty for none).
  virtual std::wstring GetFolder() const;
  // Whether an announced or renamed file belongs here: for "Meine
  // Playlisten" every file outside the auto-playlist folder.
  virtual bool Accepts(const std::wstring& path) const;

 private:
  CNavigatorTreePLNode* AddFileNode(const std::wstring& path);
  // Whether the file lies directly in the node's folder (false without a
  // folder): a refill finds it there; other files are kept as announced.
  bool LiesInFolder(const std::wstring& path) const;
  void DeleteNode(CNavigatorTreePLNode* node, bool moveSelection);
  bool RemoveUnmarked();

  CNavigatorTree* m_pTree;
  bool m_listening = false;
  std::map<std::wstring, CNavigatorTreePLNode*> m_nodes;  // by lower-case path; the tree owns them
  std::set<std::wstring> m_announced;                     // lower-case paths of announced files outside the folder
};

// "Auto-Playlisten": the playlists the program generates into the
// auto-playlist folder ("Lirum" in the playlist folder); announced ones
// are selected when the announcement's flag asks, never edited.
class CNavigatorTreePLLirumFolderListNode : public CNavigatorTreePLMyListsNode {
 public:
  enum : UINT { kTextAutoPlaylists = 64701 };
  enum : int { kOrderIndex = 6 };

  explicit CNavigatorTreePLLirumFolderListNode(CNavigatorTree* tree);
  void GetStateKey(CString& key) override { key = L"Lirum"; }
  CString GetIconName() override { return L"LirumPlaylists"; }
  void OnPlaylistAnnounced(ISetupPlaylist* playlist, int flag) override;

 protected:
  std::wstring GetFolder() const override;
  bool Accepts(const std::wstring& path) const override;
};

// The auto-playlist folder (with a separator at its end); empty while the
// playlist folder is not set.
std::wstring AutoPlaylistFolder();
// Whether a path lies inside the auto-playlist folder; false for every
// path while the playlist folder is not set.
bool IsInAutoPlaylistFolder(const std::wstring& path);
// Makes "Auto-Playlisten" under the section and fills it.
CNavigatorTreePLLirumFolderListNode* AddAutoPlaylistsNode(CNavigatorTree* tree, CNavigatorTreeNode* section);

// Makes "Meine Playlisten" under the section and fills it; null when it
// could not be inserted.
CNavigatorTreePLMyListsNode* AddMyPlaylistsNode(CNavigatorTree* tree, CNavigatorTreeNode* section);
// The main window's hand-over of a playlist file it saved (a generated
// playlist): the folder is read again and the file's node under "Meine
// Playlisten" of that tree is selected; false when the tree has no such
// list or the file is not one of its playlists.
bool SelectPlaylistFileNode(CNavigatorTree& tree, const wchar_t* path);
// The tree's "Meine Playlisten" node follows a file change (renamed, moved,
// deleted or new playlist files); nothing for a tree without that node.
void FollowPlaylistFileChange(CNavigatorTree& tree, const wchar_t* oldPath, const wchar_t* newPath);
// The program's own playlist files of a folder, sorted by path.
std::set<std::wstring> ListOwnPlaylistFiles(const std::wstring& folder);
// The playlist files "Meine Playlisten" lists (that of the first navigator
// having the node; without one, those of the playlist folder), by name
// without regard to case; at most `limit`.
std::vector<std::wstring> ListMyPlaylistFiles(size_t limit);
