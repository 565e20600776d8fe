#pragma once
// CWinApp: the program's one application object (a CWinThread for the main
// thread) and its profile. With SetRegistryKey the profile lives in the
// registry under HKEY_CURRENT_USER\Software\<key>\<profile name>\<section>;
// without it in the file m_pszProfileName names (the private-profile
// functions, which this layer does not have: reads give the default and
// writes fail with ERROR_NOT_SUPPORTED).

#include "platform/mfc/String.h"
#include "platform/mfc/WinThread.h"
#include "platform/win32/registry/Registry.h"

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)

 public:
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitApplication();
  BOOL InitInstance() override;
  int ExitInstance() override;
  int Run() override;
  BOOL OnIdle(LONG lCount) override;

  // Profile names, set once (copies owned by the object, freed with free()
  // as the framework's own are: a program that replaces one frees the old
  // value and assigns a wcsdup'ed new one).
  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszRegistryKey = nullptr;
  LPCTSTR m_pszProfileName = nullptr;
  LPCTSTR m_pszExeName = nullptr;
  HINSTANCE m_hInstance = nullptr;
  LPTSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;

  // Moves the profile to the registry: the key (usually the maker's name)
  // and the application's name as the profile name.
  void SetRegistryKey(LPCTSTR lpszRegistryKey);
  void SetRegistryKey(UINT nIDRegistryKey);
  // HKEY_CURRENT_USER\Software\<key>\<profile>, made when missing; NULL
  // without a registry key. The caller closes it.
  HKEY GetAppRegistryKey();
  HKEY GetSectionKey(LPCTSTR lpszSection);

  UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
  BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
  CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
  // A NULL entry deletes the section, a NULL value deletes the entry.
  BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
  // *ppData receives new[]'ed bytes for delete[].
  BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
  BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);
};

// The application object, or NULL before it is constructed.
CWinApp* AfxGetApp();
LPCTSTR AfxGetAppName();
// Records the instance, command line and show command in the application
// object and names it after the program when it has no name yet.
BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
// The framework's main: AfxWinInit, InitApplication, InitInstance, then
// Run (or ExitInstance when InitInstance fails); the exit code.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);

// A message box through the window layer's MessageBoxW. The layer has none
// yet: then nothing is shown and the answer is 0 with ERROR_NOT_SUPPORTED.
int AfxMessageBox(LPCTSTR lpszText, UINT nType = 0, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = 0, UINT nIDHelp = static_cast<UINT>(-1));
