/*
 * Keeps the process-wide application object and drives a program from start to exit. Constructing
 * a CWinApp publishes it through g_app and as the constructing thread's CWinThread, so it must
 * exist before AfxWinMain runs, which otherwise returns -1. AfxWinMain has AfxWinInit record names
 * and start parameters, then calls the virtual InitApplication, InitInstance and Run. The profile
 * methods reach the registry through GetAppRegistryKey and GetSectionKey and close the key they
 * get before returning.
 */
#include "platform/mfc/WinApp.h"

#include <cstdlib>
#include <cwchar>
#include <vector>

#include "platform/mfc/ModuleState.h"
#include "platform/mfc/Wnd.h"
#include "platform/mfc/detail/ThreadState.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/process/Modules.h"

// The window layer's message box, referred to weakly: it does not exist yet.
int MessageBoxW(HWND hwnd, LPCWSTR text, LPCWSTR caption, UINT type) __attribute__((weak));

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {
// Does not own the object: the constructor sets it and the destructor of the object it names
// clears it.
CWinApp* g_app = nullptr;

// Stores a private copy in a field that owns malloc'ed memory; a null value just clears the field.
// The old string is freed before the copy is made, so value must not point into it.
void Replace(LPCTSTR& field, LPCTSTR value) {
  free(const_cast<LPTSTR>(field));
  field = value != nullptr ? wcsdup(value) : nullptr;
}
}  // namespace

CWinApp* AfxGetApp() { return g_app; }
LPCTSTR AfxGetAppName() { return g_app != nullptr ? g_app->m_pszAppName : nullptr; }

CWinApp::CWinApp(LPCTSTR lpszAppName) {
  if (lpszAppName != nullptr) Replace(m_pszAppName, lpszAppName);
  // The application object is the main thread's CWinThread and is never
  // deleted by the framework.
  m_bAutoDelete = FALSE;
  g_app = this;
  // The thread that makes the application object is its thread.
  sonvera::mfc::detail::State().thread = this;
}

CWinApp::~CWinApp() {
  Replace(m_pszAppName, nullptr);
  Replace(m_pszRegistryKey, nullptr);
  Replace(m_pszProfileName, nullptr);
  Replace(m_pszExeName, nullptr);
  // A later application object may have taken the pointer over; then it stays with that one.
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

int CWinApp::Run() {
  // Without a main window nothing would ever end the loop.
  if (m_pMainWnd == nullptr) AfxPostQuitMessage(0);
  return CWinThread::Run();
}

// Runs two idle rounds: count 0 updates the command states and answers TRUE, count 1 frees
// temporary objects and answers FALSE. The base answers are dropped because CWinThread::OnIdle
// already answers FALSE for 0, which would cancel the second round.
BOOL CWinApp::OnIdle(LONG lCount) {
  if (lCount <= 0)
    CWinThread::OnIdle(lCount);
  else if (lCount == 1)
    CWinThread::OnIdle(lCount);
  return lCount < 1;
}

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  // Having no application object is not an error here; there is just nothing to record into.
  if (app == nullptr) return TRUE;
  app->m_hInstance = hInstance != nullptr ? hInstance : AfxGetInstanceHandle();
  app->m_lpCmdLine = lpCmdLine;
  app->m_nCmdShow = nCmdShow;
  // Names the program set itself are kept. A missing one comes from the module path: a file
  // Tool.exe gives Tool for both.
  if (app->m_pszExeName == nullptr || app->m_pszAppName == nullptr) {
    wchar_t path[1024] = {};
    GetModuleFileNameW(nullptr, path, 1024);
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
      if (*p == L'\\' || *p == L'/') name = p + 1;
    std::wstring stem(name);
    // Cuts at the last dot, so my.tool.exe becomes my.tool; a name without a dot is kept whole.
    if (auto dot = stem.rfind(L'.'); dot != std::wstring::npos) stem.resize(dot);
    if (app->m_pszExeName == nullptr) app->m_pszExeName = wcsdup(stem.c_str());
    if (app->m_pszAppName == nullptr) app->m_pszAppName = wcsdup(stem.c_str());
  }
  // A profile name or registry key chosen in the application's constructor survives. Otherwise
  // Tool gives Tool.INI; m_pszExeName was filled by the block above if it was null.
  if (app->m_pszProfileName == nullptr && app->m_pszRegistryKey == nullptr) {
    std::wstring ini = std::wstring(app->m_pszExeName) + L".INI";
    app->m_pszProfileName = wcsdup(ini.c_str());
  }
  return TRUE;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr || !AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) || !app->InitApplication())
    return -1;
  if (!app->InitInstance()) {
    // The window goes down before ExitInstance is asked for the code. Run is skipped, so no loop
    // reads the quit message that destroying the main window posts.
    if (app->m_pMainWnd != nullptr) app->m_pMainWnd->DestroyWindow();
    return app->ExitInstance();
  }
  return app->Run();
}

// ---- profile ----

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
  Replace(m_pszRegistryKey, lpszRegistryKey);
  // The application name must be set by now, as it is once AfxWinInit has run. The copy also
  // replaces the .INI name made there.
  Replace(m_pszProfileName, m_pszAppName);
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
  CString key;
  key.LoadString(nIDRegistryKey);
  SetRegistryKey(key.GetString());
}

