#pragma once
// Small helpers the schema objects share: executing wide statement texts,
// committing and restarting the verification transaction, raising the
// engine's own exception and writing to the engine log.

#include <cstdint>
#include <string>

#include "platform/ibpp/Ibpp.h"

namespace ovdba::detail {

// The engine's exception: result code, SQL code -99999, message, context.
[[noreturn]] void ThrowEngineError(const char* context, const char* message, int32_t result);

// An entry of the engine log at the given level (2 errors, 3 warnings,
// 4 information).
void SchemaLog(int level, const std::wstring& text);
bool SchemaLogEnabled(int level);

std::string ToUtf8(const std::wstring& text);
std::wstring ToWide(const std::string& text);
std::wstring TrimRight(const std::wstring& text);

// Prepares and executes a statement text on the statement.
void ExecuteSql(IBPP::Statement& statement, const std::wstring& sql);
// Commits the statement's transaction and starts it again.
void CommitAndStart(IBPP::Statement& statement);

}  // namespace ovdba::detail
