#pragma once
// CFilesListDlg: the child dialog of the explorer page that holds the
// explorer's file list ("IDC_MYLIST_FILES" of "Dialogs\FilesListDlg.ini").
// The dialog's layout asks for the list by its name; the dialog makes it
// through the list factory (the explorer list box installs its own), keeps
// it, and stores its settings when the layout lets it go.

#include <memory>
#include <string>

#include "appgui/JorvoDialog.h"

class CFilesListbox;

class CFilesListDlg : public CJorvoDlg {
 public:
  enum : UINT { IDD = 32641 };
  static constexpr int kListId = 2950;
  static constexpr const wchar_t* kListName = L"IDC_MYLIST_FILES";

  explicit CFilesListDlg(CWnd* parent);
  ~CFilesListDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\FilesListDlg.ini"; }

  // A new list in `rect` (the layout's position) in place of any earlier
  // one: made by the factory, created in the dialog with list id 2950, its
  // settings loaded and the program's list background applied. The list's
  // window, null when there is no factory or creation failed.
  CWnd* CreateFileList(const RECT& rect);
  // Stores the list's settings and lets it go.
  void DestroyFileList();
  CFilesListbox* GetFileList() const { return m_pFileList; }
  // Command 35039 of the list: a new folder in its current folder.
  void CreateNewFolder();

  // How the list is made (a new list with one reference); null: none.
  using ListFactory = CFilesListbox* (*)();
  static void SetListFactory(ListFactory factory);

 private:
  class CDesignerAnswers;
  CFilesListbox* m_pFileList = nullptr;  // counted
  std::unique_ptr<CDesignerAnswers> m_pAnswers;
};
