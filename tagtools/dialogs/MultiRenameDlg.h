#pragma once
// CMultiRenameDlg: renames a set of media files in one go. The mask (typed,
// built with the placeholder buttons, or taken from a built-in or user
// preset) gives every file its new name, shown beside the old name and the
// tags in the list; "Starten!" renames all files through one media-file
// operation, or none. The names come from the rename engine (CRenameEx),
// the presets from "RenPresets.svd", the abbreviations from the engine's
// list (CAbbrevDlg).

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"
#include "tagtools/RenameEx.h"

class CFileInfoArray;
class CMRenameListboxItem;
class CMultiRenameListbox;

class CMultiRenameDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 32555,
    IDC_REN_INPUT_MASK = 5827, IDC_TXT_MASK = 5814,
    IDC_REN_FILENAME = 5807, IDC_REN_TITEL = 5808, IDC_REN_TRACK = 5809, IDC_REN_YEAR = 4436,
    IDC_REN_ARTIST = 5810, IDC_REN_ALBUM = 5811, IDC_REN_GENRE = 5812, IDC_REN_CATEGORY = 6056,
    IDC_REN_COUNTER = 5813, IDC_REN_DATE = 4437, IDC_REN_TIME = 4438, IDC_REN_ABBREV = 6057,
    IDC_REN_LIST_ABBREV = 6058, IDC_REN_PRESETS = 5874, IDC_REN_PLIST = 5876,
    IDC_CNT_START = 5824, IDC_CNT_SPIN_START = 5825, IDC_TXT_CNT_START = 5822,
    IDC_CNT_STOP = 4245, IDC_CNT_SPIN_STOP = 5826, IDC_TXT_CNT_STOP = 5823, IDC_TXT_CNT_SETTING = 5821,
    IDC_REN_RAD_CREATE_TIME = 5816, IDC_REN_RAD_MODIFY_TIME = 5817, IDC_TXT_PREVIEW = 5815,
    IDC_REN_LISTBOX = 5820, IDC_TXT_HELP1 = 5818, IDC_TXT_HELP2 = 5819,
    IDC_STC_BOX1 = 5867, IDC_STC_BOX2 = 5868, IDC_STC_BOX3 = 5869, ID_HELP_BUTTON = 57670
  };
  // Commands of the preset menu.
  enum : UINT { ID_SAVE_MASK_AS_PRESET = 32591, ID_FIRST_BUILT_IN = 32592, ID_FIRST_USER_PRESET = 32599 };
  // The list's columns after the hidden first one.
  enum EColumn { eOldName = 0, eNewName, eTitle, eArtist, eAlbum, eTrack, eGenre, eYear, eDate, eTime, eColumns };

  // The records stay the caller's; folders among them are left out.
  CMultiRenameDlg(const CFileInfoArray& records, CWnd* parent);
  ~CMultiRenameDlg() override;
  static void RegisterResources();
  // Renames the files of a batch (old path, new path): false, with nothing
  // renamed, when a new name is another's too or names an existing file
  // the batch does not rename itself; swaps and chains go through free
  // temporary names in each file's folder; a failure on the way takes
  // every renaming back. `flags` as CMediaFileOperation::Execute takes them.
  static bool RenameBatch(const std::vector<std::pair<std::wstring, std::wstring>>& renames, DWORD flags);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  CRenameEx& GetEngine() { return *m_pEngine; }
  // A cell of the list as shown.
  OvOSAL::OvString GetCellText(int row, int column) const;
  int GetRowCount() const;
  // The preset menu the "Preset" button shows: the built-in masks, the
  // user's presets (their masks remembered by command), the save command.
  void BuildPresetMenu(HMENU menu);
  void OnPresetCommand(UINT command);

  // The program's message box; tests replace it.
  using MessageShower = int (*)(const wchar_t* text, UINT flags);
  static void SetMessageShower(MessageShower shower);
  // The texts of the dialog's messages.
  static constexpr const wchar_t* kNamesNotDistinct =
      L"Die Dateinamen unterscheiden sich nicht voneinander.\n\nWollen Sie trotzdem mit dem Vorgang fortfahren?\n"
      L"Dabei wird jedem Dateinamen ein Z\u00e4hler automatisch hinzugef\u00fcgt.";
  // The preview list (null before the dialog's window exists).
  CMultiRenameListbox* GetList() const { return m_pList; }
  static constexpr const wchar_t* kEnterFileName = L"Bitte geben Sie den Dateinamen ein.";
  static constexpr const wchar_t* kRenameFailed = L"Das Umbenennen ist fehlgeschlagen.";

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void SetupColumns();
  void ReleaseList();
  void FillList();
  void RefreshList();
  // Shows the mask in its edit without the edit's change notice.
  void ShowMask(const OvOSAL::OvString& mask);
  int Caret() const;
  int IntOf(UINT id) const;
  void SetInt(UINT id, int value);
  void OnPlaceholderButton(UINT id);
  void OnMaskChanged();
  void OnCounterChanged();
  void OnStartSpin(int delta);
  void OnDigitsSpin(int delta);
  void OnAbbreviationButton();
  LRESULT OnAbbreviationMessage(WPARAM wParam, LPARAM lParam);
  void OnPresetMenu();
  void OnSaveMaskAsPreset();
  void OnEditPresets();
  // "Erstellungsdatum" and "Letzter Zugriff": which of the file's times the
  // date placeholders take; the new names follow.
  void OnCreationTime();
  void OnModifiedTime();
  // Sorts the rows by a column, the other way round when `descending`, and
  // gives the items their new places, so that the counter follows the
  // order shown; false for a column that does not sort (the new name).
  // The list keeps which column sorts and how.
  bool SortByColumn(int column, bool descending);
  void RestoreWindowRect();
  void SaveWindowRect();

  const CFileInfoArray& m_Records;
  std::unique_ptr<CRenameEx> m_pEngine;
  std::vector<CMRenameListboxItem*> m_Rows;  // the list's items, in list order
  CMultiRenameListbox* m_pList = nullptr;     // counted
  std::map<UINT, OvOSAL::OvString> m_PresetMasks;
  OvOSAL::OvString m_sMask;
  bool m_bCreationTime = false;
  bool m_bSettingText = false;
};

// Runs the dialog modally over the records (the files view's multi-rename
// command).
void RunMultiRenameDialog(const CFileInfoArray& records, CWnd* parent);
