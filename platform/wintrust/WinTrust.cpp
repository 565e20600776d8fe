/*
 * Answers WinVerifyTrust from the layout of a file alone; no hash or signature is computed. The
 * request is validated first, then the caller's handle is used or the path opened, and what
 * Inspect finds in the headers is mapped to a trust error. Zero is returned for the close action
 * only, which gives no verdict on a file.
 */
#include "platform/wintrust/WinTrust.h"

#include <cstddef>
#include <cstring>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

const GUID WINTRUST_ACTION_GENERIC_VERIFY_V2 = {0x00AAC56B, 0xCD44, 0x11D0, {0x8C, 0xC2, 0x00, 0xC0, 0x4F, 0xC2, 0x95, 0xEE}};

namespace {

// A short read counts as failure, so a file that ends inside a header is handled like one without
// it. The handle's file position moves.
bool ReadAt(HANDLE file, LONGLONG offset, void* buffer, DWORD size) {
  LARGE_INTEGER at;
  at.QuadPart = offset;
  DWORD read = 0;
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, buffer, size, &read, nullptr) &&
         read == size;
}

DWORD Little32(const unsigned char* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

enum class Image { NotPe, Unsigned, Signed };

// The PE layout: "MZ", the offset of "PE\0\0" at 0x3C, the 20-byte file
// header, then the optional header whose data directory 4 is the
// certificate table (a file offset and a size).
Image Inspect(HANDLE file) {
  unsigned char dos[64];
  if (!ReadAt(file, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return Image::NotPe;
  DWORD peOffset = Little32(dos + 0x3C);
  unsigned char header[24 + 144 + 8];
  if (!ReadAt(file, peOffset, header, 24 + 2) || std::memcmp(header, "PE\0\0", 4) != 0) return Image::NotPe;
  unsigned magic = header[24] | header[25] << 8;
  DWORD directories;  // offset of the data directories in the optional header
  if (magic == 0x10B) directories = 96;
  else if (magic == 0x20B) directories = 112;
  else return Image::NotPe;
  unsigned char count[4], entry[8];
  // The directory count is the 4 bytes just before the directories. With peOffset 0x80 and PE32 it
  // lies at 128 + 24 + 92 = 244, and the entry of directory 4 at 128 + 24 + 96 + 32 = 280.
  if (!ReadAt(file, peOffset + 24 + directories - 4, count, 4)) return Image::NotPe;
  // Directory 4 exists from a count of 5 on; with fewer, the bytes at its place are no directory
  // entry.
  if (Little32(count) <= 4) return Image::Unsigned;
  if (!ReadAt(file, peOffset + 24 + directories + 4 * 8, entry, 8)) return Image::NotPe;
  return Little32(entry) != 0 && Little32(entry + 4) != 0 ? Image::Signed : Image::Unsigned;
}

}  // namespace

LONG WinVerifyTrust(HWND, GUID* pgActionID, LPVOID pWVTData) {
  if (!pgActionID || !(*pgActionID == WINTRUST_ACTION_GENERIC_VERIFY_V2)) return TRUST_E_PROVIDER_UNKNOWN;
  auto* data = static_cast<WINTRUST_DATA*>(pWVTData);
  // dwProvFlags and the fields after it are not touched, so a record that ends before them is
  // accepted.
  if (!data || data->cbStruct < offsetof(WINTRUST_DATA, dwProvFlags)) return HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER);
  // Handled before the file checks, so closing needs no valid pFile.
  if (data->dwStateAction == WTD_STATEACTION_CLOSE) {
    data->hWVTStateData = nullptr;
    return 0;
  }
  data->hWVTStateData = nullptr;
  if (data->dwUnionChoice != WTD_CHOICE_FILE) return TRUST_E_SUBJECT_FORM_UNKNOWN;
  WINTRUST_FILE_INFO* info = data->pFile;
  if (!info || (!info->pcwszFilePath && (!info->hFile || info->hFile == INVALID_HANDLE_VALUE)))
    return HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER);

  HANDLE file = info->hFile;
  bool own = !file || file == INVALID_HANDLE_VALUE;
  if (own) {
    file = CreateFileW(info->pcwszFilePath, FILE_GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The open error stays the last error, as Windows leaves it.
    if (file == INVALID_HANDLE_VALUE) return TRUST_E_NOSIGNATURE;
  }
  Image image = Inspect(file);
  if (own) CloseHandle(file);
  switch (image) {
    case Image::NotPe: return TRUST_E_SUBJECT_FORM_UNKNOWN;
    case Image::Unsigned:
      // Set after CloseHandle, which could otherwise change the last error.
      SetLastError(static_cast<DWORD>(TRUST_E_NOSIGNATURE));
      return TRUST_E_NOSIGNATURE;
    case Image::Signed: return CERT_E_UNTRUSTEDROOT;
  }
  return TRUST_E_NOSIGNATURE;
}
