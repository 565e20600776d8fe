#pragma once
// The navigator's online section ("Musik online entdecken"): the start page,
// the page shown now, the browser's history and the favourites. The nodes
// follow the browser status (CWebBrowserStatus) through IWebBrowserStatus.
//
// The embedded browser is not part of this program yet: the browser status
// here is the seam the online page will fill. It keeps the favourites, the
// history and the current page in memory, answers "not available" for the
// browser itself, and never goes to the network.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Singleton.h"
#include "foundation/ThreadSynchronizer.h"
#include "navigation/navigator/NavigatorTreeNode.h"
#include "navigation/navigator/WebLink.h"
#include "online/links/LinkDownloadQueue.h"
#include "navigation/tabs/TabPageNode.h"

class CMenu;
class CNavigatorTree;
class CNavigatorTreeOnlineFavoritesNode;
class CNavigatorTreeOnlineHistoryNode;

class CWebBrowserStatus;

// What the browser status reports, eleven operations in this order; the
// favourites' and the current link's reports name the status first.
class IWebBrowserStatus {
 public:
  virtual ~IWebBrowserStatus() = default;
  virtual void OnFavoriteAdded(CWebBrowserStatus*, const CWebBrowserLink&) {}
  virtual void OnFavoriteRemoved(CWebBrowserStatus*, const CWebBrowserLink&) {}
  virtual void OnFavoriteChanged(CWebBrowserStatus*, const CWebBrowserLink&) {}
  virtual void OnFavoritesLoaded(CWebBrowserStatus*) {}
  virtual void OnCurrentLinkChanged(CWebBrowserStatus*, const CWebBrowserLink&) {}
  // The downloads of the queue, told from its threads: one started; its
  // progress (percent, and received and total bytes, 0 without a total);
  // one ended: cancelled (also when it failed or never started), else the
  // file's path, which the link also carries as its download location.
  virtual void OnDownloadStarted(CWebBrowserStatus*, const CWebBrowserLink&) {}
  virtual void OnDownloadProgress(CWebBrowserStatus*, const CWebBrowserLink&, float /*percent*/,
                                  unsigned long long /*received*/, unsigned long long /*total*/) {}
  virtual void OnDownloadEnded(CWebBrowserStatus*, const CWebBrowserLink&, bool /*cancelled*/,
                               const std::wstring& /*path*/) {}
  virtual void OnHistoryAdded(const CWebBrowserLink&) {}
  virtual void OnHistoryRemoved(const CWebBrowserLink&) {}
  virtual void OnHistoryLoaded() {}
  // The folder dialog of a single download was closed without a choice.
  virtual void OnDownloadGivenUp(const CWebBrowserLink&) {}
};

// The browser status: favourites, history and current page (GUI thread),
// and the downloads of linked files (online/links' queue): requests from
// the GUI thread; the download events reach the listeners on the queue's
// threads (listeners may join and leave meanwhile). Links that are no web
// addresses are refused everywhere: false, nothing reported.
class CWebBrowserStatus : public CSingleton<CWebBrowserStatus>, private ILinkDownloadListener {
 public:
  CWebBrowserStatus();
  ~CWebBrowserStatus() override;

  // Downloads (see CLinkDownloadQueue).
  void RequestDownload(const CWebBrowserLink& link);
  void RequestCancel(const CWebBrowserLink& link);
  bool ToggleDownload(const CWebBrowserLink& link);
  void DownloadAll(const std::vector<CWebBrowserLink>& links);
  // The download folder dialog (on the GUI thread): true and the folder on
  // OK. By default the import download folder dialog; tests answer it. Null
  // restores the default.
  using FolderChooser = bool (*)(const std::wstring& initial, std::wstring& chosen);
  static void SetDownloadFolderChooser(FolderChooser chooser);
  // "LastDownloadDir": the folder of the last download.
  std::wstring GetLastDownloadDir();

  void AddListener(IWebBrowserStatus* listener);
  void RemoveListener(IWebBrowserStatus* listener);

  // Adds a copy (a link without a GUID gets one) and reports it; nothing
  // (false) when a favourite has the link's GUID or its address already.
  bool AddFavorite(const CWebBrowserLink& link);
  // By GUID; false when there is no such favourite.
  bool RemoveFavorite(const CWebBrowserLink& link);
  bool UpdateFavorite(const CWebBrowserLink& link);
  // Links without an address are not history: false. The history keeps one
  // entry per host: a link whose GUID, address or host is in it already
  // adds nothing. It holds at most kHistoryLimit entries; the oldest go
  // first (reported before the new one is).
  static constexpr size_t kHistoryLimit = 10;
  bool AddToHistory(const CWebBrowserLink& link);
  bool RemoveFromHistory(const CWebBrowserLink& link);
  void ClearHistory();
  // A favourite with the same address (case ignored).
  bool IsFavourite(const CWebBrowserLink& link) const;
  // A favourite on the link's host (compared without case, port or user).
  bool IsHostInFavorites(const CWebBrowserLink& link) const;
  CWebBrowserLink GetCurrentLink() const { return m_current; }
  // Unless it is the current one already: copies it and reports the change.
  bool SetCurrentLink(const CWebBrowserLink& link);

