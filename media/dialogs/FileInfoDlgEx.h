#pragma once
// "Eigenschaften von ...": the file-information dialog. It shows one record
// or a selection on tabbed pages (the contents of a picture, an audio or
// video file or a selection, "Allgemein", the two "ID3-Erweiterung" pages
// of a plain MP3), with the file name and folder above them, previous and
// next for stepping through a list, OK and cancel. It edits the record it
// is given; the caller stores it, renames the file and writes the tags.
// Interface thread only.

#include <memory>
#include <vector>

#include "media/dialogs/FileProperties.h"
#include "media/dialogs/InfoPages.h"

class CFileInfo;
class CFileInfoArray;
class CJorvoTabCtrl;
class COV_Edit;
class CImageInfoPage;
class CID3InfoPage;
class CCommonFileInfoPage;
class CMultiInfoPage;
class CID3Ex1InfoPage;
class CID3Ex2InfoPage;
class CSubPageBase;

class CFileInfoDlgEx : public CFilePropertiesBase {
 public:
  enum : UINT {
    IDD = 999,
    IDC_INFO_ICON = 4758,
    IDC_FILENAME = 4464,
    IDC_PATH = 5034,
    IDC_TAB = 4917,
    IDC_PREV_FILE = CSubPageBase::kPrevFileCommand,
    IDC_NEXT_FILE = CSubPageBase::kNextFileCommand,
  };
  // The owner notification code the dialog gives its pages.
  static constexpr int kPageOwnerNotification = 1025;
  // The tab parameters of the pages; 8 is no tab.
  enum ETab : int { eTabImage = 0, eTabID3 = 1, eTabCommon = 3, eTabMulti = 4, eTabEx1 = 6, eTabEx2 = 7, eTabNone = 8 };

  explicit CFileInfoDlgEx(CFileInfo* record, UINT dialogId = IDD, CWnd* parent = nullptr);
  ~CFileInfoDlgEx() override;

  // Whether a file-information dialog exists in the process.
  static bool IsAnyOpen();
  // Whether `code` is the end code of a page's apply-to-selection button
  // ("Ersetzen" beside a field, the rating, the picture, the categories).
  static bool IsReplaceCommand(UINT code);

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\FileInfoDlgEx.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  BOOL ApplyToFileInfo(CFileInfo* record, UINT command) override;
  bool TakeValues(UINT command) override;
  void UpdateModifiedFlag();
  // Shows `record` (with `list`, a selection whose merged record it becomes)
  // modally over `owner`; the end code.
  int Show(CFileInfo* record, CWnd* owner, CFileInfoArray* list);
  void LoadFileInfo(CFileInfo* record, CFileInfoArray* list);
  void SetPagesEditable(int editable) { m_bPagesEditable = editable; }
  void SetNavigationAllowed(int allowed) { m_bNavigationAllowed = allowed; }

  bool IsChanged() const { return m_bChanged != 0; }
  bool IsMultiMode() const { return m_bMultiMode != 0; }
  int GetSelectedTab() const { return m_nSelectedTab; }
  // The parameters of the present tabs, in tab order.
  std::vector<int> GetTabs() const;
  // The tab text of the present tab with parameter `tab`.
  CString GetTabText(int tab) const;
  void SelectTab(int tab);
  const CString& GetNameText() const { return m_strName; }
  const CString& GetFolderText() const { return m_strFolder; }
  CSubPageBase* GetPage(int tab) const;
  CImageInfoPage& GetImagePage() { return *m_pImagePage; }
  CID3InfoPage& GetID3Page() { return *m_pID3Page; }
  CCommonFileInfoPage& GetCommonPage() { return *m_pCommonPage; }
  CMultiInfoPage& GetMultiPage() { return *m_pMultiPage; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg LRESULT OnTrapMessage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void BuildTabs();
  void CreatePages();
  void PlacePages();
  void ShowSelectedPage();
  int FindTab(int tab) const;
  bool IsReadOnlyRecord() const;
  // Shows the message and puts the focus into the field it is about.
  void RefuseField(UINT message, COV_Edit* field);

  std::unique_ptr<CJorvoTabCtrl> m_pTab;
  CString m_strName;
  CString m_strLoadedName;  // the name as loaded: a rename is a change of it
  CString m_strFolder;
  CString m_strLoadedFolder;  // the folder as loaded: a move is a change of it
  std::unique_ptr<COV_Edit> m_pNameEdit;
  std::unique_ptr<COV_Edit> m_pPathEdit;
  OvOSAL::CMsgTrap m_trap;
  std::unique_ptr<CImageInfoPage> m_pImagePage;
  std::unique_ptr<CID3InfoPage> m_pID3Page;
  std::unique_ptr<CCommonFileInfoPage> m_pCommonPage;
  std::unique_ptr<CMultiInfoPage> m_pMultiPage;
  std::unique_ptr<CID3Ex1InfoPage> m_pEx1Page;
  std::unique_ptr<CID3Ex2InfoPage> m_pEx2Page;
  CFileInfo* m_pCurrent = nullptr;
  CFileInfoArray* m_pList = nullptr;
  BYTE m_bMultiMode = 0;
  int m_nSelectedTab = eTabNone;
  int m_bPagesEditable = 1;
  int m_bNavigationAllowed = 1;
  BYTE m_bChanged = 0;
  BYTE m_bSameAlbum = 0;
};
