/*
 * Finds the picture inside an artwork file, keeps its bytes in memory and passes them on as a
 * picture file or as a track's tag picture. Open walks the atoms and records only format, offset
 * and length; LoadData then reads the bytes through the handle that Open left open. SaveAs works
 * on bytes already loaded, so LoadData must come first, while ApplyToFile loads them itself.
 */
#include "images/CoverITunes.h"

#include <endian.h>

#include <cstring>
#include <cwctype>

#include "foundation/TextCase.h"
#include "images/CoverImaging.h"
#include "media/EasyPicViewer.h"
#include "media/FileInfoEx.h"
#include "media/TagRecord.h"
#include "media/WriteContentInfo.h"
#include "skin/drawing/DIBLoaders.h"

namespace {

constexpr CLSID kJpegEncoder = {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr int kJpegQuality = 90;
// The fields of an item atom reach to its 64th byte.
constexpr std::uint32_t kItemHead = 64;

// The atoms' numbers are big-endian.
std::uint32_t ByteSwap32(std::uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

std::uint32_t BigEndian(const BYTE* p) {
  std::uint32_t stored = 0;
  std::memcpy(&stored, p, sizeof stored);
  // le32toh gives the same number on either kind of host, so the swap after it yields the
  // big-endian reading on both: bytes 00 00 01 00 give 256.
  return ByteSwap32(le32toh(stored));
}

bool ReadAt(HANDLE file, std::uint64_t offset, void* buffer, DWORD size) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  DWORD read = 0;
  // A short read counts as a failure, so callers never parse a half-filled buffer.
  return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::ReadFile(file, buffer, size, &read, nullptr) &&
         read == size;
}

}  // namespace

CCoverBase::~CCoverBase() { CCoverBase::Close(); }

void CCoverBase::Close() {
  if (m_file != INVALID_HANDLE_VALUE) ::CloseHandle(m_file);
  // Resetting the handle lets Close run again, as from the destructor, without closing the same
  // handle twice.
  m_file = INVALID_HANDLE_VALUE;
}

bool CCoverITunes::Open(const std::wstring& path) {
  Close();
  m_path = path;
  m_format = eUnknown;
  m_data.clear();
  m_loaded = false;
  m_length = m_offset = 0;
  m_file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (m_file == INVALID_HANDLE_VALUE) return false;
  return ParseAtoms();
}

bool CCoverITunes::ParseAtoms() {
  LARGE_INTEGER size{};
  if (m_file == INVALID_HANDLE_VALUE || !::GetFileSizeEx(m_file, &size)) return false;
  const std::uint64_t length = static_cast<std::uint64_t>(size.QuadPart);
  bool found = false;
  std::uint64_t at = 0;
  while (at < length) {
    BYTE head[8];
    // The subtraction cannot wrap because at is below length here. One to seven stray bytes at the
    // end make the whole parse fail.
    if (length - at < sizeof head || !ReadAt(m_file, at, head, sizeof head)) return false;
    const std::uint32_t atomSize = BigEndian(head);
    // An atom shorter than its head or longer than the file ends the walk.
    if (atomSize < 8 || atomSize > length - at) return false;
    if (std::memcmp(head + 4, "item", 4) == 0) {
      BYTE item[kItemHead];
      if (atomSize < kItemHead || !ReadAt(m_file, at, item, sizeof item)) return false;
      const std::uint32_t headLength = BigEndian(item + 8);
      if (headLength < kItemHead || headLength > atomSize) return false;
      if (std::memcmp(item + 48, "PNGf", 4) == 0) {
        m_format = ePng;
      } else if (BigEndian(item + 48) == 0x0D) {
        m_format = eJpeg;
      }
      if (m_format == eUnknown) return false;
      // An atom at 1000 with size 5000 and head length 208 gives offset 1208 and length 4792.
      m_offset = at + headLength;
      m_length = atomSize - headLength;
      if (m_length == 0 || m_length > covers::kMaxPictureBytes) return false;
      found = true;
    }
    // The checks above keep atomSize between 8 and the bytes left, so the walk advances each time
    // and never passes the end.
    at += atomSize;
  }
  return found;
}

bool CCoverITunes::LoadData() {
  // A found picture lies at least kItemHead bytes into the file, so offset 0 can stand for "none".
  if (m_file == INVALID_HANDLE_VALUE || m_offset == 0 || m_length == 0) return false;
  // Reading again after ApplyToFile has converted a PNG would put PNG bytes back under the JPEG
  // format.
  if (m_loaded) return true;
  m_data.resize(static_cast<std::size_t>(m_length));
  if (!ReadAt(m_file, m_offset, m_data.data(), static_cast<DWORD>(m_length))) {
    m_data.clear();
    return false;
  }
  m_loaded = true;
  return true;
}

const wchar_t* CCoverITunes::GetExtension() const {
  return m_format == eJpeg ? L"jpg" : m_format == ePng ? L"png" : L"";
}

bool CCoverITunes::SaveAs(const std::wstring& path) {
  if (path.empty() || !m_loaded || m_data.empty()) return false;
  std::wstring target = path;
  const size_t dot = target.rfind(L'.'), slash = target.find_last_of(L"\\/");
  // Only a dot after the last slash starts an extension: "a.b\cover" becomes "a.b\cover.png", and
  // "a\cover.bmp" becomes "a\cover.png".
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) target.erase(dot);
  target += L".";
  target += GetExtension();
  HANDLE out = ::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = ::WriteFile(out, m_data.data(), static_cast<DWORD>(m_data.size()), &written, nullptr) &&
                  written == m_data.size();
  ::CloseHandle(out);
  // CREATE_NEW made this file, so the deletion cannot hit an older one. The handle is closed first
  // because it was opened without sharing.
  if (!ok) ::DeleteFileW(target.c_str());
  return ok;
}

