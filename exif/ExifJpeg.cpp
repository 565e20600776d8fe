// Moving the EXIF block between a JPEG file (or a buffer) and the model:
// finding the APP1 segment, parsing its TIFF structure, building a new
// segment and putting it into the file.

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "exif/ExifModel.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Processes.h"

namespace OvExif {
namespace {

// The segment's first 10 bytes are the marker (2), the length (2) and "Exif" with two zero bytes
// (6). Offsets stored inside the TIFF structure count from here, so TIFF offset 8 is byte 18 of
// the segment.
constexpr size_t kTiffStart = 10;
// Enough for the header checks: FindApp1 accepts a segment starting at byte 24 at the latest,
// which leaves at least 104 of its bytes in the head.
constexpr size_t kHeadBytes = 128;

// JPEG segment lengths are big-endian whatever byte order the TIFF part uses.
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Owns a Windows handle and closes it on every way out of a scope. Copying is deleted because two
// owners would close the same handle twice.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : m_handle(handle) {}
  ~FileHandle() {
    if (Valid()) CloseHandle(m_handle);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool Valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
  HANDLE Get() const { return m_handle; }
  void Close() {
    if (Valid()) CloseHandle(m_handle);
    // Marks the handle as gone, so the destructor does not close it a second time.
    m_handle = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE m_handle;
};

// Loops because ReadFile may deliver less than asked and takes a 32-bit count; pieces are at most
// 1 MiB. Reaching the end of the file early counts as failure, while a size of 0 succeeds without
// a read.
bool ReadExactly(HANDLE file, uint8_t* into, size_t size) {
  while (size) {
    DWORD chunk = size > 0x100000 ? 0x100000 : DWORD(size);
    DWORD got = 0;
    if (!ReadFile(file, into, chunk, &got, nullptr) || got == 0) return false;
    into += got;
    size -= got;
  }
  return true;
}

bool WriteExactly(HANDLE file, const uint8_t* from, size_t size) {
  while (size) {
    DWORD chunk = size > 0x100000 ? 0x100000 : DWORD(size);
    DWORD put = 0;
    if (!WriteFile(file, from, chunk, &put, nullptr) || put == 0) return false;
    from += put;
    size -= put;
  }
  return true;
}

// The TIFF header check: "II" or "MM" and 42 in that order.
EError CheckTiffHeader(const uint8_t* segment, size_t size, bool& big) {
  // 18 bytes cover the 8-byte TIFF header too, so Parse can read the first directory's offset at
  // TIFF byte 4 without a check of its own.
  if (size < kTiffStart + 8) return eFailed;
  const uint8_t* tiff = segment + kTiffStart;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    big = false;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    big = true;
  } else {
    return eFailed;
  }
  uint16_t magic = big ? Be16(tiff + 2) : uint16_t(tiff[3] << 8 | tiff[2]);
  return magic == 42 ? eOk : eFailed;
}

bool HasExifIdentifier(const uint8_t* segment, size_t size) {
  return size >= kTiffStart && std::memcmp(segment + 4, "Exif\0\0", 6) == 0;
}

// Collects the segment in the chosen byte order. Offsets not known yet are written as 0 and filled
// in later with Patch32, which overwrites four bytes that must already exist. TiffOffset needs the
// 10 bytes before the TIFF header to be in place, or its subtraction wraps.
class Writer {
 public:
  explicit Writer(bool big) : m_big(big) {}
  std::vector<uint8_t> bytes;
  void U16(uint16_t v) {
    uint8_t b[2] = {m_big ? uint8_t(v >> 8) : uint8_t(v), m_big ? uint8_t(v) : uint8_t(v >> 8)};
    bytes.insert(bytes.end(), b, b + 2);
  }
  void U32(uint32_t v) {
    if (m_big) {
      U16(uint16_t(v >> 16)), U16(uint16_t(v));
    } else {
      U16(uint16_t(v)), U16(uint16_t(v >> 16));
    }
  }
  void Patch32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      int shift = m_big ? 24 - 8 * i : 8 * i;
      bytes[at + i] = uint8_t(v >> shift);
    }
  }
  // The TIFF offset of the next byte written.
  uint32_t TiffOffset() const { return uint32_t(bytes.size() - kTiffStart); }

 private:
  bool m_big;
};

// Where the value fields of the pointer entries stand in the segment being
// built (0: not written).
struct Patches {
  size_t exif = 0, gps = 0, interop = 0, thumbnail = 0, next = 0;
};

