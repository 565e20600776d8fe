#pragma once
// "Datenbank optimieren ...": the folders in which the clean-up looks for
// the files of missing records. It starts with the scanner's folders (the
// mounted volumes that hold missing records); the user adds and removes
// folders, "Start" hands the list to the scanner, "Abbrechen" empties it.

#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"

class CScanDisplacedDBFiles;

class CDBCleanupDestFolderDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 32913,
    IDC_LIST = 5043,
    IDC_STATIC1 = 5316,
    IDC_STATIC2 = 5317,
    IDC_BUTTON1 = 4428,
    IDC_BUTTON2 = 4429,
    IDC_GRP_FOLDERS = 6935,
  };
  enum : UINT { kStrChoose = 33282, kStrCovered = 64947 };

  CDBCleanupDestFolderDlg(CScanDisplacedDBFiles* scanner, CWnd* pParent);
  ~CDBCleanupDestFolderDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\DBCleanupDestFolderDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Adds a chosen folder. A listed folder that holds it refuses it (false,
  // `covering` names that folder); listed folders inside it leave the list.
  bool AddFolder(const std::wstring& folder, std::wstring* covering = nullptr);
  // Adds a chosen folder with the message of a refusal.
  void AddChosenFolder(const std::wstring& folder);
  // Removes the list's current folder.
  void RemoveCurrent();
  const std::vector<std::wstring>& GetFolders() const { return m_folders; }

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void OnAdd();
  void ShowList();

  CScanDisplacedDBFiles* m_scanner;
  std::vector<std::wstring> m_folders;
};
