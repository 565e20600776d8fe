// Workflows of the folders the program keeps for the user who runs it:
// its temporary folder and its crash reports lie in the user's own cache
// folder, open to the user alone, never in a folder all users share.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "workflows/tests/WorkflowSupport.h"

namespace {

using namespace workflow;

// The folder's mode bits and whether it is a folder of the user running
// the tests; -1 when it is missing or no folder.
int OwnFolderMode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

// A first start, as a person makes it, and the end: the user's temporary
// folder, which holds the program's own ("sonvera"), and the crash reports'
// folder are below the home's cache folder, each the user's own with no
// access for others (the home's environment names no TMPDIR, as a desktop
// session's mostly does not).
TEST(Workflow, TheTemporaryFolderAndTheCrashReportsAreTheUsersOwn) {
  Session s("user-folders");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  EXPECT_EQ(0u, s.Close());
  const std::string cache = s.Home() + "/.cache/sonvera";
  for (const std::string& folder : {cache + "/temp", cache + "/crash-dumps"}) {
    SCOPED_TRACE(folder);
    const int mode = OwnFolderMode(folder);
    ASSERT_GE(mode, 0) << "no folder of the user's own";
    EXPECT_EQ(mode & 077, 0) << "others may enter it: mode " << std::oct << mode;
  }
  // The program's own folder inside the temporary folder, which keeps
  // others out of all it holds.
  EXPECT_GE(OwnFolderMode(cache + "/temp/sonvera"), 0) << "the program's temporary folder is elsewhere";
}

}  // namespace