// Appends one directory: entry count, 12 bytes per entry, the 4-byte link to the next directory,
// then the values too long for their entry. Tags without a value are left out of the count and of
// the loop below alike; the two must agree or the layout shifts.
void WriteIfd(Writer& out, const CExifIfd& table, Patches& patches, bool recordNext) {
  uint16_t entries = 0;
  for (const auto& entry : table.tags)
    if (entry.second->Value()) ++entries;
  out.U16(entries);
  // Where the long values will begin, computed before any entry is written. For IFD0 the count
  // ends at byte 20, so three entries give 20 + 36 + 4 = 60, which is TIFF offset 50.
  size_t dataStart = out.bytes.size() + 12 * size_t(entries) + 4;
  std::vector<const CExifTag*> large;
  uint32_t dataOffset = uint32_t(dataStart - kTiffStart);
  for (const auto& entry : table.tags) {
    const CExifTag* tag = entry.second;
    if (!tag->Value()) continue;
    // A value stays in the type it is stored in: a file's SHORT where the
    // table declares LONG holds two bytes, which as a LONG of a big-endian
    // block would be a different number.
    uint16_t type = tag->StoredType();
    uint32_t size = tag->StoredSize();
    out.U16(tag->Number());
    out.U16(type);
    out.U32(tag->Count());
    size_t field = out.bytes.size();
    if (size > 4) {
      out.U32(dataOffset);
      dataOffset += size;
      // The order of this list must match the order in which offsets were handed out, since the
      // values are appended from it at the end.
      large.push_back(tag);
    } else {
      // A value of up to four bytes stands in the entry itself, at the front of the field, with
      // zeros behind it.
      uint8_t value[4] = {0, 0, 0, 0};
      std::memcpy(value, tag->Value(), size);
      out.bytes.insert(out.bytes.end(), value, value + 4);
    }
    uint16_t number = tag->Number();
    if (table.index == eIfd0 && number == 0x8769) patches.exif = field;
    if (table.index == eIfd0 && number == 0x8825) patches.gps = field;
    if (table.index == eIfdExif && number == 0xA005) patches.interop = field;
    if (table.index == eIfd1 && number == 0x0201) patches.thumbnail = field;
    // The stored pointers refer to the layout of the block that was read. They are zeroed here,
    // and BuildApp1 fills them in when it writes what they point to; a pointer whose table is
    // absent stays 0.
    if ((table.index == eIfd0 && (number == 0x8769 || number == 0x8825)) ||
        (table.index == eIfdExif && number == 0xA005) || (table.index == eIfd1 && number == 0x0201))
      out.Patch32(field, 0);
  }
  if (recordNext) patches.next = out.bytes.size();
  out.U32(0);
  for (const CExifTag* tag : large)
    out.bytes.insert(out.bytes.end(), tag->Value(), tag->Value() + tag->StoredSize());
}

// Together with the process id this keeps the names of temporary files apart when several writes
// run at once.
std::atomic<unsigned> g_tempCounter{0};

}  // namespace

bool HasJpegExtension(const wchar_t* path) {
  if (!path) return false;
  std::wstring name(path);
  size_t dot = name.rfind(L'.');
  size_t slash = name.find_last_of(L"/\\");
  // A dot in a folder name is no extension: "my.jpg/picture" is refused because its last dot
  // stands before the last slash.
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return false;
  std::wstring ext = name.substr(dot);
  for (auto& c : ext) c = wchar_t(std::towlower(c));
  return ext == L".jpg" || ext == L".jpeg" || ext == L".jpe" || ext == L".jfif";
}

// Looks for the start marker FF D8 near the beginning, steps over one APP0 segment and expects
// APP1 right there. The outputs are set only on eOk. The segment's end is not compared with the
// size of the data, so callers must do that or limit their copy.
EError FindApp1(const uint8_t* data, size_t size, size_t& offset, size_t& segmentSize) {
  size_t soi = 0;
  bool found = false;
  for (size_t i = 0; i < 28 && i + 1 < size; ++i) {
    if (data[i] == 0xFF && data[i + 1] == 0xD8) {
      soi = i, found = true;
      break;
    }
  }
  if (!found) return eNoExif;
  size_t p = soi + 2;
  // The length field counts itself but not the marker. With the start marker at 0 and an APP0
  // length of 16, p goes from 2 to 20.
  if (p + 4 <= size && data[p] == 0xFF && data[p + 1] == 0xE0) p += 2 + Be16(data + p + 2);
  if (p >= 25 || p + 4 > size || data[p] != 0xFF || data[p + 1] != 0xE1) return eNoExif;
  offset = p;
  segmentSize = size_t(Be16(data + p + 2)) + 2;
  return eOk;
}

