#pragma once
// "Löschen von Datenbankeinträgen": the question before entries are removed
// from the library, with the option to delete their files as well; and the
// removal itself, which hides the records (file flag 0x2): their rows stay,
// and a new read of their files shows them again.

#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"

class CRequestDBDeleteDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 853,
    IDC_CHECK_DELETE_FILES = 4631,
    IDC_STATIC_REQUEST = 4632,
    IDC_STATIC_ICON = 4633,
    IDC_FRAME = 4673,
  };

  CRequestDBDeleteDlg(int count, CWnd* pParent);

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\RequestDBDeleteDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // "Soll der markierte Eintrag wirklich gelöscht werden?" for one, the
  // count filled into "Sie sind dabei %i Datenbankeinträge zu löschen!
  // Fortfahren?" for more.
  const std::wstring& GetQuestion() const { return m_question; }
  bool GetDeleteFiles() const { return m_deleteFiles; }

  static void RegisterResources();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Finish(int answer);

  std::wstring m_question;
  bool m_deleteFiles = false;
};

// Hides the records of the library ids (file flag 0x2) in one update that
// is committed when the last step succeeded; 0 or the engine's code, which
// is reported once.
HRESULT HideLibraryRecords(const std::vector<int>& fileIds);
