#pragma once
// CFilesListbox: the base of every list of media files (the explorer list,
// the library and playlist lists, the device, web-radio, search and
// duplicate result lists). It joins the skinned list of the interface base
// with the file-command engine of a content view: the command states of
// the context menu for the current selection, the commands on the selected
// files (delete, hide, lock for other users, disc information), the
// clipboard, and collecting the selected files for the commands.
//
// GUI thread only. What the commands store goes through the file lists'
// services (FilesListboxServices.h); questions and messages through the
// content-view host.

#include <memory>
#include <vector>

#include "appgui/JorvoBaseListbox.h"
#include "views/ContentViewFiles.h"
#include "views/lists/FilesListboxClipboard.h"

class CFileInfo;
class CFileInfoArray;
class CMVJorvoItem;
class CProgressMessageDlg;

// Commands of the file lists.
enum : UINT {
  ID_FILES_LOOKUP_ALBUM = 32602,
  ID_FILES_SET_FOLDER_PICTURE = 32622,
  ID_FILES_LOCK_FOR_OTHERS = 32669,
  ID_FILES_FIND_DUPLICATES = 32802,
  ID_FILES_ARTIST_CLEANUP = 32667,  // "Künstlernamen korrigieren..."
  ID_FILES_SHARE_WITH_ALL = 32670,
  ID_FILES_HIDE = 32735,
  ID_FILES_UNHIDE = 32594,
  ID_FILES_SORT_BY_SIMILARITY = 32785,
  ID_FILES_PROPERTIES = 32889,
  ID_FILES_SUBMIT_DISC_INFO = 34057,
  ID_FILES_NEW_FOLDER = 35039,
  ID_FILES_SHOW_IN_EXPLORER = 35136,
};

class CFilesListbox : public CJorvoBaseListbox, public CContentViewFiles {
 public:
  // Flags of CollectFiles.
  enum : int {
    eCollectExpandFolders = 0x01,
    eCollectAllItems = 0x02,
    eCollectNoCheck = 0x04,
    eCollectRequireSelection = 0x08,
  };
  // Up to this many items a command asks no question.
  static constexpr int kQuietLimit = 40;
  static constexpr int kOptionLimit = 200;
  static constexpr int kExplorerListId = 2950;
  static constexpr int kSimilarityColumn = 39;
  // A drag carries at most this many rows.
  static constexpr int kMaxDragItems = 4999;

  CFilesListbox();
  ~CFilesListbox() override;

  // ---- the list's own operations ----
  // The content view's delete command on the selection.
  virtual void DeleteSelectedFiles(bool permanently);
  // The focus item's record, else the first selected item's, copied into
  // `out`; false without item or record, or when `mustBeAvailable` and the
  // file cannot be reached.
  virtual bool GetCurrentFileInfo(CFileInfo& out, bool withoutVerification, bool mustBeAvailable);
  virtual void SubmitDiscInfo();
  virtual bool LookUpAlbumOnline();
  // The content view's album lookup over this list's items; `fileIds` (may
  // be null) receives the library ids of the titles used.
  bool LookUpAlbumOnList(std::vector<int>* fileIds);
  // What the album lookup asks of a list: a library view collects the
  // titles' file ids, the explorer list is refreshed afterwards.
  virtual bool IsLibraryList() const { return false; }
  virtual bool IsExplorerList() const { return false; }
  virtual void RefreshAfterAlbumLookup() { Invalidate(FALSE); }
  virtual void SetSelectedHidden(bool hidden);
  virtual void SetSelectedLockedForOthers(bool locked);
  virtual void ReservedListOperation() {}

  // The selected (or all) items' records into `files`; false when a
  // required selection is missing, a required file cannot be reached or
  // the user cancelled.
  bool CollectFiles(CFileInfoArray& files, int flags);
  // The marked titles' records in list order, unchecked.
  int GetSelectedFiles(CFileInfoArray& files);

  bool GetShowRatingDlg() const { return m_nShowRatingDlg != 0; }
  void SetShowRatingDlg(bool on) { m_nShowRatingDlg = on ? 1 : 0; }

