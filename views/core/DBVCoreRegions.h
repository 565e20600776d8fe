#pragma once
// CDBVCoreRegions: the library view of the recorded files. It shows the
// recordings (source types 104 and 105) and, as child rows under each file,
// the regions (markers) the region editor stored for it. A file with
// regions carries bit 0x100000 in its file flags; each region is a row of
// its own in a directory of a type with bit 2 whose path is the full path
// of its file (its host). A region always appears under its host and goes
// with it; a region whose host is not in the view is never shown.
//
// The host map, the item list and the change map are touched on
// "DBVCoreThread" only; the hand-over into the list runs on the GUI thread
// after the job has finished.

#include <map>
#include <string>
#include <utility>

#include "views/core/DBVCore.h"

// A recorded file; its has-regions test answers the file-flag bit.
class CDBVFileItemWithRegions : public CDBVFileItem {
 public:
  CDBVFileItemWithRegions(int fileId, CDBVVolumeInfo* volume, bool hasRegions)
      : CDBVFileItem(fileId, volume), m_bHasRegions(hasRegions),
        m_nVolumeId(volume != nullptr ? static_cast<int>(volume->GetVolumeId()) : 0) {}
  bool HasRegions() const { return m_bHasRegions; }
  void SetHasRegions(bool on) { m_bHasRegions = on; }
  // The library's id of the file's volume.
  int GetVolumeId() const { return m_nVolumeId; }

 private:
  bool m_bHasRegions;
  int m_nVolumeId;
};

// A region of a recorded file; it never has regions itself.
class CDBVFileItemRegion : public CDBVFileItem {
 public:
  CDBVFileItemRegion(int fileId, CDBVVolumeInfo* volume) : CDBVFileItem(fileId, volume) {}
  // Not counted; null until resolved.
  CDBVFileItemWithRegions* GetHost() const { return m_pHost; }
  void SetHost(CDBVFileItemWithRegions* host) { m_pHost = host; }
  // The region bit: the row's directory type has bit 2 set.
  bool IsRegionRow() const { return m_bRegionRow; }
  void SetRegionRow(bool on) { m_bRegionRow = on; }

 private:
  CDBVFileItemWithRegions* m_pHost = nullptr;
  bool m_bRegionRow = true;
};

class CDBVCoreRegions : public CDBVCore {
 public:
  enum : DWORD { kFileFlagHasRegions = 0x100000, kDirectoryTypeRegion = 2 };
  enum : int { kSourceRecording = 104, kSourceOtherRecording = 105 };

  explicit CDBVCoreRegions(ovdba::CDBAccess* connection = nullptr, COVDBChangeListenerAccu* relay = nullptr);
  ~CDBVCoreRegions() override;

  // The view's condition: the recording sources, files and region
  // directories on volumes of location 1 to 4, audio; with one reference.
  static bool BuildRegionsCondition(ovdba::IOVDBCondition** out);
  // True for an item that is no region; for a region: whether its host is
  // in the view (the host pointer is set or cleared).
  bool ResolveHost(CFTFVItem* item);
  // The host map's size (files with regions in the view).
  size_t GetHostCount() const { return m_hosts.size(); }
  // The regions of a host in the item list's order (after a finished job).
  std::vector<CDBVFileItemRegion*> GetRegionsOf(const CDBVFileItemWithRegions* host) const;

 protected:
  bool BuildViewCondition(ovdba::IOVDBCondition** out) override { return BuildRegionsCondition(out); }
  CDBVFileItem* CreateItem(ovdba::IOVDBDataSet* row) override;
  void LoadItems(CFTFVSortingState* state) override;
  void IndexItem(CFVFileItem* item) override;
  void UnindexItem(CFVFileItem* item) override;
  int CollectChanges(CFVChangeMap& map, CUpdateJob* job) override;
  int RemoveItem(CFVFileItem* item, const CFTFVFilterMask& mask, CFVChangeMap& map) override;
  bool SameSortPosition(CFTFVItem* a, CFTFVItem* b) override;
  int Refilter(int firstChanged, CFTFVCoreFilter* filter) override;
  void SortItems() override;
  void ReverseItems() override;
  Comparator GetComparator() override;
  int InsertItems(size_t first, size_t last, CAsyncJob* job) override;
  void ApplyUpdate(CUpdateJob* job) override;
  void CountItem(CFTFVItem* item) override;
  void UncountItem(CFTFVItem* item) override;

  // The host map's key of a file: its volume's root and its directory
  // joined with its file name (texts compared by UTF-16 code units).
  using HostKey = std::pair<std::wstring, std::wstring>;
  static bool HostKeyOf(const CFVFileItem* item, HostKey& key);
  // Takes the regions whose host cannot be resolved out of the item list.
  void DropUnresolvedRegions();
  // Worker: reads the regions of a file that came into the view with its
  // regions (or got them) and adds those that find it; the count added. A
  // failing read adds none.
  int LoadRegionsOf(CDBVFileItemWithRegions* host, const CFTFVFilterMask& mask, CFVChangeMap& map);

  std::map<HostKey, CDBVFileItemWithRegions*> m_hosts;
};
