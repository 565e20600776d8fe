#pragma once
// Helpers of the schema's server tests: statements on a test database and
// isql-fb as an independent judge of what the schema created.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ibpp/Ibpp.h"

namespace ovdba::schematest {

// A fresh database (page 16384, UTF8) and its file path on the server.
struct TestDatabase {
  IBPP::Database db;
  std::string path;
};
TestDatabase MakeDatabase(const std::string& base);

// One statement in its own committed transaction.
void Exec(IBPP::Database db, const std::string& sql);
// The first column of every row (NULL as std::nullopt).
std::vector<std::optional<std::string>> Column(IBPP::Database db, const std::string& sql);
// The first column of the first row; std::nullopt for NULL or no row.
std::optional<std::string> Scalar(IBPP::Database db, const std::string& sql);
int64_t Count(IBPP::Database db, const std::string& sql);
// Runs one statement in a write transaction and commits; the first column
// of its row (EXECUTE PROCEDURE, a selectable procedure, a SELECT) or
// std::nullopt.
std::optional<std::string> Value(IBPP::Database db, const std::string& sql);
int64_t IntValue(IBPP::Database db, const std::string& sql);

// A fresh database that the schema verification has built.
TestDatabase VerifiedDatabase(const std::string& base);

// Runs isql-fb on the database with the script in a temporary file; the
// login travels in ISC_USER/ISC_PASSWORD, never on the command line.
std::string RunIsql(const std::string& databasePath, const std::string& script);
// isql-fb's answer for a query of one text column R: one line per row,
// trimmed, sorted.
std::vector<std::string> IsqlColumnRows(const std::string& databasePath, const std::string& query);

// What the engine log receives at level 4 while `work` runs.
std::string EngineLogOf(const std::function<void()>& work);
// How often `part` stands in `text` (each occurrence after the last).
size_t Occurrences(const std::string& text, const std::string& part);

}  // namespace ovdba::schematest
