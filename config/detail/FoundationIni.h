#pragma once
// Hands the foundation's own settings files (debug.ini, the performance
// monitor's section, the stored network shares) to the ini library once the
// configuration manager is published, so they share the library's cached
// contents and its encoding and write rules.

namespace config_detail {
void InstallFoundationIniSource();
}  // namespace config_detail
