/*
 * Keeps many binary objects, each under a media key and a numeric type, in one container file made
 * of a header, an index area and a data area. Opening reads the whole index into memory; reads,
 * writes and removals then work on those records, while object bytes pass through a file layer
 * with one read window. The index reaches the disk only in Flush, which may first enlarge the
 * index area and afterwards rewrite the file compactly. Init comes first, then OpenFile, the
 * object calls, and Flush before closing. One recursive lock guards the state, because Flush,
 * Close and Compact nest.
 */
#include "images/OVC3File.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <limits>

#include "config/CRMTrackers.h"
#include "platform/mfc/File.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/system/SystemInfo.h"

namespace {

using namespace ovc3;

// Unit for the window sizes: mode 1 takes up to five blocks, mode 2 takes kWindowPerBlock for each
// whole block of the file, so at most a fifth of its length.
constexpr std::uint64_t kBlockLength = 204800;
constexpr std::uint64_t kWindowPerBlock = 40960;
// Share of the data area that may lie unused before Flush compacts: with 1,000,000 data bytes,
// 310,000 unused bytes trigger it and 290,000 do not.
constexpr double kCompactionRatio = 0.3;
// The index of a container is held whole in memory; no container of covers
// and previews comes near this, so a larger area is damage.
constexpr std::uint32_t kMaxIndexArea = 256u * 1024 * 1024;
// One CFile call moves at most this much.
constexpr std::uint64_t kMaxChunk = 1u << 30;

// Numbers are stored little-endian and put together byte by byte, because the packed records leave
// fields at unaligned addresses.
std::uint16_t Get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const unsigned char* p) {
  // Each byte is widened before the shift; as an int, a top byte of 0x80 or more would be shifted
  // into the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t Get64(const unsigned char* p) {
  return static_cast<std::uint64_t>(Get32(p)) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}
