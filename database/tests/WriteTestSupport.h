#pragma once
// The library of the writing half's server tests: one database with the
// whole schema and a connection on it, shared by the tests of the program,
// and drive letters over folders of the test (D: a fixed disk, E: a CD,
// S: the share \\srv\share). Each test works in folders of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/DBAccess.h"
#include "database/tests/DriveTable.h"
#include "platform/ibpp/Ibpp.h"

namespace ovdba::writetest {

class Library {
 public:
  static Library& Get();
  IBPP::Database db;
  CDBAccess* access = nullptr;
  dbtest::DriveTable drives;
  DWORD serialD = 0;  // volume serial of D:
  DWORD serialE = 0;  // volume serial of E:

  // A second attachment to the same database (for concurrent transactions).
  IBPP::Database OtherAttachment();

 private:
  Library();
};

// Statements on the library's database (each in its own transaction).
void Exec(const std::string& sql);
std::optional<std::string> Scalar(const std::string& sql);
int64_t Count(const std::string& sql);
std::vector<std::string> Column(const std::string& sql);

// A folder or file below the host folder of a drive letter ("D", "a/b").
std::string HostPath(char drive, const std::string& relative);
void MakeFolder(char drive, const std::string& relative);
void MakeFile(char drive, const std::string& relative, const std::string& content = "x");

// The connection's last error text, for failure messages.
std::string LastError();

}  // namespace ovdba::writetest
