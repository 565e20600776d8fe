// Runs against a real private Firebird server that this test program starts
// on a free loopback port (one per program) and removes at the end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ibpp/Ibpp.h"
#include "platform/ibpp/PrivateServer.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"

// Exercises the IBPP layer's databases, statements, transactions, events and services, and the
// PrivateServer class that hosts them. A global test environment starts the shared server and
// publishes it as g_server; Unique, NewDatabase, Exec and Count build on that pointer, so a test
// works on database files of its own and judges committed state from a separate transaction. Tests
// that stop, kill or prepare a server again make one with its own root and leave the shared one
// alone. Where a round trip through the layer could hide an error, the server's own text or
// isql-fb gives the second opinion.
extern char** environ;

namespace {

using sonvera::ibpp::PrivateServer;

// Borrowed from ServerEnvironment, which owns the server. It is null until SetUp has started the
// server and again after TearDown, so static initialisers must not use it.
PrivateServer* g_server = nullptr;

class ServerEnvironment : public ::testing::Environment {
 public:
  // The process id in the root keeps test programs running side by side apart. Port 0 leaves the
  // choice to PrivateServer. A failed ASSERT returns before g_server is set, and GoogleTest then
  // runs no tests, so no test meets the null pointer.
  void SetUp() override {
    std::string root = sonvera::testing::TestRoot() + "/firebird-" + std::to_string(getpid());
    server_ = std::make_unique<PrivateServer>(root);
    std::string error;
    ASSERT_TRUE(server_->Prepare(0, root + ".password", &error)) << error;
    ASSERT_TRUE(server_->Start(30000, &error)) << error;
    g_server = server_.get();
  }
  // GoogleTest calls this even when SetUp failed, hence the check for a server that was never
  // made.
  void TearDown() override {
    if (!server_) return;
    // Firebird 3.0 now and then stalls in its SIGTERM shutdown under load;
    // Stop then kills it after the bound, which is what is checked here.
    int port = server_->Port();
    server_->Stop(5000);
    // The process and its port are checked separately: a process that is gone does not by itself
    // show that nothing listens on the port any more.
    EXPECT_FALSE(server_->Running());
    EXPECT_FALSE(PrivateServer::PortListening(port));
    EXPECT_TRUE(server_->RemoveRoot());
    // The password file lies beside the root directory, not in it, so it has to be removed by
    // name.
    std::filesystem::remove(server_->Root() + ".password");
    g_server = nullptr;
  }

 private:
  std::unique_ptr<PrivateServer> server_;
};

// The initialiser runs before main, which registers the environment in time for the test run.
// GoogleTest takes ownership of the object; the variable exists only to make the call happen.
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

// One counter serves all base names, so a base may be used again without meeting an existing file:
// "create" may give create1.fdb and the next call with "bad" then gives bad2.fdb. Being atomic, it
// also holds when threads call it.
std::string Unique(const std::string& base) {
  static std::atomic<int> n{0};
  return g_server->DataPath(base + std::to_string(++n) + ".fdb");
}

// Gives an attached dialect 3 database with UTF8 both as connection and as default character set,
// which the tests with umlauts and Japanese text depend on. The file must not exist yet. Connect
// comes straight after Create, so it must not throw on a database that was just created.
IBPP::Database NewDatabase(const std::string& file) {
  IBPP::Database db = IBPP::DatabaseFactory(g_server->ServerName(), file, "SYSDBA", g_server->Password(), "",
                                            "UTF8", "PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8");
  db->Create(3);
  db->Connect();
  return db;
}

// Runs one statement in a transaction of its own and commits it, so that tables and rows made here
// are visible to every transaction started later. If the statement throws, Commit is not reached
// and the exception goes to the test.
void Exec(IBPP::Database db, const std::string& sql) {
  IBPP::Transaction tr = IBPP::TransactionFactory(db);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, tr);
  st->Execute(sql);
  tr->Commit();
}

// Counts in a fresh read-only transaction, so it sees what others have committed and not what they
// still hold open. The table name is pasted into the SQL and must be a plain identifier.
int Count(IBPP::Database db, const std::string& table) {
  IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, tr, "SELECT COUNT(*) FROM " + table);
  st->Execute();
  EXPECT_TRUE(st->Fetch());
  // Starting at -1 keeps a read that stored nothing from looking like an empty table.
  int32_t n = -1;
  st->Get(1, n);
  tr->Commit();
  return n;
}

// Has a column for each kind of value that BoundValuesRoundTrip binds. Everything but ID may be
// null, so other tests insert an ID alone, and the primary key on ID provides the duplicate key
// errors.
const char* const kTable =
    "CREATE TABLE SONGS (ID INTEGER NOT NULL PRIMARY KEY, TITLE VARCHAR(200) CHARACTER SET UTF8, "
    "PRICE NUMERIC(15,2), RATING DOUBLE PRECISION, ADDED TIMESTAMP, SIZE BIGINT, COVER BLOB SUB_TYPE 0, "
    "LYRICS BLOB SUB_TYPE TEXT CHARACTER SET UTF8, FAV BOOLEAN, DAY_ DATE, AT_ TIME)";

