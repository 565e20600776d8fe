#pragma once
// Makes the MP3 codec that comes as the compression-manager driver file
// "l3codecp.acm" usable without installing it: the file is loaded as a
// module and its "DriverProc" entry point is added as a driver for this
// process for as long as the loader lives.

#include "platform/msacm/MsAcm.h"

class CL3CodecPLoader {
 public:
  // Loads at once.
  CL3CodecPLoader();
  ~CL3CodecPLoader();
  CL3CodecPLoader(const CL3CodecPLoader&) = delete;
  CL3CodecPLoader& operator=(const CL3CodecPLoader&) = delete;

  // Unloads first, then loads the module and adds its driver; false leaves
  // nothing loaded.
  bool Load();
  bool IsLoaded() const { return m_driver != nullptr; }
  HACMDRIVERID GetDriverId() const { return m_driver; }

  // Loads and adds the driver in a loader of its own, notes whether that
  // worked, and unloads again.
  static bool IsAvailable();

 private:
  void Unload();

  HMODULE m_module;
  HACMDRIVERID m_driver;
  DWORD m_reserved1;
  DWORD m_reserved2;
};