// The Put functions append, so the order of their calls in SerialiseIndex is the file layout that
// ReadHeader and ReadIndex address by offset.
void Put16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put64(std::vector<unsigned char>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Record length of an entry: 13 + 3 * key length + 46 per object.
std::uint64_t EntryRecordLength(const COVC3File::COVC3FileListItem& entry) {
  // The 13 are the 4-byte record length, three 2-byte counts and 3 bytes for the two terminators;
  // a key character takes one ANSI and two UTF-16 bytes. A key of 8 characters with 2 objects
  // gives 13 + 24 + 92 = 129. SerialiseIndex must write exactly this many bytes, since ReadIndex
  // steps by the stored length.
  return 13 + 3 * static_cast<std::uint64_t>(entry.key.size()) +
         static_cast<std::uint64_t>(kObjectRecordLength) * entry.objects.size();
}

// A directory of that name does not count, and a failed attribute query counts as absent.
bool FileExists(const OvPath& path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

COVC3File::COVC3ObjectListItem* COVC3File::COVC3FileListItem::Find(std::uint16_t type) {
  for (auto& object : objects)
    if (object.type == type) return &object;
  return nullptr;
}

// ---------------------------------------------------------------- CCache

COVC3File::CCache::CCache() { MemoryBudget(); }

// Abort closes the handle without throwing, as a destructor requires.
COVC3File::CCache::~CCache() {
  if (m_file != nullptr) {
    m_file->Abort();
    delete m_file;
  }
}

// One percent of physical memory, of which at most 2 GiB count, so the result is at most
// 21,474,836 bytes. It is worked out once per process. If the query fails it is 0, and a window
// derived from it is empty, which sends Read straight to the file.
std::uint64_t COVC3File::CCache::MemoryBudget() {
  static const std::uint64_t budget = [] {
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless the length is filled in before the call.
    status.dwLength = sizeof(status);
    std::uint64_t physical = 0;
    if (GlobalMemoryStatusEx(&status)) physical = status.ullTotalPhys;
    physical = std::min<std::uint64_t>(physical, 2147483648ull);
    return physical / 100;
  }();
  return budget;
}

void COVC3File::CCache::SetTarget(const OvPath& path, unsigned fileLimit, unsigned bufferMode) {
  m_path = path;
  // A limit of 0 becomes 1, because the budget is divided by it here and in SizeWindow.
  m_fileLimit = fileLimit == 0 ? 1 : fileLimit;
  m_bufferMode = bufferMode;
  if (m_capacity == 0) m_capacity = MemoryBudget() / m_fileLimit;
}

// Tries exclusive read and write access first and falls back to exclusive reading, so a
// write-protected container can still be read; m_readOnly tells which it was. The usable and open
// flags turn true only once a file is in hand.
bool COVC3File::CCache::Open(bool isGlobal, bool create) {
  m_usable = false;
  if (m_handleOpen) Close(false);
  m_handleOpen = false;
  m_readOnly = true;
  m_openedWithCreate = create;
  m_new = false;
  // The open below would create a missing file, so a caller that only wants an existing container
  // is turned away here.
  if (!create && !FileExists(m_path)) return false;

  auto* file = new CFile;
  CFileException error;
  // Without modeNoTruncate, modeCreate would empty an existing container at each open.
  if (file->Open(m_path, CFile::modeReadWrite | CFile::shareExclusive | CFile::modeCreate | CFile::modeNoTruncate,
                 &error)) {
    m_readOnly = false;
  } else if (!file->Open(m_path, CFile::modeRead | CFile::shareExclusive, &error)) {
    delete file;
    return false;
  }
  m_file = file;
  m_usable = true;
  m_handleOpen = true;
  // No bytes yet means there is no header to check; OpenFile accepts such a file as a valid empty
  // container.
  m_new = GetLength() == 0;
  if (!isGlobal) SetFileAttributesW(m_path, 0x2022);
  // The window may still hold bytes of an earlier file, and its size depends on the length of this
  // one, so both steps follow the open.
  DropWindow();
  SizeWindow();
  return true;
}

void COVC3File::CCache::Close(bool wasEmpty) {
  if (m_file != nullptr) {
    m_file->Abort();
    delete m_file;
    m_file = nullptr;
    // The handle is exclusive, so the file can be deleted only after it is closed.
    if (wasEmpty) DeleteFileW(m_path);
  }
  m_handleOpen = false;
  m_usable = false;
  DropWindow();
}

// A failed query looks like an empty file, which makes Read deliver nothing.
std::uint64_t COVC3File::CCache::GetLength() const {
  if (m_file == nullptr) return 0;
  try {
    return m_file->GetLength();
  } catch (CFileException* e) {
    e->Delete();
    return 0;
  }
}

// A valid count of 0 is what switches the window off; Read tests it before anything else about the
// window.
void COVC3File::CCache::DropWindow() {
  m_windowStart = 0;
  m_windowValid = 0;
  std::fill(m_window.begin(), m_window.end(), 0);
}

// Needs the open file, since the window is never made larger than the file. It is not resized when
// later writes lengthen the file.
void COVC3File::CCache::SizeWindow() {
  const std::uint64_t budget = MemoryBudget();
  const std::uint64_t length = GetLength();
  std::uint64_t capacity;
  switch (m_bufferMode) {
    case 1:
      capacity = std::min<std::uint64_t>(m_capacity, 5 * kBlockLength);
      break;
    case 2:
      // Only whole blocks count: a file of 1,000,000 bytes has 4 and gets 163,840 bytes, while one
      // below 204,800 bytes gets no window and is read directly.
      capacity = std::min<std::uint64_t>(kWindowPerBlock * (length / kBlockLength), budget);
      break;
    case 3:
      capacity = 1048576;
      break;
    default:
      capacity = budget / m_fileLimit;
      break;
  }
  capacity = std::min(capacity, length);
  m_capacity = capacity;
  if (m_windowValid > capacity) m_windowValid = capacity;
  m_window.resize(static_cast<std::size_t>(capacity));
}

// Returns the bytes delivered, fewer than asked at the end of the file and 0 on failure, so
// callers must compare. A request inside the window is copied from memory, one larger than the
// window goes to the file, and any other refills the window from its offset on, which reads ahead
// for the next calls.
std::uint64_t COVC3File::CCache::Read(void* buffer, std::uint64_t count, std::uint64_t offset) {
  if (count == 0) return 0;
  // Differences are used instead of sums so that a huge offset or count cannot overflow. With 500
  // valid bytes from 1000 on, 100 bytes at 1400 come from memory, 101 bytes do not.
  if (m_windowValid > 0 && offset >= m_windowStart && offset - m_windowStart <= m_windowValid &&
      count <= m_windowValid - (offset - m_windowStart)) {
    std::memcpy(buffer, m_window.data() + (offset - m_windowStart), static_cast<std::size_t>(count));
    return count;
  }
  if (m_file == nullptr) return 0;
  // Nothing lies past the end of the file: a damaged index gets a short read.
  const std::uint64_t length = GetLength();
  if (offset >= length) return 0;
  count = std::min(count, length - offset);
  try {
    // A direct read leaves the window's content valid. The test for an empty window is needed
    // because SetTarget gives a capacity before any window is allocated.
    if (count > m_capacity || m_window.empty()) {
      m_file->Seek(static_cast<LONGLONG>(offset), CFile::begin);
      std::uint64_t done = 0;
      auto* out = static_cast<unsigned char*>(buffer);
      while (done < count) {
        UINT chunk = static_cast<UINT>(std::min(count - done, kMaxChunk));
        UINT got = m_file->Read(out + done, chunk);
        done += got;
        if (got < chunk) break;
      }
      return done;
    }
    m_file->Seek(static_cast<LONGLONG>(offset), CFile::begin);
    UINT want = static_cast<UINT>(std::min(m_capacity, length - offset));
    UINT got = m_file->Read(m_window.data(), want);
    m_windowStart = offset;
    m_windowValid = got;
    std::uint64_t copied = std::min<std::uint64_t>(count, got);
    std::memcpy(buffer, m_window.data(), static_cast<std::size_t>(copied));
    return copied;
  } catch (CFileException* e) {
    e->Delete();
    // A read that failed midway may have overwritten part of the window while its start and valid
    // count still describe the old content.
    DropWindow();
    return 0;
  }
}

// Writes go straight to the file in chunks. A failure can leave the first part of the data on
// disk, so the caller must not record the object as stored.
bool COVC3File::CCache::Write(const void* data, std::uint64_t count, std::uint64_t offset) {
  if (m_file == nullptr) return false;
  try {
    m_file->Seek(static_cast<LONGLONG>(offset), CFile::begin);
    std::uint64_t done = 0;
    auto* in = static_cast<const unsigned char*>(data);
    while (done < count) {
      UINT chunk = static_cast<UINT>(std::min(count - done, kMaxChunk));
      m_file->Write(in + done, chunk);
      done += chunk;
    }
  } catch (CFileException* e) {
    e->Delete();
    DropWindow();
    return false;
  }
  // An overlapping window is dropped, not patched. With a window over bytes 1000 to 1499, a write
  // at 1495 drops it and a write at 1500 leaves it.
  if (m_windowValid > 0 && offset < m_windowStart + m_windowValid && offset + count > m_windowStart) DropWindow();
  return true;
}

// ---------------------------------------------------------------- COVC3File

COVC3File::COVC3File() = default;

// Does not flush: index changes since the last Flush are lost here.
COVC3File::~COVC3File() { FinishClose(false, false); }

// The folded form serves lookup only, so keys that differ in case meet in one entry; the entry
// keeps the spelling it was created with.
std::wstring COVC3File::FoldKey(const std::wstring& key) {
  std::wstring folded(key);
  for (auto& c : folded) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return folded;
}

// A container that is not global goes by file name alone, so media of the same name in different
// folders would share an entry. A global one keeps the folders in the key.
std::wstring COVC3File::MakeKey(const OvPath& media, bool isGlobal) {
  OvString key = isGlobal ? media.GetPathWithoutRoot() : media.GetFileNameAndExt();
  return std::wstring(static_cast<const wchar_t*>(key));
}

// The caller holds the lock. The map leads to a list node, so the pointer survives adding or
// removing other entries, but not the removal of its own.
COVC3File::COVC3FileListItem* COVC3File::FindEntry(const OvPath& media) {
  auto it = m_index.find(FoldKey(MakeKey(media, m_isGlobal)));
  return it == m_index.end() ? nullptr : &*it->second;
}

const COVC3File::COVC3FileListItem* COVC3File::FindEntry(const OvPath& media) const {
  auto it = m_index.find(FoldKey(MakeKey(media, m_isGlobal)));
  return it == m_index.end() ? nullptr : &*it->second;
}

// Sets the target and touches no file. It must run again after FinishClose on a global container,
// because ResetCounters puts back the default index area.
void COVC3File::Init(const OvPath& path, unsigned driveType, std::uint32_t volumeSerial, bool isGlobal,
                     unsigned fileLimit, unsigned bufferMode) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_path = path;
  m_driveType = driveType;
  m_volumeSerial = volumeSerial;
  m_isGlobal = isGlobal;
  m_fileLimit = fileLimit;
  m_bufferMode = bufferMode;
  m_cache.SetTarget(path, fileLimit, bufferMode);
  if (isGlobal) {
    m_indexAreaSize = kGlobalIndexArea;
    m_endOfData = kGlobalIndexArea + kHeaderLength;
  }
}

void COVC3File::ResetCounters() {
  m_entryCount = 0;
  m_objectCount = 0;
  m_indexAreaSize = kDefaultIndexArea;
  m_endOfData = kDefaultIndexArea + kHeaderLength;
  m_unusedBytes = 0;
  m_sorted.Clear();
}

// The enumeration holds plain pointers into the entries, so it has to be cleared along with them.
void COVC3File::ClearIndex() {
  m_entries.clear();
  m_index.clear();
  m_sorted.Clear();
}

// The result says whether the container can be worked with, not whether its old content was
// accepted: after a rejected index the handle stays open and the container has no entries.
bool COVC3File::OpenFile(bool create) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  bool opened = m_cache.Open(m_isGlobal, create);
  if (opened) {
    bool valid = false;
    if (m_cache.IsNew() || !m_cache.IsUsable() || !m_cache.IsHandleOpen()) {
      valid = true;
    } else if (ReadHeader()) {
      valid = ReadIndex();
    } else if (m_cache.IsReadOnly()) {
      // A file that can only be read is left on disk; just the handle is given up.
      m_cache.Close(false);
    } else {
      // A header that cannot be trusted: the file goes, and the next write
      // makes a new one.
      FinishClose(true, false);
      // FinishClose has put back the default index area, so Init must restore the global one. With
      // the file gone, the Open below fails for lack of create and OpenFile returns false.
      Init(m_path, m_driveType, m_volumeSerial, m_isGlobal, m_fileLimit, m_bufferMode);
      m_cache.Open(m_isGlobal, false);
      valid = true;
    }
    if (!valid) {
      ClearIndex();
      ResetCounters();
    }
  }
  m_openedOnce = true;
  return m_cache.IsHandleOpen() && !m_unusable && m_cache.IsUsable();
}

