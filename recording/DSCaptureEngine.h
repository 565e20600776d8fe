#pragma once
// CDSCaptureEngine: the sound card's input into the play engine. It owns one
// DirectSound capture object whose buffer runs as a looping ring, and on
// every render call of the play engine it copies what the ring captured
// since the previous call into the block of the engine's audio-input slot
// (track 47), from where the engine mixes it, monitors it and hands it to
// the registered recorder.
//
// The capture format is fixed: PCM, 2 channels, 44100 Hz, 16 bits.
//
// Threads: Read runs on the engine's render thread (inside the engine
// lock); everything else on the GUI thread. Open, Close and buffer changes
// take the engine lock, so no render call reads a ring being made or
// released.

#include <atomic>
#include <cstdint>

#include "platform/dsound/DSoundCapture.h"
#include "playback/DSDeviceManager.h"
#include "playback/PlayEngine.h"
#include "recording/AudioRecorder.h"

class CAudioBuffer;

// The application's side of the engine: the profile entry "EnableAudioInput"
// and the stop of the playing setups before the engine's buffers change. The
// default (no host) keeps the entry in the per-user program ini and stops
// nothing.
class ICaptureEngineHost {
 public:
  virtual ~ICaptureEngineHost() = default;
  virtual int GetProfileIniInt(const wchar_t* section, const wchar_t* key, int def) = 0;
  virtual void WriteProfileInt(const wchar_t* section, const wchar_t* key, int value) = 0;
  virtual void StopPlayingSetups() = 0;
};

struct CaptureDeviceRecord {
  int index = 0;
  IDirectSoundCapture* capture = nullptr;
  DSCCAPS caps{};
  GUID guid{};
  int defaultDevice = 1;
  IDirectSoundCaptureBuffer* buffer = nullptr;
  int bufferBytes = 0;
  WAVEFORMATEX* format = nullptr;
  int readOffset = 0;
  DWORD lastReadTime = 0;
  int consumed = 0;
  int produced = 0;
  int lastPosition = 0;
  // 0 from a start until the ring first holds a whole render call's bytes.
  int delivering = 0;
};

class CDSCaptureEngine final : public IEngineCapture, public IRecorderInput {
 public:
  static constexpr int kChannels = 2;
  static constexpr int kRate = 44100;
  static constexpr int kBits = 16;

  // `engine` is the play engine whose input slot the capture fills (not
  // owned); `host` may be null.
  CDSCaptureEngine(CPlayEngine* engine, int requestedBytes, ICaptureEngineHost* host = nullptr);
  ~CDSCaptureEngine() override;
  CDSCaptureEngine(const CDSCaptureEngine&) = delete;
  CDSCaptureEngine& operator=(const CDSCaptureEngine&) = delete;

  BOOL Open();
  BOOL OpenDevice(CaptureDeviceRecord& record);
  void ReleaseObjects();
  void Close();
  BOOL OpenAndStart();
  // Starts the ring. The ring's format is checked first: a ring that does
  // not deliver the capture format is not started.
  BOOL StartCapture();
  BOOL StopCapture();
  BOOL SetBufferSize(int bytes);
  // Switches the program's capture device (index 0; null: the default
  // device). Only the program's own choice changes; the system's default
  // recording device is left as it is.
  BOOL SelectDevice(int index, const GUID* guid);
  BOOL EnableInput(BOOL on);
  // Fills `frames` frames of `block` from `start` with what the ring
  // captured since the last call (render thread).
  void Read(CAudioBuffer& block, int start, int frames, BOOL resync);

  // IEngineCapture: the play engine's render call.
  bool IsRunning() override { return m_nInputEnabled != 0 && m_nClosed == 0; }
  void DeliverInput(CAudioBuffer& track47, int frames) override { Read(track47, 0, frames, FALSE); }
  // IRecorderInput: the frames the last Read took from the ring; every frame
  // while the engine does not read the ring (its block is then silence).
  int GetCapturedFrames(int frames) override { return IsRunning() ? m_nCapturedFrames.load() : frames; }

  BOOL IsClosed() const { return m_nClosed != 0; }
  BOOL IsInputEnabled() const { return m_nInputEnabled != 0; }
  int GetRequestedBufferSize() const { return m_nRequestedBytes; }
  const CaptureDeviceRecord& GetRecord() const { return m_record; }

 private:
  bool LoadCapture();
  void Silence(CAudioBuffer& block, int start, int frames);
  int Convert(CAudioBuffer& block, int frame, const void* bytes, DWORD length);

  CaptureDeviceRecord m_record;
  int m_nRequestedBytes;
  int m_nClosed = 1;
  int m_nInputEnabled = 0;
  CPlayEngine* m_pEngine;
  ICaptureEngineHost* m_pHost;
  // Frames of the last Read that came from the ring (render thread).
  std::atomic<int> m_nCapturedFrames{0};
  // The process's binding of "DSOUND.DLL" (LoadDirectSoundCapture).
  DirectSoundCaptureEntries::CreateFn m_pCreate = nullptr;
};
