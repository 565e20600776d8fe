#pragma once
// CAudioEncoder: the base of every audio encoder, and EncoderSettings, the
// 324-byte record of one encoding choice (encoder type and the type's
// parameter block). The class sits here because the WAV encoder of this
// folder derives from it; the static dispatch by encoder type (defaults,
// bit rates, names, creation) is defined by the conversion library
// (conversion/AudioEncoder.cpp), which links every encoder.

#include <cstdint>

#include "foundation/OvcsContainer.h"  // WAVEFORMATEX
#include "media/FileInfo.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"

class CContentInfo;
class CWnd;

// Encoder type numbers; stored in settings files, so the values are fixed.
enum EEncoderType : int32_t {
  eEncNone = 0,
  eEncWave = 1,
  eEncMp3Standard = 4,
  eEncLame = 5,
  eEncGogo = 6,
  eEncWma = 8,
  eEncOggVorbis = 9,
  eEncOvs = 11,
  eEncReserved12 = 12,
  eEncAcm = 13,
  eEncAacLc = 15,
  eEncAac16 = 16,
  eEncAacPlus = 17,
  eEncFlac = 18,
  eEncFraunhofer = 19,
};

#pragma pack(push, 1)
// Little-endian, stored whole as one binary block: the layout is a file
// format. The parameter block's layout belongs to the encoder of the type.
struct EncoderSettings {
  int32_t type;
  BYTE params[320];
};
#pragma pack(pop)
static_assert(sizeof(EncoderSettings) == 324, "the settings record is 324 bytes");

class CAudioEncoder;

// The routines of one encoder type that lives in another part of the
// program (LAME, Windows Media, Ogg Vorbis, FLAC, ...). Until a type's
// routines are registered it answers as an encoder that is not available:
// no defaults beyond the type word, no bit rates, no dialog, no object.
struct EncoderTypeRoutines {
  void (*initDefaults)(BYTE* params) = nullptr;
  int (*bitrateCount)() = nullptr;
  int (*bitrateByIndex)(int index) = nullptr;
  // Optional describing text of a bit-rate entry (Windows Media).
  int (*bitrateEntry)(int index, CString& text) = nullptr;
  int (*setBitrate)(int bitRate, BYTE* params) = nullptr;
  BOOL (*showOptionsDialog)(CWnd* parent, BYTE* params) = nullptr;
  CAudioEncoder* (*create)() = nullptr;
};

class CAudioEncoder {
 public:
  CAudioEncoder() = default;
  virtual ~CAudioEncoder() = default;
  CAudioEncoder(const CAudioEncoder&) = delete;
  CAudioEncoder& operator=(const CAudioEncoder&) = delete;

  // Creates the output. `tags` is the tag part of the source's record,
  // `params` the type's parameter block (offset 4 of an EncoderSettings
  // record), `format` the PCM that Encode will receive. Both may be null
  // for encoders that do not use them.
  virtual BOOL Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* params, const WAVEFORMATEX* format) = 0;
  virtual BOOL Close() = 0;
  // Interleaved 32-bit float samples: the base accepts and ignores them.
  virtual BOOL EncodeFloat(const float* /*samples*/, DWORD /*bytes*/) { return TRUE; }
  // Interleaved 16-bit PCM bytes.
  virtual BOOL Encode(const BYTE* bytes, DWORD count) = 0;
  virtual int GetType() = 0;

  // The first `frames` frames of the player's audio buffer (CAudioBuffer,
  // which lives above this library: any buffer with its GetChannels,
  // GetBytesPerSample, GetFormat and GetFramePointer): 16-bit buffers go
  // to Encode, float buffers to EncodeFloat; another format, a missing
  // encoder or a buffer without memory give FALSE.
  template <class AudioBuffer>
  static BOOL EncodeBuffer(CAudioEncoder* encoder, const AudioBuffer& buffer, DWORD frames) {
    if (encoder == nullptr) return FALSE;
    const uint64_t bytes = uint64_t(buffer.GetChannels()) * uint64_t(buffer.GetBytesPerSample()) * frames;
    if (bytes > 0xFFFFFFFFull) return FALSE;
    const void* data = buffer.GetFramePointer(0);
    if (data == nullptr && bytes != 0) return FALSE;
    switch (buffer.GetFormat()) {
      case 0: return encoder->Encode(static_cast<const BYTE*>(data), DWORD(bytes));
      case 1: return encoder->EncodeFloat(static_cast<const float*>(data), DWORD(bytes));
      default: return FALSE;
    }
  }

  // The source's record, copied.
  void SetFileInfo(const CFileInfo& source) { m_fileInfo = source; }
  const CFileInfo& GetFileInfo() const { return m_fileInfo; }

  // ---- dispatch by encoder type (conversion/AudioEncoder.cpp) ----------
  static void InitDefaultSettings(int type, EncoderSettings* settings, BOOL mp3 = FALSE);
  static int GetBitrate(const EncoderSettings* settings);
  static int SetBitrate(int bitRate, EncoderSettings* settings);
  static int GetBitrateCount(int type);
  static int GetBitrateByIndex(int type, int index);
  static int GetBitrateEntry(int type, int index, CString& text);
  static BOOL GetTypeName(CString& text, int type);
  // A new encoder of the type (the caller deletes it); null for types
  // without an encoder object, or whose encoder is not available.
  static CAudioEncoder* Create(int type);
  static BOOL ShowOptionsDialog(CWnd* parent, EncoderSettings* settings);
  // Installs (or, with null, removes) the routines of a type kept elsewhere.
  static void RegisterType(int type, const EncoderTypeRoutines* routines);

 protected:
  CFileInfo m_fileInfo;
};