// A handle opened with create serves both kinds of request. One opened without it does not answer
// a request with create, and the caller has to open again.
bool COVC3File::IsOpenFor(bool create) const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_openedOnce || !m_cache.IsHandleOpen()) return false;
  return m_cache.OpenedWithCreate() || !create;
}

// False rejects the file as a whole. The fields are the dirty byte at 0, header length at 1,
// version at 3, index area at 7, index size at 11, entry count at 15, unused bytes at 19 and the
// unusable flag at 27; the index size is not used here.
bool COVC3File::ReadHeader() {
  unsigned char header[kHeaderLength];
  if (m_cache.Read(header, kHeaderLength, 0) != kHeaderLength) return false;
  // MarkDirty sets this byte and the index write in Flush clears it. Found set, it means object
  // bytes were replaced or moved and the index did not follow.
  if (header[0] != 0) return false;
  const std::uint32_t version = Get32(header + 3);
  if (version == 1) return false;
  const std::uint64_t length = m_cache.GetLength();
  const std::uint16_t headerLength = Get16(header + 1);
  const std::uint32_t indexArea = Get32(header + 7);
  const std::uint32_t entries = Get32(header + 15);
  // The index area lies inside the file, and every entry needs at least
  // the shortest record in it; anything else is not an index of this file.
  if (headerLength != kHeaderLength) return false;
  // The full header was read, so the length is at least kHeaderLength and the subtraction cannot
  // wrap.
  if (indexArea > kMaxIndexArea || indexArea > length - kHeaderLength) return false;
  // This also bounds the reserve below, which would otherwise trust a count from the file.
  if (entries > indexArea / kMinEntryRecordLength) return false;
  // An unusable container still returns true, so OpenFile does not delete it; ReadIndex then stops
  // at once and the object calls answer kUnusable.
  if (version != 2 && header[27] != 0) {
    m_entryCount = 0;
    m_indexAreaSize = kHeaderLength;
    m_unusedBytes = 0;
    m_unusable = true;
    return true;
  }
  m_entryCount = entries;
  m_unusedBytes = Get64(header + 19);
  m_indexAreaSize = indexArea;
  // The physical end is taken, so new objects also go behind bytes that were appended but never
  // entered in the index.
  m_endOfData = length;
  m_unusable = false;
  m_index.reserve(entries);
  if (m_pStatistics != nullptr) {
    m_pStatistics->CountFilesCountCounter();
    m_pStatistics->AddFilesSum(static_cast<int>(std::min<std::uint32_t>(entries, 0x7FFFFFFF)));
  }
  return true;
}

