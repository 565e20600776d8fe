#pragma once
// The library of the entry-point, category, online-service and usage tests:
// one database with the whole schema, attached as the calling thread's
// connection of the process's access map (so the map's slots reach it), and
// a few helpers for rows and files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "platform/ibpp/Ibpp.h"

namespace ovdba::misctest {

class Library {
 public:
  static Library& Get();
  IBPP::Database db;              // the tests' own attachment
  TOVDBPtr<CDBAccessMap> map;     // the process's access map
  CDBAccess* access = nullptr;    // the main thread's connection in the map
  std::string databaseFolder;     // host folder the map takes as database folder

 private:
  Library();
};

void Exec(const std::string& sql);
std::optional<std::string> Scalar(const std::string& sql);
int64_t Count(const std::string& sql);
std::vector<std::string> Column(const std::string& sql);

// A library file row (T_Files with its name, folder and volume rows) for a
// Windows path "X:\dir\name"; the volume row carries the drive's serial so
// that rows resolve to that path again. Returns C_FileID.
int AddFile(const std::wstring& windowsPath, int fileFlags = 0);
int AddFile(IBPP::Database db, const std::wstring& windowsPath, int fileFlags = 0);

// A new database with the whole library schema.
IBPP::Database NewLibraryDatabase(const std::string& base);

// A fresh folder below the test root and its Windows form (trailing '\').
std::string NewHostFolder(const std::string& tag);
std::wstring WindowsFolder(const std::string& hostFolder);
void WriteHostFile(const std::string& hostPath, const std::string& content = "x");

std::string LastError();

}  // namespace ovdba::misctest
