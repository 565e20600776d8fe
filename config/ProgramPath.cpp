#include "config/ProgramPath.h"

#include <clocale>
#include <cstdlib>

#include "platform/crt/Strings.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/WideCrt.h"
#include "platform/win32/process/Modules.h"

using OvOSAL::OvAString;
using OvOSAL::OvString;
using OvOSAL::OvWString;

OvString GetProgramFilePath() {
  wchar_t buffer[MAX_PATH + 1] = {};
  OvString result;
  bool found = false;
  SetLastError(ERROR_SUCCESS);
  DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  if (length != 0 && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    found = true;
    if (buffer[0] != 0) {
      // The long form, also when the program was started through an 8.3
      // path; the module's own text when that cannot be had.
      wchar_t longPath[MAX_PATH + 1] = {};
      DWORD longLength = GetLongPathNameW(buffer, longPath, MAX_PATH);
      result = (longLength >= 1 && longLength <= MAX_PATH) ? OvString(longPath) : OvString(buffer);
    }
  }
  if (!found) {
    wchar_t* program = nullptr;
    if (_get_wpgmptr(&program) == 0 && program && *program) {
      result = program;
      found = true;
    }
  }
  if (!found) {
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD tempLength = GetTempPathW(MAX_PATH, temp);
    if (tempLength >= 1 && tempLength <= MAX_PATH) {
      result = temp;
      result += L"TheProgram.exe";
    } else {
      result = L"C:\\TheProgram.exe";
    }
  }
  return result;
}

OvString GetFilePathInProgramFolder(const wchar_t* fileName) {
  OvString program = GetProgramFilePath();
  wchar_t drive[3] = {};
  wchar_t dir[256] = {};
  _wsplitpath_s(program, drive, 3, dir, 256, nullptr, 0, nullptr, 0);
  wchar_t path[MAX_PATH + 1] = {};
  if (_wmakepath_s(path, MAX_PATH, drive, dir, fileName ? fileName : L"", nullptr) != 0) return OvString();
  return OvString(path);
}

OvAString MakeAnsiFilePath(const wchar_t* path, bool forWriting) {
  OvAString result(OvOSAL::eCodepageAnsi, OvOSAL::eCodepageAnsi);
  if (!path || !*path) return result;
  HANDLE file = CreateFileW(path, forWriting ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, nullptr,
                            forWriting ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return result;
  CloseHandle(file);
  result = path;
  // The code page may not show every character: the converted text must
  // still name the file.
  OvWString back(static_cast<const char*>(result), OvOSAL::eCodepageAnsi);
  if (GetFileAttributesW(back) != INVALID_FILE_ATTRIBUTES) return result;
  DWORD needed = GetShortPathNameW(path, nullptr, 0);
  if (needed == 0) {
    result = "";
    return result;
  }
  std::wstring shortPath(needed + 1, L'\0');
  DWORD got = GetShortPathNameW(path, shortPath.data(), needed + 1);
  if (got == 0 || got > needed) {
    result = "";
    return result;
  }
  shortPath.resize(got);
  result = shortPath.c_str();
  OvWString check(static_cast<const char*>(result), OvOSAL::eCodepageAnsi);
  if (GetFileAttributesW(check) == INVALID_FILE_ATTRIBUTES) result = "";
  return result;
}

CLocaleScope::CLocaleScope(int category, const char* locale) : m_category(category), m_previous(nullptr) {
  const char* current = setlocale(category, nullptr);
  if (current) m_previous = _strdup(current);
  setlocale(category, locale);
}

CLocaleScope::~CLocaleScope() {
  if (m_previous) {
    setlocale(m_category, m_previous);
    free(m_previous);
  }
}