EError CExifContext::ReadFromFile(const wchar_t* path) {
  Clear();
  if (!HasJpegExtension(path)) return eBadExtension;
  FileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return eCannotOpen;
  uint8_t head[kHeadBytes];
  if (!ReadExactly(file.Get(), head, kHeadBytes)) return eFailed;
  size_t offset = 0, segmentSize = 0;
  EError result = FindApp1(head, kHeadBytes, offset, segmentSize);
  if (result != eOk) return result;
  try {
    m_app1.assign(segmentSize, 0);
  } catch (const std::bad_alloc&) {
    return eFailed;
  }
  // The head already holds the segment's beginning, and the file position is behind the head, so
  // only the rest is read. With the segment at byte 20, up to 108 bytes come from the head.
  size_t inHead = std::min(segmentSize, kHeadBytes - offset);
  std::memcpy(m_app1.data(), head + offset, inHead);
  if (!ReadExactly(file.Get(), m_app1.data() + inHead, segmentSize - inHead)) {
    Clear();
    return eFailed;
  }
  result = Parse();
  // Parse may have filled some tables before it failed, so they are emptied.
  if (result != eOk) Clear();
  return result;
}

EError CExifContext::ReadFromBuffer(const uint8_t* data, size_t size) {
  Clear();
  if (!data) return eFailed;
  size_t offset = 0, segmentSize = 0;
  if (FindApp1(data, size, offset, segmentSize) != eOk) return eCannotOpen;
  try {
    m_app1.assign(segmentSize, 0);
  } catch (const std::bad_alloc&) {
    return eFailed;
  }
  // When the buffer ends before the segment does, the missing tail stays zero and Parse still
  // works on the full declared length.
  std::memcpy(m_app1.data(), data + offset, std::min(segmentSize, size - offset));
  return Parse();
}

// Reads the model from m_app1, which must hold the whole segment. The byte order found here is
// kept in m_bigEndian, and BuildApp1 writes in the same order.
EError CExifContext::Parse() {
  if (!HasExifIdentifier(m_app1.data(), m_app1.size())) return eNoExif;
  if (CheckTiffHeader(m_app1.data(), m_app1.size(), m_bigEndian) != eOk) return eFailed;
  CExifTag reader(this, eIfd0, 0, 0, 0, nullptr, nullptr);
  uint32_t ifd0 = reader.Read32(m_app1.data() + kTiffStart + 4);
  uint32_t next = 0;
  EError result = ReadIfd(*GetOrCreateTable(eIfd0), ifd0, &next);
  if (result != eOk) return result;
  // The order matters: the interoperability pointer is an entry of the Exif table, so that table
  // has to be read first. A missing pointer is skipped, but a damaged directory behind a present
  // one fails the whole parse.
  struct Sub {
    EIfd in;
    uint16_t pointer;
    EIfd ifd;
  } const subs[] = {{eIfd0, 0x8769, eIfdExif}, {eIfd0, 0x8825, eIfdGps}, {eIfdExif, 0xA005, eIfdInterop}};
  for (const Sub& sub : subs) {
    CExifTag* pointer = FindTagByNumber(sub.in, sub.pointer);
    if (!pointer || !pointer->Value()) continue;
    // The pointer's first 32 bits; its entry lies inside the copy, so its
    // value field (or value) holds them.
    result = ReadIfd(*GetOrCreateTable(sub.ifd), pointer->Read32(pointer->Value()), nullptr);
    if (result != eOk) return result;
  }
  if (next != 0) {
    result = ReadIfd(*GetOrCreateTable(eIfd1), next, nullptr);
    if (result != eOk) return result;
    if (CExifTag* offsetTag = FindTagByNumber(eIfd1, 0x0201)) {
      bool keep = false;
      long start = 0, length = 0;
      CExifTag* lengthTag = FindTagByNumber(eIfd1, 0x0202);
      // The thumbnail counts only when its offset is a single LONG and its length is not 0.
      // Otherwise IFD1 is dropped and the parse still succeeds.
      if (offsetTag->Info() && offsetTag->Info()->tagClass == ETagClass::Long && offsetTag->GetType() == eTiffLong &&
          offsetTag->Count() == 1 && offsetTag->GetLong(start) == eOk && lengthTag &&
          lengthTag->GetLong(length) == eOk && length != 0) {
        // Summed in 64 bits, since two 32-bit values near their maximum would wrap and pass the
        // comparison below.
        uint64_t end = uint64_t(kTiffStart) + uint64_t(uint32_t(start)) + uint64_t(uint32_t(length));
        if (end <= m_app1.size()) {
          m_thumbnail = m_app1.data() + kTiffStart + uint32_t(start);
          keep = true;
        }
      }
      if (!keep) DropTable(eIfd1);
    }
  }
  return eOk;
}

