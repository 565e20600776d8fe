#pragma once
// Win32 modules over the dynamic loader. An HMODULE is the address the
// module's image is mapped at (its ELF header), as on Windows, so the
// program's own module has one stable value for the life of the process.
//
// Where libraries are looked for: only where the program says. A full
// Windows path is mapped through the drive mapping; a bare name is looked
// up in the program's own folder. Neither the search path nor the current
// folder is used. A name "x.dll" also finds "x.so" and "libx.so" in that
// folder (the layer's own libraries carry Linux names), and a name without
// extension gets ".dll" first, as Windows adds it.
//
// Modules the layer provides itself (for example a "msimg32.dll" whose
// exports are the layer's own functions) are registered with
// RegisterBuiltinModule and are found by bare name before any file.

#include <cstddef>
#include <string>

#include "platform/win32/base/Types.h"

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040u
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100u
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200u
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400u
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800u
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000u

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// A library that exports `extern "C" BOOL DllMain(HINSTANCE, DWORD, LPVOID)`
// gets DLL_PROCESS_ATTACH on its first load (FALSE fails the load with
// ERROR_DLL_INIT_FAILED) and DLL_PROCESS_DETACH when its last reference is
// freed. Thread notifications are not delivered. Loads as data file or
// image resource map the library the same way but never call DllMain.
// Errors: ERROR_MOD_NOT_FOUND (no such file, a bare name not in the program's
// folder, or a missing dependency), ERROR_BAD_EXE_FORMAT (not a loadable
// library), ERROR_INVALID_PARAMETER.
HMODULE LoadLibraryW(LPCWSTR fileName);
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
// The name in the ANSI code page (Windows-1252).
HMODULE LoadLibraryA(LPCSTR fileName);
// Names only: ordinals fail with ERROR_PROC_NOT_FOUND, as does a name the
// module itself does not define (symbols of its dependencies do not count).
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
// Null gives the program's own module. A name is matched without regard to
// case against the file names (or full Windows paths) of loaded modules.
HMODULE GetModuleHandleW(LPCWSTR moduleName);
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module);
// The mapped (Windows) path of the module's file; null is the program. A
// buffer too small receives the truncated, terminated path and the size is
// returned with ERROR_INSUFFICIENT_BUFFER, as Windows does it.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
// Thread notifications are never sent, so there is nothing to switch off.
BOOL DisableThreadLibraryCalls(HMODULE module);

// Looks for a file as Windows does: in the folders of path (';'-separated)
// when given, else in the program's folder, the current folder, the system
// folder, the Windows folder and the folders of PATH. extension (".dll") is
// added to a name without one. A name with a folder is only looked up
// there. The layer's built-in modules count as present in the system
// folder. Answers the length of the full path without its NUL (with
// filePart set to its name), the size needed with the NUL when the buffer is
// too small, 0 with ERROR_FILE_NOT_FOUND when there is no such file.
DWORD SearchPathW(LPCWSTR path, LPCWSTR fileName, LPCWSTR extension, DWORD bufferLength, LPWSTR buffer,
                  LPWSTR* filePart);

namespace sonvera::win32 {

struct BuiltinExport {
  const char* name;
  FARPROC proc;
};
// Registers a module the layer provides itself; `exports` must outlive the
// process (a static table). Registering a name twice adds to its exports.
// Returns the module's handle.
HMODULE RegisterBuiltinModule(const wchar_t* name, const BuiltinExport* exports, size_t count);

// For other parts of the layer (resources): the host path of a loaded
// module's file and its loader handle (for dlsym). False for an unknown
// module (ERROR_MOD_NOT_FOUND) or a built-in one.
bool ModuleHostInfo(HMODULE module, std::string* hostPath, void** loaderHandle);

// Called (without the module table's lock) after the last FreeLibrary of a
// module has unloaded it: the resources layer forgets what it read from the
// module, so that a library later loaded at the same address never shows
// the old one's resources. One listener; null removes it.
using ModuleUnloadListener = void (*)(HMODULE module);
void SetModuleUnloadListener(ModuleUnloadListener listener);

}  // namespace sonvera::win32
