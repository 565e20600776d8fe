#pragma once
// The crash-dump settings: "debug.ini" in the user configuration folder
// selects the minidump type ([dumps] type: 0 or missing = thread info
// 0x1000, 1 = the full dump 0x1926, other = normal 0; no readable file =
// normal). The switches `debug` and `nodebug` write and delete the file.

#include "foundation/OvPath.h"
#include "platform/win32/base/Types.h"

// GetUserConfigDir of the configuration manager + "debug.ini"; empty when
// there is no manager or no folder.
OvOSAL::OvPath GetDumpSettingsPath();
// Writes the file anew: "[dumps]" and "type=1", each with a line break.
void WriteFullDumpSettings();
// Deletes the file.
void DeleteDumpSettings();

class CCrashDumpSettings {
 public:
  // Reads "debug.ini" once.
  CCrashDumpSettings();
  DWORD GetDumpType() const { return m_dumpType; }
  // The minidump flags for a "type" value.
  static DWORD DumpTypeFromSetting(int type);

 private:
  DWORD m_dumpType;
};
