#pragma once
// Where a filtered view's core shows its items: in the page's file list or
// in the 3D collection view. CFVAttachAndPanoramaManager moves the core
// between the two, starts the 3D view on first use and relays what the user
// does there to the page's playlist and the core. CFVCombinedCore is the
// one manager of the main window; it also owns the similarity-sorted
// library core that the library pages share.
//
// All of it runs on the GUI thread; the 3D view reports on it too.

#include <memory>

#include "foundation/ListenerAccu.h"
#include "views/ContentView.h"
#include "views/core/PanoramaView.h"

class CActiveKeyboardTarget;
class CDBVCoreKavrelSort;
class CFileInfo;
class CFTFVCore;
class ISetupPlaylist;

// The list id of the 3D view.
constexpr int kPanoramaListId = 2972;

// The playlist part of a file-view page.
class IFVPlaylist {
 public:
  virtual ~IFVPlaylist() = default;
  virtual void OnContentChanged() = 0;
  virtual void SetCurrentItem(CFTFVItem* item) = 0;
  // The list that now shows the page's titles, with its list id.
  virtual void AttachList(IFTFVContentView* view, int listId) = 0;
  virtual ISetupPlaylist* GetPlaylist() = 0;
};

// A page's file list as the manager uses it.
class IFVManagedList {
 public:
  virtual ~IFVManagedList() = default;
  virtual IFTFVContentView* GetContentView() = 0;
  virtual int GetListId() const = 0;
  virtual void ShowList(bool show) = 0;
  virtual CActiveKeyboardTarget* GetKeyboardTarget() = 0;
};

// Told when the 3D view's list becomes the active list (the tab container).
class IFVListActivationListener {
 public:
  virtual ~IFVListActivationListener() = default;
  virtual void OnListActivated(IFTFVContentView* list, IFVPlaylist* playlist) = 0;
};

// What the manager needs of the main window.
class IFVCombinedCoreHost {
 public:
  virtual ~IFVCombinedCoreHost() = default;
  virtual void PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam);
  // Plays or queues a file in a player playlist; false when there is no player.
  virtual bool OpenFileInPlaylist(ISetupPlaylist* playlist, CFileInfo& file);
  // The message box of a string resource (OK button).
  virtual void ShowMessage(UINT textId);
  // Recomputes the guided tour's bubbles.
  virtual void RefreshTourBubbles(int flag);
};

class CFVAttachAndPanoramaManager : public CListenerAccu<IFVListActivationListener>,
                                    public IPanoramaNotify,
                                    public IListenerContentViewMenu,
                                    public ISongSelectionFTFV {
 public:
  enum : UINT {
    IDS_PANORAMA_ERROR = 59068,     // "In Panorama ist ein Fehler aufgetreten. ..."
    kCmdSortBySimilarity = 32785,   // "Titel nach Ähnlichkeit sortieren"
    kMsgSelectionChanged = 1259,
  };

  // host: null for the program's default; view: null for the program's 3D view.
  explicit CFVAttachAndPanoramaManager(IFVCombinedCoreHost* host = nullptr, std::unique_ptr<IPanoramaView> view = nullptr);
  ~CFVAttachAndPanoramaManager() override;
  CFVAttachAndPanoramaManager(const CFVAttachAndPanoramaManager&) = delete;
  CFVAttachAndPanoramaManager& operator=(const CFVAttachAndPanoramaManager&) = delete;

  // ---- the page ----
  // Both answer whether the 3D view is available.
  bool ShowInList(CFTFVCore* core, IFVManagedList* list, IFVPlaylist* playlist);
  bool ShowInPanorama(CFTFVCore* core, CWnd* container, IFVManagedList* list, IFVPlaylist* playlist);

  // ---- the 3D view ----
  void OnPanoramaStateChanged(int flag) override;
  void OnPanoramaReleased() override;
  void OnSongSelectionChanged(const std::vector<CFTFVItem*>& selection) override;
  void OnSongActivated(CFTFVItem* item) override;
  void SetReferenceSong(CFVFileItem* song) override;
  IDBVSimilarityNotify* GetSimilarityProvider() override;
  void SortByAlbum() override;
  // The 3D view's similar songs end: a similarity-sorted core forgets its reference.
  void HideSongRelations() override;

  // ---- the list's context menu ----
  int OnContentViewCommand(UINT id, CContentView* view) override;

  // The host's message box of a string resource (OK button).
  void ShowHostMessage(UINT textId) { Host()->ShowMessage(textId); }

  // ---- state ----
  CFTFVCore* GetManagedCore() const { return m_pCore; }
  bool IsPanoramaShown() const { return m_bPanoramaShown; }
  bool IsPanoramaAvailable() const { return m_bPanoramaAvailable; }
  IPanoramaView* GetPanoramaView() const { return m_pView.get(); }

 protected:
  void EnsurePanorama();
  // The managed core goes back into its list (the 3D view no longer shows it).
  void ReturnToList();
  IFVCombinedCoreHost* Host() const;

  CFTFVCore* m_pCore = nullptr;
  IFVPlaylist* m_pPlaylist = nullptr;
  IFVManagedList* m_pList = nullptr;
  CWnd* m_pContainer = nullptr;
  std::unique_ptr<IPanoramaView> m_pView;
  bool m_bPanoramaShown = false;
  bool m_bPanoramaAvailable = false;
  bool m_bStarted = false;
  IFVCombinedCoreHost* m_pHost;
};

class CFVCombinedCore : public CFVAttachAndPanoramaManager {
 public:
  explicit CFVCombinedCore(IFVCombinedCoreHost* host = nullptr, std::unique_ptr<IPanoramaView> view = nullptr,
                           CDBVCoreKavrelSort* libraryCore = nullptr);
  ~CFVCombinedCore() override;

  // The library core the pages share (counted by the combined core).
  CDBVCoreKavrelSort* GetLibraryCore() const { return m_pLibraryCore; }
  // The playlist core on the library core: not there yet (null).
  CFTFVCore* GetPlaylistCore() const { return m_pPlaylistCore; }

 private:
  CDBVCoreKavrelSort* m_pLibraryCore;
  CFTFVCore* m_pPlaylistCore = nullptr;
};
