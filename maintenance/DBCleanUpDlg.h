#pragma once
// "Datenbankbereinigung" in detail: every folder and file of the clean-up's
// result in a tree with check boxes. The user checks the changes to make
// (or lets the selection buttons check them), assigns new places by double
// click, and "OK" writes only the checked items. The tree's items point
// into the clean-up engine's tree and own nothing of it.

#include <string>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/JorvoDialog.h"
#include "maintenance/LibraryCleanup.h"
#include "skin/treelist/TreeListViewItem.h"

struct tagOFNW;

class CDBCleanUpDlg;

// The tree list of the detailed clean-up: folders before files, each kind
// by name; a double click on an item with a decision hands it to the dialog.
class CDBCleanUpList : public CJorvoBaseListbox {
 public:
  explicit CDBCleanUpList(CDBCleanUpDlg* dialog) : m_pDialog(dialog) {}

  int CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) override;
  void SetSortColumn(int, bool) override {}
  BOOL DrawColumn(HDC dc, const RECT& rect, int column, COV_OVTLCViewItem* item, UINT flags) override;
  void OnItemDblClick(COV_OVTLCViewItem* item, POINT point) override;
  // Only the items with a check box take a check.
  bool CanCheckItem(COV_OVTLCViewItem* item) override { return item != nullptr && item->ShowsCheckBox(); }
  void Forget() { m_pDialog = nullptr; }
  // Puts the children of `parent` (null: the top items) into the list's
  // order.
  void SortFolder(COV_OVTLCViewItem* parent);

 private:
  CDBCleanUpDlg* m_pDialog;
};

class CDBCleanUpDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 930,
    IDC_PROGRESS = 4589,
    IDC_SEL_ALL = 4645,
    IDC_SEL_NO = 4646,
    IDC_SEL_DELONLY = 4647,
    IDC_SELCHANGEONLY = 4648,
    IDC_STATIC2 = 5317,
    IDC_STATIC3 = 5318,
    IDC_STATIC4 = 5319,
    IDC_STC_LINE1 = 5424,
    IDC_LIST = 5043,
  };
  enum : UINT {
    kStrColumns = 59671,
    kStrActionRemove = 59676,
    kStrActionRepoint = 59675,
    kStrRemoveQuestion = 62117,
    kStrAllFiles = 3113,
    kStrChooseFolder = 33282,
    kStrSure = 64786,
  };
  // The open-file dialog's flags: the file and its path must exist, no
  // read-only box, resizable.
  static constexpr DWORD kOpenFileFlags = 0x21804;
  static constexpr SIZE kMinimumSize{550, 250};

  // The base of the tree's items: the state of the folder or file it shows.
  class CBaseItem : public COV_OVTLCViewItem {
   public:
    virtual bool IsFolder() const = 0;
    virtual int GetState() const = 0;
    // The name column: a folder's last component (a volume's root folder
    // its full path), a file's name.
    virtual std::wstring GetName() const = 0;
    virtual std::wstring GetOldPath() const = 0;
    // A folder's target, a re-pointed file's file; empty otherwise.
    virtual std::wstring GetNewPath() const = 0;
    // Writes the item's own change into the library.
    virtual bool Apply(std::wstring* errors) = 0;

    // "Eintrag löschen", "Pfad ändern" or nothing.
    std::wstring GetAction() const;
    // Only items with a decision (states 2 to 5) have a check box.
    bool ShowsCheckBox() override;
    CString GetText() override { return CString(GetName().c_str()); }
    LPCWSTR GetColumnTextPtr(int column) override;
    // The shell's small icon of the folder (open while expanded) or the
    // file, faded for what only follows its folder (states 3 and 5);
    // centred in the cell, no larger than the row.
    BOOL DrawIcon(HDC dc, int left, int top, int right, int bottom, UINT flags, RECT* out) override;

   private:
    std::wstring m_columnText;
  };
  class CDirItem : public CBaseItem {
   public:
    explicit CDirItem(CScanDisplacedDBFiles::CDBDir* dir) : m_dir(dir) {}
    bool IsFolder() const override { return true; }
    int GetState() const override { return m_dir->state; }
    std::wstring GetName() const override;
    std::wstring GetOldPath() const override { return m_dir->GetFullPath(); }
    std::wstring GetNewPath() const override;
    bool Apply(std::wstring* errors) override { return m_dir->Apply(errors, false); }
    CScanDisplacedDBFiles::CDBDir* GetDir() const { return m_dir; }

   private:
    CScanDisplacedDBFiles::CDBDir* m_dir;
  };
  class CFileItem : public CBaseItem {
   public:
    explicit CFileItem(CScanDisplacedDBFiles::CDBFile* file) : m_file(file) {}
    bool IsFolder() const override { return false; }
    int GetState() const override { return m_file->GetState(); }
    std::wstring GetName() const override { return m_file->name; }
    std::wstring GetOldPath() const override { return m_file->GetFullPath(); }
    std::wstring GetNewPath() const override;
    bool Apply(std::wstring* errors) override { return m_file->Apply(errors); }
    CScanDisplacedDBFiles::CDBFile* GetFile() const { return m_file; }

   private:
    CScanDisplacedDBFiles::CDBFile* m_file;
  };

  // Which items the selection buttons check.
  enum class Selection { All, None, RemoveOnly, ChangeOnly };

  CDBCleanUpDlg(CScanDisplacedDBFiles* scanner, CWnd* pParent);
  ~CDBCleanUpDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\DBCleanUpDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Adds the folder's item under `parent` (null: at the top) with its files
  // and sub-folders; true when the folder holds something to decide.
  bool AddDirItem(CScanDisplacedDBFiles::CDBDir* dir, CBaseItem* parent);
  void Select(Selection which);
  // The manual choice for an item with a decision: a folder browser for a
  // folder, the open-file dialog for a file; a cancelled choice offers the
  // removal (62117).
  void OnItemDoubleClick(CBaseItem* item);
  // Writes the checked items, every item's children before the item.
  // False when the quit message ended the writing.
  bool ApplyCheckedItems(std::wstring* errors);

  CDBCleanUpList* GetList() const { return m_pList; }
  bool IsChecked(COV_OVTLCViewItem* item) const;
  void SetChecked(COV_OVTLCViewItem* item, bool checked);
  int GetAppliedCount() const { return m_applied; }

  static void RegisterResources();
  static OvOSAL::OvString Text(UINT id);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // What the user is asked and chooses; the program's own boxes and
  // dialogs.
  virtual int Ask(const wchar_t* text, UINT type);
  // A folder with a trailing separator; false when cancelled.
  virtual bool ChooseFolder(const std::wstring& start, std::wstring& chosen);
  virtual bool ChooseFile(tagOFNW& request);

 private:
  void CreateList();
  void Arrange();
  void ShowControl(UINT id, bool show);
  void EnableControl(UINT id, bool enable);
  bool Pump();
  bool ApplyTree(COV_OVTLCViewItem* first, std::wstring* errors);
  int CountChecked(COV_OVTLCViewItem* first) const;

  CScanDisplacedDBFiles* m_scanner;
  CDBCleanUpList* m_pList = nullptr;  // counted
  bool m_inDoubleClick = false;
  bool m_ended = false;
  int m_total = 1;
  int m_applied = 0;
};
