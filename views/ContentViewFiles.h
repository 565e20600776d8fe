#pragma once
// CContentViewFiles: the content view of every list that shows media
// files. It adds what works on a selection: the context menu "Files" (menu
// resource 745) with its sub-menus, the state of every command for the
// current selection, the command table of that menu, the navigation menus
// the context menu embeds, and the commands on the selected files.
//
// The list box that derives from it supplies the selection
// (CollectSelectedFiles); everything the commands hand over to other
// subsystems goes through the content-view host (ContentViewHost.h).

#include <vector>

#include "foundation/OvString.h"
#include "views/ContentView.h"
#include "views/ContentViewHost.h"

class CFileInfo;
class CFileInfoArray;
class CFileInfoArrayEx;
class IFilesAccumulation;
class IAlbumLookupList;

// Command ids of the context menu "Files" the view handles or edits.
enum : UINT {
  IDM_FILES_MENU_OPENING = 2712,
  ID_LAST_PLAYLIST = 3238,
  ID_MYPLAYLISTS_FIRST = 3730,
  ID_MYPLAYLISTS_LAST = 3779,
  ID_LIBRARIES_FIRST = 3921,
  ID_LIBRARIES_LAST = 3930,
  ID_DEVICES_FIRST = 3950,
  ID_DEVICES_LAST = 3969,
};

class CContentViewFiles : public CContentView {
 public:
  class IListboxNavigatorEngine {
   public:
    virtual ~IListboxNavigatorEngine() = default;
    virtual bool CanNavigate() = 0;
    virtual int GetSelectedCount() = 0;
    virtual void* GetCurrentItem() = 0;
    virtual bool IsListLarge() = 0;
    virtual void* FindItemByFileId(int fileId) = 0;
    virtual void* GetAdjacentItem(int backwards, int flag1, int flag2) = 0;
    virtual void SelectItem(void* item, int flag1, int flag2) = 0;
    virtual void SelectAll(int flag) = 0;
  };

  // Decrements the process-wide album-lookup counter when it goes.
  class CHotFix_NoFreeDBSimultaneously {
   public:
    CHotFix_NoFreeDBSimultaneously() = default;
    virtual ~CHotFix_NoFreeDBSimultaneously();
    CHotFix_NoFreeDBSimultaneously(const CHotFix_NoFreeDBSimultaneously&) = delete;
    CHotFix_NoFreeDBSimultaneously& operator=(const CHotFix_NoFreeDBSimultaneously&) = delete;
  };

  CContentViewFiles() = default;
  ~CContentViewFiles() override;

  // ---- the content view's operations ----
  void ShowContextMenu(int x, int y, CWnd* parent, int flags) override;
  void FinishContextMenu(COV_Menu* menu, ContentViewCommandStates& states) override;
  void BuildContextMenu(COV_Menu* menu, COV_Menu* holders, int x, int y, int flags) override;
  int OnCommand(UINT id) override;
  void GetCommandStates(ContentViewCommandStates& states, int32_t defaultState) override;

  // ---- the selection ----
  // Replaces the holder's array (released first) by a new one with the
  // selection; whether the holder is non-empty afterwards. The caller
  // releases the holder.
  virtual bool GetSelection(CFileInfoArrayEx*& holder, int flags);
  // The list's selected files into `files`; 1 on success.
  virtual int CollectSelectedFiles(CFileInfoArray& files, void* fromItem, int flags, int withSubItems,
                                   int append) = 0;
  // A copy of the first selected record; false without selection.
  virtual bool GetFirstSelectedFile(CFileInfo& record);
  virtual void RemoveUnsupportedCommands(ContentViewCommandStates& states);
  virtual int GetContextMenuId();