EError CExifContext::ReadIfd(CExifIfd& table, uint32_t offset, uint32_t* next) {
  const uint64_t size = m_app1.size();
  const uint8_t* base = m_app1.data();
  // The first 8 bytes are the TIFF header, so no directory can start there.
  if (offset <= 7) return eFailed;
  uint64_t at = kTiffStart + uint64_t(offset);
  if (at + 2 > size) return eFailed;
  CExifTag reader(this, table.index, 0, 0, 0, nullptr, nullptr);
  uint32_t count = reader.Read16(base + at);
  if (count > 512) return eFailed;
  // Checking the end of the directory once, with its link field, puts all the entries read below
  // inside the copy.
  uint64_t nextField = at + 2 + 12 * uint64_t(count);
  if (nextField + 4 > size) return eFailed;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = base + at + 2 + 12 * i;
    uint16_t number = reader.Read16(entry);
    uint16_t type = reader.Read16(entry + 2);
    uint32_t values = reader.Read32(entry + 4);
    // In 64 bits because 0x80000000 values of two bytes would come out as 0 in 32 bits and look
    // like an inline value.
    uint64_t dataSize = uint64_t(TypeSize(type)) * values;
    const uint8_t* field = entry + 8;
    if (dataSize > size || uint64_t(field - base) + 4 > size) return eFailed;
    const uint8_t* value = field;
    if (dataSize > 4) {
      uint64_t valueAt = kTiffStart + uint64_t(reader.Read32(field));
      if (valueAt + dataSize > size) return eFailed;
      value = base + valueAt;
    }
    // The first entry of a number wins. The check comes after the range tests, so a repeated entry
    // with a bad offset still fails the directory.
    if (table.tags.count(number)) continue;
    const ExifTagInfo* info = TagInfoByNumber(table.index, number);
    // The declared type can be wider than the stored one: three values stored as SHORT take 6
    // bytes, but 12 as LONG. The wider span must lie inside the copy as well.
    uint64_t declaredSize = uint64_t(TypeSize(info ? unsigned(info->type) : unsigned(type))) * values;
    if (uint64_t(value - base) + declaredSize > size) return eFailed;
    CExifTag* tag = CExifTag::Make(this, table.index, number, type, values, value, info);
    if (!tag) return eFailed;
    tag->AddRef();
    table.tags.emplace(number, tag);
  }
  if (next) {
    *next = reader.Read32(base + nextField);
    if (*next != 0) {
      uint64_t nextAt = kTiffStart + uint64_t(*next);
      // The next directory must begin behind this one's link field and leave room for its entry
      // count, so a link cannot lead back into this directory.
      if (nextAt < nextField + 4 || nextAt + 2 > size) {
        *next = 0;
        return eFailed;
      }
    }
  }
  return eOk;
}

EError CExifContext::IsTaggedFile(const wchar_t* path) {
  FileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return eCannotOpen;
  LARGE_INTEGER fileSize{};
  if (!GetFileSizeEx(file.Get(), &fileSize) || fileSize.QuadPart < LONGLONG(kHeadBytes)) return eFailed;
  if (!HasJpegExtension(path)) return eBadExtension;
  uint8_t head[kHeadBytes];
  if (!ReadExactly(file.Get(), head, kHeadBytes)) return eNoExif;
  size_t offset = 0, segmentSize = 0;
  if (FindApp1(head, kHeadBytes, offset, segmentSize) != eOk) return eNoExif;
  // A segment whose length field is 0 gives 2 bytes here, which the identifier check then refuses
  // by size.
  size_t have = std::min(segmentSize, kHeadBytes - offset);
  if (!HasExifIdentifier(head + offset, have)) return eNoExif;
  bool big = false;
  return CheckTiffHeader(head + offset, have, big);
}

