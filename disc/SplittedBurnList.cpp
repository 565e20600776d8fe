/*
 * Adds up a burn project, finds where it must be split over several discs and turns the totals
 * into dialog texts. The CSplittedBurnList constructor walks the entries once, in project order,
 * and fills totals and parts. MakeBurnModeTexts reads those totals and, for the data modes, calls
 * EstimateDiscs.
 */
#include "disc/SplittedBurnList.h"

#include <cstdarg>
#include <cwchar>
#include <memory>

#include "media/FileInfo.h"
#include "platform/win32/files/FileSystem.h"

namespace {

// An entry without a path, or whose file cannot be queried, counts as 0 bytes.
std::uint64_t FileSizeOnDisk(const CFileInfo& record) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const wchar_t* path = record.GetPath();
  if (path == nullptr || !GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
    return 0;
  }
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

OvOSAL::OvString Printf(const wchar_t* format, ...) {
  wchar_t text[512];
  va_list args;
  va_start(args, format);
  std::vswprintf(text, sizeof text / sizeof text[0], format, args);
  va_end(args);
  return OvOSAL::OvString(text);
}

}  // namespace

// Entries are packed in order, not rearranged for a better fit. A CD has 681574400 - 20000000 =
// 661574400 usable bytes: files of 400000000 and 300000000 bytes exceed that, so the first part
// ends before entry 1 and the second begins there.
CSplittedBurnList::CSplittedBurnList(IBurnFilesIface& project, std::uint64_t capacity) {
  const std::uint64_t usable = capacity > kBurnReservedBytes ? capacity - kBurnReservedBytes : 0;
  const int count = project.GetCount();
  std::uint64_t running = 0;
  int first = 0;
  for (int i = 0; i < count; ++i) {
    auto record = std::make_unique<CFileInfo>();
    project.GetFileInfo(record.get(), i);
    // A region adds neither bytes nor time, but its index still lies within a part's range.
    if (record->IsRegion()) {
      continue;
    }
    const std::uint64_t size = FileSizeOnDisk(*record);
    running += size;
    if (running > usable) {
      // The disc closes before this entry, which begins the next one.
      m_totalBytes += running - size;
      m_parts.emplace_back(project, first, i);
      first = i;
      running = size;
      if (size > usable) {
        m_tooLarge = true;
      }
    }
    const int mediaClass = record->GetMediaClass();
    if (mediaClass == CFileInfo::eMediaAudio || mediaClass == CFileInfo::eMediaVideo) {
      m_totalMs += static_cast<std::uint64_t>(record->GetStreamLengthMs());
    }
  }
  // Closes the last disc; a project without entries thus has one empty part.
  m_parts.emplace_back(project, first, count);
  m_totalBytes += running;
}

// Rounds up; capacity must not be 0. The full capacity counts here, without the reserved bytes:
// 700000000 bytes on CDs need 2 discs and leave 1363148800 - 700000000 = 663148800.
DiscEstimate EstimateDiscs(std::uint64_t total, std::uint64_t capacity) {
  DiscEstimate e;
  e.discs = total == 0 ? 1 : (total + capacity - 1) / capacity;
  e.roomLeft = e.discs * capacity - total;
  return e;
}

BurnModeTexts MakeBurnModeTexts(int mode, const CSplittedBurnList& list, const BurnSizeFormatter& formatSize) {
  BurnModeTexts texts;
  const std::uint64_t total = list.GetTotalBytes();
  switch (mode) {
    case eBurnAudioCD: {
      // 5025000 ms are 5025 seconds, shown as 1h:23m:45s.
      const std::uint64_t seconds = list.GetTotalMs() / 1000;
      texts.fit = Printf(L"%dh:%.2dm:%.2ds", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                         static_cast<int>(seconds % 60));
      texts.description =
          L"F\u00fcr die Wiedergabe der Titel in optimaler Qualit\u00e4t auf einem CD-Player.\n"
          L"L\u00e4nge aller Titel auf CD bis 80 Minuten.";
      break;
    }
    case eBurnDataCD:
    case eBurnDataDVD: {
      const bool cd = mode == eBurnDataCD;
      const DiscEstimate e = EstimateDiscs(total, cd ? kCdCapacityBytes : kDvdCapacityBytes);
      const OvOSAL::OvString room = formatSize(e.roomLeft);
      // The values pass through a variable argument list, so they are cast to exactly what %d and
      // %ls expect.
      texts.fit = Printf(cd ? L"%d CD(s) ... noch weitere %ls Platz" : L"%d DVD(s) ... noch weitere %ls Platz",
                         static_cast<int>(e.discs), static_cast<const wchar_t*>(room));
      texts.description =
          cd ? L"F\u00fcr die Weitergabe und das Backup von Musik, Videos und Fotos in Originalqualit\u00e4t auf "
               L"jedem PC.\n\nVoraussetzung ist ein CD-Laufwerk. Die maximale Anzahl der Dateien ist nur begrenzt "
               L"durch den Speicherplatz der CD."
             : L"F\u00fcr die Weitergabe und das Backup von Musik, Videos und Fotos in Originalqualit\u00e4t auf "
               L"jedem PC.\nVoraussetzung ist ein CD-/DVD-Laufwerk.\nDie maximale Anzahl der Dateien ist nur "
               L"begrenzt durch den Speicherplatz der CD/DVD.";
      break;
    }
    default:
      texts.fit = L" ";
      break;
  }
  const OvOSAL::OvString size = formatSize(total);
  texts.size = Printf(L"Bitte w\u00e4hlen Sie einen Disc-Typ f\u00fcr die %ls Daten", static_cast<const wchar_t*>(size));
  return texts;
}