  // ---- commands on the selected files ----
  virtual void RenameSelection();
  virtual int TransferSelectionTo(const wchar_t* path, bool move, bool ask);
  virtual void SendSelectionToBurner();
  virtual void SendSelectionToITunes();
  virtual void SendSelectionToITunesAsRingtone();
  virtual void CopySelectionToFolder();
  virtual void ExploreSelectionFolder();
  virtual void OpenSelectionLocation();
  virtual void SendSelectionToEditor(int collectFlags);
  virtual void DeleteSelection(bool withConfirmation);
  // Opens the file-information dialog on the current record through the
  // editor the program installed; false when there is none.
  virtual bool EditTitleInfo();
  virtual void OpenFileProperties();
  using FileInfoEditor = bool (*)(CContentViewFiles& view);
  static void SetFileInfoEditor(FileInfoEditor editor);
  // Converts the selection (flags as GetSelection's: 0 the marked records,
  // 1 all) through the converter the program installed; false without one
  // or when the user declines a large selection.
  virtual bool ConvertSelection(int flags);
  using SelectionConverter = bool (*)(CFileInfoArray& files);
  static void SetSelectionConverter(SelectionConverter converter);
  static bool HasSelectionConverter();
  // The list's navigation for the dialog's stepping (null: the view cannot
  // step) and the counted record of one of its items (null for none).
  virtual IListboxNavigatorEngine* GetNavigator() { return nullptr; }
  virtual CFileInfo* TakeItemRecord(void* item) { (void)item; return nullptr; }
  virtual void CutTrack();
  // The online album lookup of `list`'s titles (AlbumLookup.h), one at a
  // time in the process; `trackIds` (may be null) receives the library ids
  // of the titles used. Nothing happens without a list.
  virtual bool LookUpAlbumOnline(std::vector<int>* trackIds, IAlbumLookupList* list);
  virtual void ExcludeFromSimilarity();
  virtual void AnalyseSelection();
  virtual void TagsFromFileNames();
  virtual void AutoNumberTracks();
  virtual void SynchroniseTags();
  virtual void SearchReplaceTags();
  virtual void MultiRenameSelection();
  virtual void CreateAutomaticPlaylist();
  virtual void FillNewSubmenu(COV_Menu* menu, COV_Menu* holder, ContentViewCommandStates& states);
  virtual bool HasSubmenu(UINT commandId);

  // The navigation menu of that kind when it exists (tests, derived views).
  IContentViewNavigationMenu* GetNavigationMenu(EContentViewNavigationMenu kind) const;

  // The process-wide album-lookup counter (starts at -1).
  static int GetAlbumLookupCounter();

 protected:
  // The commands of the context menu that have no operation of their own.
  void TakeSelectionIntoLibrary();
  void ExcludeSelectedFoldersFromLibrary();
  void LookUpCoversForSelection();
  void SendSelectionToDevice(UINT id);
  void AddFirstSelectedToLibrary(UINT id);
  // Collects the selection into `files` after the question on `count`
  // (the count the operation names) with the operation's limits; false
  // when nothing is to be done.
  bool CollectConfirmed(IFilesAccumulation& selection, int count, int silentLimit, int alwaysAskLimit,
                        CFileInfoArray& files, UINT textId);

 private:
  IContentViewNavigationMenu* EnsureNavigationMenu(EContentViewNavigationMenu kind);
  void ReleaseNavigationMenu(IContentViewNavigationMenu*& menu);
  // Loads a menu resource into the next free holder; null when all are used.
  COV_Menu* NextHolder(COV_Menu* holders, int& next, int resourceId);
  void AttachSimilarTitles(COV_Menu* menu, COV_Menu* holder, ContentViewCommandStates& states);

  IContentViewNavigationMenu* m_pMyPlaylistsMenu = nullptr;
  IContentViewNavigationMenu* m_pLibraryMenu = nullptr;
  IContentViewNavigationMenu* m_pDevicesMenu = nullptr;
};

// Pure helpers of the commands on the selected files.
namespace selection_commands {
// The rename pattern for `count` entries: "%s" for one, else
// "%s (%<w>d)" with w the number of decimal digits of the count.
OvOSAL::OvString MakeRenamePattern(int count);
// One file per album, in order: the first file of every album name that
// is not empty (names trimmed, compared as they stand).
void KeepOneFilePerAlbum(const CFileInfoArray& files, CFileInfoArray& kept);
}  // namespace selection_commands
