#pragma once
// The framework's exception objects. As in MFC they are thrown by pointer
// (`throw CMemoryException*`), caught by pointer and released with Delete().

#include "platform/win32/base/Types.h"

class CObject {
 public:
  virtual ~CObject() = default;
};

class CException : public CObject {
 public:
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
  using CException::CException;
};

class CMemoryException : public CSimpleException {
 public:
  using CSimpleException::CSimpleException;
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
};

class CResourceException : public CSimpleException {
 public:
  using CSimpleException::CSimpleException;
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
};

class CNotSupportedException : public CSimpleException {
 public:
  using CSimpleException::CSimpleException;
};

class CInvalidArgException : public CSimpleException {
 public:
  using CSimpleException::CSimpleException;
};

// Out of memory cannot allocate a new exception object, so MFC throws one
// preallocated, non-deleting instance; so do we.
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowInvalidArgException();
