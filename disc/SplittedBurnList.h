#pragma once
// CSplittedBurnList: the totals of a burn project (bytes on disk, playing
// time) and where it would be split over several discs of a capacity; and
// the disc estimate the burn mode dialog shows of it.

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/OvString.h"
#include "media/BurnFilesArray.h"

// 650 MiB of a CD and 4.6 GiB of a DVD.
constexpr std::uint64_t kCdCapacityBytes = 0x28A00000ull;
constexpr std::uint64_t kDvdCapacityBytes = 0x126666666ull;
// Room kept free on every disc for its file system.
constexpr std::uint64_t kBurnReservedBytes = 20000000ull;

// One disc's share of the project: the entries before `nextIndex` and after
// the previous part's.
class CSplittedBurnSubList : public IBurnFilesIface {
 public:
  CSplittedBurnSubList(IBurnFilesIface& project, int firstIndex, int nextIndex)
      : m_project(project), m_first(firstIndex), m_next(nextIndex) {}
  int GetFileInfo(CFileInfo* out, int index) override { return m_project.GetFileInfo(out, m_first + index); }
  int GetCount() override { return m_next - m_first; }
  void SetTargetName(const wchar_t* name, int index) override { m_project.SetTargetName(name, m_first + index); }
  CString GetTargetName(int index) override { return m_project.GetTargetName(m_first + index); }
  int GetNextIndex() const { return m_next; }

 private:
  IBurnFilesIface& m_project;
  int m_first;
  int m_next;
};

class CSplittedBurnList {
 public:
  CSplittedBurnList(IBurnFilesIface& project, std::uint64_t capacity);

  std::uint64_t GetTotalBytes() const { return m_totalBytes; }
  std::uint64_t GetTotalMs() const { return m_totalMs; }
  bool HasTooLargeFile() const { return m_tooLarge; }
  // One part per disc, the last ending at the number of entries.
  const std::vector<CSplittedBurnSubList>& GetParts() const { return m_parts; }

 private:
  std::vector<CSplittedBurnSubList> m_parts;
  std::uint64_t m_totalBytes = 0;
  std::uint64_t m_totalMs = 0;
  bool m_tooLarge = false;
};

// Discs of `capacity` needed for `total` bytes (one at least; a total that
// fills its discs exactly needs no further one) and the room left on them.
struct DiscEstimate {
  std::uint64_t discs = 1;
  std::uint64_t roomLeft = 0;
};
DiscEstimate EstimateDiscs(std::uint64_t total, std::uint64_t capacity);

// Burn modes.
enum : int { eBurnAudioCD = 0, eBurnDataCD = 1, eBurnDataDVD = 2, eBurnNone = 3 };

// The three texts of the burn mode dialog for a mode: how the project fits,
// the mode's description and the project's size. Sizes through `formatSize`.
struct BurnModeTexts {
  OvOSAL::OvString fit;
  OvOSAL::OvString description;
  OvOSAL::OvString size;
};
using BurnSizeFormatter = std::function<OvOSAL::OvString(std::uint64_t)>;
BurnModeTexts MakeBurnModeTexts(int mode, const CSplittedBurnList& list, const BurnSizeFormatter& formatSize);