// The page size is asked through the layer and the character set from the server's system table,
// so both creation parameters are seen to have arrived.
TEST(IbppDatabase, CreatesWithRequestedPageSizeAndDialect) {
  IBPP::Database db = NewDatabase(Unique("create"));
  EXPECT_TRUE(db->Connected());
  int pageSize = 0;
  // Info takes a pointer for each figure and null for those not wanted; here only the page size is
  // asked for.
  db->Info(nullptr, nullptr, &pageSize, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(pageSize, 16384);
  EXPECT_EQ(db->Dialect(), 3);
  IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
  tr->Start();
  // The system tables pad names with blanks to the column's width; without TRIM the comparison
  // with "UTF8" would fail.
  IBPP::Statement st = IBPP::StatementFactory(
      db, tr, "SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE");
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  std::string cs;
  st->Get(1, cs);
  EXPECT_EQ(cs, "UTF8");
  tr->Commit();
  db->Drop();
  EXPECT_FALSE(db->Connected());
}

// The text begins with a valid PAGE_SIZE clause, so looking at its beginning alone would let the
// rest through. A LogicException, unlike an SQLException, means that the layer itself refused.
TEST(IbppDatabase, RefusesUnknownCreationParameters) {
  IBPP::Database db = IBPP::DatabaseFactory(g_server->ServerName(), Unique("bad"), "SYSDBA", g_server->Password(),
                                            "", "", "PAGE_SIZE 16384; DROP DATABASE");
  EXPECT_THROW(db->Create(3), IBPP::LogicException);
  EXPECT_FALSE(db->Connected());
}

TEST(IbppDatabase, WrongPasswordIsALoginError) {
  std::string file = Unique("login");
  // The database is created first, so that the file exists and the password is the only thing left
  // to refuse.
  NewDatabase(file)->Disconnect();
  // The generated password has 24 characters, as LayoutAndSecrets checks, so this one of nine can
  // never match it by chance.
  IBPP::Database db = IBPP::DatabaseFactory(g_server->ServerName(), file, "SYSDBA", "masterkey");
  try {
    db->Connect();
    FAIL() << "connected with a wrong password";
  } catch (const IBPP::SQLException& e) {
    EXPECT_EQ(e.EngineCode(), 335544472) << e.ErrorMessage();  // isc_login
    EXPECT_STREQ(e.Origin(), "Database::Connect");
  }
  EXPECT_FALSE(db->Connected());
}

// Writes a full row and a row of nulls with one prepared statement, then reads both in a second
// transaction, so that the values come from committed data and not from the statement's own
// buffers.
TEST(IbppStatement, BoundValuesRoundTrip) {
  IBPP::Database db = NewDatabase(Unique("values"));
  Exec(db, kTable);
  // Quotes, a semicolon and a comment mark would end or change the statement if the value were
  // pasted into it; the letters beyond ASCII take two and three bytes in UTF-8.
  const std::string title = "O'Brien'; DROP TABLE SONGS; -- \"Ärger\" ☃ 日本";
  // 70000 bytes are more than the 65535 that one blob segment can hold, so the value has to be
  // written and read in several pieces.
  std::string cover(70000, '\0');
  // Gives the bytes 3, 10, 17 and so on. As 7 is odd, all 256 values occur within every 256 bytes,
  // zero included, so text handling that stops at a zero byte or changes high bytes would show.
  for (size_t i = 0; i < cover.size(); ++i) cover[i] = static_cast<char>(i * 7 + 3);
  const std::string lyrics = "Zeile 1\nZeile 2 – äöü";
  // A leap day, with the last argument in ten-thousandths of a second: 1234 is .1234 s.
  const IBPP::Timestamp added(2024, 2, 29, 13, 14, 15, 1234);

  IBPP::Transaction tr = IBPP::TransactionFactory(db);
  tr->Start();
  IBPP::Statement ins = IBPP::StatementFactory(
      db, tr, "INSERT INTO SONGS (ID, TITLE, PRICE, RATING, ADDED, SIZE, COVER, LYRICS, FAV, DAY_, AT_) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  EXPECT_EQ(ins->Type(), IBPP::stInsert);
  EXPECT_EQ(ins->Parameters(), 11);
  ins->Set(1, int32_t{1});
  ins->Set(2, title);
  // A double goes into NUMERIC(15,2), which the server keeps as a whole number of hundredths: 12.5
  // becomes 1250, and reads back as "12.50" when asked for as text.
  ins->Set(3, 12.5);
  ins->Set(4, 0.1);
  ins->Set(5, added);
  // Beyond the 32-bit maximum of 2147483647, so a value cut to 32 bits on the way would differ;
  // the narrow read further down needs it too.
  ins->Set(6, int64_t{9000000000LL});
  // The blob is made in the statement's own transaction and saved before it is bound, because the
  // row stores only a reference to it. The text blob in parameter 8 is instead given as a plain
  // string.
  IBPP::Blob blob = IBPP::BlobFactory(db, tr);
  blob->Save(cover);
  ins->Set(7, blob);
  ins->Set(8, lyrics);
  ins->Set(9, true);
  ins->Set(10, IBPP::Date(1999, 12, 31));
  ins->Set(11, IBPP::Time(23, 59, 58, 9999));
  ins->Execute();
  EXPECT_EQ(ins->AffectedRows(), 1);
  // The statement runs again without a new Prepare. Its parameters still hold the first row's
  // values, so each SetNull has to override an earlier value and not merely leave a fresh one
  // empty.
  ins->Set(1, int32_t{2});
  for (int i = 2; i <= 11; ++i) ins->SetNull(i);
  ins->Execute();
  tr->Commit();

  tr = IBPP::TransactionFactory(db, IBPP::amRead);
  tr->Start();
  // Row 1 is found by its title and row 2 by its ID, because a comparison with row 2's null title
  // is never true. ORDER BY fixes which row the first Fetch gives.
  IBPP::Statement sel = IBPP::StatementFactory(
      db, tr, "SELECT ID, TITLE, PRICE, RATING, ADDED, SIZE, COVER, LYRICS, FAV, DAY_, AT_ FROM SONGS "
              "WHERE TITLE = ? OR ID = ? ORDER BY ID");
  EXPECT_EQ(sel->Type(), IBPP::stSelect);
  sel->Set(1, title);
  // A 16-bit value for an INTEGER parameter: the layer has to widen it.
  sel->Set(2, int16_t{2});
  sel->Execute();
  ASSERT_TRUE(sel->Fetch());
  int32_t id = 0;
  std::string gotTitle, gotPrice, gotCover, gotLyrics;
  double rating = 0, price = 0;
  IBPP::Timestamp gotAdded;
  int64_t size = 0;
  bool fav = false;
  IBPP::Date day;
  IBPP::Time at;
  // Get returns true for null, so false here means that a value was stored. Columns are numbered
  // from 1 and can also be named, as with TITLE below.
  EXPECT_FALSE(sel->Get(1, id));
  EXPECT_EQ(id, 1);
  EXPECT_FALSE(sel->Get("TITLE", gotTitle));
  EXPECT_EQ(gotTitle, title);
  sel->Get(3, gotPrice);
  EXPECT_EQ(gotPrice, "12.50");
  sel->Get(3, price);
  EXPECT_DOUBLE_EQ(price, 12.5);
  sel->Get(4, rating);
  EXPECT_DOUBLE_EQ(rating, 0.1);
  sel->Get(5, gotAdded);
  EXPECT_TRUE(gotAdded == added);
  sel->Get(6, size);
  EXPECT_EQ(size, 9000000000LL);
  sel->Get(7, gotCover);
  EXPECT_EQ(gotCover, cover);
  // The same column a second time, now as a blob object read piece by piece. Open has to come
  // before Info and Read.
  IBPP::Blob readBack;
  ASSERT_FALSE(sel->Get(7, readBack));
  readBack->Open();
  int total = 0, largest = 0, segments = 0;
  readBack->Info(&total, &largest, &segments);
  EXPECT_EQ(total, static_cast<int>(cover.size()));
  std::string chunked;
  // Much smaller than the blob, so at least 70 reads are needed for its 70000 bytes. Read may give
  // fewer bytes than asked for, so the loop appends what it got and ends at 0.
  char chunk[1000];
  int n;
  while ((n = readBack->Read(chunk, sizeof chunk)) > 0) chunked.append(chunk, static_cast<size_t>(n));
  readBack->Close();
  EXPECT_EQ(chunked, cover);
  sel->Get(8, gotLyrics);
  EXPECT_EQ(gotLyrics, lyrics);
  sel->Get(9, fav);
  EXPECT_TRUE(fav);
  sel->Get(10, day);
  EXPECT_EQ(day.Year(), 1999);
  EXPECT_EQ(day.Month(), 12);
  EXPECT_EQ(day.Day(), 31);
  sel->Get(11, at);
  EXPECT_TRUE(at == IBPP::Time(23, 59, 58, 9999));
  int32_t narrow = 0;
  EXPECT_THROW(sel->Get(6, narrow), IBPP::LogicException);  // 9e9 does not fit

  ASSERT_TRUE(sel->Fetch());
  for (int i = 2; i <= 11; ++i) EXPECT_TRUE(sel->IsNull(i)) << i;
  // A null leaves the target variable as it was. Callers therefore have to look at the return
  // value, or they go on with whatever the variable held before.
  std::string untouched = "keep";
  EXPECT_TRUE(sel->Get(2, untouched));
  EXPECT_EQ(untouched, "keep");
  // The end of the rows is reported as false, not as an exception; this also shows that exactly
  // two rows matched.
  EXPECT_FALSE(sel->Fetch());
  tr->Commit();
  EXPECT_EQ(Count(db, "SONGS"), 2);  // the quote in the title did not end the statement
}

// The server turns each bound timestamp into text. A mistake made equally in writing and reading
// would cancel out in a round trip but shows here. The second column covers the other direction,
// with text the server parsed itself.
TEST(IbppStatement, ServerReadsTimestampsAsWritten) {
  IBPP::Database db = NewDatabase(Unique("times"));
  IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, tr, "SELECT CAST(CAST(? AS TIMESTAMP) AS VARCHAR(40)), "
                                                        "CAST('1858-11-17 00:00:00' AS TIMESTAMP) FROM RDB$DATABASE");
  // Beside an ordinary value the cases take the first and last years Firebird accepts and
  // 1858-11-16, the day before day zero of its calendar, whose day number is -1.
  struct Case {
    IBPP::Timestamp ts;
    const char* text;
  } cases[] = {
      {IBPP::Timestamp(2024, 2, 29, 13, 14, 15, 1234), "2024-02-29 13:14:15.1234"},
      {IBPP::Timestamp(1, 1, 1), "0001-01-01 00:00:00.0000"},
      {IBPP::Timestamp(9999, 12, 31, 23, 59, 59, 9999), "9999-12-31 23:59:59.9999"},
      {IBPP::Timestamp(1858, 11, 16), "1858-11-16 00:00:00.0000"},
  };
  for (const Case& c : cases) {
    // The statement is prepared once and executed for each case; only the parameter changes.
    st->Set(1, c.ts);
    st->Execute();
    ASSERT_TRUE(st->Fetch());
    std::string text;
    st->Get(1, text);
    EXPECT_EQ(text, c.text);
    IBPP::Timestamp epoch;
    st->Get(2, epoch);
    // Folds the date into one number: 1858 * 10000 + 11 * 100 + 17 = 18581117, day zero itself.
    EXPECT_EQ(epoch.Year() * 10000 + epoch.Month() * 100 + epoch.Day(), 18581117);
    // RDB$DATABASE has a single row, so the second Fetch ends the result before the next Execute.
    EXPECT_FALSE(st->Fetch());
  }
  // Dates and times are checked when constructed: 2023 is no leap year, and hours end at 23.
  EXPECT_THROW(IBPP::Date(2023, 2, 29), IBPP::LogicException);
  EXPECT_THROW(IBPP::Time(24, 0, 0), IBPP::LogicException);
}

TEST(IbppStatement, MisuseRaisesLogicException) {
  IBPP::Database db = NewDatabase(Unique("misuse"));
  Exec(db, kTable);
  IBPP::Transaction tr = IBPP::TransactionFactory(db);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, tr, "INSERT INTO SONGS (ID, TITLE) VALUES (?, ?)");
  // Parameters are numbered from 1 and this statement has two, so 0 and 3 are the nearest numbers
  // outside the range.
  EXPECT_THROW(st->Set(0, int32_t{1}), IBPP::LogicException);
  EXPECT_THROW(st->Set(3, int32_t{1}), IBPP::LogicException);
  st->Set(1, int32_t{1});
  EXPECT_THROW(st->Execute(), IBPP::LogicException);  // parameter 2 not set
  // No cursor is open, since the Execute before it was refused.
  EXPECT_THROW(st->Fetch(), IBPP::LogicException);
  // The layer does not parse SQL; the syntax error comes from the server, hence the other
  // exception type.
  EXPECT_THROW(st->Prepare("SELEC nothing"), IBPP::SQLException);
  IBPP::Transaction idle = IBPP::TransactionFactory(db);
  // A factory given SQL text prepares it at once, which needs a started transaction.
  EXPECT_THROW(IBPP::StatementFactory(db, idle, "SELECT 1 FROM RDB$DATABASE"), IBPP::LogicException);
  tr->Rollback();
}

