#pragma once
// CAudioEncoder: the base of the conversion subsystem's encoders, as far as
// the WAV encoder needs it (the encoding subsystem's own encoders join it
// when that subsystem exists; the class then moves there unchanged).

#include "platform/win32/base/Types.h"
#include "foundation/OvcsContainer.h"  // WAVEFORMATEX

class CFileInfo;
struct CEncoderSettings;

class CAudioEncoder {
 public:
  virtual ~CAudioEncoder() = default;
  // tags and settings may be null; the format is the PCM format of the
  // samples that Encode receives.
  virtual BOOL Open(LPCWSTR fileName, CFileInfo* tags, const CEncoderSettings* settings,
                    const WAVEFORMATEX* format) = 0;
  virtual BOOL Close() = 0;
  // Floating-point samples: the base accepts them and writes nothing.
  virtual BOOL EncodeFloat(const float* /*samples*/, DWORD /*count*/) { return TRUE; }
  // 16-bit PCM bytes.
  virtual BOOL Encode(const BYTE* bytes, DWORD count) = 0;
  virtual int GetType() = 0;
};
