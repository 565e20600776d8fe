#pragma once
// The 11 database exceptions the triggers and procedures raise, and the
// mapping of a raised one back to the engine's result code.

#include <memory>
#include <vector>

#include "database/NamedObject.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

class CDBException : public CNamedObject {
 public:
  CDBException(const wchar_t* name, const wchar_t* message, HRESULT code)
      : CNamedObject(name), m_message(message), m_code(code) {}
  ~CDBException() override = default;
  // CREATE EXCEPTION name 'message'; when missing. An existing exception
  // keeps its stored message.
  void Create(IBPP::Statement& statement, CDBAccess* connection) override;
  const wchar_t* GetMessage() const { return m_message; }
  HRESULT GetCode() const { return m_code; }

 private:
  const wchar_t* m_message;
  HRESULT m_code;
};

class CDBExceptions : public CNamedObjects {
 public:
  CDBExceptions();
  ~CDBExceptions() override;
  // For an error with Firebird's user-exception code (335544517) whose text
  // holds an exception's name and message: that exception's code; else
  // 0x80000000 (logged at level 3).
  HRESULT GetErrorCode(const IBPP::Exception& error) const;

 private:
  std::vector<std::unique_ptr<CDBException>> m_exceptions;
};

}  // namespace ovdba