HKEY CWinApp::GetAppRegistryKey() {
  if (m_pszRegistryKey == nullptr || m_pszProfileName == nullptr) return nullptr;
  HKEY software = nullptr, company = nullptr, app = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_WRITE | KEY_READ, &software) == ERROR_SUCCESS) {
    DWORD disposition = 0;
    if (RegCreateKeyExW(software, m_pszRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ,
                        nullptr, &company, &disposition) == ERROR_SUCCESS) {
      RegCreateKeyExW(company, m_pszProfileName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr,
                      &app, &disposition);
    }
  }
  // An open key does not depend on its parents' handles, so these can close before app is
  // returned. The null starting values show which steps got through.
  if (software != nullptr) RegCloseKey(software);
  if (company != nullptr) RegCloseKey(company);
  return app;
}

// Creates a missing section for readers too, so asking for a value in an unknown section leaves an
// empty key behind. The caller closes the result; null means failure.
HKEY CWinApp::GetSectionKey(LPCTSTR lpszSection) {
  HKEY app = GetAppRegistryKey();
  if (app == nullptr) return nullptr;
  HKEY section = nullptr;
  DWORD disposition = 0;
  RegCreateKeyExW(app, lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr, &section,
                  &disposition);
  RegCloseKey(app);
  return section;
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
  if (m_pszRegistryKey == nullptr) return static_cast<UINT>(nDefault);
  HKEY key = GetSectionKey(lpszSection);
  if (key == nullptr) return static_cast<UINT>(nDefault);
  DWORD value = 0, type = 0, size = sizeof(value);
  LSTATUS status = RegQueryValueExW(key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(key);
  // The value must be a four-byte REG_DWORD, else the default stands. A stored -1 comes back as
  // 0xFFFFFFFF, which is -1 again once cast to int.
  if (status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value)) return value;
  return static_cast<UINT>(nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
  if (m_pszRegistryKey == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  HKEY key = GetSectionKey(lpszSection);
  if (key == nullptr) return FALSE;
  DWORD value = static_cast<DWORD>(nValue);
  LSTATUS status = RegSetValueExW(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
  CString fallback(lpszDefault != nullptr ? lpszDefault : L"");
  if (m_pszRegistryKey == nullptr) return fallback;
  HKEY key = GetSectionKey(lpszSection);
  if (key == nullptr) return fallback;
  DWORD type = 0, size = 0;
  // The first query asks for type and size alone, so the buffer can be made to measure.
  LSTATUS status = RegQueryValueExW(key, lpszEntry, nullptr, &type, nullptr, &size);
  CString result = fallback;
  if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // size counts bytes, and the extra element keeps the text terminated even if the stored value
    // has no terminator. With a two-byte wchar_t, "ab" stored with its terminator is 6 bytes and
    // gets 4 elements.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    status = RegQueryValueExW(key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
    if (status == ERROR_SUCCESS) result = CString(buffer.data());
  }
  RegCloseKey(key);
  return result;
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
  if (m_pszRegistryKey == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  LSTATUS status;
  // The section is deleted through its parent key; GetSectionKey would first create it when
  // missing.
  if (lpszEntry == nullptr) {
    HKEY app = GetAppRegistryKey();
    if (app == nullptr) return FALSE;
    status = RegDeleteKeyW(app, lpszSection);
    RegCloseKey(app);
    return status == ERROR_SUCCESS;
  }
  HKEY key = GetSectionKey(lpszSection);
  if (key == nullptr) return FALSE;
  if (lpszValue == nullptr) {
    status = RegDeleteValueW(key, lpszEntry);
  } else {
    // The terminator is part of the stored value: "ab" is written as three characters.
    DWORD bytes = static_cast<DWORD>((wcslen(lpszValue) + 1) * sizeof(wchar_t));
    status = RegSetValueExW(key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue), bytes);
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes) {
  *ppData = nullptr;
  *pBytes = 0;
  if (m_pszRegistryKey == nullptr) return FALSE;
  HKEY key = GetSectionKey(lpszSection);
  if (key == nullptr) return FALSE;
  DWORD type = 0, size = 0;
  LSTATUS status = RegQueryValueExW(key, lpszEntry, nullptr, &type, nullptr, &size);
  if (status == ERROR_SUCCESS && type == REG_BINARY) {
    // An empty value still gets a one-byte block, so the result is TRUE with a non-null *ppData
    // and *pBytes 0.
    auto* data = new BYTE[size > 0 ? size : 1];
    status = RegQueryValueExW(key, lpszEntry, nullptr, &type, data, &size);
    if (status == ERROR_SUCCESS) {
      *ppData = data;
      *pBytes = size;
    } else {
      delete[] data;
    }
  }
  RegCloseKey(key);
  return *ppData != nullptr;
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes) {
  if (m_pszRegistryKey == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  HKEY key = GetSectionKey(lpszSection);
  if (key == nullptr) return FALSE;
  LSTATUS status = RegSetValueExW(key, lpszEntry, 0, REG_BINARY, pData, nBytes);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// ---- message boxes ----

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT) {
  // An undefined weak function has a null address, so this test must come before the call.
  if (MessageBoxW == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  CWnd* owner = AfxGetMainWnd();
  return MessageBoxW(owner != nullptr ? owner->GetSafeHwnd() : nullptr, lpszText, AfxGetAppName(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  if (!text.LoadString(nIDPrompt)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // The default of -1 selects the prompt's own id as the help id; the overload called here ignores
  // that argument.
  return AfxMessageBox(text.GetString(), nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}
