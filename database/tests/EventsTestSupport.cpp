/*
 * Keeps one database for the event tests, built on first use and shared by the helpers below
 * through Library::Get. The SQL helpers run on that library's connection, while OnOtherThread
 * opens a second attachment, so its changes reach the library as another client's would. Events
 * are delivered by polling: DispatchUntil dispatches on the library's connection until a condition
 * holds, and CollectMessages builds on it to drain a window's queue after each dispatch.
 */
#include "database/tests/EventsTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "database/DBDesign.h"
#include "database/VolumeManager.h"
#include "database/testing/ServerFixture.h"
#include "platform/win32/base/Text.h"

namespace ovdba::eventstest {

namespace {
// The windows of these tests live in the headless backend.
[[maybe_unused]] const int g_headless = setenv("SONVERA_HEADLESS", "1", 0);
}  // namespace

// The static is built by the first caller; C++ makes other threads that arrive meanwhile wait for
// the constructor to finish.
Library& Library::Get() {
  static Library library;
  return library;
}

Library::Library() {
  drives.Create("events");
  drives.MapDrives({{'D', "disk"}});
  GetVolumeManager().InvalidateDrive(L"no drive");
  db = sonvera::dbtest::NewDatabase("events");
  CDBDesign design;
  design.VerifyDBObjects(db);
  access = new CDBAccess(nullptr);
  // This class does not release the reference, so the raw pointer stays usable for as long as the
  // static library does.
  access->AddRef();
  access->SetDatabase(db);
  // The volume goes in first because both directory rows name it in C_RefVolumeID. Directory
  // identifiers 1 and 2 must stay equal to kDirRock and kDirPop.
  for (const char* sql : {
           "INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, C_Drive) "
           "VALUES (1, 'Base', 4321, 'NTFS', 1, 'Q:\\')",
           "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType) VALUES (1, "
           "'\\Musik\\Rock\\', 1, 1)",
           "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType) VALUES (2, "
           "'\\Musik\\Pop\\', 1, 1)",
       })
    sonvera::dbtest::Execute(db, sql);
}

IBPP::Database Library::OtherAttachment() { return sonvera::dbtest::OtherAttachment(db); }

void Exec(const std::string& sql) { sonvera::dbtest::Execute(Library::Get().db, sql); }

std::vector<std::string> Column(const std::string& sql) {
  return sonvera::dbtest::QueryColumn(Library::Get().db, sql);
}

std::optional<std::string> Scalar(const std::string& sql) {
  return sonvera::dbtest::QueryScalar(Library::Get().db, sql);
}

int64_t Count(const std::string& sql) { return sonvera::dbtest::QueryCount(Library::Get().db, sql); }

int NextFileId() {
  // The first identifier handed out is 1001, clear of the small numbers of the base rows.
  static std::atomic<int> next{1000};
  return ++next;
}

std::vector<std::string> InsertFile(int id, int directory, const std::string& name, const std::string& title,
                                    int usage, int64_t size) {
  const std::string i = std::to_string(id);
  // The file name row takes the file's own number, so both statements agree without a lookup. An
  // empty title is stored as NULL, not as an empty text.
  return {"INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (" + i + ", '" + name + "')",
          "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_UsageCounter, "
          "C_FileFlags, C_Title, C_Filesize) VALUES (" +
              i + ", " + i + ", " + std::to_string(directory) + ", 1, " + std::to_string(usage) + ", 0, " +
              (title.empty() ? std::string("NULL") : "'" + title + "'") + ", " + std::to_string(size) + ")"};
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void OnOtherThread(const std::vector<std::string>& statements) {
  std::string failure;
  // An exception that left the thread function would end the whole process, so its text is carried
  // out and checked after the join. The fatal assertion leaves this function alone; the calling
  // test runs on.
  std::thread writer([&] {
    try {
      IBPP::Database other = Library::Get().OtherAttachment();
      for (const std::string& sql : statements) sonvera::dbtest::Execute(other, sql);
      other->Disconnect();
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  writer.join();
  ASSERT_TRUE(failure.empty()) << failure;
}

HWND MessageWindow() {
  // A class name can be registered once per process, hence the static; each call still creates a
  // new window.
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"DbEventsServerSink";
    return RegisterClassW(&wc);
  }();
  if (atom == 0) return nullptr;
  return CreateWindowExW(0, L"DbEventsServerSink", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

std::vector<MSG> CollectMessages(HWND window, const std::function<bool(const std::vector<MSG>&)>& done) {
  std::vector<MSG> seen;
  DispatchUntil([&] {
    MSG msg;
    // Messages below WM_USER are taken off the queue too, but dropped. On a timeout the caller
    // gets what came so far and must check it.
    while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE))
      if (msg.message >= WM_USER) seen.push_back(msg);
    return done(seen);
  });
  return seen;
}

bool DispatchUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    // Dispatching comes before the test and the test before the deadline, so done() runs at least
    // once and a late success still counts.
    Library::Get().access->GetDatabase()->DispatchEvents();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int64_t TriggersStartingWith(const std::string& prefix) {
  // The prefix is pasted into a literal and compared with case; Firebird stores unquoted names in
  // upper case.
  return Count("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME STARTING WITH '" + prefix + "'");
}

int64_t RelationsStartingWith(const std::string& prefix) {
  return Count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH '" + prefix + "'");
}

std::string LastError() {
  return sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(Library::Get().access->GetLastErrorText()));
}

}  // namespace ovdba::eventstest