// Parses all records or keeps none: the first one that does not fit its bounds empties the index
// and resets the counters. The caller must have run ReadHeader, which sets the area and the
// expected count.
bool COVC3File::ReadIndex() {
  if (m_unusable) return true;
  ClearIndex();
  m_objectCount = 0;
  const std::uint32_t area = m_indexAreaSize;
  const std::uint32_t expected = m_entryCount;
  std::vector<unsigned char> index(area);
  // A short read leaves the container with no entries but does not count as damage.
  if (area > 0 && m_cache.Read(index.data(), area, m_headerLength) != area) {
    m_entryCount = 0;
    return true;
  }
  const std::uint64_t dataStart = static_cast<std::uint64_t>(kHeaderLength) + area;
  const std::uint64_t length = m_cache.GetLength();
  auto discard = [this] {
    ClearIndex();
    ResetCounters();
    return false;
  };
  std::uint64_t pos = 0;
  for (std::uint32_t i = 0; i < expected; ++i) {
    if (pos > area || area - pos < kMinEntryRecordLength) return discard();
    const unsigned char* record = index.data() + pos;
    const std::uint32_t recordLength = Get32(record);
    if (recordLength < kMinEntryRecordLength || recordLength > area - pos) return discard();
    std::uint64_t at = 4;
    // Each advance of the position follows a check for the same number of bytes, which keeps this
    // difference from wrapping.
    auto room = [&](std::uint64_t bytes) { return bytes <= recordLength - at; };
    if (!room(2)) return discard();
    const std::uint16_t ansiLength = Get16(record + at);
    at += 2;
    if (!room(ansiLength)) return discard();
    // The ANSI copy is skipped, since characters outside ASCII are lost in it.
    at += ansiLength;
    if (!room(2)) return discard();
    const std::uint16_t objectCount = Get16(record + at);
    at += 2;
    if (!room(static_cast<std::uint64_t>(objectCount) * kObjectRecordLength)) return discard();
    COVC3FileListItem entry;
    for (std::uint16_t o = 0; o < objectCount; ++o) {
      const unsigned char* p = record + at;
      COVC3ObjectListItem object;
      object.type = Get16(p + 4);
      object.offset = Get64(p + 6);
      object.size = Get64(p + 14);
      object.capacity = Get64(p + 22);
      object.firstStamp = Get64(p + 30);
      object.secondStamp = Get64(p + 38);
      at += kObjectRecordLength;
      // Objects lie in the data area of this file, their slot included.
      if (Get32(p) != kObjectRecordLength) return discard();
      if (object.capacity < object.size) return discard();
      // The order matters: the offset is known to be at most the file length before it is
      // subtracted from it, so an absurd capacity cannot pass through overflow.
      if (object.offset < dataStart || object.offset > length || object.capacity > length - object.offset)
        return discard();
      entry.objects.push_back(object);
    }
    if (!room(2)) return discard();
    const std::uint16_t keyLength = Get16(record + at);
    at += 2;
    if (keyLength == 0 || !room(2ull * keyLength)) return discard();
    // The stored length counts the terminator, so the last unit is not read; a zero before it ends
    // the key early.
    for (std::uint16_t c = 0; c + 1 < keyLength; ++c) {
      wchar_t ch = static_cast<wchar_t>(Get16(record + at + 2ull * c));
      if (ch == 0) break;
      entry.key.push_back(ch);
    }
    pos += recordLength;
    m_objectCount += objectCount;
    entry.order = m_nextOrder++;
    std::wstring folded = FoldKey(entry.key);
    auto old = m_index.find(folded);
    // Of two records whose keys fold to the same text, the later one wins.
    if (old != m_index.end()) {
      m_entries.erase(old->second);
      m_index.erase(old);
    }
    m_entries.push_back(std::move(entry));
    m_index.emplace(std::move(folded), std::prev(m_entries.end()));
  }
  // Replaced duplicates can make the list shorter than the header's count.
  m_entryCount = static_cast<std::uint32_t>(m_entries.size());
  return true;
}

