#include "conversion/detail/AsfHeader.h"

#include <cstring>

#include "platform/win32/base/Errors.h"

namespace conversion_detail {

namespace {

// GUIDs as they lie in the file (the first three fields little-endian).
const BYTE kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const BYTE kContentEncryption[16] = {0xFB, 0xB3, 0x11, 0x22, 0x23, 0xBD, 0xD2, 0x11,
                                     0xB4, 0xB7, 0x00, 0xC0, 0x4F, 0xB9, 0xC0, 0xD5};
const BYTE kExtendedContentEncryption[16] = {0x14, 0xE6, 0x8A, 0x29, 0x22, 0x26, 0x17, 0x4C,
                                             0xB9, 0x35, 0xDA, 0xE0, 0x7E, 0xE9, 0x28, 0x9C};

ULONGLONG ReadLe64(const BYTE* p) {
  ULONGLONG v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

DWORD CheckAsfHeader(media_detail::CTagFile& file) {
  BYTE head[30];
  if (!file.Seek(0) || file.Read(head, sizeof head) != sizeof head || std::memcmp(head, kHeaderObject, 16) != 0)
    return ERROR_BAD_FORMAT;
  const ULONGLONG headerSize = ReadLe64(head + 16);
  const LONGLONG fileSize = file.Size();
  if (headerSize < 30 || fileSize < 0 || headerSize > ULONGLONG(fileSize)) return ERROR_BAD_FORMAT;
  ULONGLONG at = 30;
  while (at + 24 <= headerSize) {
    BYTE object[24];
    if (!file.Seek(LONGLONG(at)) || file.Read(object, sizeof object) != sizeof object) return ERROR_BAD_FORMAT;
    if (std::memcmp(object, kContentEncryption, 16) == 0 || std::memcmp(object, kExtendedContentEncryption, 16) == 0)
      return ERROR_NOT_SUPPORTED;
    const ULONGLONG size = ReadLe64(object + 16);
    if (size < 24 || size > headerSize - at) return ERROR_BAD_FORMAT;
    at += size;
  }
  return file.Seek(0) ? 0 : ERROR_READ_FAULT;
}


}  // namespace conversion_detail