  const CWebBrowserLinkList& GetFavorites() const { return m_favourites; }
  const CWebBrowserLinkList& GetHistory() const { return m_history; }

  // The favourites file (a "WebLinkList" document). A file that cannot be
  // read leaves the favourites as they are (false, logged when damaged);
  // one that reads replaces them and reports the reload.
  bool LoadFavourites(const wchar_t* path);
  bool SaveFavourites(const wchar_t* path);

  // The browser's options file ("WebBrowserOptions.xml"): a "document" with
  // "WebBrowserStatus" (the favourites' "WebLinkList") and
  // "WebBrowserHistory" (the history's). Load replaces both lists with what
  // the file holds (empty when it is missing or damaged: a damaged file is
  // logged and kept beside as "<name>.damaged" so the next save does not
  // lose it), takes the old settings' favourites over once
  // ("FavListProcessed"), and always reports both lists reloaded. False
  // when no file was read.
  bool Load(const wchar_t* path);
  // Written atomically; false when it could not be written.
  bool Save(const wchar_t* path);
  // The old favourites' settings (section "WEB", "FavName_%02i" and
  // "FavLink_%02i"): by default the application's profile; tests install
  // their own. Null restores the default.
  using ProfileReader = CString (*)(const wchar_t* section, const wchar_t* key);
  static void SetLegacyProfileReader(ProfileReader reader);

  // The online page's browser (the web-browser control of the platform
  // layer) is always built in.
  static bool IsBrowserAvailable() { return true; }

 private:
  template <class F>
  void Fire(F&& call);
  CLinkDownloadQueue& Queue();
  bool ChooseDownloadFolder(const std::wstring& initial, std::wstring& chosen);
  void OnDownloadStarted(const CWebBrowserLink& link) override;
  void OnDownloadProgress(const CWebBrowserLink& link, float percent, int64_t received, int64_t total) override;
  void OnDownloadEnded(const CWebBrowserLink& link, bool cancelled, const std::wstring& path) override;
  void OnDownloadGivenUp(const CWebBrowserLink& link) override;

  // Guards the listeners (downloads are told from the queue's threads).
  std::recursive_mutex m_listenersLock;
  std::vector<IWebBrowserStatus*> m_listeners;
  std::mutex m_downloadLock;  // guards the queue pointer and the folder
  std::unique_ptr<CLinkDownloadQueue> m_queue;
  std::wstring m_lastDownloadDir;
  std::atomic<bool> m_stopping{false};
  CWebBrowserLinkList m_favourites;
  CWebBrowserLinkList m_history;
  CWebBrowserLink m_current;
};

// The start page's name and address, kept in the user's settings (section
// "ONLINE", keys "HOME_NAME" and "HOME_URL").
class CNavigatorTreeOnlineHomePage : public CSingleton<CNavigatorTreeOnlineHomePage> {
 public:
  CNavigatorTreeOnlineHomePage();
  // HOME_NAME, or HOME_URL when the name is empty.
  CString GetName();
  // HOME_URL, or the program's default start page when it is empty or no
  // web address.
  CString GetURL();
  // The name as the dialog gives it: cleaned (no separators, not "." or
  // ".."); an empty result leaves the name as it was (false).
  bool SetName(const wchar_t* name);
  // Only web addresses are taken (false otherwise, unchanged).
  bool SetURL(const wchar_t* url);
  // The address used when HOME_URL is empty (the application sets it; empty
  // until then).
  static CString& DefaultStartPage();
  // The application's configuration ini, read at creation for empty
  // settings (section "WEB", keys "HomePage_URL" and "HomePage_Name"); the
  // application connects it, until then nothing is read.
  using ConfigReader = CString (*)(const wchar_t* section, const wchar_t* key);
  static ConfigReader& ConfigStringReader();
};

// One online node.
class CNavigatorTreeOnlineNode : public CNavigatorTreeNode, public ITabPageNode {
 public:
  CNavigatorTreeOnlineNode(CNavigatorTree* tree, const wchar_t* keyPrefix, int orderIndex, bool editable);
  ~CNavigatorTreeOnlineNode() override;

