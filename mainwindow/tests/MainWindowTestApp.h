#pragma once
// What the main window's tests in one test program share: the application
// object (made once, with a per-user ini in the tests' own folder) and a
// pump for this thread's messages.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/Raradado.h"
#include "config/ConfigurationManager.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

// Each test file has its own copies: a file's application object is the
// one it met first.
namespace mwtest {
namespace {

// A host path in the folder of one test file (`area`) below the test root,
// so that the files of one test file never meet another's in one process.
inline std::string HostPathIn(const std::string& area, const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/mainwindow-" + area + "-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  return folder + "/" + name;
}

// The per-user ini of the application object: "user.ini" in the folder of
// the test file that made it.
class TestIniManager : public OvConfigurationManager {
 public:
  explicit TestIniManager(const std::string& area)
      : m_path(sonvera::win32::HostToMappedPath(HostPathIn(area, "user.ini")).c_str()) {}
  const OvOSAL::OvPath& GetUserProgramIni() override { return m_path; }

 private:
  OvOSAL::OvPath m_path;
};

class TestIniFactory : public OvConfigurationManagerFactory {
 public:
  explicit TestIniFactory(const std::string& area) : m_manager(new TestIniManager(area)) {}
  OvConfigurationManager* GetConfigurationManager() override { return m_manager; }

 private:
  TestIniManager* m_manager;  // lives as long as the process
};

inline void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// The process's application object, made by the first test file that asks
// (`area` names its folder); one made by another test stays.
inline CRaradaDoApp& App(const std::string& area) {
  static CRaradaDoApp* app = [&area] {
    if (CRaradaDoApp* existing = CRaradaDoApp::Get()) return existing;
    // These tests drive the main window, not the start's screens: a first
    // main window would otherwise open the modal welcome screen and wizard
    // (the program tests switch them off the same way).
    ::setenv("SONVERA_NO_FIRST_START_WIZARD", "1", 0);
    static TestIniFactory factory(area);
    OvConfigurationManager::SetFactory(&factory);
    auto* made = new CRaradaDoApp;
    made->m_nThreadID = ::GetCurrentThreadId();
    return made;
  }();
  return *app;
}

}  // namespace
}  // namespace mwtest
