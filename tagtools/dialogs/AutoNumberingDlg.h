#pragma once
// CAutoNumberingDlg: "Automatische Nummerierung". Numbers the selected audio
// titles in their order: the track number, and by choice the number in
// the title and the file name (in front or behind, replacing the numbers
// there), one artist and one album for all. The example lines show the
// first file's result; "Übernehmen" writes the tags and renames the files.

#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "tagtools/AutoNumbering.h"

class CFileInfo;
class CFileInfoArray;
class CProgressMessageDlg;

class CAutoNumberingDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 2259,
    IDC_STC_TXT1 = 5830, IDC_EDT_START_TRACK = 7151, IDC_STC_TXT3 = 5834, IDC_CHK_CONTINUE_NUMBER = 7160,
    IDC_STC_BOX2 = 5868, IDC_CHK_WITH_TITLE_TAG = 7157, IDC_CHK_WITH_FILENAME = 7152,
    IDC_CHK_COPY_FILENAME_TO_TAG = 4231, IDC_STC_TXT2 = 5832, IDC_RD_NUMBER_LEFT = 7154, IDC_RD_NUMBER_RIGHT = 7156,
    IDC_CHK_REMOVE_ALL_NUMBERS = 7184, IDC_STC_TXT4 = 5835, IDC_EDT_EXAMPLE = 7182, IDC_STC_TXT5 = 5836,
    IDC_EDT_EXAMPLE_TITLE = 7183, IDC_STC_BOX3 = 5869, IDC_CHK_SET_ARTIST = 4232, IDC_EDT_NEW_ARTIST = 7158,
    IDC_CHK_SET_ALBUM = 4233, IDC_EDT_NEW_ALBUM = 7159, ID_HELP_BUTTON = 57670
  };

  CAutoNumberingDlg(const CFileInfoArray& records, CWnd* parent);
  ~CAutoNumberingDlg() override;
  static void RegisterResources();

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\AutoNumbering.ini"; }
  // The layout names of the dialog's controls.
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // One file's numbered file name (with its extension) and title under the
  // dialog's options, for a set of the dialog's size numbered from its
  // start; a path that changes (ignoring case) goes into `renames` as (old,
  // new). Bits eAutoFileNameBuilt and eAutoTitleBuilt.
  int MakeNames(const std::wstring& path, const std::wstring& title, std::wstring& fileName, std::wstring& newTitle,
                unsigned number, std::vector<std::pair<std::wstring, std::wstring>>* renames) const;
  // The text with the number in front or behind (one blank between),
  // zero-padded to `digits` (with continued numbering one more, at least 3),
  // the numbers at the ends removed as the options say.
  std::wstring FormatNumber(const std::wstring& text, unsigned number, int digits) const;
  // The text without its leading or trailing number and the blanks there.
  static std::wstring TrimNumber(const std::wstring& text, bool leading);
  unsigned GetStart() const { return m_nStart; }
  // Called when the progress shows the file at `index` of the set, before
  // it is written (tests cancel the run through it).
  using ProgressWatcher = void (*)(CProgressMessageDlg& progress, int index);
  static void SetProgressWatcher(ProgressWatcher watcher);
  const SAutoNumberingOptions& GetOptions() const { return m_Options; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ReadControls();
  void UpdateControls();
  void UpdateExample();
  void StoreValues(bool withNext);
  bool Checked(UINT id) const;
  void Check(UINT id, bool on);

  std::vector<CFileInfo*> m_Records;  // counted
  std::wstring m_sFirstPath, m_sFirstTitle, m_sArtist, m_sAlbum;
  SAutoNumberingOptions m_Options;
  unsigned m_nStart = 1;
  bool m_bSetArtist = false, m_bSetAlbum = false;
  bool m_bUpdating = false;
};

// Runs the dialog modally over the records (the files views' "Titel
// automatisch durchnummerieren...").
void RunAutoNumberingDialog(const CFileInfoArray& records, CWnd* parent);
