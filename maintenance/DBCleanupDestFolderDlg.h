#pragma once
// "Datenbank optimieren ...": the folders in which the clean-up looks for
// the files of missing records. It starts with the scanner's folders (the
// mounted volumes that hold missing records); the user adds and removes
// folders, "Start" hands the list to the scanner, "Abbrechen" empties it.

#include <string>
#include <vector>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/JorvoDialog.h"
#include "appgui/MVJorvoItem.h"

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

  // A folder of the list: the folder's record as the file-system manager
  // reads it (a plain folder record when it cannot), shown by its full
  // path.
  class CFolderItem : public CMVFileItem {
   public:
    // `folder` ends with its separator.
    CFolderItem(const std::wstring& folder, int order);
    const std::wstring& GetFolderPath() const { return m_folder; }
    int GetOrder() const { return m_order; }
    bool GetColumnText(int kind, wchar_t* buffer, int size) override;
    UINT GetColumnFormat(int) override;

   private:
    std::wstring m_folder;
    int m_order;
  };

  // The folder list: one column of paths, in the order the folders were
  // added (no column sorts it).
  class CFolderList : public CJorvoBaseListbox {
   public:
    CFolderList() { m_sortColumn = -1; }
    void SetupColumns(int width);
    int CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) override;
    void SetSortColumn(int, bool) override {}
    void RunDefaultAction() override;
    void AddFolder(const std::wstring& folder);
    // The folder items in list order.
    std::vector<CFolderItem*> GetFolderItems();
    CFolderItem* GetCurrentFolderItem();

   private:
    int m_nextOrder = 0;
  };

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
  // The listed folders' paths, in list order (after the dialog ended: the
  // ones it ended with).
  std::vector<std::wstring> GetFolders() const;
  CFolderList* GetFolderList() const { return m_pList; }

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The list hands its keys on: Return in it is "Start".
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnAdd();
  void CreateList();

  CScanDisplacedDBFiles* m_scanner;
  CFolderList* m_pList = nullptr;  // counted
  std::vector<std::wstring> m_final;
};
