#pragma once
#include <string>

namespace sonvera::testing {
// The private folder this test program runs in; HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_CACHE_HOME and TMPDIR point inside it.
const std::string& TestRoot();
// Where screenshot tests put their pictures for a person to look at: the
// folder in $SONVERA_SCREENSHOT_DIR, else "screenshots" in the build folder.
// It survives the test run; the file name is `name` (made unique by the caller).
std::string ScreenshotPath(const std::string& name);
}  // namespace sonvera::testing
