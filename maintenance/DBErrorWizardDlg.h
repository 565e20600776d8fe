#pragma once
// "Datenbank - Fehlerbehebung": the five steps the library's error dialog
// offers behind "Fehler beheben ...", from the mildest repair to the most
// drastic one: start again, install a newer library version, restore one
// of the engine's automatic backups, delete the whole library, and the
// program's help and about box. A step that arranged its repair for the
// next start (a restore or deletion request in the user's program ini, the
// restart arguments) ends the program and the wizard with IDOK; from then
// on the repair-pending flag keeps every further error dialog away.
//
// The machine is never restarted: where a step would restart the system,
// the program ends and starts itself again, and the wizard says so.
//
// GUI thread only; every message box is modal to the page or the wizard.

#include <memory>
#include <string>
#include <vector>

#include "appgui/WizardDlg.h"
#include "maintenance/LibraryBackup.h"

class CDBErrorWizardDlg;

// What the wizard needs of the program; the application installs it.
// Without one the program ends without starting again, and the about box
// shows nothing. The program ends through the main window's "Beenden".
class IDBRepairHost {
 public:
  virtual ~IDBRepairHost() = default;
  // The program starts itself again with `arguments` once this run ended.
  virtual void SetRestartArguments(const wchar_t* arguments) = 0;
  virtual void ShowAboutBox() = 0;
};
// Returns the one it replaces; null removes it.
IDBRepairHost* SetDBRepairHost(IDBRepairHost* host);
IDBRepairHost* GetDBRepairHost();

class CDBErrorWizardPage_Base : public CWizardPageDlgBase {
 public:
  enum : UINT { IDC_STATIC1 = 5316, IDC_STATIC2 = 5317, IDC_BUTTON1 = 4428, IDC_BUTTON2 = 4429, IDC_LIST1 = 4347 };

  CDBErrorWizardPage_Base(UINT templateId, CDBErrorWizardDlg* wizard, const wchar_t* layoutFile);

  const wchar_t* GetLayoutFileName() const override { return m_layoutFile; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  // Uses the control's text as a format with `argument` in place of its
  // "%s" ("%%" is a percent sign; nothing else is taken as a format); a
  // missing control is left alone.
  void FormatControlText(UINT id, const wchar_t* argument);
  CDBErrorWizardDlg* Wizard() const { return m_pErrorWizard; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The page's buttons.
  virtual void OnButton1() {}
  virtual void OnButton2() {}
  int Ask(const std::wstring& text, UINT type);

 private:
  CDBErrorWizardDlg* m_pErrorWizard;
  const wchar_t* m_layoutFile;
};

class CDBErrorWizardPg_Restart : public CDBErrorWizardPage_Base {
 public:
  enum : UINT { IDD = 2251 };
  explicit CDBErrorWizardPg_Restart(CDBErrorWizardDlg* wizard);
  BOOL OnInitDialog() override;
  void OnRestartNow();

 protected:
  void OnButton1() override { OnRestartNow(); }
};

class CDBErrorWizardPg_Update : public CDBErrorWizardPage_Base {
 public:
  enum : UINT { IDD = 2255 };
  explicit CDBErrorWizardPg_Update(CDBErrorWizardDlg* wizard);
  // "install.cfg" [WEB] "MediaDB_DownloadLink"; empty when not set.
  static std::wstring DownloadLink();
  void OnUpdateNow();

 protected:
  void OnButton1() override { OnUpdateNow(); }
};

class CDBErrorWizardPg_Restore : public CDBErrorWizardPage_Base {
 public:
  enum : UINT { IDD = 2252 };
  // Backups 0 to 49 are offered.
  static constexpr int kMaxBackups = 50;
  explicit CDBErrorWizardPg_Restore(CDBErrorWizardDlg* wizard);
  BOOL OnInitDialog() override;
  void FillBackupList();
  void OnRestore();
  const std::vector<AutoBackupItem>& Backups() const { return m_backups; }

 protected:
  void OnButton1() override { OnRestore(); }

 private:
  std::vector<AutoBackupItem> m_backups;
};

class CDBErrorWizardPg_Delete : public CDBErrorWizardPage_Base {
 public:
  enum : UINT { IDD = 2253 };
  explicit CDBErrorWizardPg_Delete(CDBErrorWizardDlg* wizard);
  BOOL OnInitDialog() override;
  void OnDeleteLibrary();

 protected:
  void OnButton1() override { OnDeleteLibrary(); }
};

class CDBErrorWizardPg_Support : public CDBErrorWizardPage_Base {
 public:
  enum : UINT { IDD = 2254, kHelpTopic = 2256 };
  explicit CDBErrorWizardPg_Support(CDBErrorWizardDlg* wizard);
  BOOL OnInitDialog() override;
  void OnProgramHelp();
  void OnAbout();

 protected:
  void OnButton1() override { OnProgramHelp(); }
  void OnButton2() override { OnAbout(); }
};

class CDBErrorWizardDlg : public CWizardDlgBase {
 public:
  enum : UINT { IDD = 32537 };
  enum EPage : int { ePageRestart, ePageUpdate, ePageRestore, ePageDelete, ePageSupport, kPageCount };

  // Takes the start page from "ErrorWizardStartPage" and resets it to 0.
  explicit CDBErrorWizardDlg(CWnd* parent);
  ~CDBErrorWizardDlg() override;

  static void RegisterResources();

  void StartAtRestorePage();
  int GetStartPage() const { return m_nStartPage; }
  // Arranges the program's new start in place of the system's: the next
  // wizard starts on the following step, the program ends and starts again.
  void RestartWindows();
  // The end of a step that arranged its repair.
  void EndWithRepair();

 private:
  CDBErrorWizardPg_Restart m_restart;
  CDBErrorWizardPg_Update m_update;
  CDBErrorWizardPg_Restore m_restore;
  CDBErrorWizardPg_Delete m_delete;
  CDBErrorWizardPg_Support m_support;
};

// "ErrorWizardStartPage" (section "OVDB" of the user's program ini) back
// to 0; the database handler calls it once the library opened.
void ResetErrorWizardStartPage();
// The deletion a step asked for at the next start ("DeleteAllOnStart"):
// taken back first, carried out when `trusted` (the request comes from an
// ini only this user can write), a failure told. 1 when one was asked for.
int ProcessDeleteAllOnStart(bool trusted);
