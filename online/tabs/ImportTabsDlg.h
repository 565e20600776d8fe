#pragma once
// "Import": the tabbed frame whose one page, "Ordner", is the library scan
// page. The callers open it on its page 3 (the folder page); the page's
// "Start" (result 1) or "Abbrechen" (result 2) closes it.

#include <memory>

#include "foundation/OvString.h"
#include "online/tabs/ZomraTabs.h"

class CDBScanDlg;

class CImportTabsDlg : public CZomraTabsBase {
 public:
  enum : int { kFolderPage = 3 };

  CImportTabsDlg(int requestedTab, CWnd* parent);
  ~CImportTabsDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ZomraTabs_import.ini"; }
  BOOL OnInitDialog() override;
  // Enter anywhere in the frame is the shown page's default button.
  void OnOK() override;

  // The two texts the folder page is activated with: the program's name in
  // its head text and a folder taken while its folder field is empty.
  OvOSAL::OvString m_strProgramText;
  OvOSAL::OvString m_strPath;

  int GetCurrentPage() const { return m_nCurrentPage; }
  CDBScanDlg* GetFolderPage() { return m_page.get(); }

 protected:
  void OnTabChange() override;
  // The folder page (the tests give one of their own).
  virtual std::unique_ptr<CDBScanDlg> CreateFolderPage();

 private:
  void ShowPage();

  int m_nRequestedTab;
  int m_nCurrentPage = 0;
  int m_nRadio;
  std::unique_ptr<CDBScanDlg> m_page;
};
