#pragma once
// The framework's exception objects. As in MFC they are thrown by pointer
// (`throw CMemoryException*`), caught by pointer and released with Delete().

#include "platform/mfc/Object.h"
#include "platform/win32/base/Types.h"

class CException : public CObject {
 public:
  DECLARE_DYNAMIC(CException)
  explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}
  // Frees a heap exception; a static one (auto-delete off) stays.
  void Delete() {
    if (m_bAutoDelete) delete this;
  }
  virtual BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const;

 protected:
  BOOL m_bAutoDelete;
};

class CSimpleException : public CException {
 public:
  DECLARE_DYNAMIC(CSimpleException)
  using CException::CException;
};

class CMemoryException : public CSimpleException {
 public:
  DECLARE_DYNAMIC(CMemoryException)
  using CSimpleException::CSimpleException;
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
};

class CResourceException : public CSimpleException {
 public:
  DECLARE_DYNAMIC(CResourceException)
  using CSimpleException::CSimpleException;
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
};

class CNotSupportedException : public CSimpleException {
 public:
  DECLARE_DYNAMIC(CNotSupportedException)
  using CSimpleException::CSimpleException;
};

class CInvalidArgException : public CSimpleException {
 public:
  DECLARE_DYNAMIC(CInvalidArgException)
  using CSimpleException::CSimpleException;
};

// An OLE/COM failure carried as its status code (MFC's afxdisp.h class; it
// lives here because the framework's core classes throw it too, e.g. a
// critical section that cannot be initialised).
class COleException : public CException {
 public:
  DECLARE_DYNAMIC(COleException)
  explicit COleException(LONG sc = 0) : m_sc(sc) {}
  // The status code of an exception: m_sc for a COleException, E_OUTOFMEMORY
  // for a memory exception, E_NOTIMPL for not supported, E_UNEXPECTED else.
  static LONG Process(const CException* exception);
  // The system's text for m_sc (FormatMessageW).
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

  LONG m_sc;
};

// Out of memory cannot allocate a new exception object, so MFC throws one
// preallocated, non-deleting instance; so do we.
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowInvalidArgException();
// E_OUTOFMEMORY throws the memory exception; any other code a new COleException*.
[[noreturn]] void AfxThrowOleException(LONG sc);
