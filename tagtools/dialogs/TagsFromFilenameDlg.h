#pragma once
// CTagsFromFilenameDlg: "Titel-Info aus Dateinamen erstellen". The path of
// one file is drawn at the top cut by the analysis into parts, delimiters
// and fixed text, each part in the colour of its tag kind; a click on a
// part offers the tag kinds, a drag from one part to another joins them.
// The list below shows the values every file gets; "Übernehmen" writes them
// into the files and the library.

#include <memory>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "tagtools/TagsFromFilename.h"
#include "tagtools/dialogs/TagFromFilenameEditField.h"

class CFileInfo;
class CFileInfoArray;
class CID3FromFileListbox;

class CTagsFromFilenameDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 1507,
    IDC_BTN_BACK = 6771,
    IDC_BTN_RESET = 5234,
    IDC_CTRL_EDIT_FIELD = 7236,
    IDC_SCROLLBAR_EDIT_FIELD = 7237,
    IDC_STC_BOX1 = 5867,
    IDC_EDT_CURR_FULL_PATH = 7243,
    IDC_STC_TXT1 = 5830,
    IDC_ID3_LISTBOX = 6501,
    ID_HELP_BUTTON = 57670
  };
  // The tag menu: 32941 removes the kind, 32941 + kind assigns it.
  enum : UINT { ID_TAG_REMOVE = 32941 };

  CTagsFromFilenameDlg(const CFileInfoArray& records, CWnd* parent);
  ~CTagsFromFilenameDlg() override;
  static void RegisterResources();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  CTagsFromFilenameAnalysis& GetAnalysis() { return m_Analysis; }
  // The rows in the dialog's order (the list may show them sorted).
  const std::vector<CID3FromFileListboxItem*>& GetRows() const { return m_Rows; }
  CID3FromFileListbox* GetList() const { return m_pList; }
  // A part segment of the shown path.
  using SSegment = CTagFromFilenameEditField::TSegment;
  const std::vector<SSegment>& GetSegments() const { return m_Field.GetSegments(); }
  CTagFromFilenameEditField& GetField() { return m_Field; }
  // Proposes kinds for the parts: track numbers, years and, when the
  // library view gives its three known-value lists (the auto-completion's
  // value source: 1 artists, 0 and 2 values that rule a name out), artists
  // that every row agrees on. With a proposal the sample is shown again,
  // which re-applies the pattern to every row. True when anything was
  // proposed.
  bool GuessColumns();
  // Gives the part its kind (0: none) in the analysis and re-applies it.
  bool AssignColumn(const SSegment& part, int kind);
  // The message shown when a track or year does not fit; tests replace it.
  using MessageShower = int (*)(const wchar_t* text, UINT flags);
  static void SetMessageShower(MessageShower shower);
  // The kind menu of a part (-1: nothing chosen, 0: remove); tests replace it.
  using KindChooser = int (*)(const SSegment& part);
  static void SetKindChooser(KindChooser chooser);
  // The format menu of a kind's column (-1: nothing chosen, else the
  // format type); tests replace it.
  using FormatChooser = int (*)(int kind, int current);
  static void SetFormatChooser(FormatChooser chooser);
  // The kind of a list column (after the hidden first one and the file
  // name); -1 for others.
  int GetColumnKind(int column) const;
  // Opens the cell editor over a kind's cell (not over the file name, and
  // no second one over the cell being edited); true when it opened.
  bool EditCell(int row, int column);
  // The editor's text: different from the value (exactly), it becomes the
  // row's correction of the kind (an empty text removes the correction).
  void ApplyCorrection(int row, int kind, const std::wstring& text);
  // The expert options' answer: changed flags rebuild the analysis (the
  // old one goes onto the undo stack), changed sets only re-format.
  void ApplyExpertOptions(bool removeDoubleSpaces, bool detectBrackets, const std::wstring& extraSpaces,
                          const std::wstring& extraPunctuation);
  // Every row loses its corrections.
  void ResetCorrections();
  // A column's kind moves to another (its corrections with it) or goes
  // (0 or less); the pattern follows.
  void ChangeColumnKind(int kind, int newKind);
  // Removes the chosen rows; all of them: the dialog ends as cancelled.
  void RemoveSelectedRows();
  static constexpr UINT kRemoveRowsMessage = WM_APP + 1;
  static constexpr UINT kExpertOptionsMessage = WM_APP + 2;
  static constexpr const wchar_t* kValueDoesNotFit =
      L"Der Wert in diesem Abschnitt entspricht nicht der Titel-Info, dem Sie ihn zuordnen wollen.\n\n(Die "
      L"Tracknummer muss zwischen 1 und 255 liegen und das Jahr zwischen 1001 und 2100.)";

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowSample();
  void BuildSegments();
  void LayoutField(HDC dc);
  void UpdateScrollBar();
  void Paint();
  RECT FieldRect() const;
  void InvalidateField();
  void OnFieldButtonDown(POINT point);
  void OnFieldMouseMove(POINT point);
  void OnFieldButtonUp(POINT point, bool right);
  void OnFieldRightButtonDown(POINT point);
  // The kind menu's answer for every part of the selection.
  void AssignToSelection(int kind);
  int ChooseKind(const SSegment& part);
  void PushUndo();
  void OnBack();
  void OnReset();
  void ReapplyAll();
  void UpdateList();
  void CreateList();
  void ReleaseList();
  void PlaceList();
  RECT ListRect() const;
  void SelectRow(CID3FromFileListboxItem* row);
  CID3FromFileListboxItem* RowAt(int row) const;
  void OnRowFocused(CID3FromFileListboxItem* row);
  void OnRowChanged(CID3FromFileListboxItem* row);
  void OpenExpertOptions();
  void SaveSettings();

  std::vector<CFileInfo*> m_Files;  // counted
  CTagsFromFilenameAnalysis m_Analysis;
  std::vector<CTagsFromFilenameAnalysis> m_Undo;
  std::vector<CID3FromFileListboxItem*> m_Rows;  // counted
  CID3FromFileListbox* m_pList = nullptr;        // counted
  CTagFromFilenameEditField m_Field{m_Analysis};
  std::vector<int> m_ListKinds;
  bool m_bDragging = false;
  bool m_bMenuOpen = false;
  bool m_bClosing = false;
  bool m_bFilling = false;
};

