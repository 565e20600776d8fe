#pragma once
// CPlayUnit: one DirectSound output of the play engine: the device object,
// the primary buffer in the engine's format, the looping secondary buffer
// the engine writes its blocks into, the unit's mix buffer, the write
// position with underrun detection, the volume and the channel gains.
//
// Lock order: the engine lock, then the unit's own lock; never the other way.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dsound/DSound.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/kernel/Sync.h"

class CAudioBuffer;
struct DSUnitDevice;
class CPlayEngine;

class CPlayUnit {
 public:
  CPlayUnit();
  virtual ~CPlayUnit();
  CPlayUnit(const CPlayUnit&) = delete;
  CPlayUnit& operator=(const CPlayUnit&) = delete;

  // Opens the device of unit `unit` in the device table with the engine's
  // buffer sizes. The tap ring, the mix buffer and the gains are set up
  // whatever the device did; false when the device failed or either buffer
  // could not be allocated (that buffer is then null).
  bool Open(int bufferBytes, int halfBuffer, int unit);
  bool Start();
  void Close();

  // Bytes queued ahead of the play cursor; 0 on a resync or an underrun
  // (both put the write position at the write cursor).
  int GetCursorDistance(bool resync);
  // Frames of room between the estimated play position and the write position.
  int GetWritableSamples();
  // Writes `frames` frames of the mix buffer from `ringOffset` (frames) at
  // the write position as 16-bit PCM (the engine's WriteUnit, under the
  // engine lock).
  void WriteBlock(int ringOffset, int frames);
  // Zeroes the whole secondary buffer (offline mode).
  void Silence();

  CAudioBuffer* GetMixBuffer();
  CAudioBuffer* GetTapRing() { return m_pTap.get(); }
  int GetTapWritePosition() const { return m_nTapWrite; }
  void SetTapWritePosition(int frame) { m_nTapWrite = frame; }

  void SetGainBypass(bool bypass);
  bool GetGainBypass() const { return m_bGainBypass; }
  void SetMasterVolume(double factor);
  void SetLeftGain(double factor);
  void SetRightGain(double factor);
  void SetChannelVolumes(double factor);
  void SetVolumeDb(double db);
  double GetVolumeDb() const;
  float GetLeftGain() const { return m_fLeft; }
  float GetRightGain() const { return m_fRight; }
  // The DirectSound volume as a factor and in decibels.
  double GetVolumeFactor() const { return (m_nVolume + 5000) / 5000.0; }
  double GetVolumeDirectDb() const { return m_nVolume / 100.0; }
  LONG GetVolume() const { return m_nVolume; }

  int GetLatencyMode() const { return m_nLatencyMode; }
  void SetLatencyMode(int mode) { m_nLatencyMode = mode; }
  bool GetInputMute() const { return m_bInputMute; }
  void SetInputMuted(bool mute) { m_bInputMute = mute; }
  void GetRenderMarks(bool& requested, bool& running);
  void SetRenderMarks(bool requested, bool running);

  int GetUnitNumber() const { return m_nUnit; }
  uint64_t GetUnderruns() const { return m_nUnderruns; }
  int GetWritePosition() const { return m_nWrite; }
  bool IsClosed() const { return m_bClosed; }
  bool HasSecondaryBuffer() const { return m_pSecondary != nullptr; }
  bool IsDefaultDevice() const { return m_bDefaultDevice; }
  const std::wstring& GetDeviceName() const { return m_name; }
  const GUID& GetDeviceGuid() const { return m_guid; }
  const WAVEFORMATEX& GetFormat() const { return m_format; }
  int GetBufferBytes() const { return m_nBufferBytes; }
  IDirectSound* GetDirectSound() const { return m_pDS; }
  IDirectSoundBuffer* GetSecondaryBuffer() const { return m_pSecondary; }
  bool SetCooperativeWindow(HWND window);

 private:
  // The steps of Open, under the unit's lock. CreateDevice makes the
  // DirectSound object (on the default device when the stored one is
  // gone), sets its level and reads its capabilities; `last` is the last
  // result of those. The buffers and gains are set up whatever the device
  // did; false when the allocator refused a buffer.
  bool CreateDevice(DSUnitDevice* device, HRESULT& last);
  bool CreatePrimaryBuffer();
  bool CreateSecondaryBuffer();
  bool SetUpBuffersAndGains(int unit);
  bool IsPlaying();
  // Whether write position `w` lies behind write cursor `c` by the test of
  // the half buffer.
  bool IsBehind(int w, int c) const;
  // Zeroes the secondary buffer from the write cursor (the stale audio of
  // a previous pass would otherwise play again) and moves the write
  // position there.
  void ResyncWithSilence(DWORD writeCursor);
  void CopyOut(void* part, DWORD bytes, int frame);
  void ReleaseDevice();

  CRITICAL_SECTION m_lock;
  int m_nUnit = -1;
  IDirectSound* m_pDS = nullptr;
  DSCAPS m_caps{};
  bool m_bDefaultDevice = true;
  std::wstring m_name;
  GUID m_guid{};
  IDirectSoundBuffer* m_pPrimary = nullptr;
  IDirectSoundBuffer* m_pSecondary = nullptr;
  int m_nBufferBytes = 0;
  int m_nHalfBuffer = 0;
  int m_nLatencyMode = 1;
  std::unique_ptr<CAudioBuffer> m_pMix;
  WAVEFORMATEX m_format{};
  int m_nWrite = 0;
  DWORD m_lastPlayCursor = 0;
  DWORD m_lastCursorTime = 0;
  uint64_t m_nUnderruns = 0;
  std::unique_ptr<CAudioBuffer> m_pTap;
  int m_nTapWrite = 0;
  float m_fLeft = 1.0f;
  float m_fRight = 1.0f;
  bool m_bGainBypass = false;
  LONG m_nVolume = 0;
  bool m_bClosed = true;
  bool m_bInputMute = false;
  bool m_bRenderRequested = false;
  bool m_bRenderRunning = false;
};
