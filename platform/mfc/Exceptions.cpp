#include "platform/mfc/Exceptions.h"

#include <cwchar>

namespace {

BOOL CopyMessage(const wchar_t* text, LPWSTR error, UINT maxError) {
  if (!error || maxError == 0) return FALSE;
  std::wcsncpy(error, text, maxError - 1);
  error[maxError - 1] = 0;
  return TRUE;
}

}  // namespace

BOOL CException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  if (error && maxError) error[0] = 0;
  return FALSE;
}

BOOL CMemoryException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  return CopyMessage(L"Nicht genügend Arbeitsspeicher.", error, maxError);
}

BOOL CResourceException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  return CopyMessage(L"Eine erforderliche Ressource war nicht verfügbar.", error, maxError);
}

void AfxThrowMemoryException() {
  static CMemoryException instance(FALSE);
  throw &instance;
}

void AfxThrowResourceException() {
  static CResourceException instance(FALSE);
  throw &instance;
}

void AfxThrowNotSupportedException() {
  static CNotSupportedException instance(FALSE);
  throw &instance;
}

void AfxThrowInvalidArgException() {
  static CInvalidArgException instance(FALSE);
  throw &instance;
}
