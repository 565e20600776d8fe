#pragma once
// The private database server of a maintenance test program: the library's
// design is installed before the first case, and after the last the server
// is shut down and its service entry deleted, so that no server outlives
// the program.

#include <gtest/gtest.h>

#include "database/DBAccessMap.h"
#include "database/DBDesign.h"
#include "database/Errors.h"
#include "platform/win32/Windows.h"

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

}  // namespace maintenancetest
