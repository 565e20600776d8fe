#include "database/detail/SchemaSupport.h"

#include <cwctype>

#include "database/EngineLog.h"
#include "database/Errors.h"
#include "platform/win32/base/Text.h"

namespace ovdba::detail {

void ThrowEngineError(const char* context, const char* message, int32_t result) {
  ::ovdba::ThrowEngineError(ToWide(context).c_str(), OvOSAL::OvString(ToWide(message).c_str()), result);
}

bool SchemaLogEnabled(int level) { return IsLogged(level); }

void SchemaLog(int level, const std::wstring& text) { WriteLogEntry(level, text); }

std::string ToUtf8(const std::wstring& text) { return sonvera::win32::WideToUtf8(text); }
std::wstring ToWide(const std::string& text) { return sonvera::win32::Utf8ToWide(text); }

std::wstring TrimRight(const std::wstring& text) {
  size_t end = text.size();
  while (end > 0 && std::iswspace(static_cast<wint_t>(text[end - 1]))) --end;
  return text.substr(0, end);
}

void ExecuteSql(IBPP::Statement& statement, const std::wstring& sql) {
  try {
    statement->Execute(ToUtf8(sql));
  } catch (const IBPP::Exception& e) {
    // The failed statement goes to the log with the error (level 2).
    if (IsLogged(2)) CLogEntry(2) << L"Schema statement failed: " << sql << L"\n" << e;
    throw;
  }
}

void CommitAndStart(IBPP::Statement& statement) {
  IBPP::Transaction tr = statement->TransactionPtr();
  tr->Commit();
  tr->Start();
}

}  // namespace ovdba::detail
