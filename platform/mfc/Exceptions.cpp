/*
 * Supplies the message texts and the throw helpers of the framework's exception classes. The
 * helpers for simple exceptions throw the address of one static object per class, while an OLE
 * failure gets a new heap object with its status code. A handler can treat both alike, because
 * Delete() frees only the auto-deleting kind.
 */
#include "platform/mfc/Exceptions.h"

#include <cwchar>

#include "platform/win32/base/Errors.h"

namespace {

BOOL CopyMessage(const wchar_t* text, LPWSTR error, UINT maxError) {
  if (!error || maxError == 0) return FALSE;
  // wcsncpy writes no terminator when it truncates, so the last element is set by hand: with
  // maxError 5 the caller gets four characters and the zero.
  std::wcsncpy(error, text, maxError - 1);
  error[maxError - 1] = 0;
  return TRUE;
}

}  // namespace

BOOL CException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  // Classes without an override report no text, and the emptied buffer keeps a caller that ignores
  // FALSE from showing stale content.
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

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(COleException, CException)

LONG COleException::Process(const CException* exception) {
  if (!exception) return E_UNEXPECTED;
  // The runtime class check makes the downcast valid. A CFileException matches none of these tests
  // and ends as E_UNEXPECTED.
  if (exception->IsKindOf(RUNTIME_CLASS(COleException))) return static_cast<const COleException*>(exception)->m_sc;
  if (exception->IsKindOf(RUNTIME_CLASS(CMemoryException))) return E_OUTOFMEMORY;
  if (exception->IsKindOf(RUNTIME_CLASS(CNotSupportedException))) return E_NOTIMPL;
  return E_UNEXPECTED;
}

BOOL COleException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  if (!error || maxError == 0) return FALSE;
  wchar_t text[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(m_sc), 0, text, 512, nullptr);
  while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r')) --n;
  text[n] = 0;
  error[0] = 0;
  // Unlike CFileException there is no fallback text, so a code unknown to the system gives FALSE
  // and an empty string.
  if (n == 0) return FALSE;
  std::wcsncpy(error, text, maxError - 1);
  error[maxError - 1] = 0;
  return TRUE;
}

void AfxThrowOleException(LONG sc) {
  if (sc == E_OUTOFMEMORY) AfxThrowMemoryException();
  throw new COleException(sc);
}
