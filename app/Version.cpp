// The program's version record, read back by GetFileVersionInfoW.
#include "platform/win32/process/VersionInfo.h"

SONVERA_DECLARE_VERSION_INFO(SONVERA_VERSION_MAJOR, SONVERA_VERSION_MINOR, SONVERA_VERSION_PATCH, 0, "sonvera",
                             "sonvera Medienverwaltung");
