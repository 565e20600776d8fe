#pragma once
// Two small modal dialogs: CMultipleChoiceDlg asks a question with a row of
// buttons whose captions are string resources, sizes itself to its texts
// and answers 1000 + the index of the chosen button; CFilenameDlg asks for
// a file or folder name, as free text or (mask mode) as one of six naming
// patterns or a typed name.

#include <memory>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Controls.h"

class COV_ComboBox;

constexpr UINT IDD_MULTIPLE_CHOICE = 946;
constexpr UINT IDC_CHOICE_ICON = 4763;
constexpr UINT IDD_FILENAME = 749;
constexpr UINT IDC_EDIT_DIRNAME = 1796;
constexpr UINT IDC_DESC_TEXT = 4290;
constexpr UINT IDC_FNAME_MASK = 1833;

// The sizes of the choice dialog, in pixels.
struct CChoiceLayout {
  int margin = 16, textLeft = 8, textHeight = 0;
  int textWidth = 0;
  int buttonWidth = 0, buttonHeight = 0, pitch = 0;
  int width = 0, clientHeight = 0;
};
// From the measured message (width, height) and the largest choice text;
// `icon` (dialog client coordinates) or null without the icon control.
CChoiceLayout ComputeChoiceLayout(SIZE message, SIZE largestChoice, int count, const RECT* icon);

class CMultipleChoiceDlg : public CJorvoDlg {
 public:
  CMultipleChoiceDlg(UINT titleId, const wchar_t* message, int count, const UINT* choiceIds, CWnd* parent);
  ~CMultipleChoiceDlg() override;
  BOOL OnInitDialog() override;
  const CChoiceLayout& GetLayout() const { return m_layout; }
  const CString& GetTitle() const { return m_strTitle; }
  const std::vector<CString>& GetChoices() const { return m_choices; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CString m_strTitle;
  CString m_strMessage;
  std::vector<CString> m_choices;
  std::vector<std::unique_ptr<CButton>> m_buttons;
  CStatic m_message;
  CStatic m_frame;
  CChoiceLayout m_layout;
};

// Result kinds of the file-name dialog (0 is not offered).
enum EFilenameKind {
  eFilenameOriginal = 0,
  eFilenameTyped = 1,
  eFilenameTrackTitle = 2,
  eFilenameAlbum = 3,
  eFilenameAlbumTrackTitle = 4,
  eFilenameArtistAlbumTrackTitle = 5,
  eFilenameTrackArtistTitle = 6,
  eFilenameArtistTitle = 7,
};

class CFilenameDlg : public COVJorvoDialog {
 public:
  CFilenameDlg(const wchar_t* name, CWnd* parent, bool maskMode, UINT templateId = IDD_FILENAME);
  ~CFilenameDlg() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  UINT GetDialogId() const override { return IDD_FILENAME; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\FilenameDlg.ini"; }
  void MapLayoutControls() override;

  // Clears the buffer and copies at most size - 1 characters of the name.
  void GetFileName(wchar_t* buffer, int size) const;
  void SetDescription(const wchar_t* text) { m_strDescription = text != nullptr ? text : L""; }
  const CString& GetName() const { return m_strName; }
  // The text of a result kind (its string resource).
  static CString GetKindText(int kind);

  CString m_strTitle;
  int m_nResultKind = eFilenameTyped;

 private:
  CString m_strName;
  CString m_strDescription;
  bool m_bMaskMode;
  std::unique_ptr<COV_ComboBox> m_pCombo;
};