TEST(IbppStatement, UniqueViolationCarriesEngineCode) {
  IBPP::Database db = NewDatabase(Unique("unique"));
  Exec(db, kTable);
  // Committed by Exec before the second insert starts, so the duplicate is a plain key violation
  // and not a conflict between two open transactions.
  Exec(db, "INSERT INTO SONGS (ID) VALUES (7)");
  // With lrNoWait a lock conflict would be raised at once and could not hang the test.
  IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, tr, "INSERT INTO SONGS (ID) VALUES (?)");
  st->Set(1, int32_t{7});
  try {
    st->Execute();
    FAIL() << "duplicate key accepted";
  } catch (const IBPP::SQLException& e) {
    EXPECT_EQ(e.SqlCode(), -803);
    EXPECT_EQ(e.EngineCode(), 335544665);  // isc_unique_key_violation
    EXPECT_NE(std::string(e.ErrorMessage()).find("SONGS"), std::string::npos) << e.ErrorMessage();
  }
  tr->Rollback();
}

// One row with its execution: a block that suspends once gives its row,
// a select without rows gives none, a second row or an error after the row
// is raised, the statement runs again with new values, and no cursor stays
// open (a Fetch afterwards is a misuse).
TEST(IbppStatement, ExecuteOneRowGivesTheRowWithItsExecution) {
  IBPP::Database db = NewDatabase(Unique("onerow"));
  Exec(db, kTable);
  IBPP::Transaction tr = IBPP::TransactionFactory(db);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, tr);
  // Inserts a row and returns its ID and the new row count from a single execution. SUSPEND is
  // what hands the row to the client.
  st->Prepare(
      "EXECUTE BLOCK (A INTEGER = ?, T VARCHAR(200) CHARACTER SET UTF8 = ?) RETURNS (ID INTEGER, N INTEGER) AS "
      "BEGIN INSERT INTO SONGS (ID, TITLE) VALUES (:A, :T) RETURNING ID INTO :ID; "
      "SELECT COUNT(*) FROM SONGS INTO :N; SUSPEND; END");
  for (int32_t id : {3, 4}) {
    st->Set(1, id);
    st->Set(2, std::string("Song ") + std::to_string(id));
    ASSERT_TRUE(st->ExecuteOneRow());
    int32_t got = 0, rows = 0;
    EXPECT_FALSE(st->Get(1, got));
    EXPECT_FALSE(st->Get(2, rows));
    EXPECT_EQ(got, id);
    // The table starts empty and the IDs start at 3: after ID 3 there is 1 row, after ID 4 there
    // are 2.
    EXPECT_EQ(rows, id - 2);
    EXPECT_THROW(st->Fetch(), IBPP::LogicException);
  }
  struct Case {
    const char* sql;
    int outcome;  // 1 a row, 0 none, -1 SQLException
  };
  // The order matters: the select without WHERE fails because rows 3 and 4 are both there, and the
  // insert of 3 because that ID exists. The block without SUSPEND gives no row although it sets X.
  // The last insert also shows that the errors before it left the transaction usable.
  const Case cases[] = {
      {"SELECT TITLE FROM SONGS WHERE ID = 3", 1},
      {"SELECT TITLE FROM SONGS WHERE ID = 99", 0},
      {"EXECUTE BLOCK RETURNS (X INTEGER) AS BEGIN X = 1; END", 0},
      {"SELECT TITLE FROM SONGS", -1},
      {"EXECUTE BLOCK RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; X = 1 / 0; END", -1},
      {"INSERT INTO SONGS (ID) VALUES (3) RETURNING ID", -1},
      {"INSERT INTO SONGS (ID) VALUES (5) RETURNING ID", 1},
  };
  for (const Case& c : cases) {
    st->Prepare(c.sql);
    if (c.outcome < 0) {
      EXPECT_THROW(st->ExecuteOneRow(), IBPP::SQLException) << c.sql;
    } else {
      EXPECT_EQ(st->ExecuteOneRow(), c.outcome == 1) << c.sql;
    }
  }
  std::string title;
  st->Prepare("SELECT TITLE FROM SONGS WHERE ID = 4");
  ASSERT_TRUE(st->ExecuteOneRow());
  st->Get(1, title);
  EXPECT_EQ(title, "Song 4");
  st->Prepare("DELETE FROM SONGS WHERE ID = 5");
  EXPECT_THROW(st->ExecuteOneRow(), IBPP::LogicException);  // no columns
  tr->Commit();
  // Rows 3, 4 and 5: the DELETE was refused before it ran, and the statements that failed left
  // nothing behind.
  EXPECT_EQ(Count(db, "SONGS"), 3);
}

