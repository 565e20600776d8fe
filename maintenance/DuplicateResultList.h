#pragma once
// The result list of the duplicate search: one row per file, the files of
// a group one below the other (the group's master first) with a separator
// line under each group. It marks (all, none, duplicates, one folder) and
// deletes the marked titles, from the library or as files into the trash.

#include <string>
#include <vector>

#include "appgui/MVJorvoItem.h"
#include "views/lists/FilesListbox.h"

class CSearchExDoubletResultItem : public CMVFileItem {
 public:
  CSearchExDoubletResultItem(CFileInfo* record, int group) : CMVFileItem(record), m_group(group) {}
  int GetGroup() const { return m_group; }
  bool IsGroupEnd() const { return m_groupEnd; }
  void SetGroupEnd(bool end) { m_groupEnd = end; }
  // The kind of the criterion that grouped the file (0 for a master).
  int GetSearchKind();
  // The kind's label and the full path.
  bool GetInfoText(wchar_t* buffer, int size);

 private:
  int m_group;
  bool m_groupEnd = false;
};

// What the list asks of the dialog that holds it.
class IDoubletResultDialog {
 public:
  virtual bool IsDeleteFromDiskChecked() = 0;
  // The same-folder question for the one marked title: false when the
  // user cancelled; otherwise the delete mode and whether the folder's
  // other results go too.
  virtual bool AskDeleteSameFolder(bool& fromComputer, bool& sameFolder) = 0;
  // A message of the program (OK button).
  virtual void ShowMessage(const wchar_t* text) = 0;

 protected:
  ~IDoubletResultDialog() = default;
};

class CSearchExDoubletResultList : public CFilesListbox {
 public:
  enum : UINT {
    ID_DOUBLET_MARK_FOLDER = 32672,
    ID_DOUBLET_MARK_ALL = 32673,
    ID_DOUBLET_MARK_NONE = 32674,
    ID_DOUBLET_DELETE = 32675,
    ID_DOUBLET_MARK_DUPLICATES = 32676,
    ID_DOUBLET_OPEN_EXPLORER = 32677,
    ID_DOUBLET_EDIT_PROPERTIES = 32889,
  };
  static constexpr const wchar_t* kSettingsName = L"SearchExDoubletResultView";
  static const wchar_t* const kStrNothingMarked;  // 10135
  static const wchar_t* const kStrSingleOnly;     // 10141
  static const wchar_t* const kStrSortInGroups;   // 10149

  CSearchExDoubletResultList();

  void SetDialog(IDoubletResultDialog* dialog) { m_pDialog = dialog; }
  void SetLoading(bool loading) { m_loading = loading; }
  void SetSeparatorColor(COLORREF color) { m_separator = color; }
  COLORREF GetSeparatorColor() const { return m_separator; }
  // The height the last row of every group gets beyond its own (every
  // result list of the process).
  static void SetAdditionalSeparatorHeight(int height) { s_extraSeparatorHeight = height > 0 ? height : 0; }
  static int GetAdditionalSeparatorHeight() { return s_extraSeparatorHeight; }

  // Result items in list order.
  std::vector<CSearchExDoubletResultItem*> GetResultItems();
  bool IsMarked(COV_OVTLCViewItem* item);
  CSearchExDoubletResultItem* GetFirstSelectedResultItem();

  void OnMarkAll();
  void OnMarkNone();
  // Every title of a group but the first.
  void OnMarkDuplicates();
  void OnMarkFolder();
  // With nothing marked: the focused row's title is marked.
  void MarkFocusedFile();
  void OnDeleteMarked();
  void OnOpenExplorer();
  // "Eigenschaften (Titel-Info) bearbeiten...": the files view's title
  // information of the marked titles (the focused one when none is).
  void OnEditProperties();
  // The column header's menu: every available column and the search
  // column, their header texts sorted, styled as the main menu.
  COV_Menu* CreateHeaderMenu();
  CMenu* GetColumnMenu() override { return CreateHeaderMenu(); }
  // Whether the folder of the first marked title holds more results, with
  // a title of another folder above the second one.
  bool HasMoreInFolder();
  // Deletes the marked titles, or with `sameFolder` every title in the
  // folder of the first marked one (one title of each group always stays).
  // Titles leave the list; without `fromComputer` only their library rows
  // go. What failed is gathered and shown once.
  void DeleteItems(bool fromComputer, bool sameFolder);
  // The item above a deleted group end takes the separator.
  void KeepGroupEnd(const std::wstring& path);
  // What the last deletion could not do (one line each).
  const std::wstring& GetLastErrors() const { return m_errors; }

  // ---- the list base ----
  int CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) override;
  void SetSortColumn(int column, bool descending) override;
  // A click on a column header: the list says the groups go (not while it
  // loads), then sorts as the files list does.
  void OnSortColumn(int column, bool descending);
  // A group's last row is drawn in its own height; the separator line lies
  // at the bottom of the row, below the extra height.
  LRESULT DrawItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item) override;
  // A group's last row is taller by the extra separator height.
  LRESULT OnMeasureItem(TLCMEASUREINFO* record) override;
  // The "Suche" cell: how the title was found (the label of its kind).
  void DrawSearchKindCell(HDC dc, const RECT& rect, CSearchExDoubletResultItem* item);
  // The search column ("Suche") names how the title was found.
  BOOL DrawColumn(HDC dc, const RECT& rect, int column, COV_OVTLCViewItem* item, UINT flags) override;
  bool OnContextMenu(POINT point) override;
  // The list's own item menu (the caller destroys it).
  static HMENU CreateItemMenu();
  int OnCommand(UINT id) override;
  BOOL DeleteSelectedItems() override;

 private:
  void Message(const wchar_t* text);
  static std::wstring FolderOf(CFileInfo* file);

  IDoubletResultDialog* m_pDialog = nullptr;
  bool m_loading = false;
  COLORREF m_separator = RGB(0, 0, 0);
  static inline int s_extraSeparatorHeight = 0;
  std::wstring m_errors;
};
