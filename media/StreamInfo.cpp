/*
 * Keeps a stream's times and coding values beside a word of valid bits, and fills them from an
 * exchange record. Play end and play length are worked out on each call from the markers, the
 * length and the endless flag. A tempo read from a record passes through SetTempo, so
 * OnTempoChanged runs for it too.
 */
#include "media/StreamInfo.h"

#include <limits>

#include "media/detail/ExchangeRecord.h"

using namespace media_detail;

CStreamInfo& CStreamInfo::operator=(const CStreamInfo& other) {
  if (this == &other) return *this;
  DWORD endless = m_bEndless;
  m_llLength = other.m_llLength;
  m_fTempo = other.m_fTempo;
  m_fBitrate = other.m_fBitrate;
  m_nBitrateType = other.m_nBitrateType;
  m_llStart = other.m_llStart;
  m_llEnd = other.m_llEnd;
  m_llInMarker = other.m_llInMarker;
  m_llOutMarker = other.m_llOutMarker;
  m_dwExtraDuration = other.m_dwExtraDuration;
  m_fLoudness = other.m_fLoudness;
  m_nAnalysisState = other.m_nAnalysisState;
  m_wValid = other.m_wValid;
  m_bEndless = endless;
  return *this;
}

void CStreamInfo::Clear() {
  m_wValid = 0;
  m_llLength = 0;
  m_fTempo = 0;
  m_fBitrate = 0;
  m_llStart = 0;
  m_llEnd = 0;
  m_llInMarker = 0;
  m_llOutMarker = 0;
  m_dwExtraDuration = 0;
  m_fLoudness = 0;
  m_nAnalysisState = 0;
  m_bEndless = 0;
}

void CStreamInfo::SetTempo(float bpm) {
  m_fTempo = bpm;
  if (bpm > 0)
    m_wValid |= eTempo;
  else
    m_wValid &= static_cast<WORD>(~eTempo);
  OnTempoChanged();
}

LONGLONG CStreamInfo::GetPlayEnd() const {
  LONGLONG value = HasOutMarker() ? m_llOutMarker : (m_bEndless ? kEndlessLength : m_llLength);
  // An out marker of 0 counts as none, so the end falls back to the full length.
  if (value != 0) return value;
  return m_bEndless ? kEndlessLength : m_llLength;
}

LONGLONG CStreamInfo::GetPlayLength() const {
  if (m_bEndless) return kEndlessLength;
  // Both markers are needed: in 10000000 and out 30000000 give 20000000 (2 s), while one alone
  // leaves the full length.
  if (HasInMarker() && HasOutMarker()) return GetPlayEnd() - m_llInMarker;
  return m_llLength;
}

void CStreamInfo::ReadExchangeRecord(const BYTE* record) {
  if (!record) return;
  using namespace exchange;
  m_fBitrate = ReadF32(record + kBitrate);
  m_nBitrateType = static_cast<int>(ReadU32(record + kBitrateType));
  m_llLength = SamplesToTime(static_cast<LONGLONG>(ReadU64(record + kLengthSamples)));
  m_wValid |= eLength | eBitrate | eBitrateType;
  if (ReadU32(record + kFlags) & 0x2) SetTempo(static_cast<float>(ReadF64(record + kTempo)));
  // A 0 in this or the next three fields means no value: the member and its valid bit stay as they
  // were, since nothing is cleared first.
  if (DWORD start = ReadU32(record + kStart)) SetStart(SamplesToTime(start));
  if (DWORD end = ReadU32(record + kEnd)) SetEnd(SamplesToTime(end));
  if (LONGLONG in = static_cast<LONGLONG>(ReadU64(record + kInMarker))) SetInMarker(SamplesToTime(in));
  LONGLONG out = static_cast<LONGLONG>(ReadU64(record + kPlayEnd));
  if (out > 0) SetOutMarker(SamplesToTime(out));
  SetLoudness(ReadF32(record + kLoudness));
  m_nAnalysisState = 0;
  // Computed in 64 bits: the 32-bit product overflows above 42949 samples.
  ULONGLONG extra = static_cast<ULONGLONG>(ReadU32(record + kExtraDuration)) * 100000 / 441;
  // 441 samples give 100000 (10 ms); from 18940806 samples on the result exceeds 32 bits and is
  // held at the maximum.
  m_dwExtraDuration = extra > std::numeric_limits<DWORD>::max() ? std::numeric_limits<DWORD>::max()
                                                                 : static_cast<DWORD>(extra);
}