bool CCoverITunes::ApplyToFile(const std::wstring& trackPath, bool) {
  if (trackPath.empty() || !LoadData()) return false;
  if (m_format == ePng) {
    // Tags get the picture as JPEG.
    COV_DIB decoded;
    std::vector<BYTE> jpeg;
    if (!covers::DecodePicture(m_data.data(), m_data.size(), decoded) || !covers::EncodeJpeg(decoded, kJpegQuality, jpeg)) return false;
    // Bytes and format change together; a later SaveAs therefore writes a .jpg, and a second call
    // skips the conversion.
    m_data = std::move(jpeg);
    m_format = eJpeg;
  }
  const std::wstring lower = sonvera::text::Lower(trackPath);
  auto endsWith = [&](const wchar_t* ext) {
    const size_t n = std::wcslen(ext);
    // The strict comparison asks for at least one character before the extension.
    return lower.size() > n && lower.compare(lower.size() - n, n, ext) == 0;
  };
  CFileInfoEx record;
  record.SetPathText(trackPath.c_str());
  bool read = false;
  if (endsWith(L".mp3")) {
    record.SetFileType(CFileInfo::eTypeMp3);
    read = ReadMp3Tags(&record, &CWriteContentInfo::GetId3Core());
  } else if (endsWith(L".m4a") || endsWith(L".mp4") || endsWith(L".m4b") || endsWith(L".aac")) {
    record.SetFileType(CFileInfo::eTypeAac);
    read = ReadAacTags(&record);
  }
  // Other extensions leave read false, so such tracks are refused before anything is written.
  if (!read) return false;
  CEasyPicViewer picture;
  if (!picture.SetFromTagData(3, L"", L"image/jpeg", m_data.data(), static_cast<DWORD>(m_data.size()))) return false;
  record.SetPicture(&picture);
  CWriteContentInfo writer(false, false);
  return writer.WriteTags(&record, true, true, true);
}