// "Erweiterte Formatierungsoptionen": the analysis flags and the two
// character sets of the parts.
class CTagsFromFilenameExpertOptions : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 2284,
    IDC_CHK_REMOVE_DOUBLE_SPACES = 7244,
    IDC_CHK_ADD_PARENTHESES = 7247,
    IDC_STC_TXT1 = 5830,
    IDC_EDT_EXTRA_SPACES = 7245,
    IDC_STC_TXT2 = 5832,
    IDC_EDT_EXTRA_DELIMITERS = 7246
  };
  explicit CTagsFromFilenameExpertOptions(CWnd* parent);
  static void RegisterResources();
  BOOL OnInitDialog() override;
  void OnOK() override;

  bool m_bRemoveDoubleSpaces = true;
  bool m_bDetectBrackets = false;
  std::wstring m_sExtraSpaces;
  std::wstring m_sExtraPunctuation;
};

// With a single record, adds the other files of its folder with its
// extension, as the media-record lookup gives them (the empty-tag menu's
// "Titel-Info aus Dateinamen erstellen..." brings the whole album).
void AddFolderSiblings(CFileInfoArray& records);

// Runs the dialog modally over the records (the files views' "Titel-Info
// aus Dateinamen erstellen..."); true when tags were written.
bool RunTagsFromFilenameDialog(const CFileInfoArray& records, CWnd* parent);
// The same for the empty-tag menu: a single record's folder siblings first.
bool RunTagsFromFilenameDialogForEmptyTags(CFileInfoArray& records, CWnd* parent);