// The process's count of executions: one for each execution of any kind,
// none for preparing, fetching or a misuse refused before the server.
TEST(IbppStatement, ExecutionsAreCounted) {
  IBPP::Database db = NewDatabase(Unique("count"));
  Exec(db, kTable);
  IBPP::Transaction tr = IBPP::TransactionFactory(db);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, tr);
  // Taken after the set-up, whose own statements count as well. The count belongs to the whole
  // process, so only differences from here mean anything.
  const uint64_t start = IBPP::StatementExecutions();
  st->Prepare("INSERT INTO SONGS (ID) VALUES (?)");
  EXPECT_EQ(IBPP::StatementExecutions() - start, 0u);
  for (int32_t id : {1, 2, 3}) {
    st->Set(1, id);
    st->Execute();
  }
  EXPECT_EQ(IBPP::StatementExecutions() - start, 3u);
  st->Prepare("SELECT ID FROM SONGS ORDER BY ID");
  st->Execute();
  int rows = 0;
  while (st->Fetch()) ++rows;
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(IBPP::StatementExecutions() - start, 4u) << "fetching is not executing";
  st->Prepare("SELECT MAX(ID) FROM SONGS");
  EXPECT_TRUE(st->ExecuteOneRow());
  st->ExecuteImmediate("DELETE FROM SONGS WHERE ID = 1");
  // Three inserts, one select, one ExecuteOneRow and one ExecuteImmediate make 6.
  EXPECT_EQ(IBPP::StatementExecutions() - start, 6u);
  st->Prepare("DELETE FROM SONGS WHERE ID = 2");
  EXPECT_THROW(st->ExecuteOneRow(), IBPP::LogicException);
  EXPECT_EQ(IBPP::StatementExecutions() - start, 6u) << "refused before the server";
  tr->Commit();
}

TEST(IbppTransaction, RollbackDiscardsAndCommitKeeps) {
  IBPP::Database db = NewDatabase(Unique("tx"));
  Exec(db, kTable);
  IBPP::Transaction tr = IBPP::TransactionFactory(db);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, tr, "INSERT INTO SONGS (ID) VALUES (?)");
  st->Set(1, int32_t{1});
  st->Execute();
  tr->Rollback();
  EXPECT_FALSE(tr->Started());
  EXPECT_EQ(Count(db, "SONGS"), 0);

  // A transaction object can be started again once it has ended. The statement is prepared again
  // for the new start, whereas after CommitRetain, which keeps the transaction running, it is
  // simply executed again.
  tr->Start();
  st->Prepare("INSERT INTO SONGS (ID) VALUES (?)");
  st->Set(1, int32_t{2});
  st->Execute();
  tr->CommitRetain();
  EXPECT_TRUE(tr->Started());
  EXPECT_EQ(Count(db, "SONGS"), 1);  // visible to another transaction after CommitRetain
  st->Set(1, int32_t{3});
  st->Execute();
  tr->Commit();
  EXPECT_EQ(Count(db, "SONGS"), 2);
  // The Commit before it ended the transaction, so there is nothing left to commit.
  EXPECT_THROW(tr->Commit(), IBPP::LogicException);

  // A snapshot does not see what another attachment commits later.
  IBPP::Transaction snap = IBPP::TransactionFactory(db, IBPP::amRead, IBPP::ilConcurrency);
  // The snapshot is fixed here, not at the first query: the count runs only after the other
  // attachment has committed its row and still gives 2, while Count, in a newer transaction, gives
  // 3.
  snap->Start();
  IBPP::Statement cnt = IBPP::StatementFactory(db, snap, "SELECT COUNT(*) FROM SONGS");
  IBPP::Database other = IBPP::DatabaseFactory(g_server->ServerName(), db->DatabaseName(), "SYSDBA",
                                               g_server->Password());
  other->Connect();
  Exec(other, "INSERT INTO SONGS (ID) VALUES (4)");
  cnt->Execute();
  ASSERT_TRUE(cnt->Fetch());
  int32_t n = 0;
  cnt->Get(1, n);
  EXPECT_EQ(n, 2);
  snap->Commit();
  EXPECT_EQ(Count(db, "SONGS"), 3);
}

