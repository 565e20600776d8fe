/*
 * Runs one private Firebird server for the whole test program and gives tests databases on it,
 * with small helpers for running SQL. A global test environment starts the server before the first
 * test and removes it after the last, so the helpers that reach it through Server() work only
 * between those two points. The query helpers build on one another: a count is a scalar, and a
 * scalar is the first value of a column.
 */
#include "database/testing/ServerFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/testing/TestEnv.h"

namespace sonvera::dbtest {
namespace {

using sonvera::ibpp::PrivateServer;

std::unique_ptr<PrivateServer> g_server;

class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's directories.
    std::string root = sonvera::testing::TestRoot() + "/firebird-" + std::to_string(getpid());
    g_server = std::make_unique<PrivateServer>(root);
    std::string error;
    ASSERT_TRUE(g_server->Prepare(0, root + ".password", &error)) << error;
    ASSERT_TRUE(g_server->Start(30000, &error)) << error;
  }
  void TearDown() override {
    if (!g_server) return;
    g_server->Stop(5000);
    g_server->RemoveRoot();
    // The password file lies beside the root, not in it, so it is removed separately, while the
    // server object can still name the root.
    std::filesystem::remove(g_server->Root() + ".password");
    g_server.reset();
  }
};

// Registered during static initialisation, before the tests run; googletest owns and deletes the
// object.
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

}  // namespace

PrivateServer& Server() {
  if (!g_server || !g_server->Running()) {
    ADD_FAILURE() << "the private test server is not running";
    // A recorded failure does not stop the caller, and there is no server to return a reference
    // to.
    std::abort();
  }
  return *g_server;
}

std::string UniqueDatabasePath(const std::string& base) {
  // One counter serves all base names: "a" then "b" give "a-1.fdb" and "b-2.fdb".
  static std::atomic<int> n{0};
  return Server().DataPath(base + "-" + std::to_string(++n) + ".fdb");
}

IBPP::Database NewDatabase(const std::string& base) {
  IBPP::Database db =
      IBPP::DatabaseFactory(Server().ServerName(), UniqueDatabasePath(base), "SYSDBA", Server().Password(), "",
                            "UTF8", "PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8");
  db->Create(3);
  db->Connect();
  return db;
}

// Commits in a transaction of its own, so transactions started later see the change.
void Execute(IBPP::Database db, const std::string& sql) {
  IBPP::Transaction tr = IBPP::TransactionFactory(db);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, tr);
  st->ExecuteImmediate(sql);
  tr->Commit();
}

std::vector<std::string> QueryColumn(IBPP::Database db, const std::string& sql) {
  IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, tr);
  st->Execute(sql);
  std::vector<std::string> values;
  while (st->Fetch()) {
    std::string value;
    if (st->Get(1, value)) value = "<null>";
    values.push_back(value);
  }
  // The statement is let go before its transaction ends.
  st.clear();
  tr->Commit();
  return values;
}

// No row and a NULL in the first row both give nullopt; further rows are ignored.
std::optional<std::string> QueryScalar(IBPP::Database db, const std::string& sql) {
  std::vector<std::string> values = QueryColumn(db, sql);
  if (values.empty() || values[0] == "<null>") return std::nullopt;
  return values[0];
}

// -1 means no row or NULL, which keeps it apart from a count of 0.
int64_t QueryCount(IBPP::Database db, const std::string& sql) {
  std::optional<std::string> value = QueryScalar(db, sql);
  return value ? std::stoll(*value) : -1;
}

IBPP::Database OtherAttachment(IBPP::Database db) {
  IBPP::Database other = IBPP::DatabaseFactory(db->ServerName(), db->DatabaseName(), db->Username(),
                                               db->UserPassword(), "", "UTF8", "");
  other->Connect();
  return other;
}

}  // namespace sonvera::dbtest
