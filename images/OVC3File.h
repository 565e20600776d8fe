#pragma once
// One ".ovc3" container of the cover and photo-preview store: a 28-byte
// header, an index area of file entry records and a data area of object
// bytes. The index lives in memory and is written at offset 0 by Flush;
// appended objects never touch existing bytes.
//
// The file is untrusted input (it is shared between programs and may be cut
// or damaged): every count, length, offset and size read from it is checked
// against the file's real length before it is used, so a hostile index is
// taken for no index at all and the container is rebuilt by later writes.

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/OvPath.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

class CFile;
class ICRM_OVC3;

namespace ovc3 {

// Result codes of the store (shared by the folder pairs and cached objects).
enum Result : int {
  kOk = 1,
  kNotUsable = 2,
  kNotOpen = 3,
  kReadOnly = 4,
  kNoEntry = 5,
  kNoObject = 6,
  kConversionFailed = 7,
  kNoMoreEntries = 8,
  kUnusable = 10,
  kPairsInUse = 11,
  kPreviewTooShort = 13,
};

constexpr std::uint32_t kHeaderLength = 28;
constexpr std::uint32_t kObjectRecordLength = 46;
// The shortest entry record: an empty key still has its terminating zero.
constexpr std::uint32_t kMinEntryRecordLength = 13;
constexpr std::uint32_t kDefaultIndexArea = 65536;
constexpr std::uint32_t kGlobalIndexArea = 92160;

}  // namespace ovc3

class COVC3File {
 public:
  struct COVC3ObjectListItem {
    std::uint16_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t capacity = 0;
    std::uint64_t firstStamp = 0;
    std::uint64_t secondStamp = 0;
  };

  struct COVC3FileListItem {
    std::wstring key;
    std::uint64_t order = 0;  // creation order, for the enumeration's tie rule
    std::vector<COVC3ObjectListItem> objects;
    COVC3ObjectListItem* Find(std::uint16_t type);
  };

  // The container's file handle with its read window.
  class CCache {
   public:
    CCache();
    ~CCache();
    CCache(const CCache&) = delete;
    CCache& operator=(const CCache&) = delete;

    void SetTarget(const OvPath& path, unsigned fileLimit, unsigned bufferMode);
    bool Open(bool isGlobal, bool create);
    // Closes the handle; a file that was empty (wasEmpty) is deleted.
    void Close(bool wasEmpty);
    // Bytes read; a range reaching past the end of the file reads short.
    std::uint64_t Read(void* buffer, std::uint64_t count, std::uint64_t offset);
    bool Write(const void* data, std::uint64_t count, std::uint64_t offset);
    std::uint64_t GetLength() const;
    void SizeWindow();

    const OvPath& Path() const { return m_path; }
    bool IsNew() const { return m_new; }
    bool IsUsable() const { return m_usable; }
    bool IsHandleOpen() const { return m_handleOpen; }
    bool OpenedWithCreate() const { return m_openedWithCreate; }
    bool IsReadOnly() const { return m_readOnly; }
    std::uint64_t WindowCapacity() const { return m_capacity; }

    // 1 % of the physical memory (at most 2 GiB counted), fixed at the
    // first handle made by the process.
    static std::uint64_t MemoryBudget();

   private:
    void DropWindow();

    CFile* m_file = nullptr;
    OvPath m_path;
    bool m_new = false;
    bool m_usable = false;
    bool m_handleOpen = false;
    bool m_openedWithCreate = false;
    bool m_readOnly = true;
    unsigned m_bufferMode = 0;
    unsigned m_fileLimit = 1;
    std::vector<unsigned char> m_window;
    std::uint64_t m_capacity = 0;
    std::uint64_t m_windowStart = 0;
    std::uint64_t m_windowValid = 0;
  };

  COVC3File();
  ~COVC3File();
  COVC3File(const COVC3File&) = delete;
  COVC3File& operator=(const COVC3File&) = delete;

  void Init(const OvPath& path, unsigned driveType, std::uint32_t volumeSerial, bool isGlobal, unsigned fileLimit,
            unsigned bufferMode);
  bool OpenFile(bool create);
  bool IsOpenFor(bool create) const;