  LPCWSTR GetColumnTextPtr(int column) override;
  bool MayHaveChildren() override { return false; }
  bool HasTabView() override { return true; }
  void GetStateKey(CString& key) override;
  void SaveState(sonvera::xml::Node& element, sonvera::xml::Document& document, const sonvera::xml::Node& parent,
                 CNavigatorTree* tree) override;
  bool RestoreState(sonvera::xml::Document& document, const sonvera::xml::Node& element,
                    CNavigatorTree* tree) override;
  void ShowContextMenu(CNavigatorTree* tree, POINT point) override;
  void Rename(LPCWSTR text, int flag) override;
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::eOnline; }

  // The commands of the node's menu: 32764 delete, 32765 rename, 32766 edit
  // the address. False for other ids and for nodes that are not editable.
  bool OnMenuCommand(UINT id);
  // Runs a node's popup menu at the screen point: the chosen command, 0 for
  // none (the default tracks it with TPM_RETURNCMD; tests replace it).
  using MenuRunner = UINT (*)(CMenu& menu, CNavigatorTree* tree, POINT point);
  static MenuRunner& ContextMenuRunner();
  virtual CString GetURL();
  CString GetNumberedStateKey() const;
  // Numbers the online children 1, 2, 3, ... in tree order.
  void Renumber();

  CWebBrowserLink& Link() { return m_link; }
  // Takes a copy of the link and shows its title (its address without one).
  void SetLink(const CWebBrowserLink& link);
  bool IsEditable() const { return m_editable; }
  bool IsUrlEdit() const { return m_urlEdit; }
  int GetPosition() const { return m_position; }
  void SetPosition(int position) { m_position = position; }

 protected:
  CWebBrowserLink m_link;
  bool m_editable = true;
  bool m_urlEdit = false;
  CNavigatorTree* m_pTree = nullptr;
  CString m_keyPrefix = L"Online";
  int m_position = 0;
};

// The start page.
class CNavigatorTreeOnlineNodeLirum : public CNavigatorTreeOnlineNode {
 public:
  explicit CNavigatorTreeOnlineNodeLirum(CNavigatorTree* tree);
  CString GetURL() override;
  CString GetIconName() override { return L"OnlineHome"; }
  // "Startseite anzeigen" and "Startseite ändern".
  void ShowContextMenu(CNavigatorTree* tree, POINT point) override;
  // 32796 shows the start page (selects the node); 32797 changes it
  // through the bookmark dialog.
  bool OnHomeMenuCommand(UINT id);
  // The bookmark dialog (no parent) with the start page's name and address;
  // its values are taken after OK (an empty address changes nothing).
  bool EditHomePage();
  // Takes a new name and address as the bookmark dialog hands them over;
  // false when neither was taken.
  bool ChangeHomePage(const wchar_t* name, const wchar_t* url);
};

// A history or favourites entry: its state key carries its position.
class CNavigatorTreeOnlineHistoryURLNode : public CNavigatorTreeOnlineNode {
 public:
  CNavigatorTreeOnlineHistoryURLNode(CNavigatorTree* tree, const CWebBrowserLink& link, int position);
  void GetStateKey(CString& key) override { key = GetNumberedStateKey(); }
  void ShowContextMenu(CNavigatorTree*, POINT) override {}
};
class CNavigatorTreeOnlineFavoritesURLNode : public CNavigatorTreeOnlineNode {
 public:
  CNavigatorTreeOnlineFavoritesURLNode(CNavigatorTree* tree, const CWebBrowserLink& link, int position);
  void GetStateKey(CString& key) override { key = GetNumberedStateKey(); }
};

// Folders of the history and the favourites: never selected themselves.
class CNavigatorTreeOnlineFolderNode : public CNavigatorTreeOnlineNode, public INavigatorTree {
 public:
  CNavigatorTreeOnlineFolderNode(CNavigatorTree* tree, const wchar_t* keyPrefix, int orderIndex);
  ~CNavigatorTreeOnlineFolderNode() override;
  bool MayHaveChildren() override { return true; }
  void ShowContextMenu(CNavigatorTree*, POINT) override {}
  void Rename(LPCWSTR, int) override {}
  // Deletes every online child now (outside of status events).
  void DeleteOnlineChildren();
  // Takes the child whose link has the GUID out of the tree; it is deleted
  // later on the GUI thread. False when there is none.
  bool RemoveChildByGuid(const CGuid& guid);
  // Deletes the children taken out before (the GUI thread's call does it).
  void DeletePending();
  size_t PendingCount() const { return m_pending.size(); }

