#pragma once
// The library's error report: every engine error the user must learn about
// ends in ReportLibraryError, which turns the code into a message, writes
// the report file (the message, the code and the engine's last error, the
// database service's logs) and shows the small error dialog. From there the
// user ignores the code for the rest of the run, reads the whole report in
// the larger dialog and saves a copy of it.

#include <set>
#include <string>

#include "appgui/JorvoDialog.h"
#include "foundation/OvPath.h"
#include "foundation/ThreadSynchronizer.h"
#include "platform/win32/Windows.h"

class CMultiReq;

// Reports an engine error; `requests` (may be null) collects the messages
// of one operation so that each is shown once, `text` is a file name or a
// detail line (may be null). Any thread; nothing before or after the run.
void ReportLibraryError(HRESULT code, CMultiReq* requests, const wchar_t* text);

// The message of a code ("" for 0x8000000B and for codes without text);
// `stringId` gets the string it came from (0 for none).
std::wstring LibraryErrorMessage(HRESULT code, const wchar_t* text, UINT* stringId);
// "Error code: %x\n\n" and the engine's last error text.
std::wstring LibraryErrorDetails(HRESULT code);

struct LibraryErrorReport {
  std::wstring message;
  std::wstring details;
  std::wstring program;  // the program's short name
  std::wstring version;
  std::wstring databaseFolder;  // empty when unknown: no service logs
  SYSTEMTIME time{};            // local time
};
// The report as it is written: single-byte text (characters above U+00FF
// become "?"), the service logs copied up to their end or first NUL byte.
std::string LibraryErrorReportText(const LibraryErrorReport& report);
// Writes the report to `path`: into a new file beside it that then
// replaces it, so an existing link there is replaced, never followed.
bool WriteLibraryErrorReport(const std::wstring& path, const LibraryErrorReport& report);
// "ovdba_last_error.log" in the user's own configuration folder.
OvOSAL::OvPath GetLibraryErrorReportPath();

class CDBErrorDlg : public CJorvoDlg, public CThreadSynchronizer {
 public:
  enum : UINT {
    IDD = 32614,
    IDC_INFO_ICON = 4758,
    IDC_INFORMATION = 4788,
    IDC_EDIT = 4893,
    IDC_CHECK1 = 1764,
    IDC_BTN_SHOW_REPORT = 6230,
    IDC_BUTTON1 = 4428,
    IDC_SAVE = 4407,
    IDC_FRAME = 4673,
  };

  CDBErrorDlg(HRESULT code, const std::wstring& message, const std::wstring& details, int dontShowAgain,
              CWnd* parent = nullptr);
  CDBErrorDlg(const CDBErrorDlg& other, UINT templateId);
  ~CDBErrorDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\DBErrorDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnCancel() override;

  // The dialog sequence on the GUI thread: the report file, this dialog,
  // and the larger one when the user asked for the report.
  void ShowError();
  bool BuildReportText();

  HRESULT GetCode() const { return m_nCode; }
  const std::wstring& GetMessageText() const { return m_message; }
  const std::wstring& GetDetails() const { return m_details; }
  const OvOSAL::OvPath& GetReportPath() const { return m_reportPath; }
  void SetReportPath(const OvOSAL::OvPath& path) { m_reportPath = path; }

  // The codes ignored for the rest of the run; whether a dialog is shown.
  static std::set<HRESULT>& IgnoredCodes();
  static bool IsShowing();
  // Set by the repair: no error dialog until the program ends.
  static bool& RepairPending();
  static void RegisterResources();

  // When set, the heap object deletes itself after its dialogs ran.
  bool m_bDeleteAfterShow = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnSynchronize(DWORD argument) override;
  void OnSynchronized(bool ran) override;
  void ReadControls();
  virtual void OnSave() {}
  // "Fehler beheben ...": the repair wizard, on its restore step for a
  // damaged library file; a wizard that arranged a repair ends this dialog.
  virtual void OnFixError();

  int m_nDontShowAgain;
  std::wstring m_message;
  std::wstring m_details;
  OvOSAL::OvPath m_reportPath;
  HRESULT m_nCode;
};

class CDBErrorExtDlg : public CDBErrorDlg {
 public:
  enum : UINT { IDD = 32615 };
  explicit CDBErrorExtDlg(const CDBErrorDlg& shown) : CDBErrorDlg(shown, IDD) { SetHelpTopicName(L"DB_ErrorExt"); }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\DBErrorExtDlg.ini"; }
  void MapLayoutControls() override;

 protected:
  void OnSave() override;
};
