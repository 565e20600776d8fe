#pragma once
// CKavrelPlayedAudioAnalysis: the analysis of the song that plays, from the
// play engine's audio instead of decoding. It reads the first output's tap
// ring (16-bit stereo after the master effect and the output gains, which
// the engine fills under its lock), hands what the engine wrote since its
// last look to an analysis chamber (AddAudioBuffer) on its own worker, and
// once the song's analysis window (its length from the scan length, as for
// a decoded file) has been heard, stores the track in the session; then it
// posts message 1411 with the record (one reference, kind -1) to the window
// it was given, which makes a similarity playlist from it.
//
// Locks: the play engine's lock only, while the ring and its write
// position are read (and copied out); the chamber, the ring position and
// the block are the worker's alone, the counters and flags atomics read by
// any thread.
//
// What is heard is analysed: the window starts when the analysis starts,
// and pauses, other decks and effects are in it. An engine that does not
// run at 44100 Hz, a record the chamber refuses or no ready instance end
// the analysis at once with a failure.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/win32/base/Types.h"

class CAudioBuffer;
class CFileInfo;
class CKavrelAudioChamber;
class CKavrelPlextonImpl;
class CPlayEngine;

class CKavrelPlayedAudioAnalysis {
 public:
  // Null when the analysis cannot start (no engine, no tap ring, another
  // rate than 44100 Hz, no ready instance, a record the chamber refuses).
  static std::unique_ptr<CKavrelPlayedAudioAnalysis> Start(CFileInfo& record, HWND notify, CPlayEngine* engine);
  ~CKavrelPlayedAudioAnalysis();  // cancels and waits
  CKavrelPlayedAudioAnalysis(const CKavrelPlayedAudioAnalysis&) = delete;
  CKavrelPlayedAudioAnalysis& operator=(const CKavrelPlayedAudioAnalysis&) = delete;

  // Ends early: nothing is stored and nothing posted.
  void Cancel();
  bool IsDone() const { return m_bDone; }
  // Waits for the end: 0 or more when the track was stored (its TUID in
  // `tuid`), else the failing code.
  HRESULT Wait(ULONGLONG& tuid);
  // Frames heard so far, and the window's length in frames.
  uint64_t GetFramesHeard() const { return m_nHeard; }
  uint64_t GetWindowLength() const { return m_nWindow; }

  static constexpr UINT kMsgPlaylistFromSeed = 0x0400 + 387;  // 1411

 private:
  CKavrelPlayedAudioAnalysis() = default;
  void Run();
  // Copies what the engine wrote since the last look into m_pBlock; the
  // frames copied.
  int TakeNewFrames();

  CPlayEngine* m_pEngine = nullptr;
  CKavrelPlextonImpl* m_pOwner = nullptr;
  CKavrelAudioChamber* m_pChamber = nullptr;
  CFileInfo* m_pRecord = nullptr;
  HWND m_hNotify = nullptr;
  std::unique_ptr<CAudioBuffer> m_pBlock;
  CAudioBuffer* m_pRing = nullptr;  // the ring last seen, to notice a new one
  int m_nRingRead = 0;
  uint64_t m_nWindow = 0;
  uint64_t m_nStep = 0;
  std::atomic<uint64_t> m_nHeard{0};
  std::atomic<bool> m_bCancel{false};
  std::atomic<bool> m_bDone{false};
  HRESULT m_nResult = static_cast<HRESULT>(0x80004005L);  // E_FAIL until the end
  ULONGLONG m_nTuid = 0;
  std::thread m_worker;
};