  void SelectionChanging(CNavigatorTree*, CNavigatorTreeNode*, CNavigatorTreeNode* newNode, bool& allow) override;
  void SelectionChanged(CNavigatorTree*, CNavigatorTreeNode*, CNavigatorTreeNode*) override {}
  void Expanding(CNavigatorTree*, CNavigatorTreeNode*, bool&) override {}
  void Expanded(CNavigatorTree*, CNavigatorTreeNode*) override {}
  void Collapsing(CNavigatorTree*, CNavigatorTreeNode*, bool&) override {}
  void Collapsed(CNavigatorTree*, CNavigatorTreeNode*) override {}
  void LeftButtonDown(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void RightButtonDown(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void LeftButtonUp(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void RightButtonUp(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void DoubleClick(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void NodeNotify(CNavigatorTree*, CNavigatorTreeNode*, int) override {}

 private:
  class Deleter : public CThreadSynchronizer {
   public:
    explicit Deleter(CNavigatorTreeOnlineFolderNode* owner) : m_pOwner(owner) {}
    void OnSynchronize(DWORD) override { m_pOwner->DeletePending(); }

   private:
    CNavigatorTreeOnlineFolderNode* m_pOwner;
  };
  std::vector<CNavigatorTreeNode*> m_pending;
  Deleter m_deleter{this};
};

class CNavigatorTreeOnlineHistoryNode : public CNavigatorTreeOnlineFolderNode {
 public:
  CNavigatorTreeOnlineHistoryNode(CNavigatorTree* tree, int orderIndex);
  CString GetIconName() override { return L"OnlineHistory"; }
};

class CNavigatorTreeOnlineFavoritesNode : public CNavigatorTreeOnlineFolderNode, public IWebBrowserStatus {
 public:
  CNavigatorTreeOnlineFavoritesNode(CNavigatorTree* tree, int orderIndex);
  ~CNavigatorTreeOnlineFavoritesNode() override;
  bool HasTabView() override { return false; }
  CString GetIconName() override { return L"OnlineFavourites"; }
  // One URL node per favourite of the browser status, in list order.
  void FillFavourites();

  void OnFavoriteAdded(CWebBrowserStatus* status, const CWebBrowserLink& link) override;
  void OnFavoriteRemoved(CWebBrowserStatus* status, const CWebBrowserLink& link) override;
  void OnFavoriteChanged(CWebBrowserStatus* status, const CWebBrowserLink& link) override;
  void OnFavoritesLoaded(CWebBrowserStatus*) override { FillFavourites(); }
};

class CNavigatorTreeOnlineToplevelNode : public CNavigatorTreeTopLevelNode, public IWebBrowserStatus {
 public:
  explicit CNavigatorTreeOnlineToplevelNode(CNavigatorTree* tree);
  ~CNavigatorTreeOnlineToplevelNode() override;

  LPCWSTR GetColumnTextPtr(int column) override;
  void GetStateKey(CString& key) override { key = L"Web"; }
  void Populate() override;
  // The node showing the address (case ignored) is made visible: true; else
  // the main window is asked to open it (OpenUrlHandler) and the selection
  // stays: false.
  bool SelectForURL(const wchar_t* url);
  void ShowCurrentPage();
  // Adds the current page to the favourites; nothing without one.
  bool AddCurrentPageToFavourites();

  CNavigatorTreeOnlineNodeLirum* GetHomeNode() const { return m_pHome; }
  CNavigatorTreeOnlineNode* GetCurrentPageNode() const { return m_pCurrent; }
  CNavigatorTreeOnlineHistoryNode* GetHistoryNode() const { return m_pHistory; }
  CNavigatorTreeOnlineFavoritesNode* GetFavoritesNode() const { return m_pFavorites; }

  void OnCurrentLinkChanged(CWebBrowserStatus* status, const CWebBrowserLink& link) override;
  void OnHistoryAdded(const CWebBrowserLink& link) override;
  void OnHistoryRemoved(const CWebBrowserLink& link) override;
  void OnHistoryLoaded() override;

  // How an address without a node is opened (the main window connects it).
  using OpenUrl = void (*)(const wchar_t* url);
  static OpenUrl& OpenUrlHandler();

 private:
  void EnsureHistoryNode();
  CNavigatorTreeOnlineNodeLirum* m_pHome = nullptr;
  CNavigatorTreeOnlineNode* m_pCurrent = nullptr;
  CNavigatorTreeOnlineHistoryNode* m_pHistory = nullptr;
  CNavigatorTreeOnlineFavoritesNode* m_pFavorites = nullptr;
  int m_currentOrder = 1;
  int m_historyOrder = 2;
};

// Registers the online section's factory with the navigator tree.
void RegisterOnlineSection();
