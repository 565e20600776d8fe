/*
 * Ends the Windows session on request, wraps a few shell calls and finds the language of the
 * program's resources. Ending the session takes two calls: RequestWindowsShutdown enables the
 * privilege, remembers kind and force and posts the quit message, and ShutDownWindows later turns
 * what was remembered into ExitWindowsEx flags. The language search runs three enumerations in
 * turn, for type, name and language, which share one LanguageSearch. A language found in the
 * resource module is cached until ResetResourceLanguage clears it.
 */
#include "app/SystemServices.h"

#include <string>

#include "platform/mfc/ModuleState.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/process/ExitWindows.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/security/Token.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/system/Uuid.h"

namespace {

int g_shutdownKind = 0;
bool g_shutdownForced = false;
WORD g_resourceLanguage = 0;

}  // namespace

// Works on the process's own token, so the privilege stays enabled after the handle is closed. The
// lookup turns the name into the LUID that the adjustment needs; when it fails, the adjustment is
// skipped.
bool EnablePrivilege(const wchar_t* name) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool ok = LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid) &&
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  CloseHandle(token);
  return ok;
}

bool RequestWindowsShutdown(int kind, bool force, int exitCode) {
  // The privilege comes first, so a refusal leaves an earlier request as it was and posts no quit
  // message.
  if (!EnablePrivilege(SE_SHUTDOWN_NAME)) return false;
  g_shutdownKind = kind;
  g_shutdownForced = force;
  if (kind != eShutdownNone) PostQuitMessage(exitCode);
  return true;
}

int GetRequestedShutdownKind() { return g_shutdownKind; }
bool IsRequestedShutdownForced() { return g_shutdownForced; }

bool ShutDownWindows() {
  UINT flags;
  switch (g_shutdownKind) {
    case eShutdownLogOff: flags = EWX_LOGOFF; break;
    case eShutdownPowerOff: flags = EWX_POWEROFF; break;
    case eShutdownRestart: flags = EWX_REBOOT; break;
    case eShutdownHalt: flags = EWX_SHUTDOWN; break;
    // Kind 0 and numbers outside the enum end here; RequestWindowsShutdown stores whatever kind it
    // is given.
    default: return false;
  }
  if (g_shutdownForced) flags |= EWX_FORCE;
  return ExitWindowsEx(flags, 0) != FALSE;
}

int ShellFileOperation(SHFILEOPSTRUCTW* operation) { return SHFileOperationW(operation); }

// ---- display names ----

CStrRetHolder::CStrRetHolder(IMalloc* allocator) : m_allocator(allocator) {
  if (m_allocator)
    m_allocator->AddRef();
  else if (FAILED(SHGetMalloc(&m_allocator)))
    m_allocator = nullptr;
}

CStrRetHolder::~CStrRetHolder() {
  if (m_record) {
    // The wide text is a block of its own and has to go before the record that points to it.
    // GetText clears m_record after freeing, so the destructor does not free the same record
    // again.
    if (m_record->uType == STRRET_WSTR) CoTaskMemFree(m_record->pOleStr);
    if (m_allocator) m_allocator->Free(m_record);
  }
  if (m_allocator) m_allocator->Release();
}

STRRET* CStrRetHolder::GetBuffer() {
  if (!m_record && m_allocator) {
    m_record = static_cast<STRRET*>(m_allocator->Alloc(sizeof(STRRET)));
    if (m_record) {
      // Starts the record as a type without a pointer: if nobody fills it, GetText gives empty
      // text and the destructor frees no stray pOleStr.
      m_record->uType = STRRET_OFFSET;
      m_record->uOffset = 0;
    }
  }
  return m_record;
}

const OvOSAL::OvString& CStrRetHolder::GetText() {
  if (!m_record) return m_text;
  if (m_record->uType == STRRET_WSTR) {
    m_text = m_record->pOleStr ? m_record->pOleStr : L"";
    CoTaskMemFree(m_record->pOleStr);
  } else if (m_record->uType == STRRET_CSTR) {
    wchar_t wide[MAX_PATH];
    const int n = MultiByteToWideChar(CP_ACP, 0, m_record->cStr, -1, wide, MAX_PATH);
    m_text = n > 0 ? wide : L"";
  } else {
    m_text = L"";
  }
  if (m_allocator) m_allocator->Free(m_record);
  m_record = nullptr;
  return m_text;
}

