#pragma once
// CID3FromFileListbox: the result list of the tags-from-file-names dialog
// over the player's list base. One row (CID3FromFileListboxItem) per file:
// the file name in the first column, then one column per tag kind in use.
// The list owns the process-wide format types and remembered column
// widths (section "ID3TagFromNamesDlg" of the per-user program ini), draws
// the kinds in their colours (corrections framed, copy marks as dots,
// incomplete rows underlined by a red zigzag), draws its header items with
// the kind's format icon at the left and a remove button at the right, and
// offers the header menus, the row menu and the in-place cell editor.
//
// It talks to its dialog with posted messages: WM_APP + 1 remove the
// selected rows, + 2 open the expert options, + 3 (sent, lParam the row)
// a row's correction changed, + 4 (wParam kind, lParam new kind or 0) a
// column kind moves or goes. GUI thread only.

#include <functional>
#include <string>
#include <vector>

#include "appgui/JorvoBaseListbox.h"
#include "skin/controls/HeadCtrlEx.h"
#include "tagtools/TagsFromFilename.h"

class CTagsFromFilenameAnalysis;

class CID3FromFileListbox : public CJorvoBaseListbox, public IOVHeadCtrlListener {
 public:
  enum : UINT { IDC_ID3_LISTBOX = 6501 };
  // Messages to the dialog.
  static constexpr UINT kRemoveRowsMessage = WM_APP + 1;
  static constexpr UINT kExpertOptionsMessage = WM_APP + 2;
  static constexpr UINT kRowChangedMessage = WM_APP + 3;
  static constexpr UINT kChangeKindMessage = WM_APP + 4;
  // The row menu's commands.
  enum : UINT {
    ID_REMOVE_ROWS = 32961,
    ID_RESET_CORRECTIONS = 32969,
    ID_COPY_TAG = 32971,
    ID_PASTE_TAG = 32973,
    ID_MORE_OPTIONS = 32967,
    // The tag menu: 32941 removes the kind, 32941 + kind moves it.
    ID_TAG_REMOVE = 32941
  };
  // The parts of a kind's header item.
  enum EHeaderPart { eHeaderNone = -1, eHeaderText = 0, eHeaderFormat = 1, eHeaderButton = 2 };
  // The width of the format icon and of the remove button.
  static constexpr int kIconWidth = 16;

  // The colours of a kind: main (text in the pattern field), background
  // (marks in the list), second background (gradients).
  struct SKindColours {
    COLORREF main, back, back2;
  };
  static SKindColours GetKindColours(int kind);

  CID3FromFileListbox();
  ~CID3FromFileListbox() override;

  // Colours, fonts and the header look from the dialog's skin file (a file
  // that cannot be read keeps the built-in look); the dialog that hears
  // the list's messages.
  void LoadSkin(const wchar_t* skinFile, HWND dialog);
  HWND GetDialogWindow() const { return m_hDialog; }
  // The colour of the frames around the cells and the pattern field.
  COLORREF GetFrameColour() const { return m_frameColour; }
  // The analysis the rows are cut by (the dialog's).
  void SetAnalysis(const CTagsFromFilenameAnalysis* analysis) { m_pAnalysis = analysis; }

  // ---- columns ----
  // The header: an invisible first column, the file name, the kinds in
  // use, then every other kind some row has a value for.
  void BuildColumns(const std::vector<int>& kindsInUse);
  // Remembers the header's widths per kind (not the first time, before the
  // header was ever built).
  void SaveColumnWidths();
  // The kinds of the header after the file name, in header order.
  std::vector<int> GetHeaderKinds();
  int GetLastKindInUse() const { return m_nLastKindInUse; }
  // The remembered width of a kind's column (its default width when none).
  static int GetRememberedWidth(int kind);
  // The first list of the process reads the format types and "ColumnLayout";
  // every list writes both when it goes (and the dialog when it closes).
  static void LoadSettings();
  static void StoreSettings();
  // "ColumnLayout": kind and width pairs; blanks or commas between numbers.
  static std::wstring FormatColumnLayout();
  static void ParseColumnLayout(const std::wstring& text);