// The common gate of the object queries, called with the lock held. The object pointer is null
// unless the result is kOk, and it may be used only while the lock lasts.
int COVC3File::CheckObject(const OvPath& media, std::uint16_t type, COVC3ObjectListItem*& object) {
  object = nullptr;
  if (!m_cache.IsUsable()) return kNotUsable;
  if (m_unusable) return kUnusable;
  COVC3FileListItem* entry = FindEntry(media);
  if (entry == nullptr) return kNoEntry;
  object = entry->Find(type);
  return object == nullptr ? kNoObject : kOk;
}

// On entry the count is the room in the buffer, on return the bytes delivered: room for 4096 and
// an object of 1500 give 1500. A short read from the file still returns kOk, so only the count
// reveals it.
int COVC3File::ReadObject(const OvPath& media, std::uint16_t type, void* buffer, std::uint64_t& count) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  COVC3ObjectListItem* object;
  int result = CheckObject(media, type, object);
  if (result != kOk) return result;
  std::uint64_t want = std::min(count, object->size);
  std::uint64_t got = m_cache.Read(buffer, want, object->offset);
  if (got != count) count = got;
  return kOk;
}

int COVC3File::GetObjectSize(const OvPath& media, std::uint16_t type, std::uint64_t& size) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  COVC3ObjectListItem* object;
  int result = CheckObject(media, type, object);
  if (result == kOk) size = object->size;
  return result;
}

int COVC3File::GetFirstStamp(const OvPath& media, std::uint16_t type, std::uint64_t& value) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  COVC3ObjectListItem* object;
  int result = CheckObject(media, type, object);
  if (result == kOk) value = object->firstStamp;
  return result;
}

int COVC3File::GetSecondStamp(const OvPath& media, std::uint16_t type, std::uint64_t& value) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  COVC3ObjectListItem* object;
  int result = CheckObject(media, type, object);
  if (result == kOk) value = object->secondStamp;
  return result;
}

// Strictly above, so an object's own offset finds its successor. With no object there the end of
// data is returned, which callers can use as an upper border.
std::uint64_t COVC3File::LowestObjectAbove(std::uint64_t offset) const {
  std::uint64_t lowest = m_endOfData;
  for (const auto& entry : m_entries)
    for (const auto& object : entry.objects)
      if (object.offset > offset && object.offset < lowest) lowest = object.offset;
  return lowest;
}

// Finds room directly behind the type 1 object with the highest offset, so that objects of this
// type lie together. Others in the way are moved to the end: if the last type 1 object ends at
// 5000 and a 3000-byte object starts there, a request for 2000 moves that object and returns 5000.
// A result equal to m_endOfData means the caller appends and must advance the end itself.
std::uint64_t COVC3File::AllocateClustered(std::uint64_t size) {
  const COVC3ObjectListItem* last = nullptr;
  for (const auto& entry : m_entries)
    for (const auto& object : entry.objects)
      if (object.type == 1 && (last == nullptr || object.offset > last->offset)) last = &object;
  if (last == nullptr || last->offset + last->size >= m_endOfData) return m_endOfData;
  const std::uint64_t lastOffset = last->offset;
  const std::uint64_t candidate = last->offset + last->size;
  std::uint64_t next = LowestObjectAbove(lastOffset);
  if (next < candidate + size) {
    MarkDirty(true);
    m_changed = true;
    std::uint64_t moved = 0;
    while (moved < size) {
      // The lowest object is looked up anew on each pass, as the previous move changed which one
      // it is. A gap between objects only adds to the room counted here.
      std::uint64_t movedNow = MoveObjectAt(LowestObjectAbove(lastOffset));
      // Nothing above the cluster to move out of the way: the gap up to
      // the end of data is too small, so the object goes to the end.
      if (movedNow == 0) return m_endOfData;
      moved += movedNow;
      m_unusedBytes += movedNow;
    }
  }
  // The space handed out is no longer unused; the counter stops at 0 because a gap may never have
  // been counted.
  m_unusedBytes = m_unusedBytes >= size ? m_unusedBytes - size : 0;
  return candidate;
}

// Returns the size of the moved object. 0 tells AllocateClustered that no object starts there,
// which is also the case when it passes the end of data.
std::uint64_t COVC3File::MoveObjectAt(std::uint64_t offset) {
  for (auto& entry : m_entries)
    for (auto& object : entry.objects)
      if (object.offset == offset) {
        std::uint64_t size = object.size;
        MoveObject(object, m_endOfData);
        MarkDirty(true);
        m_changed = true;
        return size;
      }
  return 0;
}

void COVC3File::MoveObject(COVC3ObjectListItem& object, std::uint64_t target) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(object.size));
  if (m_cache.Read(bytes.data(), object.size, object.offset) == object.size &&
      m_cache.Write(bytes.data(), object.size, target)) {
    m_endOfData = target + object.size;
  }
  object.offset = target;
  object.capacity = object.size;
}

