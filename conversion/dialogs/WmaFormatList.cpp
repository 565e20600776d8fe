/*
 * Copies bit rate, sample rate and channels of each enumerated codec format, in list order, into a
 * vector that outlives the local list.
 */
#include "conversion/dialogs/WmaFormatList.h"

#include "conversion/WMAudioFormats.h"

std::vector<WmaFormatEntry> WmaCodecFormatEntries() {
  std::vector<WmaFormatEntry> formats;
  const CWMAudioCodecOptions options(true);
  for (POSITION pos = options.GetHeadPosition(); pos != nullptr;) {
    const CWMAudioCodecOption& e = options.GetNext(pos);
    formats.push_back({int(e.m_dwBitRate), int(e.m_dwSampleRate), int(e.m_dwChannels)});
  }
  return formats;
}
