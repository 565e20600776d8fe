#pragma once
// The library of the event tests: one database with the whole schema and a
// connection on it (the test thread's), a few base rows, drive D: over a
// folder of the test, a headless message window, and the means to change
// the library from another thread on an attachment of its own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/DBAccess.h"
#include "database/tests/DriveTable.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/win32/user/WinUser.h"

namespace ovdba::eventstest {

// Directories of the base rows (volume 1).
constexpr int kDirRock = 1;
constexpr int kDirPop = 2;

class Library {
 public:
  static Library& Get();
  IBPP::Database db;
  CDBAccess* access = nullptr;
  dbtest::DriveTable drives;

  IBPP::Database OtherAttachment();

 private:
  Library();
};

void Exec(const std::string& sql);
std::optional<std::string> Scalar(const std::string& sql);
int64_t Count(const std::string& sql);
std::vector<std::string> Column(const std::string& sql);

// A fresh file identifier (and file name identifier) for this program.
int NextFileId();
// The statements that insert a file (its file name row first); text values
// are written by the caller with apostrophes doubled.
std::vector<std::string> InsertFile(int id, int directory, const std::string& name, const std::string& title,
                                    int usage, int64_t size);

// a followed by b.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b);

// Runs the statements on another thread, on an attachment of its own, each
// in its own committed transaction; returns when that thread is done.
void OnOtherThread(const std::vector<std::string>& statements);

// A message-only window of this thread in the headless backend.
HWND MessageWindow();

// Dispatches the events of the library's connection and collects the
// window's posted messages (WM_USER and above) until done() says so or
// 30 seconds passed; returns what was collected.
std::vector<MSG> CollectMessages(HWND window, const std::function<bool(const std::vector<MSG>&)>& done);
// Dispatches until done() or 30 seconds; returns done().
bool DispatchUntil(const std::function<bool()>& done);

// The triggers (or relations) whose names start with the prefix.
int64_t TriggersStartingWith(const std::string& prefix);
int64_t RelationsStartingWith(const std::string& prefix);

std::string LastError();

}  // namespace ovdba::eventstest
