#pragma once
// CFileRenderInfo: what a sound output unit of the play engine keeps per
// output: the bytes of effect latency still to be played out after the
// source ended, and two state flags.
//
// Threads: a render state has no lock and belongs to its output unit; the
// installed play engine is read atomically, and its GetEffectLatency may
// be asked from any unit's thread.

#include "platform/win32/base/Types.h"

// What the render state needs of the play engine (CPlayEngine): the
// latency of its effect chain in samples, 0 without one or while the
// effects are off. With none registered there is no play engine.
class IPlayEngineLatency {
 public:
  virtual ~IPlayEngineLatency() = default;
  virtual int GetEffectLatency() = 0;
};
void SetPlayEngineLatency(IPlayEngineLatency* engine);  // not owned

class CFileRenderInfo {
 public:
  CFileRenderInfo() { Reset(); }
  virtual ~CFileRenderInfo() = default;

  // Both flags 0; latency and remaining bytes = 4 × the engine's latency
  // in samples (16-bit stereo), 0 without an engine.
  void Reset();
  bool IsBusy() const { return m_bRunning != 0 || m_nRemainingBytes > 0; }

  int GetLatencyBytes() const { return m_nLatencyBytes; }
  int GetRemainingBytes() const { return m_nRemainingBytes; }
  // The bytes played out since the source ended.
  void ConsumeLatency(int bytes) { m_nRemainingBytes = bytes >= m_nRemainingBytes ? 0 : m_nRemainingBytes - bytes; }
  void SetRunning(BOOL running) { m_bRunning = running ? 1 : 0; }
  BOOL IsRunning() const { return m_bRunning; }
  // The burn code sets this together with the running flag.
  void SetSecondFlag(BOOL flag) { m_bSecond = flag ? 1 : 0; }
  BOOL GetSecondFlag() const { return m_bSecond; }

 private:
  int m_nLatencyBytes = 0;
  int m_nRemainingBytes = 0;
  BOOL m_bRunning = 0;
  BOOL m_bSecond = 0;
};