// Writes the bytes first and the record afterwards. The record exists only in memory until Flush
// writes the index.
int COVC3File::WriteObject(const OvPath& media, std::uint16_t type, const void* data, std::uint64_t size,
                           std::uint64_t firstStamp, std::uint64_t secondStamp) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_cache.IsUsable()) return kNotUsable;
  if (m_unusable) return kUnusable;
  if (m_cache.IsReadOnly()) return kReadOnly;
  if (!m_cache.IsHandleOpen()) return kNotOpen;

  COVC3FileListItem* entry = FindEntry(media);
  COVC3ObjectListItem* object = entry != nullptr ? entry->Find(type) : nullptr;
  std::uint64_t offset;
  // An object that still fits its slot is overwritten where it lies; otherwise type 1 goes to its
  // cluster and other types to the end.
  bool inPlace = object != nullptr && object->capacity >= size;
  bool appended = false;
  if (inPlace) {
    offset = object->offset;
  } else if (type == 1) {
    offset = AllocateClustered(size);
    appended = offset == m_endOfData;
  } else {
    offset = m_endOfData;
    appended = true;
  }
  // Moves made room; entry and object pointers stay valid (list nodes).
  // A failed write changes no record and is reported as a failure.
  if (!m_cache.Write(data, size, offset)) return kNotOpen;
  // Appended bytes lie behind all that the index on disk describes, so that index stays true and
  // needs no dirty mark. A write further down may change what it describes.
  if (appended)
    m_endOfData = offset + size;
  else
    MarkDirty(true);
  // The entry is created only after the bytes are on disk, so a failed write leaves no entry
  // without objects.
  if (entry == nullptr) {
    COVC3FileListItem fresh;
    fresh.key = MakeKey(media, m_isGlobal);
    fresh.order = m_nextOrder++;
    std::wstring folded = FoldKey(fresh.key);
    m_entries.push_back(std::move(fresh));
    m_index.emplace(std::move(folded), std::prev(m_entries.end()));
    entry = &m_entries.back();
    ++m_entryCount;
  }
  if (object == nullptr) {
    entry->objects.push_back({});
    object = &entry->objects.back();
    ++m_objectCount;
  }
  object->type = type;
  object->offset = offset;
  object->size = size;
  object->capacity = size;
  object->firstStamp = firstStamp;
  object->secondStamp = secondStamp;
  m_changed = true;
  return kOk;
}

// The object bytes stay in the file and are only counted as unused, which brings the next
// compaction closer. The enumeration is cleared because it may point to the erased entry, so one
// in progress ends.
int COVC3File::RemoveEntry(const OvPath& media) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_cache.IsUsable()) return kNotUsable;
  if (m_unusable) return kUnusable;
  auto it = m_index.find(FoldKey(MakeKey(media, m_isGlobal)));
  if (it == m_index.end()) return kNoEntry;
  for (const auto& object : it->second->objects) m_unusedBytes += object.size;
  m_objectCount -= std::min<std::uint64_t>(m_objectCount, it->second->objects.size());
  m_entries.erase(it->second);
  m_index.erase(it);
  --m_entryCount;
  m_sorted.Clear();
  m_changed = true;
  return kOk;
}

void COVC3File::SetStatistics(ICRM_OVC3* statistics) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_pStatistics = statistics;
}

// Takes a snapshot of the entries for NextEntry; entries added afterwards are not in it. An empty
// container answers kNoMoreEntries at once.
int COVC3File::BeginEnumeration(std::uint16_t type) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_cache.IsUsable()) return kNotUsable;
  if (m_unusable) return kUnusable;
  struct Item {
    std::uint64_t offset;
    const COVC3FileListItem* entry;
  };
  std::vector<Item> items;
  items.reserve(m_entries.size());
  for (auto& entry : m_entries) {
    const COVC3ObjectListItem* object = const_cast<COVC3FileListItem&>(entry).Find(type);
    items.push_back({object != nullptr ? object->offset : 0, &entry});
  }
  // Ascending offsets let a caller that reads object after object move forward through the file.
  // Entries without an object of this type count as offset 0 and come first; among equal offsets
  // the entry added last comes first.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.offset != b.offset) return a.offset < b.offset;
    return a.entry->order > b.entry->order;
  });
  m_sorted.Clear();
  for (const auto& item : items) m_sorted.entries.push_back(item.entry);
  return m_sorted.entries.empty() ? kNoMoreEntries : kOk;
}

// Hands out the key in its stored spelling and advances the cursor, so BeginEnumeration must have
// run before. On any other result the name is empty.
int COVC3File::NextEntry(std::wstring& name) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  name.clear();
  if (!m_cache.IsUsable() || m_unusable) return kNotUsable;
  if (m_sorted.cursor >= m_sorted.entries.size()) return kNoMoreEntries;
  name = m_sorted.entries[m_sorted.cursor++]->key;
  return kOk;
}

// The byte is written only when the state changes, so a run of in-place writes costs one extra
// write. It goes to the file at once, since it has to be there if the index is never written.
void COVC3File::MarkDirty(bool dirty) {
  if (dirty == m_dirty) return;
  m_dirty = dirty;
  unsigned char byte = dirty ? 1 : 0;
  m_cache.Write(&byte, 1, 0);
}

