#include "conversion/detail/AsfHeader.h"

#include <cstring>

#include "platform/win32/files/FileSystem.h"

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

const BYTE kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                  0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const BYTE kExtendedContentDescription[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                              0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

void WriteLe(BYTE* p, ULONGLONG v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = BYTE(v >> (8 * i));
}
void PutLe(std::vector<BYTE>& out, ULONGLONG v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(BYTE(v >> (8 * i)));
}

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

DWORD AddAsfByteArrayAttribute(const std::wstring& path, const std::wstring& name, const std::vector<BYTE>& value) {
  if (value.size() > 0xFFFF || name.size() > 0x7FF0) return ERROR_NOT_SUPPORTED;
  media_detail::CTagFile file;
  if (!file.Open(path, media_detail::CTagFile::eRead)) return ERROR_OPEN_FAILED;
  if (DWORD error = CheckAsfHeader(file)) return error;
  BYTE head[30];
  if (file.Read(head, sizeof head) != sizeof head) return ERROR_READ_FAULT;
  const ULONGLONG headerSize = ReadLe64(head + 16);
  const LONGLONG fileSize = file.Size();
  if (headerSize > 64u << 20) return ERROR_NOT_SUPPORTED;
  std::vector<BYTE> header(static_cast<size_t>(headerSize));
  if (!file.Seek(0) || file.Read(header.data(), DWORD(header.size())) != header.size()) return ERROR_READ_FAULT;

  // The descriptor: name length (bytes, with the zero), name, type 1
  // (byte array), value length, value.
  std::vector<BYTE> descriptor;
  PutLe(descriptor, (name.size() + 1) * 2, 2);
  for (wchar_t c : name) PutLe(descriptor, uint16_t(c), 2);
  PutLe(descriptor, 0, 2);
  PutLe(descriptor, 1, 2);
  PutLe(descriptor, value.size(), 2);
  descriptor.insert(descriptor.end(), value.begin(), value.end());

  size_t description = 0, properties = 0;
  for (size_t at = 30; at + 24 <= header.size();) {
    const ULONGLONG size = ReadLe64(&header[at + 16]);
    if (std::memcmp(&header[at], kExtendedContentDescription, 16) == 0) description = at;
    if (std::memcmp(&header[at], kFileProperties, 16) == 0 && size >= 48) properties = at;
    at += size_t(size);
  }
  size_t added;
  if (description != 0) {
    const ULONGLONG size = ReadLe64(&header[description + 16]);
    const uint16_t count = uint16_t(header[description + 24] | header[description + 25] << 8);
    if (size < 26 || count == 0xFFFF) return ERROR_BAD_FORMAT;
    header.insert(header.begin() + std::ptrdiff_t(description + size), descriptor.begin(), descriptor.end());
    WriteLe(&header[description + 16], size + descriptor.size(), 8);
    WriteLe(&header[description + 24], count + 1u, 2);
    added = descriptor.size();
  } else {
    std::vector<BYTE> object(kExtendedContentDescription, kExtendedContentDescription + 16);
    PutLe(object, 26 + descriptor.size(), 8);
    PutLe(object, 1, 2);
    object.insert(object.end(), descriptor.begin(), descriptor.end());
    header.insert(header.end(), object.begin(), object.end());
    const uint32_t objects = uint32_t(ReadLe64(head + 24) & 0xFFFFFFFF);
    WriteLe(&header[24], objects + 1u, 4);
    added = object.size();
  }
  WriteLe(&header[16], headerSize + added, 8);
  if (properties != 0) {
    // The file properties' file size (behind the object's GUID, size and
    // file id); the object lies before the description or is not moved.
    const size_t at = properties + (properties > description && description != 0 ? added : 0) + 40;
    WriteLe(&header[at], ULONGLONG(fileSize) + added, 8);
  }

  const std::wstring temporary = path + L".cover";
  media_detail::CTagFile out;
  if (!out.Open(temporary, media_detail::CTagFile::eCreate)) return ERROR_WRITE_FAULT;
  bool ok = out.Write(header.data(), DWORD(header.size())) == header.size() && file.Seek(LONGLONG(headerSize));
  std::vector<BYTE> buffer(1 << 16);
  for (LONGLONG left = fileSize - LONGLONG(headerSize); ok && left > 0;) {
    const DWORD chunk = DWORD(left < LONGLONG(buffer.size()) ? left : LONGLONG(buffer.size()));
    ok = file.Read(buffer.data(), chunk) == chunk && out.Write(buffer.data(), chunk) == chunk;
    left -= chunk;
  }
  ok = ok && out.Flush();
  out.Close();
  file.Close();
  if (!ok || !::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ::DeleteFileW(temporary.c_str());
    return ok ? ERROR_WRITE_FAULT : ERROR_READ_FAULT;
  }
  return 0;
}

}  // namespace conversion_detail