void FreePidl(LPITEMIDLIST& holder) {
  if (!holder) return;
  IMalloc* allocator = nullptr;
  if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
    allocator->Free(holder);
    allocator->Release();
  } else {
    CoTaskMemFree(holder);
  }
  holder = nullptr;
}

// ---- resource language ----

namespace {

struct LanguageSearch {
  LPCWSTR type = nullptr;
  std::wstring name;
  bool nameIsId = false;
  WORD nameId = 0;
  WORD language = 0;
  bool found = false;
  bool needPrimary = false;
};

// Returning FALSE stops the enumeration at the first match. FindModuleLanguage reads the outcome
// from the struct, not from the return value of the enumeration.
BOOL TakeType(HMODULE, LPWSTR type, LONG_PTR param) {
  auto* search = reinterpret_cast<LanguageSearch*>(param);
  if (type == RT_MENU || type == RT_DIALOG || type == RT_STRING) {
    search->type = type;
    return FALSE;
  }
  return TRUE;
}

BOOL TakeName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  auto* search = reinterpret_cast<LanguageSearch*>(param);
  if (IS_INTRESOURCE(name)) {
    search->nameIsId = true;
    search->nameId = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  } else {
    // Kept as a copy, because the language enumeration needs the name after this callback has
    // returned.
    search->name = name;
    // "#123" names the resource with that id.
    if (search->name.size() > 1 && search->name[0] == L'#') {
      search->nameIsId = true;
      search->nameId = static_cast<WORD>(std::wcstoul(search->name.c_str() + 1, nullptr, 10));
    }
  }
  return FALSE;
}

// The low ten bits are the primary language: 0x0407 & 0x3FF is 7 and is taken, while 0x0400 &
// 0x3FF is 0 and is passed over when needPrimary is set.
BOOL TakeLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  auto* search = reinterpret_cast<LanguageSearch*>(param);
  // A language library must name a real language; the active module's
  // first language counts whatever it is.
  if (search->needPrimary && (language & 0x3FF) == 0) return TRUE;
  search->language = language;
  search->found = true;
  return FALSE;
}

}  // namespace

bool FindModuleLanguage(HMODULE module, bool anyPrimary, WORD& language) {
  LanguageSearch search;
  search.needPrimary = !anyPrimary;
  EnumResourceTypesW(module, TakeType, reinterpret_cast<LONG_PTR>(&search));
  if (!search.type) return false;
  EnumResourceNamesW(module, search.type, TakeName, reinterpret_cast<LONG_PTR>(&search));
  if (!search.nameIsId && search.name.empty()) return false;
  LPCWSTR name = search.nameIsId ? MAKEINTRESOURCEW(search.nameId) : search.name.c_str();
  EnumResourceLanguagesW(module, search.type, name, TakeLanguage, reinterpret_cast<LONG_PTR>(&search));
  if (!search.found) return false;
  language = search.language;
  return true;
}

WORD GetResourceLanguageId() {
  // Zero also marks the language as not yet known, so a search that fails or finds language 0 runs
  // again on the next call.
  if (g_resourceLanguage != 0) return g_resourceLanguage;
  WORD language = 0;
  if (FindModuleLanguage(AfxGetResourceHandle(), true, language)) g_resourceLanguage = language;
  return g_resourceLanguage;
}

void GetResourceLanguage(WORD& primary, WORD& subLanguage) {
  const WORD id = GetResourceLanguageId();
  primary = static_cast<WORD>(id & 0x3FF);
  // For example, 0x0407 splits into primary 7 and sub-language 1.
  subLanguage = static_cast<WORD>(id >> 10);
}

void ResetResourceLanguage() { g_resourceLanguage = 0; }