// Counts from the start of the file, header included, so it is compared with the index area plus
// kHeaderLength.
std::uint64_t COVC3File::IndexSize() const {
  std::uint64_t size = kHeaderLength;
  for (const auto& entry : m_entries) size += EntryRecordLength(entry);
  return size;
}

// Frees the start of the data area by moving the object with the lowest offset away, so that the
// index area can reach up to the next one. With objects at 10000 and 14000, the first is moved and
// the area then ends at 14000. One call may not be enough, so Flush repeats it; false means no
// room was gained.
bool COVC3File::GrowIndex() {
  COVC3ObjectListItem* lowest = nullptr;
  for (auto& entry : m_entries)
    for (auto& object : entry.objects)
      if (object.offset < m_endOfData && (lowest == nullptr || object.offset < lowest->offset)) lowest = &object;
  if (lowest == nullptr) {
    // No object anywhere: the index may take the whole data area.
    std::uint64_t wanted = IndexSize() - kHeaderLength;
    if (wanted > kMaxIndexArea) return false;
    m_indexAreaSize = static_cast<std::uint32_t>(wanted);
    if (m_endOfData < kHeaderLength + wanted) m_endOfData = kHeaderLength + wanted;
    return true;
  }
  // Moving an object without bytes would free nothing.
  if (lowest->type == 0 || lowest->size == 0) return false;
  const std::uint64_t oldOffset = lowest->offset;
  std::uint64_t target;
  if (lowest->type == 1) {
    target = AllocateClustered(lowest->size);
    if (target == oldOffset) target = m_endOfData;
  } else {
    MarkDirty(true);
    target = m_endOfData;
  }
  MoveObject(*lowest, target);
  m_unusedBytes += lowest->size;
  m_changed = true;
  std::uint64_t next = LowestObjectAbove(oldOffset);
  if (next < kHeaderLength || next - kHeaderLength > kMaxIndexArea) return false;
  // Without this test the loop in Flush could go on with no progress.
  if (next - kHeaderLength <= m_indexAreaSize) return false;
  m_indexAreaSize = static_cast<std::uint32_t>(next - kHeaderLength);
  return true;
}

// Header and index come out as one buffer that Flush writes at offset 0. The leading zero is the
// clean state of the dirty byte. Field order and widths must stay in step with ReadHeader,
// ReadIndex and EntryRecordLength.
std::vector<unsigned char> COVC3File::SerialiseIndex(std::uint64_t indexSize) const {
  std::vector<unsigned char> out;
  out.reserve(static_cast<std::size_t>(indexSize));
  out.push_back(0);
  Put16(out, kHeaderLength);
  Put32(out, 4);
  Put32(out, m_indexAreaSize);
  Put32(out, static_cast<std::uint32_t>(indexSize));
  Put32(out, static_cast<std::uint32_t>(m_entries.size()));
  Put64(out, m_unusedBytes);
  out.push_back(0);
  for (const auto& entry : m_entries) {
    // Both copies of the key have this length, terminator included, because a character outside
    // ASCII still takes exactly one byte in the ANSI copy.
    const auto n = static_cast<std::uint16_t>(entry.key.size() + 1);
    Put32(out, static_cast<std::uint32_t>(EntryRecordLength(entry)));
    Put16(out, n);
    // The ANSI copy of the key; readers use the UTF-16 one.
    for (wchar_t c : entry.key) out.push_back(c < 0x80 ? static_cast<unsigned char>(c) : '?');
    out.push_back(0);
    Put16(out, static_cast<std::uint16_t>(entry.objects.size()));
    for (const auto& object : entry.objects) {
      Put32(out, kObjectRecordLength);
      Put16(out, object.type);
      Put64(out, object.offset);
      Put64(out, object.size);
      Put64(out, object.capacity);
      Put64(out, object.firstStamp);
      Put64(out, object.secondStamp);
    }
    Put16(out, n);
    for (wchar_t c : entry.key) Put16(out, static_cast<std::uint16_t>(c));
    Put16(out, 0);
  }
  return out;
}

// False when the file is closed or read-only, when the index cannot grow or a write fails, and
// when compaction fails. With nothing changed it returns true without touching the file.
bool COVC3File::Flush() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_cache.IsUsable() || m_cache.IsReadOnly() || !m_cache.IsHandleOpen()) return false;
  if (!m_dirty && !m_changed) return true;
  // A container without entries is not kept: the file is deleted and the state reset.
  if (m_entries.empty()) {
    Close(true, true);
    return true;
  }
  std::uint64_t indexSize = IndexSize();
  bool compact = false;
  if (!m_unusable) {
    const std::uint64_t dataStart = static_cast<std::uint64_t>(m_indexAreaSize) + kHeaderLength;
    const std::uint64_t dataArea = m_endOfData > dataStart ? m_endOfData - dataStart : 0;
    // Decided before the index grows, so space freed by that growth does not count this time.
    if (static_cast<double>(m_unusedBytes) > kCompactionRatio * static_cast<double>(dataArea)) {
      compact = true;
      if (m_pStatistics != nullptr) m_pStatistics->CountInternRewriteCacheFileUnused();
    }
    while (static_cast<std::uint64_t>(m_indexAreaSize) + kHeaderLength < indexSize) {
      // An index that cannot grow is not written over the objects.
      if (!GrowIndex()) return false;
      if (m_pStatistics != nullptr) m_pStatistics->CountInternIncreaseIndexSize();
    }
  }
  // Serialised only after growing, as GrowIndex changes object offsets and the area size that go
  // into the buffer.
  std::vector<unsigned char> buffer = SerialiseIndex(indexSize);
  if (m_unusable) {
    // The flag has to be read before Close and is passed on, so the reopened handle serves the
    // same requests as the old one.
    bool create = m_cache.OpenedWithCreate();
    m_cache.Close(false);
    DeleteFileW(m_path);
    m_cache.Open(m_isGlobal, create);
    m_dirty = false;
    return true;
  }
  if (!m_cache.Write(buffer.data(), buffer.size(), 0)) return false;
  // The buffer's first byte has cleared the dirty byte on disk.
  m_dirty = false;
  // The index is already on disk here, so the old file is complete before its objects are copied.
  if (compact) return Compact();
  return true;
}

