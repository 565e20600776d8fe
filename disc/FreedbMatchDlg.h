#pragma once
// The choice between the discs of a lookup answer: CFreedbMatchDlg lists
// the discs the database found, shows the tracks of the disc that is
// selected and hands the chosen one back. It works on its own copies of
// the discs; after OK every track without a comment of its own carries the
// disc's comment.

#include <vector>

#include "appgui/ColumnEditDlg.h"
#include "appgui/JorvoBaseListbox.h"
#include "appgui/JorvoDialog.h"
#include "appgui/MVJorvoItem.h"
#include "disc/DiscLookup.h"

class CFreedbMatchDlg;

// The disc list and the track list of the dialog.
class CFreedbMatchListbox : public CJorvoBaseListbox {
 public:
  explicit CFreedbMatchListbox(CFreedbMatchDlg* dialog) : m_pDialog(dialog) {}
  // Orders by the items' sort texts of the column (numbers zero-padded).
  int CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) override;
  // A click on a cell selects its row and opens the cell's editor.
  void OnCellClick(POINT point, COV_OVTLCViewItem* item) override;
  // The editor over the cell of `column` of the row (screen coordinates
  // `cell`); false for the revision and the track number, which are not
  // edited, and for the cell whose editor was opened last.
  bool EditCell(CMVJorvoItem* item, int column, const RECT& cell);

 protected:
  void OnSelectionChanged(int kind) override;

 private:
  CFreedbMatchDlg* m_pDialog;
  CMVJorvoItem* m_pLastEdited = nullptr;  // not counted: compared only
  int m_nLastEditedColumn = -1;
};

// The in-place editor of one cell of the match lists: an edit field that
// stores a changed text into the dialog's copy of the disc or track and
// tells the dialog (message 0x8001, wParam 1 for a track, 0 for a disc,
// lParam the row).
class CFreedbMatchColumnEditDlg : public CColumnEditDlg {
 public:
  static constexpr UINT kMsgEdited = 0x8001;
  CFreedbMatchColumnEditDlg(CMVJorvoItem* item, int column, const RECT& cell, CFreedbMatchDlg* dialog, CWnd* list);

 protected:
  void PrepareEditor(RECT& rect) override;
  void ApplyEdit() override;

 private:
  OvOSAL::OvString CurrentText() const;
  CMVJorvoItem* m_pItem;
  int m_nColumn;
  CFreedbMatchDlg* m_pDialog;
};

// A row of the disc list: one disc of the dialog's copy.
class CFreedbMatchListDiskItem : public CMVJorvoItem {
 public:
  enum : int { eColTitle = 0, eColArtist = 1, eColComment = 2, eColGenre = 4, eColYear = 5, eColRevision = 6 };
  CFreedbMatchListDiskItem(cdimport::SDiscMatch* disc, int index);
  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
  bool GetSortKey(int kind, wchar_t* buffer, int size) override;
  // Every cell is drawn as a name is (the column ids are the dialog's own).
  UINT GetColumnFormat(int kind) override;
  int GetIndex() const { return m_index; }
  cdimport::SDiscMatch* GetDisc() const { return m_pDisc; }

 private:
  cdimport::SDiscMatch* m_pDisc;
  int m_index;
};

// A row of the track list: one track of the selected disc.
class CFreedbMatchListTrackItem : public CMVJorvoItem {
 public:
  enum : int { eColTitle = 0, eColArtist = 1, eColComment = 2, eColNumber = 3 };
  CFreedbMatchListTrackItem(cdimport::SDiscMatch* disc, size_t track, CFreedbMatchDlg* dialog);
  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
  bool GetSortKey(int kind, wchar_t* buffer, int size) override;
  UINT GetColumnFormat(int kind) override;
  SAlbumLookupTrack& GetTrack() const { return m_pDisc->tracks[m_track]; }
  size_t GetTrackIndex() const { return m_track; }

 private:
  cdimport::SDiscMatch* m_pDisc;
  size_t m_track;
  CFreedbMatchDlg* m_pDialog;
};

class CFreedbMatchDlg : public COVJorvoDialog {
 public:
  enum : UINT {
    IDD = 1431,
    IDC_STC_BOX1 = 5867,
    IDC_STC_BOX2 = 5868,
    IDC_STC_BOX3 = 5869,
    IDC_STC_TXT1 = 5830,
    IDC_STC_TXT2 = 5832,
    IDC_MATCH_LIST = 4348,
    IDC_SELCD_LIST = 6565,
  };
  // "Bitte markieren Sie nur eine CD in der CD-Liste, die Sie übernehmen wollen."
  static constexpr UINT kStrSelectOneDisc = 60229;

  CFreedbMatchDlg(const std::vector<cdimport::SDiscMatch>& discs, CWnd* parent = nullptr);
  ~CFreedbMatchDlg() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\FreeDBMultiMatch.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  // Takes the one selected disc, or warns and stays.
  void OnOK() override;

  // The position of the chosen disc in the list given to the constructor,
  // -1 before OK.
  int GetChosenIndex() const { return m_chosen; }
  // The dialog's copy of the chosen disc (null before OK).
  const cdimport::SDiscMatch* GetChosenDisc() const;

  CFreedbMatchListbox* GetDiscList() const { return m_pDiscList; }
  CFreedbMatchListbox* GetTrackList() const { return m_pTrackList; }
  // The disc of the one selected row of the disc list, else null.
  cdimport::SDiscMatch* SelectedDisc() const;
  // The tracks of the one selected disc, in track order; empty otherwise.
  void FillTrackList();

  // The warning of OK without exactly one disc (tests answer it).
  using Warning = void (*)(const wchar_t* text, CWnd* parent);
  static void SetWarning(Warning warning);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CFreedbMatchListbox* CreateList(UINT id, UINT holder, const RECT& fallback);
  void DestroyLists();

  std::vector<cdimport::SDiscMatch> m_discs;
  int m_chosen = -1;
  CFreedbMatchListbox* m_pDiscList = nullptr;   // counted
  CFreedbMatchListbox* m_pTrackList = nullptr;  // counted
  // A row of the disc list that was selected or deselected.
  class DiscListEvents : public COV_OVTLCBaseListboxListener {
   public:
    explicit DiscListEvents(CFreedbMatchDlg& dialog) : m_dialog(dialog) {}
    bool OnItemSelectionChanged(COV_Sender&, COV_OVTLCViewItem*, bool, bool) override;

   private:
    CFreedbMatchDlg& m_dialog;
  };
  DiscListEvents m_discListEvents{*this};
  bool m_listening = false;
};

namespace cdimport {
// Runs the match dialog over the discs: the index of the chosen one, which
// then holds the user's corrections, or -1 when the user cancelled.
// `owner` is the owning window (a CWnd) or null.
int ChooseInMatchDialog(std::vector<SDiscMatch>& discs, void* owner);
}  // namespace cdimport
