/*
 * Runs SQL against the test server and hands the answers back as plain strings, so that tests
 * compare text and not library objects. Column reads in a read-only transaction and feeds Scalar
 * and Count, while Value commits what its statement changed and feeds IntValue. RunIsql asks the
 * same server through a separate process, and IsqlColumnRows parses what that process printed.
 * Scripts, outputs and logs are files under the test root, numbered by plain static counters, so
 * these helpers expect calls from one thread at a time.
 */
#include "database/tests/SchemaTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "database/DBDesign.h"
#include "database/EngineLog.h"
#include "database/testing/ServerFixture.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace ovdba::schematest {

TestDatabase MakeDatabase(const std::string& base) {
  TestDatabase t;
  t.db = sonvera::dbtest::NewDatabase(base);
  t.path = t.db->DatabaseName();
  return t;
}

void Exec(IBPP::Database db, const std::string& sql) { sonvera::dbtest::Execute(db, sql); }

std::vector<std::optional<std::string>> Column(IBPP::Database db, const std::string& sql) {
  IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, tr);
  st->Execute(sql);
  std::vector<std::optional<std::string>> rows;
  while (st->Fetch()) {
    std::string value;
    // Get returns true for NULL, so the row is kept as an empty optional and the result has one
    // entry per fetched row.
    if (st->Get(1, value))
      rows.emplace_back(std::nullopt);
    else
      rows.emplace_back(value);
  }
  tr->Commit();
  return rows;
}

std::optional<std::string> Scalar(IBPP::Database db, const std::string& sql) {
  auto rows = Column(db, sql);
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

int64_t Count(IBPP::Database db, const std::string& sql) {
  auto value = Scalar(db, sql);
  // -1 stands for both NULL and no row, so a query that can yield -1 itself is ambiguous here.
  // Text that does not begin with a number makes stoll throw.
  return value ? std::stoll(*value) : -1;
}

std::optional<std::string> Value(IBPP::Database db, const std::string& sql) {
  // Without amRead the transaction may write, which is why procedures with side effects go through
  // here and not through Column.
  IBPP::Transaction tr = IBPP::TransactionFactory(db);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, tr);
  st->Execute(sql);
  std::optional<std::string> result;
  // SELECT rows are fetched; EXECUTE PROCEDURE and RETURNING give theirs at once.
  bool hasRow = st->Columns() > 0 && (st->Type() == IBPP::stSelect ? st->Fetch() : true);
  if (hasRow) {
    std::string value;
    if (!st->Get(1, value)) result = value;
  }
  st->Close();
  tr->Commit();
  return result;
}

int64_t IntValue(IBPP::Database db, const std::string& sql) {
  auto value = Value(db, sql);
  return value ? std::stoll(*value) : -1;
}

TestDatabase VerifiedDatabase(const std::string& base) {
  TestDatabase t = MakeDatabase(base);
  CDBDesign design;
  design.VerifyDBObjects(t.db);
  return t;
}

std::string RunIsql(const std::string& databasePath, const std::string& script) {
  // A new number per call gives each run its own script and output, so an earlier answer is never
  // read as this one.
  static int counter = 0;
  const std::string base = sonvera::testing::TestRoot() + "/isql-" + std::to_string(++counter);
  const std::string scriptFile = base + ".sql";
  const std::string outFile = base + ".out";
  {
    // The inner scope closes the stream, so the whole script is on disk before isql-fb opens it.
    std::ofstream out(scriptFile);
    out << script;
  }
  auto& server = sonvera::dbtest::Server();
  // The host before the path sends isql-fb through the server, which already has the database
  // open.
  const std::string connection = server.ServerName() + ":" + databasePath;
  std::wstring commandLine = L"isql-fb -q -i \"" + sonvera::win32::Utf8ToWide(scriptFile) + L"\" -o \"" +
                             sonvera::win32::Utf8ToWide(outFile) + L"\" \"" +
                             sonvera::win32::Utf8ToWide(connection) + L"\"";
  // This block replaces the inherited environment, so PATH has to be given again. Each NAME=value
  // entry ends with its own zero character.
  std::wstring environment = L"PATH=/usr/bin:/bin";
  environment.push_back(L'\0');
  environment += L"ISC_USER=SYSDBA";
  environment.push_back(L'\0');
  environment += L"ISC_PASSWORD=" + sonvera::win32::Utf8ToWide(server.Password());
  environment.push_back(L'\0');
  // The second zero in a row ends the block; without it CreateProcessW would read past the buffer.
  environment.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  // The wide block needs CREATE_UNICODE_ENVIRONMENT, and the command line must be a writable
  // buffer because CreateProcessW may modify it.
  if (!CreateProcessW(L"Z:\\usr\\bin\\isql-fb", commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &info)) {
    ADD_FAILURE() << "isql-fb did not start: " << GetLastError();
    return {};
  }
  // A run over 60 seconds fails the test, but the handles are still closed and the output written
  // so far is returned.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  std::ifstream in(outFile);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> IsqlColumnRows(const std::string& databasePath, const std::string& query) {
  // List mode prints each value on a line after its column name, so the query has to name its
  // column R.
  const std::string out = RunIsql(databasePath, "SET LIST ON;\n" + query + ";\n");
  std::vector<std::string> rows;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    at = end + 1;
    if (line.rfind("R ", 0) != 0) continue;
    // Drops the name and the padding: "R      T_ROWS  " becomes "T_ROWS". A blank value finds no
    // further character, so the whole line is erased and an empty row is kept.
    line.erase(0, line.find_first_not_of(' ', 1));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    rows.push_back(line);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::string EngineLogOf(const std::function<void()>& work) {
  static int n = 0;
  const std::string logFile = sonvera::testing::TestRoot() + "/enginelog-" + std::to_string(++n) + ".log";
  // Z: is the host's root, so /tmp/a.log becomes Z:\tmp\a.log.
  std::wstring logPath = L"Z:" + sonvera::win32::Utf8ToWide(logFile);
  std::replace(logPath.begin(), logPath.end(), L'/', L'\\');
  EXPECT_TRUE(OpenEngineLog(4, logPath.c_str(), false));
  work();
  ResetEngineLogForTesting();
  std::ifstream in(logFile);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search resumes behind each hit, so "aa" counts twice in "aaaa", not three times. An empty
  // part would never advance.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace ovdba::schematest
