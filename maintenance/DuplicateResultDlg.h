#pragma once
// "Suchergebnisse": the groups of a duplicate search in the result list;
// the user previews titles on the main player, marks them ("Duplikate
// markieren") and deletes them. "Löschen von doppelten Titeln" offers, for
// one marked title whose folder holds more results, to delete those too.

#include "appgui/JorvoDialog.h"
#include "appgui/KeyboardHandler.h"
#include "maintenance/DuplicateResultList.h"
#include "skin/treelist/TreeListBaseListbox.h"

class CFileSearchDescriptionDoublet;
class ISetupPlaylist;

// The main controller and its playlist player as the preview needs them;
// installed by the program.
class IDoubletPreviewPlayer {
 public:
  virtual ~IDoubletPreviewPlayer() = default;
  // Stops the controller's playing setups and all its players.
  virtual void StopAll() = 0;
  // Whether the playlist player prepares the other deck for the next title.
  virtual void SetPrepareOtherDeck(bool prepare) = 0;
  // Loads the file on a deck (the load flags and the load reason as the
  // controller takes them); false when it was not loaded.
  virtual bool LoadFileToDeck(int deck, CFileInfo& file, int flag, int start, int reason) = 0;
  // The playlist the playlist player plays; null detaches it.
  virtual void SetPlaylist(ISetupPlaylist* playlist) = 0;
  // Starts the deck at a sample position.
  virtual bool PlayFrom(int deck, LONGLONG position) = 0;
  // The deck's play state (bit 0: playing).
  virtual int GetPlayState(int deck) = 0;
};
void SetDoubletPreviewPlayer(IDoubletPreviewPlayer* player);  // not owned

class CKeyToCommandMap;

class CSearchExDoubletResultDlg : public CJorvoDlg,
                                  public IDoubletResultDialog,
                                  public CKeyboardHandler<CSearchExDoubletResultDlg> {
 public:
  enum : UINT {
    IDD = 1424,
    IDC_BTN_DELETE = 5220,
    IDC_BTN_PLAY = 5933,
    IDC_BTN_PRESELECT = 6773,
    IDC_BTN_UNSELECT = 7250,
    IDC_CHECK_DELETE_2TRASH = 6544,
    IDC_TXT_COMMON = 6284,
    IDC_TXT_DETAIL = 6285,
    IDC_GRP_DETAIL = 6286,
    IDC_GRP_RESULTS = 6934,
    IDC_TXT_LEGEND_EQUAL = 6545,
    IDC_TXT_LEGEND_ID3 = 6546,
    IDC_TXT_LEGEND_KAVREL = 6547,
    IDC_LIST = 5043,
  };
  static const wchar_t* const kStrNoneFound;     // 10148
  static const wchar_t* const kStrCommon;        // 10137
  static const wchar_t* const kStrMarkToPlay;    // 62888
  // The preview: the first marked title from this sample position on deck
  // 0, loaded for this reason.
  static constexpr LONGLONG kPreviewStart = 441;
  static constexpr int kPreviewLoadReason = 23;

  CSearchExDoubletResultDlg(CFileSearchDescriptionDoublet* search, CWnd* parent);
  ~CSearchExDoubletResultDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\SearchDoubletsResultDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override { OnOK(); }

  CSearchExDoubletResultList* GetList() const { return m_pList; }
  // The layout's notification for each of its controls: "IDC_LIST" becomes
  // the result list in the layout's rectangle with the look of its section,
  // the group separator's colour and extra height; false for the others,
  // which the base makes.
  bool OnCreateControl(const wchar_t* name, const RECT& rect);
  int GetInsertedCount() const { return m_inserted; }
  // The groups into the list (group numbers from 1, the last title of each
  // with the group end); false when there are none.
  bool FillList();
  void OnSelectionChanged();
  // "Duplikate markieren": the list's rule marks the duplicates; "Auswahl aufheben":
  // nothing stays marked.
  void OnPreselect();
  void OnUnselect();
  void StartPreview();
  void StopPreview();
  bool IsPreviewing() const { return m_previewing; }

  // ---- IDoubletResultDialog ----
  bool IsDeleteFromDiskChecked() override;
  bool AskDeleteSameFolder(bool& fromComputer, bool& sameFolder) override;
  void ShowMessage(const wchar_t* text) override;

  static void RegisterResources();

  // The dialog's routable commands: "DELETE", "PLAY_STOP" (ENTER), "OK"
  // (ESC) post their buttons' commands; "Delete1" (DEL) and "Delete2"
  // (Shift-DEL) run the list's delete; "Select1" and "Select2" (Shift with
  // the arrows) keep the keys for the list's own extension of the marks.
  static void FillKeyMap(CKeyToCommandMap& map);
  static CKeyToCommandMap& GetStaticKeyToCommandMap();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  class CListEvents : public COV_OVTLCBaseListboxListener {
   public:
    explicit CListEvents(CSearchExDoubletResultDlg& dialog) : m_dialog(dialog) {}
    bool OnSelectionChanged(COV_Sender&, int) override {
      m_dialog.OnSelectionChanged();
      return false;
    }
    bool OnDoubleClick(COV_Sender&, COV_OVTLCViewItem*, POINT) override {
      m_dialog.StopPreview();
      m_dialog.StartPreview();
      return false;
    }

   private:
    CSearchExDoubletResultDlg& m_dialog;
  };

  void Arrange();

  CFileSearchDescriptionDoublet* m_pSearch;
  CSearchExDoubletResultList* m_pList = nullptr;  // counted
  CListEvents m_events{*this};
  bool m_previewing = false;
  int m_inserted = 0;
  std::wstring m_detail;
};

class CSearchExDoubletResultDeleteDlg : public CJorvoDlg, public CKeyboardHandler<CSearchExDoubletResultDeleteDlg> {
 public:
  enum : UINT {
    IDD = 1430,
    IDC_BTN_DELETE = 5220,
    IDC_BTN_OPEN_EXPLORER = 6312,
    IDC_CHECK_DELETE = 6306,
    IDC_CHECK_DELETE_2TRASH = 6544,
    IDC_GRP_DELETE_DOUBLET = 6305,
    IDC_LIST_DOUBLET = 6307,
    IDC_TXT_DIRECTORY = 6308,
    IDC_TXT_MSG = 6309,
  };

  CSearchExDoubletResultDeleteDlg(CSearchExDoubletResultList* list, CWnd* parent);

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\SearchDoubletsResultDeleteDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  bool GetDeleteSameFolder() const { return m_sameFolder; }
  static bool IsDelete2TrashSet();

  // "CANCEL" (ESC), "DELETE_BIN" (DEL) and "EXPLORER" (E) post the
  // commands of their buttons.
  static void FillKeyMap(CKeyToCommandMap& map);
  static CKeyToCommandMap& GetStaticKeyToCommandMap();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void UpdateEnabled();
  // The same-folder box: the explorer button and the folder text follow it.
  void OnSameFolderToggled();
  // The folder in the desktop's file manager.
  void OnExplorer();

  CSearchExDoubletResultList* m_pList;
  std::wstring m_folder;
  bool m_sameFolder = false;
};
