#pragma once
// The private database server of a maintenance test program: the library's
// design is installed before the first case, and after the last the server
// is shut down and its service entry deleted, so that no server outlives
// the program.

#include <gtest/gtest.h>

#include <string>

#include "database/DBAccessMap.h"
#include "database/DBDesign.h"
#include "database/Errors.h"
#include "maintenance/DatabaseHandler.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/PathMapping.h"
#include "scanning/LibraryExtensions.h"

namespace maintenancetest {

class PrivateServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ovdba::InstallDBDesign(); }
  void TearDown() override {
    ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
    if (ovdba::CDBAccessMap::GetInstance(map, true)) {
      ovdba::CErrorStatus status;
      map->ShutdownServer(status);
    }
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager) {
      SC_HANDLE service = OpenServiceW(manager, L"FirebirdServerORVELInstance", DELETE);
      if (service) {
        DeleteService(service);
        CloseServiceHandle(service);
      }
      CloseServiceHandle(manager);
    }
  }
};

// The process's map of library connections (made on first use).
inline ovdba::TOVDBPtr<ovdba::CDBAccessMap> Map() {
  ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
  ovdba::CDBAccessMap::GetInstance(map, true);
  return map;
}

// The library opened by the database handler on the test's server, the
// engine's log "<name>-engine.log" under the test root; the extensions know
// their media types, as after the program's start.
inline HRESULT OpenLibrary(const std::string& name) {
  return CDatabaseHandler::GetInstance().Open([name] {
    const std::wstring log = sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/" + name + "-engine.log");
    const HRESULT r = Map()->Login(4, log.c_str(), false);
    if (r == 0) scanning::SyncLibraryExtensions(Map().Get());
    return r;
  });
}

// The library's database file as a host path.
inline std::string DatabaseFileHost() {
  std::string host;
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(Map()->GetDatabaseFile().ToString()),
                                sonvera::win32::MapPurpose::Create, host);
  return host;
}

// isql-fb on the library with the server's user: the statements, then QUIT.
inline sonvera::testing::ToolResult Isql(const std::string& statements) {
  auto map = Map();
  return sonvera::testing::RunTool(
      {"isql-fb", "-q", "-ch", "UTF8", map->GetIbppServerName() + ":" + DatabaseFileHost()}, statements + "\nQUIT;\n",
      {"ISC_USER=" + ovdba::ToUtf8(map->GetUser()), "ISC_PASSWORD=" + ovdba::ToUtf8(map->GetPasssword())});
}

inline bool HaveIsql() { return sonvera::testing::RunTool({"sh", "-c", "command -v isql-fb"}).exitCode == 0; }

}  // namespace maintenancetest