  int ReadObject(const OvPath& media, std::uint16_t type, void* buffer, std::uint64_t& count);
  int GetObjectSize(const OvPath& media, std::uint16_t type, std::uint64_t& size);
  int GetFirstStamp(const OvPath& media, std::uint16_t type, std::uint64_t& value);
  int GetSecondStamp(const OvPath& media, std::uint16_t type, std::uint64_t& value);
  int WriteObject(const OvPath& media, std::uint16_t type, const void* data, std::uint64_t size,
                  std::uint64_t firstStamp, std::uint64_t secondStamp);
  int RemoveEntry(const OvPath& media);
  int BeginEnumeration(std::uint16_t type);
  int NextEntry(std::wstring& name);

  // Writes header and index; false when the index could not be placed.
  bool Flush();
  bool Compact();
  void Close(bool deleteAlways, bool fullReset);

  int SetUnusable(bool unusable);
  int GetState() const;
  bool IsUsable() const;
  void SetBufferMode(unsigned mode);
  // The usage statistics told of this container's events (null: none).
  void SetStatistics(ICRM_OVC3* statistics);

  static std::wstring MakeKey(const OvPath& media, bool isGlobal);

  // State for callers that report on the store (and for tests).
  std::uint32_t GetEntryCount() const;
  std::uint32_t GetIndexAreaSize() const;
  std::uint64_t GetEndOfData() const;
  std::uint64_t GetUnusedBytes() const;
  // The offset of an object, or false when it does not exist.
  bool GetObjectOffset(const OvPath& media, std::uint16_t type, std::uint64_t& offset) const;
  const OvPath& GetPath() const { return m_cache.Path(); }

 private:
  using Entries = std::list<COVC3FileListItem>;

  static std::wstring FoldKey(const std::wstring& key);
  COVC3FileListItem* FindEntry(const OvPath& media);
  const COVC3FileListItem* FindEntry(const OvPath& media) const;
  int CheckObject(const OvPath& media, std::uint16_t type, COVC3ObjectListItem*& object);
  bool ReadHeader();
  bool ReadIndex();
  void ResetCounters();
  void ClearIndex();
  void MarkDirty(bool dirty);
  std::uint64_t AllocateClustered(std::uint64_t size);
  std::uint64_t MoveObjectAt(std::uint64_t offset);
  void MoveObject(COVC3ObjectListItem& object, std::uint64_t target);
  bool GrowIndex();
  std::uint64_t LowestObjectAbove(std::uint64_t offset) const;
  std::uint64_t IndexSize() const;
  std::vector<unsigned char> SerialiseIndex(std::uint64_t indexSize) const;
  void FinishClose(bool deleteAlways, bool fullReset);

  mutable std::recursive_mutex m_lock;
  CCache m_cache;
  Entries m_entries;
  std::unordered_map<std::wstring, Entries::iterator> m_index;
  // The entries of the current enumeration and the cursor on them.
  struct CListSorted {
    std::vector<const COVC3FileListItem*> entries;
    std::size_t cursor = 0;
    void Clear() {
      entries.clear();
      cursor = 0;
    }
  };
  CListSorted m_sorted;
  // Told of opened containers, grown indexes and compactions due; not owned.
  ICRM_OVC3* m_pStatistics = nullptr;
  std::uint64_t m_nextOrder = 0;

  std::uint32_t m_entryCount = 0;
  std::uint64_t m_objectCount = 0;
  std::uint32_t m_indexAreaSize = ovc3::kDefaultIndexArea;
  std::uint32_t m_headerLength = ovc3::kHeaderLength;
  std::uint64_t m_endOfData = ovc3::kDefaultIndexArea + ovc3::kHeaderLength;
  std::uint64_t m_unusedBytes = 0;

  bool m_dirty = false;
  bool m_changed = false;
  bool m_unusable = false;
  bool m_isGlobal = false;
  bool m_openedOnce = false;

  OvPath m_path;
  unsigned m_driveType = 0;
  std::uint32_t m_volumeSerial = 0;
  unsigned m_fileLimit = 1;
  unsigned m_bufferMode = 0;
};
