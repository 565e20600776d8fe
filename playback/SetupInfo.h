#pragma once
// CSetupInfo: the reference-counted content of one deck. It holds the
// arrangement record (a fixed 87,784-byte block whose layout is also the
// layout of the arrangement file's chunks, so fields live at fixed
// offsets), the file the deck presents, one file slot per track and, beside
// the record, the objects the record cannot hold on this platform (the
// tracks' audio buffers and decoders, the song): pointers do not fit the
// record's 32-bit fields.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "media/FileInfo.h"
#include "platform/win32/base/Types.h"
#include "playback/EngineStreams.h"

class CAudioBuffer;
class CAudioFileInfo;
class CMidiSong;
class CPlayEngine;
class IDeckAudioFile;

// One track's file.
class CSplit {
 public:
  virtual ~CSplit();
  CFileInfo* file = nullptr;  // one reference held while set
  void Release();
};

class CSplitArray {
 public:
  static constexpr int kSlots = 24;
  virtual ~CSplitArray() = default;
  CSplit slots[kSlots];
};

class CSetupInfo {
 public:
  static constexpr int kRecordBytes = 87784;
  static constexpr int kTracks = 24;
  static constexpr int kTrackBytes = 3568;
  static constexpr int kFirstTrack = 1392;
  static constexpr int kAudioTrack = 20;
  // Header fields.
  static constexpr int kCurrentTempo = 8, kKeyShift = 16, kHeaderFlags = 24, kPitch = 32, kBaseTempo = 40,
                       kLengthMs = 48, kSongFile = 64, kMidiTable = 87024, kDeckIndex = 87312, kLoaded = 87316,
                       kStreamsStarted = 87320, kStartReason = 87328, kStartPosition = 87336,
                       kStartEngineTime = 87344, kAviCount = 87352, kResetMark = 87356;
  // Track fields (from the track's start).
  enum : int {
    tUsed = 0, tInChannel = 8, tOutChannel = 12, tTranspose = 16, tVelLow = 24, tVelHigh = 28, tKeyLow = 32,
    tKeyHigh = 36, tValueMap = 52, t180 = 180, tName = 184, tCountLimit = 232, tCycleLength = 236,
    tCycleRestart = 244, tControllers = 248, tKind = 292, tBaseNote = 300, tSourcePath = 304, tType = 568,
    t576 = 576, tTrackIndex = 596, t600 = 600, tDeckIndex = 608, tPendingFlag = 616, tTempo = 624,
    tBeats = 628, tPendingOffset = 632, tFileRecord = 640, tFullVolume = 3492, tSampleRate = 3496,
    tRelease = 3500, tMixer = 3512, t3516 = 3516, tVolume = 3524, tFlags = 3528, tVoiceFlags = 3532,
    tVoice = 3536, tChannel = 3544, t3552 = 3552, tLoopStart = 3556, tLoopEnd = 3560,
  };
  // Track kinds, types and flags.
  enum { eKindMidi = 1, eKindSample = 2, eKindStreamed = 4 };
  enum { eTypeEmpty = 1, eTypeAudio = 2, eTypeVideo = 3, eTypeAudioTrack = 4, eTypeEmptySample = 5 };
  enum : DWORD { eFlagInverseTempo = 0x20, eFlagStreamed = 0x100, eFlagBufferOnly = 0x200,
                 eFlagBufferOnly2 = 0x800, eFlagBeatLoop = 0x1000 };
  enum : DWORD { eVoiceStarted = 1, eVoiceRetrigger = 2, eVoiceVelocity = 4 };

  CSetupInfo();
  virtual ~CSetupInfo();
  CSetupInfo(const CSetupInfo&) = delete;
  CSetupInfo& operator=(const CSetupInfo&) = delete;
  LONG AddRef();
  LONG Release();
  LONG GetRefCount() const { return m_lRefs; }

