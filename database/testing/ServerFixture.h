#pragma once
// One private Firebird server per test program: started on a free loopback
// port before the first test, stopped and removed after the last. Tests ask
// for it through Server(); each test makes its own database file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ibpp/Ibpp.h"
#include "platform/ibpp/PrivateServer.h"

namespace sonvera::dbtest {

// The running server (the program fails its tests when it did not start).
sonvera::ibpp::PrivateServer& Server();

// A database file name in the server's data folder, unique in this program.
std::string UniqueDatabasePath(const std::string& base);

// A new, connected database as the library uses it (page 16384, dialect 3,
// UTF8), logged in as SYSDBA.
IBPP::Database NewDatabase(const std::string& base);

// Runs one statement in its own committed transaction.
void Execute(IBPP::Database db, const std::string& sql);

// The first column of every row of a query, in a read transaction of its
// own; a NULL reads as "<null>".
std::vector<std::string> QueryColumn(IBPP::Database db, const std::string& sql);
// The first value, none for no row or NULL.
std::optional<std::string> QueryScalar(IBPP::Database db, const std::string& sql);
// The first value as a number; -1 for none.
int64_t QueryCount(IBPP::Database db, const std::string& sql);
// A second attachment to the same database with the same login.
IBPP::Database OtherAttachment(IBPP::Database db);

}  // namespace sonvera::dbtest
