#pragma once
#include <string>

namespace sonvera::testing {
// The private folder this test program runs in; HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_CACHE_HOME and TMPDIR point inside it.
const std::string& TestRoot();
}  // namespace sonvera::testing