  // ---- the record ----
  uint8_t* Record() { return m_pRecord; }
  template <class T> T Get(int offset) const {
    T v{};
    std::memcpy(&v, m_pRecord + offset, sizeof v);
    return v;
  }
  template <class T> void Put(int offset, T v) { std::memcpy(m_pRecord + offset, &v, sizeof v); }
  static int TrackOffset(int n, int field) { return kFirstTrack + n * kTrackBytes + field; }
  template <class T> T GetTrack(int n, int field) const { return Get<T>(TrackOffset(n, field)); }
  template <class T> void PutTrack(int n, int field, T v) { Put<T>(TrackOffset(n, field), v); }
  int GetDeckIndex() const { return Get<int32_t>(kDeckIndex); }
  void SetDeckIndex(int deck) { Put<int32_t>(kDeckIndex, deck); }
  double GetBaseTempo() const { return Get<double>(kBaseTempo); }
  double GetCurrentTempo() const { return Get<double>(kCurrentTempo); }
  const char* GetTrackName(int n) const { return reinterpret_cast<const char*>(m_pRecord + TrackOffset(n, tName)); }
  CMidiSong* GetSong() const { return m_pSong; }

  // ---- the own file and the slots ----
  void GetFileInfo(CFileInfo& out) const { out.CopyFrom(&m_file); }
  void SetFileInfo(const CFileInfo& in) { m_file.CopyFrom(&in); }
  CFileInfo& OwnFile() { return m_file; }
  bool GetSlotFileInfo(int n, CFileInfo& out) const;
  CFileInfo* GetSlotFileInfoRef(int n);
  void SetSlotFileInfo(int n, const CFileInfo& in);
  void ReleaseSlots(int first, int last);
  bool HasSlotFile(int n) const { return n >= 0 && n < kTracks && m_slots.slots[n].file != nullptr; }
  OvOSAL::OvString GetSlotPath(int n) const;
  OvOSAL::OvString GetOwnPath() const { return OvOSAL::OvString(static_cast<const wchar_t*>(m_file.GetPath())); }
  UINT GetOwnFileType() const { return m_file.GetFileType(); }
  OvOSAL::OvString GetTitle() const { return m_file.GetName(); }
  void SetTitle(const wchar_t* title) { m_file.SetName(title); }
  bool HasAudioTrackFile() const;

  // ---- lengths and marks (samples) ----
  int64_t GetLength() const;
  void SetLength(int64_t samples);
  int64_t GetStartPosition() const;
  int64_t GetEndPosition() const;
  void SetLengthFromAudioTrack();
  void SetStartMark(int64_t samples);
  void SetEndMark(int64_t samples);

  // ---- resets ----
  void Reset(int mode);
  void ResetTracks(int first, int last, int mode);
  void ResetTrack(int n, int mode);
  void ClearTrack(int n, bool resetAudio);
  void ApplyTrackDefaults(int n, int mode);
  void WriteNoFileText(int n);

  // ---- what the record cannot hold ----
  struct TrackAudio {
    std::unique_ptr<CAudioBuffer> buffer;
    std::unique_ptr<IDeckAudioFile> decoder;
    std::unique_ptr<CAudioFileInfo> stream;  // the read-ahead of a streamed track
    CEngineAudioObject object;             // what the engine plays
    int voice = -1;                        // engine record, -1 none
  };
  TrackAudio& Audio(int n) { return m_audio[n]; }
  // Takes the track's audio away from the engine (under its lock) and stops
  // its read-ahead; `closeDecoder` false keeps the decoder open for the
  // track's next file.
  void FreeTrackAudio(int n, bool closeDecoder = true);
  // The video effect parameters an arrangement file gave a track, as read:
  // four 32-bit header values, then the data (empty: none). The video
  // effect code takes them from here.
  std::vector<uint8_t>& VideoParams(int n) { return m_videoParams[n]; }

 private:
  uint8_t* m_pRecord = nullptr;
  CFileInfo m_file;
  CSplitArray m_slots;
  volatile LONG m_lRefs = 0;
  CMidiSong* m_pSong = nullptr;
  TrackAudio m_audio[kTracks];
  std::vector<uint8_t> m_videoParams[kTracks];
};

// Stops, at `position`, every engine record that plays `object`.
void StopObjectVoices(CPlayEngine& engine, CEngineAudioObject& object, int64_t position);