// Writes IFD0, Exif, interoperability, GPS, IFD1 and the thumbnail in that order. Each pointer is
// patched just before its target is appended, when TiffOffset gives the target's place. The
// caller's segment changes only on success.
EError CExifContext::BuildApp1(std::vector<uint8_t>& segment) const {
  if (!m_ifd[eIfd0]) return eFailed;
  try {
    Writer out(m_bigEndian);
    out.bytes = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    out.bytes.push_back(m_bigEndian ? 'M' : 'I');
    out.bytes.push_back(m_bigEndian ? 'M' : 'I');
    out.U16(42);
    out.U32(8);
    Patches patches;
    WriteIfd(out, *m_ifd[eIfd0], patches, true);
    if (patches.exif && m_ifd[eIfdExif]) {
      out.Patch32(patches.exif, out.TiffOffset());
      WriteIfd(out, *m_ifd[eIfdExif], patches, false);
    }
    // This position is set only while the Exif table is written, so without that table the
    // interoperability table is left out too.
    if (patches.interop && m_ifd[eIfdInterop]) {
      out.Patch32(patches.interop, out.TiffOffset());
      WriteIfd(out, *m_ifd[eIfdInterop], patches, false);
    }
    if (patches.gps && m_ifd[eIfdGps]) {
      out.Patch32(patches.gps, out.TiffOffset());
      WriteIfd(out, *m_ifd[eIfdGps], patches, false);
    }
    if (m_ifd[eIfd1] && m_thumbnail && patches.next) {
      out.Patch32(patches.next, out.TiffOffset());
      WriteIfd(out, *m_ifd[eIfd1], patches, false);
      unsigned long length = 0;
      if (patches.thumbnail) {
        if (ThumbnailSize(length) == eOk) {
          out.Patch32(patches.thumbnail, out.TiffOffset());
          out.bytes.insert(out.bytes.end(), m_thumbnail, m_thumbnail + length);
        } else {
          out.Patch32(patches.thumbnail, 0);
        }
      }
    }
    // The length leaves out the 2-byte marker and must fit 16 bits, so the largest segment is
    // 65537 bytes in all.
    size_t length = out.bytes.size() - 2;
    if (length > 65535) return eFailed;
    out.bytes[2] = uint8_t(length >> 8);
    out.bytes[3] = uint8_t(length);
    segment.swap(out.bytes);
    return eOk;
  } catch (const std::bad_alloc&) {
    return eFailed;
  }
}