// Copies the live objects into a new container next to the old one and puts it in its place. The
// temporary container starts with no unused bytes, so its own Flush does not compact in turn.
bool COVC3File::Compact() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  OvPath tmpPath(m_path);
  tmpPath.SetExt(L".tmp");
  COVC3File temporary;
  temporary.Init(tmpPath, m_driveType, m_volumeSerial, m_isGlobal, m_fileLimit, m_bufferMode);
  bool ok = temporary.OpenFile(true) && !m_unusable;
  if (ok) {
    // The type is the outer loop, so objects of one type lie side by side in the new file, type 1
    // first. A type above 8 would not be carried over; the bound has to follow if types are added.
    for (std::uint16_t type = 1; type <= 8; ++type) {
      for (const auto& entry : m_entries) {
        COVC3FileListItem& item = const_cast<COVC3FileListItem&>(entry);
        COVC3ObjectListItem* object = item.Find(type);
        if (object == nullptr) continue;
        std::vector<unsigned char> bytes(static_cast<std::size_t>(object->size));
        // An object that cannot be read whole makes the copy fail, and the old file is then kept.
        if (m_cache.Read(bytes.data(), object->size, object->offset) != object->size) {
          ok = false;
          continue;
        }
        // The temporary container keys by the same rule, so the key is
        // handed over as a path of the same form.
        OvPath keyPath(m_isGlobal ? (L"X:" + entry.key).c_str() : entry.key.c_str());
        if (temporary.WriteObject(keyPath, type, bytes.data(), object->size, object->firstStamp,
                                  object->secondStamp) != kOk)
          ok = false;
      }
    }
  }
  if (!temporary.Flush()) ok = false;
  // Both handles are exclusive, so both containers are closed before the files are deleted or
  // moved. The full reset also makes IsOpenFor answer false, which leads to the reopening.
  temporary.Close(false, true);
  Close(false, true);
  if (ok) {
    DeleteFileW(m_path);
    if (!MoveFileExW(tmpPath, m_path, MOVEFILE_REPLACE_EXISTING)) ok = false;
  } else {
    DeleteFileW(tmpPath);
  }
  // The container stays usable: its next operation reopens it.
  Init(m_path, m_driveType, m_volumeSerial, m_isGlobal, m_fileLimit, m_bufferMode);
  return ok;
}

// Takes no lock, so callers other than the destructor hold it. Without the full reset, the dirty,
// changed, unusable and opened-once flags keep their values.
void COVC3File::FinishClose(bool deleteAlways, bool fullReset) {
  // Has to be asked while the handle is open. It removes a file that was created on opening and
  // never written to.
  const bool wasEmpty = m_cache.IsHandleOpen() && m_cache.GetLength() == 0;
  m_cache.Close(wasEmpty);
  if (deleteAlways) DeleteFileW(m_path);
  if (fullReset) {
    m_dirty = false;
    m_changed = false;
    m_unusable = false;
    m_openedOnce = false;
  }
  ResetCounters();
  ClearIndex();
}

void COVC3File::Close(bool deleteAlways, bool fullReset) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  FinishClose(deleteAlways, fullReset);
}

// Takes effect on the object calls at once. Marking the container changed makes the next Flush
// act, which discards the file when the flag is set.
int COVC3File::SetUnusable(bool unusable) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_unusable = unusable;
  m_changed = true;
  return kOk;
}

int COVC3File::GetState() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_unusable ? kUnusable : kOk;
}

bool COVC3File::IsUsable() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_cache.IsUsable();
}

// The file layer holds its own copy of the mode and gets a new one only through Init, so an open
// window keeps its size.
void COVC3File::SetBufferMode(unsigned mode) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_bufferMode = mode;
}

// Counts the list itself, so it holds even where the header's count differs.
std::uint32_t COVC3File::GetEntryCount() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return static_cast<std::uint32_t>(m_entries.size());
}
std::uint32_t COVC3File::GetIndexAreaSize() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_indexAreaSize;
}
std::uint64_t COVC3File::GetEndOfData() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_endOfData;
}
std::uint64_t COVC3File::GetUnusedBytes() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_unusedBytes;
}

// Works from the in-memory index alone, without asking whether the file is usable; the output
// stays untouched when false is returned.
bool COVC3File::GetObjectOffset(const OvPath& media, std::uint16_t type, std::uint64_t& offset) const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  const COVC3FileListItem* entry = FindEntry(media);
  if (entry == nullptr) return false;
  for (const auto& object : entry->objects)
    if (object.type == type) {
      offset = object.offset;
      return true;
    }
  return false;
}
