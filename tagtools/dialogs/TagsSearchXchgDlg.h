#pragma once
// CID3TagsSearchXchgDlg: "Im Titel-Info suchen und ersetzen", the one
// modeless tag search of the process. It searches one tag field of the
// files of the drive view's folder or of every audio file of the library,
// shows each match, replaces it on request, and through the comparison list
// CID3XhgListDlg ("Alle ersetzen...") every match at once after the user
// checked the list. Writes go through the tag writer (file and library).

#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "tagtools/TagSearch.h"

class CFileInfo;

// What the dialog needs of the main window, installed by the program.
class ITagSearchHost {
 public:
  // Whether the main window shows the drive view.
  virtual bool IsDriveViewShown() = 0;
  // The drive view's folder and every record of its list, in list order
  // (counted: the caller releases them); false without the drive view.
  virtual bool ReadDriveList(std::wstring& folder, std::vector<CFileInfo*>& records) = 0;
  // The drive list selects the file's entry, tells its parent and scrolls to it.
  virtual void SelectInDriveList(const wchar_t* path) = 0;
  // The main window shows the view the area needs (0 the drive view, 1 the
  // library); false when it cannot.
  virtual bool SwitchAreaView(int area) = 0;

 protected:
  ~ITagSearchHost() = default;
};
void SetTagSearchHost(ITagSearchHost* host);

class CID3XchgListModel;
class CID3XchgListbox;

class CID3TagsSearchXchgDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 1513,
    IDC_BTN_CHANGE = 6533, IDC_BTN_ALL_CHANGE = 6534, IDC_EDT_SEARCH = 6535, IDC_EDT_CHANGE = 6536,
    IDC_CHK_CASE_SENS = 6537, IDC_CHK_WORD_ONLY = 6538, IDC_CB_TAG = 6539, IDC_EDT_TAG_INFO = 6540,
    IDC_RAD_FOLDER = 6541, IDC_RAD_ALLDATABASE = 6542, IDC_CHK_SHOW_FILE = 6543, IDC_STC_TXT1 = 5830,
    IDC_STC_TXT2 = 5832, IDC_STC_TXT3 = 5834, IDC_STC_TXT4 = 5835, IDC_STC_BOX1 = 5867, ID_HELP_BUTTON = 57670
  };
  static constexpr UINT kHideMessage = WM_USER + 1;
  // The note at the end of the matches: "Es wurden keine weiteren
  // Suchergebnisse gefunden.".
  static const wchar_t* const kNoMoreResults;
  using MessageShower = int (*)(const wchar_t* text, UINT flags);
  static void SetMessageShower(MessageShower shower);

  explicit CID3TagsSearchXchgDlg(int area);
  ~CID3TagsSearchXchgDlg() override;
  static void RegisterResources();

  BOOL OnInitDialog() override;
  void OnOK() override;
  // The search and replacement edits complete from the library's values of
  // the field (titles list 3, artists 0, albums 1, genres 2; none for the
  // other fields); `attach` false only takes the completion away.
  void SetAutoComplete(bool attach);
  // The completion list the field's edits take (-1 none).
  static int AutoCompleteListOf(int field);
  void OnCancel() override;

  // The comparison list's rows: every match from where the search stands.
  int FillList(std::vector<std::pair<CFileInfo*, std::wstring>>& rows);
  void LoadSettings();
  void SaveSettings();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  STagMatchOptions Options() const { return {m_bWordOnly, m_bCaseSens}; }
  std::wstring Pattern() const;
  // The pattern in the text with the dialog's options: its place and the
  // place after it, -1 and -1 without a match.
  void FindMatch(const std::wstring& pattern, const std::wstring& text, int& position, int& end) const;
  // The next library file whose field holds the pattern (the running
  // query goes on), counted; null at the end.
  CFileInfo* FindNextInLibrary(const std::wstring& pattern, int& position, int& end);
  CFileInfo* FindNext(const std::wstring& pattern, int& position, int& end);
  CFileInfo* FindNextInFolder(const std::wstring& pattern, int& position, int& end);
  bool FindMatchAfter(const std::wstring& pattern);
  void ShowCurrent();
  void ResetSearch();
  void ReplaceOne();
  void ReplaceAll();
  void AttachDriveList();
  void ReleaseDriveList();
  bool SwitchAreaView(int area);
  void OnAreaOrFieldChanged(bool switchView);
  void SetCurrentFile(CFileInfo* record);
  void ReadControls();
  void WriteControls();

  CTagLibrarySearch m_Library;
  bool m_bDriveListAttached = false;
  std::wstring m_sFolder;
  std::vector<CFileInfo*> m_DriveList;  // counted
  int m_nCurrentItem = -1;              // index into the drive list
  CFileInfo* m_pCurrentFile = nullptr;  // counted
  int m_nMatchPos = -1, m_nMatchEnd = 0;
  int m_nShownField = 0;
  int m_nContinueStart = -1, m_nContinueEnd = 0;
  int m_nField = 0;
  int m_nArea = 0;
  bool m_bWordOnly = false, m_bCaseSens = false, m_bShowFile = true;
  std::wstring m_sFileName, m_sTagInfo, m_sSearch, m_sChange;
  bool m_bBusy = false;
  bool m_bUpdating = false;
};

// The files views' "Titel-Info suchen und ersetzen...": shows the one
// dialog (made the first time) beside `mainWindow`; false when it cannot be
// made.
bool OpenTagSearchDlg(CWnd* mainWindow);
// Destroys the dialog (the program's end).
void CloseTagSearchDlg();

// CID3XhgListDlg: "Vergleichsliste": the files whose field the search finds,
// with the value before and after and the folder; "Aus Liste entfernen"
// takes rows out, "Ersetzen" writes the new values of the rows left.
class CID3XhgListDlg : public COVJorvoDialog {
 public:
  enum : UINT { IDD = 1514, IDC_BTN_REM_SONG = 6548, IDC_ID3XCHG_LISTCTRL = 6549, IDC_STC_TXT1 = 5830, IDC_STC_BOX1 = 5867 };
  CID3XhgListDlg(CID3TagsSearchXchgDlg* search, CWnd* parent);
  ~CID3XhgListDlg() override;
  static void RegisterResources();
  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return nullptr; }
  void MapLayoutControls() override {}

  BOOL OnInitDialog() override;
  void OnOK() override;
  int GetRowCount() const;
  // The rows (made with the dialog's window).
  CID3XchgListbox* GetList() const { return m_pList; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The list hands its keys on: Return in it is "Ersetzen".
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void CreateList();
  // "Aus Liste entfernen": the selected rows leave the list.
  void OnRemoveEntries();

  CID3TagsSearchXchgDlg* m_pSearch;
  CID3XchgListbox* m_pList = nullptr;  // counted
  int m_nField = 0;
};