// Reads the whole picture, swaps in or inserts the new segment, and replaces the file through a
// temporary one. Apart from eNothingToWrite, each failure returned here also clears the model, so
// a caller has to read or fill it again before another try.
EError CExifContext::WriteToFile(const wchar_t* path) {
  if (!m_ifd[eIfd0] && !m_ifd[eIfd1]) return eNothingToWrite;
  if (!HasJpegExtension(path)) {
    Clear();
    return eBadExtension;
  }
  // An early refusal before the file is opened; BuildApp1 checks the length really built once
  // more.
  if (TotalSize() > 65535) {
    Clear();
    return eFailed;
  }
  std::vector<uint8_t> content;
  {
    FileHandle file(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
      Clear();
      return eCannotOpen;
    }
    LARGE_INTEGER fileSize{};
    if (!GetFileSizeEx(file.Get(), &fileSize) || fileSize.QuadPart < 0) {
      Clear();
      return eFailed;
    }
    try {
      content.resize(size_t(fileSize.QuadPart));
    } catch (const std::bad_alloc&) {
      Clear();
      return eFailed;
    }
    if (!ReadExactly(file.Get(), content.data(), content.size())) {
      Clear();
      return eFailed;
    }
  }
  // The new file is the old bytes before keepUntil, the new segment, then the old bytes from
  // keepFrom on. An old segment of 1000 bytes at 20 gives 20 and 1020; for a plain insertion both
  // are equal.
  size_t keepUntil = 0, keepFrom = 0;
  size_t offset = 0, segmentSize = 0;
  if (FindApp1(content.data(), content.size(), offset, segmentSize) == eOk && offset + segmentSize <= content.size()) {
    keepUntil = offset;
    keepFrom = offset + segmentSize;
  } else {
    size_t soi = 0;
    bool found = false;
    for (size_t i = 0; i < 28 && i + 1 < content.size(); ++i) {
      if (content[i] == 0xFF && content[i + 1] == 0xD8) {
        soi = i, found = true;
        break;
      }
    }
    if (!found) {
      Clear();
      return eFailed;
    }
    size_t p = soi + 2;
    if (p + 4 <= content.size() && content[p] == 0xFF && content[p + 1] == 0xE0) {
      size_t app0End = p + 2 + Be16(&content[p + 2]);
      // An APP0 length running past the end of the file is not followed; the segment then goes
      // directly behind the start marker.
      if (app0End <= content.size()) p = app0End;
    }
    keepUntil = keepFrom = p;
  }
  std::vector<uint8_t> segment;
  if (BuildApp1(segment) != eOk) {
    Clear();
    return eFailed;
  }
  // The new content goes to a file of its own beside the old one, which it
  // replaces only when it is complete: a failed write never leaves a
  // half-written picture behind.
  std::wstring temporary = std::wstring(path) + L".exif" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                           std::to_wstring(g_tempCounter.fetch_add(1)) + L".tmp";
  bool written = false;
  {
    // CREATE_NEW fails when the name is taken, so a file that belongs to someone else is neither
    // overwritten nor deleted.
    FileHandle out(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (out.Valid()) {
      written = WriteExactly(out.Get(), content.data(), keepUntil) &&
                WriteExactly(out.Get(), segment.data(), segment.size()) &&
                WriteExactly(out.Get(), content.data() + keepFrom, content.size() - keepFrom) &&
                FlushFileBuffers(out.Get());
    } else {
      Clear();
      return eFailed;
    }
  }
  // The new file keeps the old one's permissions: a private picture stays
  // private.
  std::string hostPath, hostTemporary;
  struct stat old {};
  // When a path cannot be mapped or the old file's mode cannot be read, the write goes on without
  // copying permissions; a failing chmod, however, stops the replacement.
  if (written && sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, hostPath) &&
      sonvera::win32::MapToHostPath(temporary, sonvera::win32::MapPurpose::Existing, hostTemporary) &&
      stat(hostPath.c_str(), &old) == 0)
    written = chmod(hostTemporary.c_str(), old.st_mode & 07777) == 0;
  if (!written || !MoveFileExW(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(temporary.c_str());
    Clear();
    return eFailed;
  }
  return eOk;
}

void CExifContext::DropThumbnail() {
  // m_thumbnail may point into m_thumbnailBuffer or into m_app1, so it is reset along with the
  // buffer.
  m_thumbnail = nullptr;
  m_thumbnailBuffer.clear();
}

EError CExifContext::ThumbnailSize(unsigned long& size) const {
  CExifTag* length = FindTag(eTagJPEGInterchangeFormatLength);
  if (!length) return eTagNotFound;
  long value = 0;
  EError result = length->GetLong(value);
  if (result == eOk) size = static_cast<unsigned long>(uint32_t(value));
  return result;
}

// Makes the two IFD1 tags and keeps a copy of the picture. Any failure drops IFD1, so no tags
// remain without their thumbnail. References obtained from CreateTag must be released on each way
// out.
EError CExifContext::SetThumbnail(const uint8_t* data, unsigned long size) {
  unsigned long oldLength = 0;
  if (ThumbnailSize(oldLength) != eOk) oldLength = 0;
  auto fail = [this](EError error) {
    DropTable(eIfd1);
    return error;
  };
  CExifTag* offsetTag = nullptr;
  EError result = CreateTag(eTagJPEGInterchangeFormat, offsetTag);
  if (result != eOk) return fail(result);
  // A placeholder: the real offset is known only when BuildApp1 lays out the segment.
  result = offsetTag->SetLong(0);
  offsetTag->Release();
  if (result != eOk) return fail(result);
  CExifTag* lengthTag = nullptr;
  result = CreateTag(eTagJPEGInterchangeFormatLength, lengthTag);
  if (result != eOk) return fail(result);
  // Only growth needs room: replacing 4000 bytes with 5000 takes 1000. The first comparison also
  // keeps the unsigned subtraction from wrapping.
  if (size > oldLength && size - oldLength > FreeRoom()) {
    lengthTag->Release();
    return fail(eNoRoom);
  }
  if (!data && size) {
    lengthTag->Release();
    return fail(eFailed);
  }
  try {
    std::vector<uint8_t> copy(data, data + size);
    // Gives even an empty thumbnail some storage, so that m_thumbnail is not null, which BuildApp1
    // takes as no thumbnail.
    copy.reserve(1);
    m_thumbnailBuffer.swap(copy);
  } catch (const std::bad_alloc&) {
    lengthTag->Release();
    return fail(eFailed);
  }
  m_thumbnail = m_thumbnailBuffer.data();
  result = lengthTag->SetLong(long(size));
  lengthTag->Release();
  if (result != eOk) return fail(result);
  return eOk;
}

void CExifContext::RemoveThumbnail() { DropTable(eIfd1); }

}  // namespace OvExif
