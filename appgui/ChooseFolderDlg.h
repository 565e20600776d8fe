#pragma once
// The folder choosers of the imports: a small skinned dialog that shows one
// remembered folder, lets the user pick another through the folder browser
// and remembers the answer per import kind in the per-user program ini
// (section "ChooseDirectory"); most kinds offer a box to skip the question
// from then on. Only an existing folder is accepted.

#include "appgui/JorvoDialog.h"
#include "foundation/OvPath.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"

class CChooseFolderDlg : public COVJorvoDialog {
 public:
  enum {
    IDD = 1641,
    IDC_BTN_BROWSE = 6276,
    IDC_CHK_NEVER_SHOW_AGAIN = 6801,
    IDC_TXT_PATH = 6802,
    IDC_EDIT_PATH = 6012,
    IDC_TXT_DESCRIPTION = 6830,
    IDC_CHK_SUBFOLDER = 6092,
    ID_HELP_BUTTON = 57670,
  };
  explicit CChooseFolderDlg(CWnd* pParent);

  void SetFolder(const OvOSAL::OvPath& folder) { m_folder = folder; }
  OvOSAL::OvPath GetFolder() const { return m_folder; }
  bool GetSubfolderResult() const { return m_nSubfolderResult != 0; }
  const OvOSAL::OvString& GetHelpTopicName() const { return m_helpTopic; }
  bool IsHelpShown() const { return m_bHelp; }
  UINT GetHelpContextId() const { return m_nHelpContext; }

  // The common options page's reset: each sets its never-show key to !show.
  static void SetShowImportCD(bool show);
  static void SetShowImportDownload(bool show);
  static void SetShowImportPortable(bool show);
  static void SetShowLirumStorageDownload(bool show);

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ChooseFolderDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  virtual bool ShouldShow() = 0;
  virtual void StoreFolder(const OvOSAL::OvPath& folder) = 0;
  virtual void StoreShowAgain(bool show) = 0;
  virtual bool OffersSubfolderOption() { return false; }
  virtual void OnSubfolderOption(int value) = 0;
  virtual int GetSubfolderFlag() { return 0; }
  virtual void CountOpened() = 0;
  virtual void CountConfirmed() = 0;

  // The remembered folder of a variant: filled from the conversion output
  // folder when empty; the dialog starts with it.
  void StartFrom(OvOSAL::OvPath& setting);
  void SetCaption(const OvOSAL::OvString& caption) { m_caption = caption; }
  void SetHelpTopicName(const wchar_t* topic) { m_helpTopic = topic; }
  void ShowHelp(UINT contextId) {
    m_bHelp = true;
    m_nHelpContext = contextId;
    EnableHelp(true);
  }
  void SetLabel(UINT stringId);
  void HideItem(UINT id);

 private:
  void OnBrowse();
  void ShowFolder();
  OvOSAL::OvString DisplayedFolder() const;

  COV_Static m_txtDescription;
  COV_Static m_txtPath;
  COV_Static m_editPath;
  COV_UniButton m_chkNeverShow;
  OvOSAL::OvPath m_folder;
  OvOSAL::OvString m_caption;
  int m_nSubfolderResult = 0;
  OvOSAL::OvString m_helpTopic;
  bool m_bHelp = false;
  UINT m_nHelpContext = 0;
};

// The music folder of a library import: always shown, with Help and without
// the never-show box.
class CChooseFolderImportDlg : public CChooseFolderDlg {
 public:
  CChooseFolderImportDlg(int subfolderFlag, CWnd* pParent);
  BOOL OnInitDialog() override;

 protected:
  bool ShouldShow() override { return true; }
  void StoreFolder(const OvOSAL::OvPath& folder) override;
  void StoreShowAgain(bool) override {}
  void OnSubfolderOption(int) override {}
  int GetSubfolderFlag() override { return m_nSubfolderFlag; }
  void CountOpened() override;
  void CountConfirmed() override;

 private:
  int m_nSubfolderFlag;
};

class CChooseFolderImportCDDlg : public CChooseFolderDlg {
 public:
  explicit CChooseFolderImportCDDlg(CWnd* pParent);

 protected:
  bool ShouldShow() override;
  void StoreFolder(const OvOSAL::OvPath& folder) override;
  void StoreShowAgain(bool show) override;
  void OnSubfolderOption(int) override {}
  int GetSubfolderFlag() override { return 1; }
  void CountOpened() override;
  void CountConfirmed() override;
};

class CChooseFolderImportDownloadDlg : public CChooseFolderDlg {
 public:
  explicit CChooseFolderImportDownloadDlg(CWnd* pParent);

 protected:
  bool ShouldShow() override;
  void StoreFolder(const OvOSAL::OvPath& folder) override;
  void StoreShowAgain(bool show) override;
  void OnSubfolderOption(int) override {}
  int GetSubfolderFlag() override { return 1; }
  void CountOpened() override;
  void CountConfirmed() override;
};

class CChooseFolderImportPortableDlg : public CChooseFolderDlg {
 public:
  explicit CChooseFolderImportPortableDlg(CWnd* pParent);
  BOOL OnInitDialog() override;

 protected:
  bool ShouldShow() override;
  void StoreFolder(const OvOSAL::OvPath& folder) override;
  void StoreShowAgain(bool show) override;
  void OnSubfolderOption(int) override {}
  void CountOpened() override;
  void CountConfirmed() override;
};

// The conversion output folder ("ENCODE" "AudioConversionPath"), set to the
// default output folder (the user's music folder) first when empty.
OvOSAL::OvString GetConversionOutputFolder();
