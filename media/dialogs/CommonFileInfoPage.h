#pragma once
// "Allgemein", the file data page of the file-information dialog: size,
// creation, last-change and last-access times and the media type of the
// shown record, or their ranges over a multi-file selection. A folder whose
// size the record does not know is counted on a thread of its own, its
// running total shown as it grows.

#include "foundation/AsyncGetFolderContent.h"
#include "media/dialogs/InfoPages.h"

class CFileInfo;
class CFileInfoArray;

class CCommonFileInfoPage : public CSubPageBase, public CAsyncGetFolderContent {
 public:
  enum : UINT {
    IDD = 24145,
    IDC_STC_SIZE = 5419,
    IDC_FILE_SIZE = 5046,
    IDC_STC_LINE1 = 5424,
    IDC_STC_CREATED = 5415,
    IDC_CREATIONTIME = 5047,
    IDC_STC_LAST_CHANGE = 5420,
    IDC_WRITE_TIME = 5048,
    IDC_STC_LAST_ACCESS = 5421,
    IDC_LAST_ACCESS_TIME = 5049,
    IDC_STC_LINE2 = 5423,
    IDC_STC_MEDIA_TYPE = 5422,
    IDC_MEDIATYPE = 5050,
    IDC_TYPE_REL_INFO = 5051,
  };

  explicit CCommonFileInfoPage(CWnd* pParent = nullptr);
  // Waits for a folder count that still runs.
  ~CCommonFileInfoPage() override;

  virtual LONG AddRef();
  virtual LONG Release();

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\CommonFileInfoPage.ini"; }
  void MapLayoutControls() override;

  // The record to show; with `list` the records of a multi-file selection
  // and `record` their merged record.
  void SetSelection(CFileInfo* record, CFileInfoArray* list);

  const CString& GetSizeText() const { return m_strSize; }
  const CString& GetCreatedText() const { return m_strCreated; }
  const CString& GetChangedText() const { return m_strChanged; }
  const CString& GetLastAccessText() const { return m_strLastAccess; }
  const CString& GetMediaTypeText() const { return m_strMediaType; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnFolderContent(DWORD sizeLow, DWORD sizeHigh, DWORD folders, DWORD files, BOOL final) override;

 private:
  void ShowValues();

  volatile LONG m_lRefs = 0;
  CString m_strCreated;
  CString m_strLastAccess;
  CString m_strMediaType;
  CString m_strSize;
  CString m_strTypeInfo;
  CString m_strChanged;
};
