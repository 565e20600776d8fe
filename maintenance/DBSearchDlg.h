#pragma once
// "Suche in der Datenbank": describes a search in the library, either as a
// quick search for a text (artist or title) or as up to three expert lines
// (column, comparison, value) joined with AND or OR, with the largest
// number of hits. OK builds a CFileSearchDescriptionDB that the dialog
// keeps; the owner takes it with GetDescription.

#include <string>

#include "appgui/JorvoDialog.h"
#include "maintenance/FileSearch.h"

class CDBSearchDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 842,
    IDC_QUICK = 4615,
    IDC_AUDIO = 4638,
    IDC_IMAGE = 1765,
    IDC_VIDEO = 1766,
    IDC_LINK2 = 4610,
    IDC_LINK3 = 4611,
    IDC_AND = 4612,
    IDC_OR = 4613,
    IDC_MAXHITS = 4614,
  };
  // The controls of a line: column list, comparison list, value list, value
  // edit, date picker, up-down control.
  struct LineControls {
    UINT column, comparison, list, edit, date, spin;
  };
  static const LineControls kLines[3];

  explicit CDBSearchDlg(CWnd* pParent);
  ~CDBSearchDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\DBSearchDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Only a library search is taken (a reference is added, the held one
  // released); with the window open the controls show it.
  void SetDescription(CFileSearchDescription* description);
  // The description built by the last OK, or the one given, or null (no
  // reference is added).
  CFileSearchDescriptionDB* GetDescription() const { return m_description; }
  // Builds the description from the controls; false when the library's
  // visibility condition could not be added.
  bool BuildDescription();

  // Runs when a line's column was chosen: its value controls, value list,
  // comparisons and up-down range.
  void UpdateLine(int line);
  static void RegisterResources();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool ReadFields();
  void WriteFields();
  void FillColumnList(int line);
  void FillValueList(int line, int column);
  void FillExtensionList(HWND list);
  // The value lists of the content, drive-type and rating columns; one
  // entry: its string's text (else the fallback) with its value as data.
  void FillContentList(HWND list);
  void FillDriveTypeList(HWND list);
  void FillRatingList(HWND list);
  void AddListItem(HWND list, UINT textId, const wchar_t* fallback, LPARAM data);
  void OnLogicChanged();
  void SyncSpinFromEdit(int line);
  void SetValueFromSpin(int line, int position);
  void ShowLine(int line, int column);
  void FillFromDescription();
  int SelectedColumn(int line) const;
  int SelectedComparison(int line) const;
  // The line's condition; null when the line has none. `record` gets the
  // line as it is described.
  ovdba::TOVDBPtr<ovdba::IOVDBCondition> BuildLineCondition(int line, CExpertLine& record);

  bool m_audio = true;
  bool m_image = true;
  bool m_video = true;
  int m_logic = 0;
  std::wstring m_quick;
  int m_maxHits = 100;
  CFileSearchDescriptionDB* m_description = nullptr;  // counted
  bool m_filling = false;
};
