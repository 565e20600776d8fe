#pragma once
// CMidiSong: the transport of one arrangement: tempo and tick timing,
// length, stop position, the position reached, the state, and the
// arrangement's MIDI events, handed to the MIDI dispatch when their time
// comes. The play engine advances the position while it renders; the deck's
// clock tick plays due events and detects the stop point (Advance).
//
// The song mutex guards every member; Advance releases it while it
// dispatches an event, so a dispatch may start, stop or seek the song.

#include <cstdint>

#include "platform/win32/base/Types.h"

class CPlayEngine;

// What the song needs of the deck that owns it.
class IMidiSongOwner {
 public:
  virtual ~IMidiSongOwner() = default;
  // The deck's current tempo over its base tempo.
  virtual double GetTempoFactor() = 0;
  // The in marker, and the end position minus the stop lead.
  virtual int64_t GetStartPosition() = 0;
  virtual int64_t GetStopPosition() = 0;
  // Note-offs for the sounding notes of tracks 0 to 23 at an engine time.
  virtual void ReleaseSoundingNotes(int64_t engineTime) = 0;
  // The engine pauses (true) or resumes the deck's voices.
  virtual void PauseVoices(bool pause) = 0;
  // The main controller's MIDI dispatch: `message` from `source` at the
  // output time `engineTime`.
  virtual void DispatchEvent(int source, DWORD message, int64_t engineTime) = 0;
  // Whether the main window's countdown display is on, and the countdown
  // message (1354) to its control with the whole seconds left.
  virtual bool IsCountdownShown() = 0;
  virtual void PostCountdown(int secondsLeft) = 0;
};

class CMidiSong {
 public:
  enum EState : int { eStopped = 0, ePlaying = 1, ePaused = 3, eStopPoint = 4, ePlayingOn = 5, eEnd = 6 };
  static constexpr int kMaxEvents = 10000;
  static constexpr int kEventBytes = 12;
  static constexpr int kEventBufferBytes = kMaxEvents * kEventBytes;
  static constexpr int kHeaderBytes = 32;
  static constexpr int kCountdownStart = 661500;

  CMidiSong(double tempo, int identifier);
  virtual ~CMidiSong();
  CMidiSong(const CMidiSong&) = delete;
  CMidiSong& operator=(const CMidiSong&) = delete;

  void SetOwner(IMidiSongOwner* owner) { m_pOwner = owner; }
  IMidiSongOwner* GetOwner() const { return m_pOwner; }
  HANDLE GetMutex() const { return m_hMutex; }
  bool Lock() const;
  void Unlock() const;

  void Reset(bool clearEvents);
  void InitTiming(double tempo);
  void SetTempo(double tempo);
  double GetTempo() const { return m_dTempo; }
  int GetTicksPerQuarter() const;
  // Ticks per beat x beats per bar: two 16-bit fields, so up to 32 bits
  // unsigned.
  int64_t GetTicksPerBar() const;
  uint32_t GetMicrosecondsPerTick() const;
  uint32_t GetEventCount() const;
  void SetEventCount(uint32_t count);
  uint8_t* GetEventBuffer() { return m_pEvents; }
  uint8_t* GetHeaderBlock() { return m_header; }
  // An event's time in song samples.
  int64_t EventTime(int bar, int beat, int tick) const;

  void SetLength(int64_t length) { m_nLength = length; }
  int64_t GetLength() const { return m_nLength; }
  bool SetPosition(int64_t position);
  int64_t GetPosition() const { return m_nPosition; }
  bool SetStartOffset(int64_t offset);
  int64_t GetStartOffset() const { return m_nStartOffset; }
  void SetStopPosition(int64_t position) { m_nStopPosition = position; }
  int64_t GetStopPosition() const { return m_nStopPosition; }
  void SetSeekOffset(int64_t offset);
  int64_t GetSeekOffset() const { return m_nSeekOffset; }
  bool HasSeek() const { return m_nSeekFlag != 0; }
  void AddRendered(int64_t samples) { m_nRendered += samples; }
  int64_t GetRendered() const { return m_nRendered; }
  int64_t GetRenderedEnd() const { return m_nRenderedEnd; }
  int64_t GetStartEngineTime() const { return m_nStartEngineTime; }
  int64_t GetStopEngineTime() const { return m_nStopEngineTime; }
  int64_t GetOvershoot() const { return m_nOvershoot; }
  int GetState() const { return m_nState; }
  void SetSongState(int state) { m_nState = state; }
  int GetIdentifier() const { return m_nIdentifier; }
  int GetCountdownThreshold() const { return m_nCountdown; }
  double GetTempoFactor() const;

  bool Start(CPlayEngine* engine, int64_t startEngineTime);
  void Stop(CPlayEngine* engine);
  int TogglePause(CPlayEngine* engine);
  void Advance(CPlayEngine* engine, int samples);

  double GetLengthMs() const;
  double GetPositionMs() const;
  int64_t GetAudiblePosition(CPlayEngine* engine) const;

 private:
  HANDLE m_hMutex = nullptr;
  int m_nSeekFlag = 0;
  const uint8_t* m_pNextEvent = nullptr;
  int m_bStarted = 0;
  int64_t m_nStartEngineTime = 0;
  int64_t m_nStopEngineTime = 0;
  int64_t m_nOvershoot = 0;
  int64_t m_nSeekOffset = 0;
  int64_t m_nPauseEngineTime = 0;
  int64_t m_nPosition = 0;
  int64_t m_nRendered = 0;
  int64_t m_nStartOffset = 0;
  int64_t m_nStopPosition = 0;
  int64_t m_nLength = 0;
  int64_t m_nRenderedEnd = 0;
  uint32_t m_nEventIndex = 0;
  double m_dTempo = 120.0;
  int m_nSavedState = 0;
  int m_nCountdown = kCountdownStart;
  int m_nIdentifier = 0;
  uint8_t m_header[kHeaderBytes] = {};
  IMidiSongOwner* m_pOwner = nullptr;
  uint8_t* m_pEvents = nullptr;
  int m_nState = eStopped;
};
