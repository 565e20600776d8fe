#pragma once
// CStreamInfo: timing and coding of an item's audio or video stream, each
// value with a valid bit. Times are 100-ns units; the exchange record
// counts samples at 44.1 kHz.
//
// Threads: no lock of its own; a stream part is guarded as the record that
// holds it is.

#include "platform/win32/base/Types.h"

class CStreamInfo {
 public:
  enum : WORD {
    eLength = 0x001, eTempo = 0x002, eBitrate = 0x004, eBitrateType = 0x008, eStart = 0x010,
    eEnd = 0x020, eInMarker = 0x040, eOutMarker = 0x080, eLoudness = 0x100,
  };
  // The length of an endless stream (web radio).
  static constexpr LONGLONG kEndlessLength = 0x7FFFFFFFFFFFLL;

  CStreamInfo() { Clear(); }
  CStreamInfo(const CStreamInfo& other) = default;  // the endless flag too
  // Every member except the endless flag, which keeps its value.
  CStreamInfo& operator=(const CStreamInfo& other);
  void CopyFrom(const CStreamInfo& other) { *this = other; }
  virtual ~CStreamInfo() = default;

  virtual LONGLONG GetPlayLength() const;
  virtual LONGLONG GetPlayLengthMs() const { return GetPlayLength() / 10000; }
  virtual LONGLONG GetPlayLengthSamples() const { return GetPlayLength() * 441 / 100000; }

  // All bits and values 0 and not endless; the bit-rate type keeps its value.
  void Clear();

  void SetStreamLength(LONGLONG length) { m_llLength = length; m_wValid |= eLength; }
  void SetBitrate(float bitrate) { m_fBitrate = bitrate; m_wValid |= eBitrate; }
  void SetBitrateType(int type) { m_nBitrateType = type; m_wValid |= eBitrateType; }
  void SetStart(LONGLONG start) { m_llStart = start; m_wValid |= eStart; }
  void SetEnd(LONGLONG end) { m_llEnd = end; m_wValid |= eEnd; }
  void SetInMarker(LONGLONG time) { m_llInMarker = time; m_wValid |= eInMarker; }
  void SetOutMarker(LONGLONG time) { m_llOutMarker = time; m_wValid |= eOutMarker; }
  void SetLoudness(float loudness) { m_fLoudness = loudness; m_wValid |= eLoudness; }
  // Stores the tempo; the bit is set exactly when it is above 0. An
  // extended record mirrors it into its "TBPM" field.
  void SetTempo(float bpm);
  void SetExtraDuration(DWORD duration) { m_dwExtraDuration = duration; }
  void SetAnalysisState(int state) { m_nAnalysisState = state; }
  void CopyAnalysisState(const CStreamInfo& from) { m_nAnalysisState = from.m_nAnalysisState; }
  void SetEndless(BOOL endless) { m_bEndless = endless ? 1 : 0; }

  WORD GetStreamValidBits() const { return m_wValid; }
  bool HasStreamLength() const { return (m_wValid & eLength) != 0; }
  bool HasTempo() const { return (m_wValid & eTempo) != 0; }
  bool HasBitrate() const { return (m_wValid & eBitrate) != 0; }
  bool HasBitrateType() const { return (m_wValid & eBitrateType) != 0; }
  bool HasStart() const { return (m_wValid & eStart) != 0; }
  bool HasEnd() const { return (m_wValid & eEnd) != 0; }
  bool HasInMarker() const { return (m_wValid & eInMarker) != 0; }
  bool HasOutMarker() const { return (m_wValid & eOutMarker) != 0; }
  bool HasLoudness() const { return (m_wValid & eLoudness) != 0; }
  bool IsEndless() const { return m_bEndless != 0; }

  // 0x7FFFFFFFFFFF for an endless stream, else the length.
  LONGLONG GetStreamLength() const { return m_bEndless ? kEndlessLength : m_llLength; }
  LONGLONG GetStreamLengthMs() const { return GetStreamLength() / 10000; }
  LONGLONG GetStreamLengthSamples() const { return TimeToSamples(GetStreamLength()); }
  LONGLONG GetPlayEnd() const;
  float GetTempo() const { return m_fTempo; }
  float GetBitrate() const { return m_fBitrate; }
  int GetBitrateType() const { return m_nBitrateType; }
  LONGLONG GetStart() const { return m_llStart; }
  LONGLONG GetEnd() const { return m_llEnd; }
  LONGLONG GetInMarker() const { return m_llInMarker; }
  LONGLONG GetOutMarker() const { return m_llOutMarker; }
  DWORD GetExtraDuration() const { return m_dwExtraDuration; }
  float GetLoudness() const { return m_fLoudness; }
  int GetAnalysisState() const { return m_nAnalysisState; }

  static int GetSampleRate() { return 44100; }
  static LONGLONG MsToSamplesApprox(LONGLONG ms) { return ms * 44; }
  // 100-ns units to samples: the 64-bit float product × 0.00441, truncated.
  static LONGLONG TimeToSamples(LONGLONG time) { return static_cast<LONGLONG>(static_cast<double>(time) * 0.00441); }
  // Samples to 100-ns units in 64-bit integers.
  static LONGLONG SamplesToTime(LONGLONG samples) { return samples * 100000 / 441; }

  // Fills the part from a 1328-byte exchange record.
  void ReadExchangeRecord(const BYTE* record);

 protected:
  // Called by SetTempo after the value and bit are stored; an extended
  // record mirrors the tempo into its extra fields.
  virtual void OnTempoChanged() {}

  LONGLONG m_llLength;
  float m_fTempo;
  float m_fBitrate;
  int m_nBitrateType = 0;
  LONGLONG m_llStart;
  LONGLONG m_llEnd;
  LONGLONG m_llInMarker;
  LONGLONG m_llOutMarker;
  DWORD m_dwExtraDuration;
  float m_fLoudness;
  int m_nAnalysisState;
  WORD m_wValid;
  DWORD m_bEndless;
};