  // ---- rows ----
  std::vector<CID3FromFileListboxItem*> GetRowsInOrder();
  std::vector<CID3FromFileListboxItem*> GetSelectedRows();
  CID3FromFileListboxItem* GetFocusedRow();
  void SelectRow(CID3FromFileListboxItem* row, bool select, bool focus);
  // Re-applies the analysis to every row and repaints.
  void ReapplyAll();
  void RepaintRow(CID3FromFileListboxItem* row);

  // ---- header ----
  // The part of a kind's header item under an x in header coordinates.
  EHeaderPart HitTestHeaderPart(int position, int x);
  // A left click on the header item at `position`: the format menu, the
  // remove button or the normal handling (false).
  bool OnHeaderItemClick(int position, int x);
  // A right click over a kind's header item: the tag menu.
  void OnHeaderKindMenu(int kind);

  // ---- the row menu ----
  // Builds the menu for a click on the kind's column (-1: none), with the
  // entries the rows allow; the caller destroys it.
  HMENU CreateRowMenu(int kind);
  void RunRowCommand(UINT command, int kind);

  // ---- cell editing ----
  // Opens the editor over the row's cell of the kind (1 or more; no second
  // one over the cell edited last); true when it opened.
  bool EditCell(CID3FromFileListboxItem* row, int kind);
  // The editor's text: different from the value (exactly), it becomes the
  // row's correction (an empty text removes it) and the dialog hears it.
  void CommitCell(CID3FromFileListboxItem* row, int kind, const std::wstring& text);
  // The cell's rectangle in screen coordinates.
  bool GetCellScreenRect(CID3FromFileListboxItem* row, int kind, RECT* rect);

  // Test seams: the menus' answers. `which` 0 the format menu, 1 the tag
  // menu, 2 the row menu; the answer is the chosen command or 0.
  using MenuTracker = UINT (*)(HMENU menu, int which);
  static void SetMenuTracker(MenuTracker tracker);
  // The format menu's answer (-1 nothing, -2 "Weitere Optionen...", else
  // the format type).
  using FormatChooser = int (*)(int kind, int current);
  static void SetFormatChooser(FormatChooser chooser);
  // Where the focus moved (not while rows are being filled).
  void SetFocusHandler(std::function<void(CID3FromFileListboxItem*)> handler) { m_onFocus = std::move(handler); }

  // ---- the list base ----
  bool OnContextMenu(POINT point) override;
  void OnHeaderClick(NMHDR* record) override;
  void OnLeftButtonDown(POINT point, COV_OVTLCViewItem* item) override;
  void OnKeyMessage(TLCKEYINFO* record) override;
  void OnSelectionChanged(int kind) override;
  BOOL DeleteSelectedItems() override;
  LRESULT DrawItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item) override;
  BOOL DrawColumn(HDC dc, const RECT& rect, int column, COV_OVTLCViewItem* item, UINT flags) override;
  int CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) override;
  void OnDestroy() override;
  // ---- the header's drawing ----
  bool OnDrawColumnText(COV_Sender& sender, CDC* dc, DRAWITEMSTRUCT* dis, HDITEMW* item, int state) override;

 private:
  UINT TrackMenu(HMENU menu, int which, POINT at);
  void ShowFormatMenu(int kind);
  void AttachHeader();
  void Paste(int kind);
  int KindAtScreenX(int x);

  HWND m_hDialog = nullptr;
  const CTagsFromFilenameAnalysis* m_pAnalysis = nullptr;
  CHeadCtrlEx* m_pListenedHeader = nullptr;
  CID3FromFileListboxItem* m_pEditRow = nullptr;  // compared only
  int m_nEditKind = -1;
  int m_nLastKindInUse = -1;
  bool m_bSkipWidthSave = true;
  SKindColours m_colours[ec_Count]{};
  COLORREF m_frameColour = RGB(0, 0, 0);
  COLORREF m_selected[3]{};  // frame, gradient start, stop
  COLORREF m_focused[3]{};
  LOGFONTW m_headerFont{};
  std::function<void(CID3FromFileListboxItem*)> m_onFocus;
};
