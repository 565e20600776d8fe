/*
 * Keeps the codec module and its driver registration as a pair: a successful Load sets both, while
 * Unload or a failed Load leaves both null.
 */
#include "L3CodecPLoader.h"

#include "platform/win32/process/Modules.h"

CL3CodecPLoader::CL3CodecPLoader() : m_module(nullptr), m_driver(nullptr), m_reserved1(0), m_reserved2(0) {
  Load();
}

CL3CodecPLoader::~CL3CodecPLoader() { Unload(); }

void CL3CodecPLoader::Unload() {
  if (m_driver != nullptr) {
    // The driver goes before the module, because its entry point lies in the module's code.
    acmDriverRemove(m_driver, 0);
    m_driver = nullptr;
  }
  if (m_module != nullptr) {
    FreeLibrary(m_module);
    m_module = nullptr;
  }
}

bool CL3CodecPLoader::Load() {
  Unload();
  // The normal search for modules: the program's own folder.
  m_module = LoadLibraryW(L"l3codecp.acm");
  if (m_module == nullptr) return false;
  FARPROC proc = GetProcAddress(m_module, "DriverProc");
  HACMDRIVERID driver = nullptr;
  if (proc != nullptr &&
      acmDriverAddW(&driver, m_module, reinterpret_cast<LPARAM>(proc), 0, ACM_DRIVERADDF_FUNCTION) ==
          MMSYSERR_NOERROR) {
    m_driver = driver;
    return true;
  }
  // Frees the module when the entry point is missing or the driver was not accepted.
  Unload();
  return false;
}

bool CL3CodecPLoader::IsAvailable() {
  CL3CodecPLoader probe;
  return probe.IsLoaded();
}