// Threads that share one attachment each start, use and end transactions
// of their own at the same time (the scan workers and the GUI thread do):
// every row arrives and the attachment still ends cleanly.
TEST(IbppTransaction, ThreadsSharingAnAttachmentRunTransactionsSideBySide) {
  IBPP::Database db = NewDatabase(Unique("threads"));
  Exec(db, kTable);
  constexpr int kThreads = 6, kRounds = 120;
  std::atomic<int> failures{0};
  // Holds the threads back until all of them exist, so that they really run at the same time.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Transactions made and dropped without a start never reach the
      // server: the threads meet in the attachment's list of live ones.
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < 2000; ++i) {
        // Between 0 and 23 transactions, all dropped at the end of the round, so the list grows
        // and shrinks by a different amount from one round to the next.
        std::vector<IBPP::Transaction> idle;
        for (int k = 0; k < i % 24; ++k) idle.push_back(IBPP::TransactionFactory(db));
      }
      for (int i = 0; i < kRounds; ++i) {
        try {
          // A second, longer-lived transaction keeps the attachment's list
          // of live ones growing and shrinking in another order.
          IBPP::Transaction outer = IBPP::TransactionFactory(db, IBPP::amRead);
          outer->Start();
          IBPP::Transaction tr = IBPP::TransactionFactory(db);
          tr->Start();
          IBPP::Statement st = IBPP::StatementFactory(db, tr, "INSERT INTO SONGS (ID) VALUES (?)");
          // Leaves 1000 IDs to each thread, more than its 120 rounds, so no two threads insert the
          // same key: the last thread ends at 5 * 1000 + 119 = 5119.
          st->Set(1, int32_t{t * 1000 + i});
          st->Execute();
          tr->Commit();
          outer->Commit();
        } catch (const IBPP::Exception&) {
          // An exception that left the thread's function would end the whole process, so it is
          // counted here and judged after the join.
          ++failures;
        }
      }
    });
  }
  go = true;
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // 6 threads with 120 rounds each: 720 rows.
  EXPECT_EQ(Count(db, "SONGS"), kThreads * kRounds);
  IBPP::Transaction left = IBPP::TransactionFactory(db);
  left->Start();
  db->Disconnect();
  EXPECT_FALSE(left->Started()) << "ending the attachment ends its open transactions";
}

// Keeps the awaited event apart from any other. The counters are plain integers without a lock, so
// the handler has to run on the thread that reads them, from within the dispatch calls. A sink is
// registered by address and must outlive its registration.
class CountingSink : public IBPP::EventInterface {
 public:
  void ibppEventHandler(IBPP::IDatabase*, const std::string& name, int count) override {
    if (name == "SONGS_CHANGED") total += count;
    else other += count;
  }
  int total = 0, other = 0;
};

