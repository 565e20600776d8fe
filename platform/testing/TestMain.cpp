// Main of every test program: gives the process a private home and XDG
// folders under a fresh temporary folder, so no test reads or writes the
// user's own configuration, and removes it afterwards unless asked to keep it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/testing/TestEnv.h"

namespace sonvera::testing {

static std::string g_root;

const std::string& TestRoot() { return g_root; }

std::string ScreenshotPath(const std::string& name) {
  const char* env = std::getenv("SONVERA_SCREENSHOT_DIR");
  std::string dir = env && *env ? env : SONVERA_DEFAULT_SCREENSHOT_DIR;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir + "/" + name;
}

}  // namespace sonvera::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sonvera-test-XXXXXX";
  if (!mkdtemp(pattern.data())) return 2;
  sonvera::testing::g_root = pattern;
  for (const char* dir : {"home", "config", "data", "cache", "tmp"})
    std::filesystem::create_directories(pattern + "/" + dir);
  setenv("HOME", (pattern + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (pattern + "/cache").c_str(), 1);
  setenv("TMPDIR", (pattern + "/tmp").c_str(), 1);
  unsetenv("SONVERA_ALL_USERS_DIR");
  int rc = RUN_ALL_TESTS();
  if (!std::getenv("SONVERA_KEEP_TEST_ROOT")) {
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
  }
  return rc;
}
