#pragma once
// Version information of the layer's own deliverables, with the Win32
// calls that read it (GetFileVersionInfoSizeW, GetFileVersionInfoW,
// VerQueryValueW).
//
// Where it comes from: each program or shared library of ours declares its
// version once with SONVERA_DECLARE_VERSION_INFO. The macro places one
// record in the ELF section ".sonvera_version" of the file; the readers
// find that section in the file on disk, so a file's version can be read
// without loading it (programs too). A file without the section has no
// version resource: ERROR_RESOURCE_TYPE_NOT_FOUND, as on Windows.
//
// What a block answers (VerQueryValueW):
//   "\"                          VS_FIXEDFILEINFO (file and product version
//                                 both from the four numbers; VFT_APP for a
//                                 program, VFT_DLL for a library)
//   "\VarFileInfo\Translation"   one {language, code page} pair: 0x0407, 1200
//   "\StringFileInfo\040704b0\<name>" for CompanyName, FileDescription,
//                                 FileVersion ("1.2.3.4"), InternalName,
//                                 LegalCopyright, OriginalFilename,
//                                 ProductName, ProductVersion; names and the
//                                 hex code without regard to case. Company
//                                 and copyright exist only when declared.
// The block is the layer's own layout (wide text is wchar_t here), opaque
// to callers as on Windows, and may be copied: it holds no pointers.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu
#define VOS_UNKNOWN 0x00000000u
#define VFT_UNKNOWN 0x00000000u
#define VFT_APP 0x00000001u
#define VFT_DLL 0x00000002u

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

// `handle` receives 0. Errors: those of the path mapping (ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, …) and ERROR_RESOURCE_TYPE_NOT_FOUND.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
// A buffer smaller than the size keeps as much as fits (whole strings only),
// as Windows truncates; one too small even for the fixed part fails with
// ERROR_INSUFFICIENT_BUFFER.
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
namespace sonvera::win32 {
// For the resources layer: the block GetFileVersionInfoW gives for the file
// at `hostPath` (a host path, as a module's own, not looked up again), read
// with one open. False when the file has no version record.
bool ReadHostFileVersionBlock(const std::string& hostPath, std::vector<BYTE>* block);
}  // namespace sonvera::win32

// `length` receives sizeof(VS_FIXEDFILEINFO), the translation table's size
// in bytes, or a string's length in characters including its terminator.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length);

// The record a deliverable embeds. UTF-8 text, fixed sizes, no pointers
// (the file is read without relocating it).
struct SonveraVersionRecord {
  char magic[8];  // "SVVERS01"
  uint16_t version[4];
  uint16_t language;
  uint16_t codePage;
  char product[64];
  char description[128];
  char company[64];
  char copyright[128];
};

#define SONVERA_VERSION_SECTION ".sonvera_version"

// Declares the version of the program or library this is compiled into.
// Use it once, in a source file of the deliverable itself (not of a static
// library it links, whose unused objects the linker drops).
#define SONVERA_DECLARE_VERSION_INFO_EX(major, minor, build, revision, product, description, company, copyright) \
  extern "C" __attribute__((used, retain, section(SONVERA_VERSION_SECTION), visibility("default")))            \
  const SonveraVersionRecord sonvera_version_info = {                                                           \
      {'S', 'V', 'V', 'E', 'R', 'S', '0', '1'},                                                                 \
      {(major), (minor), (build), (revision)},                                                                  \
      0x0407,                                                                                                   \
      1200,                                                                                                     \
      product,                                                                                                  \
      description,                                                                                              \
      company,                                                                                                  \
      copyright}
#define SONVERA_DECLARE_VERSION_INFO(major, minor, build, revision, product, description) \
  SONVERA_DECLARE_VERSION_INFO_EX(major, minor, build, revision, product, description, "", "")