// Dispatches every 20 ms until done() holds or the time is over, and returns what done() says at
// the end. A done() that is always false turns it into a wait of fixed length that keeps
// dispatching, which is how the tests show that nothing arrives. The steady clock keeps changes of
// the system time from stretching or cutting the wait.
bool DispatchUntil(IBPP::Database db, const std::function<bool()>& done, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    db->DispatchEvents();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

TEST(IbppEvents, TriggerEventReachesAnotherAttachment) {
  std::string file = Unique("events");
  IBPP::Database writer = NewDatabase(file);
  Exec(writer, kTable);
  // The trigger posts from within the inserting transaction; Firebird passes the event on only
  // when that transaction commits.
  Exec(writer, "CREATE TRIGGER SONGS_AI FOR SONGS AFTER INSERT AS BEGIN POST_EVENT 'SONGS_CHANGED'; END");
  IBPP::Database listener = IBPP::DatabaseFactory(g_server->ServerName(), file, "SYSDBA", g_server->Password());
  listener->Connect();
  CountingSink sink;
  listener->DefineEvent("SONGS_CHANGED", &sink);
  listener->DefineEvent("OTHER_EVENT", &sink);

  // Not delivered while uncommitted, nor after a rollback.
  IBPP::Transaction tr = IBPP::TransactionFactory(writer);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(writer, tr, "INSERT INTO SONGS (ID) VALUES (?)");
  st->Set(1, int32_t{1});
  st->Execute();
  tr->Rollback();
  DispatchUntil(listener, [] { return false; }, 300);
  EXPECT_EQ(sink.total, 0);

  tr->Start();
  st->Prepare("INSERT INTO SONGS (ID) VALUES (?)");
  for (int32_t id : {10, 11}) {
    st->Set(1, id);
    st->Execute();
  }
  tr->Commit();
  // Asks for at least one and not for two: how the posts of a single transaction are counted is
  // not what is tested here.
  EXPECT_TRUE(DispatchUntil(listener, [&] { return sink.total >= 1; }, 15000));
  EXPECT_EQ(sink.other, 0);

  // Events keep coming after the first round; a removed sink gets none.
  int before = sink.total;
  Exec(writer, "INSERT INTO SONGS (ID) VALUES (12)");
  EXPECT_TRUE(DispatchUntil(listener, [&] { return sink.total > before; }, 15000));
  listener->RemoveEvent("SONGS_CHANGED", &sink);
  before = sink.total;
  Exec(writer, "INSERT INTO SONGS (ID) VALUES (13)");
  DispatchUntil(listener, [] { return false; }, 300);
  EXPECT_EQ(sink.total, before);
  // Drops the remaining registration for OTHER_EVENT as well, so the first sink is out of use
  // before the Events object takes over.
  listener->ClearEvents();

  // The Events object does the same on its own.
  CountingSink sink2;
  // Declared after sink2, so it is destroyed first and never holds a sink that is gone.
  IBPP::Events ev = IBPP::EventsFactory(listener);
  ev->Add("SONGS_CHANGED", &sink2);
  std::vector<std::string> names;
  ev->List(names);
  EXPECT_EQ(names, std::vector<std::string>{"SONGS_CHANGED"});
  Exec(writer, "INSERT INTO SONGS (ID) VALUES (14)");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (sink2.total == 0 && std::chrono::steady_clock::now() < end) {
    ev->Dispatch();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Exactly one: the event for row 14. Those posted for rows 10 to 13, before Add, must not be
  // delivered afterwards.
  EXPECT_EQ(sink2.total, 1);
  listener->Disconnect();
}

TEST(IbppService, BackupAndRestoreAnswerTheSameQuery) {
  std::string file = Unique("backup");
  IBPP::Database db = NewDatabase(file);
  Exec(db, kTable);
  IBPP::Transaction tr = IBPP::TransactionFactory(db);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, tr, "INSERT INTO SONGS (ID, TITLE) VALUES (?, ?)");
  for (int32_t i = 1; i <= 50; ++i) {
    st->Set(1, i);
    st->Set(2, "Lied Nr. " + std::to_string(i) + " – Größe");
    st->Execute();
  }
  tr->Commit();
  db->Disconnect();

  IBPP::Service svc = IBPP::ServiceFactory(g_server->ServerName(), "SYSDBA", g_server->Password());
  svc->Connect();
  std::string version;
  svc->GetVersion(version);
  EXPECT_NE(version.find("Firebird"), std::string::npos) << version;
  std::string backup = g_server->DataPath("songs.fbk");
  // Only starts the backup; the server does the work and writes the file. Reading its messages
  // until WaitMsg returns false is also the wait for its end, so the file is looked for only after
  // that.
  svc->StartBackup(file, backup);
  int lines = 0;
  while (svc->WaitMsg()) ++lines;
  EXPECT_GT(lines, 0);
  ASSERT_TRUE(std::filesystem::exists(backup));
  std::string restored = Unique("restored");
  svc->StartRestore(backup, restored, 16384);
  // Waits for the end without looking at the messages. Attaching to the restored database earlier
  // could meet an unfinished one.
  svc->Wait();

  IBPP::Database back = IBPP::DatabaseFactory(g_server->ServerName(), restored, "SYSDBA", g_server->Password());
  back->Connect();
  EXPECT_EQ(Count(back, "SONGS"), 50);
  IBPP::Transaction rt = IBPP::TransactionFactory(back, IBPP::amRead);
  rt->Start();
  IBPP::Statement q = IBPP::StatementFactory(back, rt, "SELECT TITLE FROM SONGS WHERE ID = ?");
  // One row out of the middle, with umlauts and a dash in its title, shows that the text survived
  // and not merely the number of rows.
  q->Set(1, int32_t{42});
  q->Execute();
  ASSERT_TRUE(q->Fetch());
  std::string title;
  q->Get(1, title);
  EXPECT_EQ(title, "Lied Nr. 42 – Größe");
  rt->Commit();

  // Restoring over an existing file without replace fails, and says so
  // (the server reports it at the start or while the output is read).
  EXPECT_THROW(
      {
        svc->StartRestore(backup, restored, 0);
        svc->Wait();
      },
      IBPP::SQLException);
  std::string never = Unique("never");
  EXPECT_THROW(
      {
        svc->StartRestore(g_server->DataPath("missing.fbk"), never, 0);
        svc->Wait();
      },
      IBPP::SQLException);
  // A restore that fails for want of its backup must not leave a database file behind.
  EXPECT_FALSE(std::filesystem::exists(never));
  // With replace it succeeds once nobody is attached.
  rt.clear();
  // The statement and the transaction are released before the attachment they belong to is ended.
  q.clear();
  back->Disconnect();
  svc->StartRestore(backup, restored, 0, IBPP::brReplace);
  svc->Wait();
  // The same object attaches again, now to the file that replaced the old one.
  back->Connect();
  EXPECT_EQ(Count(back, "SONGS"), 50);
}

TEST(IbppService, UsersCanBeAddedAndRemoved) {
  IBPP::Service svc = IBPP::ServiceFactory(g_server->ServerName(), "SYSDBA", g_server->Password());
  svc->Connect();
  IBPP::User u;
  // Upper case, as the server stores unquoted names, so the list can be compared directly. The
  // remainder limits the digits to five: process 1234567 gives OVUSER34567.
  u.username = "OVUSER" + std::to_string(getpid() % 100000);
  u.password = PrivateServer::GeneratePassword();
  u.firstname = "Max";
  svc->AddUser(u);
  std::vector<IBPP::User> users;
  svc->GetUsers(users);
  bool found = false;
  for (const auto& x : users)
    if (x.username == u.username) found = x.firstname == "Max";
  EXPECT_TRUE(found);

  std::string file = Unique("users");
  NewDatabase(file)->Disconnect();
  IBPP::Database asUser = IBPP::DatabaseFactory(g_server->ServerName(), file, u.username, u.password);
  // Logging in proves that the password was stored, which the user list does not show.
  asUser->Connect();
  asUser->Disconnect();
  // Only the name and the new password are filled in; fields left as they are must not overwrite
  // what the server has.
  IBPP::User change;
  change.username = u.username;
  change.password = PrivateServer::GeneratePassword();
  svc->ModifyUser(change);
  EXPECT_THROW(asUser->Connect(), IBPP::SQLException);  // the old password is gone
  // A new object, because asUser keeps the password it was made with.
  IBPP::Database renewed = IBPP::DatabaseFactory(g_server->ServerName(), file, u.username, change.password);
  EXPECT_NO_THROW(renewed->Connect());
  renewed->Disconnect();
  svc->GetUsers(users);
  for (const auto& x : users) {
    if (x.username == u.username) {
      EXPECT_EQ(x.firstname, "Max");  // untouched by the change
    }
  }
  svc->RemoveUser(u.username);
  EXPECT_THROW(asUser->Connect(), IBPP::SQLException);
  // Removing a user who does not exist is an error, not a silent success.
  EXPECT_THROW(svc->RemoveUser(u.username), IBPP::SQLException);
}

// isql-fb judges independently what the layer created.
std::string RunIsql(const std::string& database, const std::string& script) {
  std::string out = g_server->DataPath("isql-" + std::to_string(getpid()) + ".out");
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
  // The child must not keep the write end of its own input, or it would never see the end of the
  // script and would wait for ever.
  posix_spawn_file_actions_addclose(&fa, fds[1]);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Has to follow the opening of descriptor 1, so that errors land in the same file as the output.
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  // The password goes through the environment, where isql-fb looks for it, and not through the
  // argument list, which other processes can read.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "ISC_USER=SYSDBA", "ISC_PASSWORD=" + g_server->Password()};
  // Points into the strings of env, which therefore must not be changed until the child has been
  // started. The null pointer marks the end of the list.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string conn = g_server->ServerName() + ":" + database;
  const char* argv[] = {"/usr/bin/isql-fb", "-q", conn.c_str(), nullptr};
  pid_t pid;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char**>(argv), envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[0]);
  EXPECT_EQ(write(fds[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  // Closing the write end is the end of input that makes isql-fb finish; waiting for it before
  // this would never return.
  close(fds[1]);
  int status = 0;
  // The output file is complete only once the child has ended.
  waitpid(pid, &status, 0);
  std::ifstream in(out);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(IbppIsql, ListsTheTableAndItsRows) {
  std::string file = Unique("isql");
  IBPP::Database db = NewDatabase(file);
  Exec(db, kTable);
  IBPP::Transaction tr = IBPP::TransactionFactory(db);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, tr, "INSERT INTO SONGS (ID, TITLE) VALUES (?, ?)");
  st->Set(1, int32_t{5});
  st->Set(2, "It's Ärger");
  st->Execute();
  // isql-fb comes in through another attachment and sees only committed rows.
  tr->Commit();
  // SET LIST ON prints each column on a line of its own as name and value, so the title can be
  // searched for as it is.
  std::string text = RunIsql(file, "SHOW TABLES;\nSET LIST ON;\nSELECT ID, TITLE FROM SONGS;\nSHOW DATABASE;\n");
  EXPECT_NE(text.find("SONGS"), std::string::npos) << text;
  EXPECT_NE(text.find("It's Ärger"), std::string::npos) << text;
  EXPECT_NE(text.find("PAGE_SIZE 16384"), std::string::npos) << text;
  EXPECT_NE(text.find("Default Character set: UTF8"), std::string::npos) << text;
}

TEST(IbppPrivateServer, LayoutAndSecrets) {
  const std::string& root = g_server->Root();
  std::ifstream conf(root + "/firebird.conf");
  std::string text((std::istreambuf_iterator<char>(conf)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("RemoteBindAddress = 127.0.0.1"), std::string::npos);
  EXPECT_NE(text.find("RemoteServicePort = " + std::to_string(g_server->Port())), std::string::npos);
  EXPECT_NE(text.find("UdfAccess = Restrict UDF"), std::string::npos);
  // The server keeps its users in a database under its own root, so the users added by these tests
  // stay with it.
  EXPECT_NE(text.find("SecurityDatabase = " + root + "/security3.fdb"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_symlink(root + "/plugins"));
  EXPECT_TRUE(std::filesystem::is_symlink(root + "/intl"));
  EXPECT_TRUE(std::filesystem::is_regular_file(root + "/firebird.msg"));

  struct stat sb;
  ASSERT_EQ(stat((root + ".password").c_str(), &sb), 0);
  // Only the owner may read or write the file.
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
  std::ifstream pw(root + ".password");
  std::string stored;
  std::getline(pw, stored);
  EXPECT_EQ(stored, g_server->Password());
  EXPECT_EQ(stored.size(), 24u);
  EXPECT_NE(PrivateServer::GeneratePassword(), PrivateServer::GeneratePassword());
  // The password appears nowhere in the configuration or logs.
  for (const char* f : {"/firebird.conf", "/databases.conf", "/setup.log", "/server.log"}) {
    std::ifstream in(root + f);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find(stored), std::string::npos) << f;
  }
  // Only loopback: the server does not answer on another address of the host.
  EXPECT_TRUE(PrivateServer::PortAnswers(g_server->Port()));
}

TEST(IbppPrivateServer, StartsAndStopsThroughTheServiceManager) {
  std::string root = sonvera::testing::TestRoot() + "/firebird-svc-" + std::to_string(getpid());
  PrivateServer server(root);
  std::string error;
  ASSERT_TRUE(server.Prepare(0, "", &error)) << error;
  // The shared server is still running, so the port chosen for this one has to be another.
  ASSERT_NE(server.Port(), g_server->Port());
  std::wstring name = L"SonveraIbppTest" + std::to_wstring(getpid());
  ASSERT_TRUE(server.InstallService(name, &error)) << error;
  ASSERT_TRUE(server.StartService(name, 30000, &error)) << error;
  {
    // In a block of its own, so that the database object is gone before the service is asked to
    // stop.
    std::string file = server.DataPath("svc.fdb");
    IBPP::Database db = IBPP::DatabaseFactory(server.ServerName(), file, "SYSDBA", server.Password(), "", "",
                                              "PAGE_SIZE 16384");
    db->Create(3);
    Exec(db, "CREATE TABLE T (X INTEGER)");
    db->Disconnect();
  }
  EXPECT_TRUE(server.StopService(name, 15000, &error)) << error;
  EXPECT_FALSE(PrivateServer::PortListening(server.Port()));
  EXPECT_TRUE(server.DeleteService(name, &error)) << error;
  EXPECT_TRUE(server.RemoveRoot());
}

}  // namespace

namespace {

// Occupies a loopback port so that a server cannot have it. Returns the listening descriptor,
// which the caller has to close to free the port, or -1 when the port is already in use.
// Connections are never accepted.
int ListenOn(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Prepare chooses the port but does not hold it, so another program can take it before Start. A
// port that was chosen, not given, may then be exchanged for another.
TEST(IbppPrivateServer, ChosenPortTakenMeanwhileIsReplaced) {
  std::string root = sonvera::testing::TestRoot() + "/firebird-port-" + std::to_string(getpid());
  PrivateServer server(root);
  std::string error;
  ASSERT_TRUE(server.Prepare(0, "", &error)) << error;
  int taken = server.Port();
  int fd = ListenOn(taken);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(server.Start(30000, &error)) << error;
  EXPECT_NE(server.Port(), taken);
  EXPECT_TRUE(server.Running());
  // Kept open until after Start, so the first port stayed taken through the whole attempt.
  close(fd);
  server.Stop(5000);
  EXPECT_FALSE(server.Running());
  EXPECT_TRUE(server.RemoveRoot());
}

// A port that the caller named is binding: Start has to fail and say why, not move elsewhere.
// Prepare still succeeds, because the port is only needed at the start.
TEST(IbppPrivateServer, GivenPortTakenFailsTheStart) {
  std::string root = sonvera::testing::TestRoot() + "/firebird-fixed-" + std::to_string(getpid());
  int port = PrivateServer::FreeLoopbackPort();
  int fd = ListenOn(port);
  ASSERT_GE(fd, 0);
  PrivateServer server(root);
  std::string error;
  ASSERT_TRUE(server.Prepare(port, "", &error)) << error;
  EXPECT_FALSE(server.Start(30000, &error));
  EXPECT_NE(error.find("taken"), std::string::npos) << error;
  EXPECT_FALSE(server.Running());
  close(fd);
  EXPECT_TRUE(server.RemoveRoot());
}

}  // namespace

namespace {

TEST(IbppPrivateServer, PreparingAgainReplacesOrKeepsThePassword) {
  std::string root = sonvera::testing::TestRoot() + "/firebird-again-" + std::to_string(getpid());
  std::string error;
  std::string first, second;
  {
    // The first object is gone before the second one works on the same root, as when a later run
    // of a program finds the directory of an earlier one.
    PrivateServer server(root);
    ASSERT_TRUE(server.Prepare(0, "", &error)) << error;
    first = server.Password();
  }
  PrivateServer server(root);
  ASSERT_TRUE(server.Prepare(0, "", &error, first)) << error;  // kept
  EXPECT_EQ(server.Password(), first);
  ASSERT_TRUE(server.Prepare(0, "", &error)) << error;  // replaced
  second = server.Password();
  EXPECT_NE(second, first);
  ASSERT_TRUE(server.Start(30000, &error)) << error;
  // Password() alone would only show what the object remembers. That the server accepts the new
  // password and refuses the first shows that its user database was changed too.
  IBPP::Service good = IBPP::ServiceFactory(server.ServerName(), "SYSDBA", second);
  EXPECT_NO_THROW(good->Connect());
  good->Disconnect();
  IBPP::Service old = IBPP::ServiceFactory(server.ServerName(), "SYSDBA", first);
  EXPECT_THROW(old->Connect(), IBPP::SQLException);
  server.Stop(5000);
  EXPECT_TRUE(server.RemoveRoot());
}

}  // namespace

namespace {

// Row 1 is committed and row 2 is still in an open transaction when the server dies, so after the
// restart exactly row 1 has to be there.
TEST(IbppPrivateServer, CommittedRowsSurviveAKilledServerAndTheClientReattaches) {
  std::string root = sonvera::testing::TestRoot() + "/firebird-kill-" + std::to_string(getpid());
  PrivateServer server(root);
  std::string error;
  ASSERT_TRUE(server.Prepare(0, "", &error)) << error;
  ASSERT_TRUE(server.Start(30000, &error)) << error;
  std::string file = server.DataPath("kill.fdb");
  IBPP::Database db = IBPP::DatabaseFactory(server.ServerName(), file, "SYSDBA", server.Password(), "", "",
                                            "PAGE_SIZE 16384");
  db->Create(3);
  Exec(db, "CREATE TABLE T (X INTEGER)");
  Exec(db, "INSERT INTO T VALUES (1)");
  IBPP::Transaction open = IBPP::TransactionFactory(db);
  open->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, open, "INSERT INTO T VALUES (?)");
  st->Set(1, int32_t{2});
  st->Execute();  // never committed

  // SIGKILL cannot be caught, so the server gets no chance to write anything out or to say goodbye
  // to its client.
  kill(server.Pid(), SIGKILL);
  // Waits at most 200 times 10 ms, two seconds, for the process to be gone.
  for (int i = 0; i < 200 && server.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(server.Running());
  EXPECT_THROW(open->Commit(), IBPP::SQLException);
  // The statement goes before its transaction, and both before the attachment. None of them can
  // reach the server any more, and releasing them must not throw.
  st.clear();
  open.clear();
  try {
    db->Disconnect();
  } catch (const IBPP::SQLException&) {
    // the connection is gone; the attachment ends anyway
  }
  EXPECT_FALSE(db->Connected());

  ASSERT_TRUE(server.Start(30000, &error)) << error;
  // The same Database object, with the server name it was made with, so the restarted server has
  // to be reachable where it was before.
  db->Connect();
  IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
  tr->Start();
  // LIST joins the values into one text, so a single row tells both how many there are and which:
  // "1" here, while a surviving second row would add its 2.
  IBPP::Statement q = IBPP::StatementFactory(db, tr, "SELECT LIST(X) FROM T");
  q->Execute();
  ASSERT_TRUE(q->Fetch());
  std::string rows;
  q->Get(1, rows);
  EXPECT_EQ(rows, "1");
  tr->Commit();
  q.clear();
  tr.clear();
  db->Disconnect();
  server.Stop(5000);
  EXPECT_TRUE(server.RemoveRoot());
}

}  // namespace

namespace {

// The client asks its shut-down callbacks on a thread of its own, which it
// starts once per process before it sets the semaphore that thread waits
// on: a thread that runs first ends at once, and that process's client
// never answers a SIGTERM (nothing shuts down then either). A process whose
// client answers none of the signals sent runs the test again in fresh
// processes (this program, filtered to this test), which tell through the
// file SONVERA_IBPP_SIGNAL_OUTCOME names whether their client asked.
constexpr const char* kSignalOutcome = "SONVERA_IBPP_SIGNAL_OUTCOME";
// Has to match the suite and name of the test below. After a renaming on one side only, the filter
// would select nothing and the run alone would leave no outcome file, which the test reports.
constexpr const char* kSignalTest = "IbppClientSignals.TheClientsShutDownOnSigtermIsRefusedAndTheConnectionStaysUsable";

// Raises SIGTERM until the client's refusal is counted (at most four, five
// seconds each); the signals sent into `sent`.
bool RaiseSigtermUntilRefused(int before, int& sent) {
  for (sent = 0; sent < 4 && IBPP::RefusedSignalShutdowns() == before; ++sent) {
    // The client's handler has to be in place by now; without one, SIGTERM ends the process.
    if (raise(SIGTERM) != 0) return false;
    // 100 times 50 ms are the five seconds for one signal. The wait ends early once the count
    // rises, and the outer loop then sends no further signal.
    for (int i = 0; i < 100 && IBPP::RefusedSignalShutdowns() == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return IBPP::RefusedSignalShutdowns() > before;
}

// This program run on the test alone with `outcome` named.
sonvera::testing::ToolResult RunSignalTestAlone(const std::string& outcome) {
  // The link is resolved here, in this process, so the tool gets the real path of the program. The
  // new process starts a server of its own, whose root bears its own process id.
  return sonvera::testing::RunTool({std::filesystem::read_symlink("/proc/self/exe").string(),
                                    std::string("--gtest_filter=") + kSignalTest},
                                   {}, {std::string(kSignalOutcome) + "=" + outcome});
}

}  // namespace

// Last in this program: the refusal stays for the rest of the process. The
// client, loaded by then, handles SIGTERM itself: it would shut every
// connection of the process down.
TEST(IbppClientSignals, TheClientsShutDownOnSigtermIsRefusedAndTheConnectionStaysUsable) {
  // Set only in a process started by RunSignalTestAlone. Such a process reports and starts no
  // others, so the runs cannot nest.
  const char* outcome = std::getenv(kSignalOutcome);
  IBPP::Database db = NewDatabase(Unique("signal"));
  Exec(db, "CREATE TABLE T (ID INTEGER)");
  // Has to come before the first signal, or the client would go through with its shutdown.
  IBPP::RefuseSignalShutdown();
  const int before = IBPP::RefusedSignalShutdowns();
  int sent = 0;
  const bool refused = RaiseSigtermUntilRefused(before, sent);
  // Written before the remaining checks, so the calling process learns the outcome separately from
  // the exit code.
  if (outcome != nullptr) std::ofstream(outcome) << (refused ? "refused" : "unanswered");
  if (refused) {
    // One signal may be refused once at most; a higher count would mean that something else was
    // counted too.
    EXPECT_LE(IBPP::RefusedSignalShutdowns(), before + sent);
  } else if (outcome == nullptr) {
    // This process's client never asked: fresh ones must.
    bool refusedAlone = false;
    for (int run = 0; run < 3 && !refusedAlone; ++run) {
      const std::string file = sonvera::testing::TestRoot() + "/signal-outcome-" + std::to_string(getpid()) + "-" +
                               std::to_string(run);
      const sonvera::testing::ToolResult alone = RunSignalTestAlone(file);
      // An unanswered signal alone does not make the other process fail, so a non-zero exit code
      // means that its connection checks or its set-up failed.
      ASSERT_EQ(alone.exitCode, 0) << "the test alone failed (run " << run << "):\n" << alone.out << alone.err;
      std::ifstream in(file);
      std::string said;
      in >> said;
      std::filesystem::remove(file);
      // A missing or empty file leaves the word empty and is caught here, not mistaken for an
      // unanswered signal.
      ASSERT_TRUE(said == "refused" || said == "unanswered") << "no outcome from the test alone: " << said;
      refusedAlone = said == "refused";
    }
    EXPECT_TRUE(refusedAlone) << "no client asked about a SIGTERM: " << sent
                              << " sent here, none answered in three fresh processes either";
  }
  // Whether or not the client asked, the connections stay usable.
  Exec(db, "INSERT INTO T VALUES (1)");
  EXPECT_EQ(Count(db, "T"), 1);
  IBPP::Database other = IBPP::DatabaseFactory(g_server->ServerName(), db->DatabaseName(), "SYSDBA",
                                               g_server->Password());
  // The attachment from before the signals has just been used; a new one shows that the client
  // still accepts connections as well.
  other->Connect();
  EXPECT_EQ(Count(other, "T"), 1);
}
