#pragma once
// The minidump type of the debug settings: "debug.ini" in the user's
// configuration folder, section "dumps", key "type". Without the file the
// dump is a normal one (0); type 0 (or none) asks for thread information
// (4096), type 1 for the full dump (6438: full memory, handles, unloaded
// modules, process and thread data, the memory map, thread information);
// any other type gives 0. Full-memory dumps are therefore only ever made
// when the user has asked for them with the command-line switch `debug`.

#include <string>

#include "platform/win32/base/Types.h"

class CDumpTypeSetting {
 public:
  // Reads the file once.
  CDumpTypeSetting();
  DWORD GetDumpType() const { return m_dumpType; }

  // The path of "debug.ini"; empty when there is no configuration folder.
  static std::wstring GetDumpSettingsPath();
  // The switch `debug`: writes "[dumps]" and "type=1".
  static bool WriteDebugSettings();
  // The switch `nodebug`: deletes the file (true when it is gone).
  static bool DeleteDebugSettings();

 private:
  DWORD m_dumpType;
};