  // A counted record of the item (checked against its file unless
  // `withoutVerification`); null when the item has none.
  static CFileInfo* TakeRecord(CMVJorvoItem* item, bool withoutVerification);
  // Whether the record is not locked by another user of the machine.
  static bool IsOwnRecord(const CFileInfo& record);

  // ---- CJorvoBaseListbox ----
  BOOL DeleteSelectedItems() override;
  bool OnContextMenu(POINT point) override;
  // A click makes the list the main controller's active list.
  void ActivateAsPlaylist() override;
  // The header's column chooser: every offered column kind but the name,
  // and the favourite mark, by their header texts; a chosen kind is shown
  // as a column (or taken out when it is shown).
  CMenu* GetColumnMenu() override;
  void LoadListSettings(const wchar_t* section = nullptr, const wchar_t* prefix = nullptr) override;
  void SaveListSettings(const wchar_t* section = nullptr, const wchar_t* prefix = nullptr) override;
  bool OnTargetAction(UINT key, UINT repeat, UINT flags, BOOL pressed, int action) override;
  // A drag of the selected rows carries the rows and their files' paths
  // (the program's own targets take the rows' records, others the paths).
  bool GetDragDataObject(COvDataObject_Jorvo** data, int argument) override;
  LONG AddRef() override { return CJorvoBaseListbox::AddRef(); }
  LONG Release() override { return CJorvoBaseListbox::Release(); }

  // ---- CContentViewFiles ----
  void GetCommandStates(ContentViewCommandStates& states, int32_t defaultState) override;
  void BuildContextMenu(COV_Menu* menu, COV_Menu* holders, int x, int y, int flags) override;
  int OnCommand(UINT id) override;
  int CopyToClipboard(bool cut) override;
  int PasteFromClipboard() override;
  int CollectSelectedFiles(CFileInfoArray& files, void* fromItem, int flags, int withSubItems, int append) override;

  // The keyboard navigation of the content view over this list (the
  // list's own operations of the same names differ in their types).
  CContentViewFiles::IListboxNavigatorEngine& GetNavigatorEngine() { return m_navigator; }
  CContentViewFiles::IListboxNavigatorEngine* GetNavigator() override { return &m_navigator; }
  CFileInfo* TakeItemRecord(void* item) override;

  // The edit actions the list's keyboard target takes (others go to the
  // base); a derived list may refuse some.
  virtual bool IsEditActionEnabled(int action);

 protected:
  // The progress panel of the list (template, text), shown anew on each
  // call; null when it cannot be made.
  virtual CProgressMessageDlg* ShowProgressPanel(UINT templateId, UINT textId);
  void CloseProgressPanel();
  // The IDataObject of the clipboard would be accepted as a drop on the
  // first selected item.
  bool ClipboardAcceptedOnSelection();
  // The section the list's own keys go to.
  OvOSAL::OvString SettingsApp() const;

  class CNavigator : public CContentViewFiles::IListboxNavigatorEngine {
   public:
    explicit CNavigator(CFilesListbox& list) : m_list(list) {}
    bool CanNavigate() override;
    int GetSelectedCount() override;
    void* GetCurrentItem() override;
    bool IsListLarge() override;
    void* FindItemByFileId(int fileId) override;
    void* GetAdjacentItem(int backwards, int flag1, int flag2) override;
    void SelectItem(void* item, int flag1, int flag2) override;
    void SelectAll(int flag) override;

   private:
    CFilesListbox& m_list;
  };

  CNavigator m_navigator{*this};
  int m_nShowRatingDlg = 0;
  CProgressMessageDlg* m_pProgressPanel = nullptr;
  std::unique_ptr<views_lists_detail::CClipboardProvider, views_lists_detail::CClipboardProviderDeleter>
      m_pClipboardProvider;
};

// Texts of the file lists, registered in the module's string table on
// first use.
namespace views_lists {
enum : UINT {
  IDS_SELECT_FILES = 12007,
  IDS_COLLECTING_FILES = 17047,
  IDS_MANY_FILES = 62377,
  IDS_LOCK_QUESTION = 64456,
  IDS_SHARE_QUESTION = 64457,
  IDS_DISC_ONLY_FROM_AUDIO_CD = 64477,
};
void EnsureStrings();
}  // namespace views_lists
