#pragma once
// CMp3FHDecoder: an MP3 byte stream pushed in piece by piece (web radio,
// the time-shift buffer) decoded to 16-bit PCM through the Fraunhofer MP3
// decoder kit. Callers hold it as IMp3FHDecoder.

#include <vector>

#include "foundation/OvcsContainer.h"  // WAVEFORMATEX
#include "platform/win32/base/Types.h"

struct FhMp3Decoder;

// Status numbers of Decode.
constexpr LONG kMp3FHOk = 0;
constexpr LONG kMp3FHNeedMore = LONG(0x81010003);  // nothing buffered
constexpr LONG kMp3FHFailed = LONG(0xC0000001);    // not started yet, or a kit error

class IMp3FHDecoder {
 public:
  virtual ~IMp3FHDecoder() = default;
  virtual void Release() = 0;
  virtual void Reset() = 0;
  // Decodes the next frame into `out` (room for `maxSamples` 16-bit
  // values); `outBytes` gets the bytes stored.
  virtual LONG Decode(short* out, DWORD maxSamples, DWORD* outBytes) = 0;
  virtual BOOL GetFormat(WAVEFORMATEX* out) = 0;
  // Takes what fits of the bytes; the count taken.
  virtual DWORD Write(const BYTE* data, DWORD bytes) = 0;
  virtual DWORD GetFreeSpace() = 0;
  virtual DWORD GetFilled() = 0;
  virtual void SetEndOfStream() = 0;
  virtual BOOL IsEndOfStream() = 0;
};

class CMp3FHDecoder : public IMp3FHDecoder {
 public:
  static constexpr DWORD kRingSize = 16384;
  // More than this many bytes must be buffered before the kit starts.
  static constexpr DWORD kStartBytes = 4095;

  CMp3FHDecoder();
  ~CMp3FHDecoder() override;

  void Release() override { delete this; }
  void Reset() override;
  LONG Decode(short* out, DWORD maxSamples, DWORD* outBytes) override;
  BOOL GetFormat(WAVEFORMATEX* out) override;
  DWORD Write(const BYTE* data, DWORD bytes) override;
  DWORD GetFreeSpace() override { return kRingSize - m_nWrite; }
  DWORD GetFilled() override { return m_nWrite - m_nRead; }
  void SetEndOfStream() override { m_bEnd = true; }
  BOOL IsEndOfStream() override { return m_bEnd ? TRUE : FALSE; }

  bool IsInitialised() const { return m_bInitialised; }
  // The bytes of the frame consumed last, and the nominal frame length.
  DWORD GetLastFrameBytes() const { return m_nLastFrame; }
  DWORD GetFrameLength() const { return m_nFrameLength; }

 private:
  bool Initialise();
  void Skip(DWORD bytes);

  FhMp3Decoder* m_pKit = nullptr;
  bool m_bPrimed = false;
  bool m_bInitialised = false;
  std::vector<BYTE> m_ring;
  DWORD m_nRead = 0;
  DWORD m_nWrite = 0;
  std::vector<float> m_samples;
  WAVEFORMATEX m_format{};
  DWORD m_nLastFrame = 0;
  DWORD m_nFrameLength = 0;
  bool m_bEnd = false;
  BYTE m_aux[4096] = {};
};

// A new stream decoder (released with Release).
IMp3FHDecoder* CreateMp3FHDecoder();
