#pragma once
// CAACEncoder: AAC files from 16-bit stereo PCM through the AAC encoder
// kit (platform/aacenc), as an MP4 file with one audio track or as a raw
// ADTS stream. CAACLcEncoder (type 15, AAC low complexity) and
// CAACPlusEncoder (type 17, with spectral band replication) pick the
// profile.

#include "conversion/AudioEncoder.h"

struct AacEncoder;
struct AacEncInfo;
struct Mp4WriterContext;

class CAACEncoder : public CAudioEncoder {
 public:
  enum EOutput { eOutputNone, eOutputAdts, eOutputMp4 };
  // The output of an encoder: its kind and handle.
  struct COutput {
    EOutput kind = eOutputNone;
    HANDLE file = nullptr;            // ADTS
    Mp4WriterContext* mp4 = nullptr;  // MP4
  };

  CAACEncoder();
  ~CAACEncoder() override;

  // `tags` are not used: the conversion writes them after the move.
  BOOL Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* params, const WAVEFORMATEX* format) override;
  BOOL Close() override;
  BOOL Encode(const BYTE* bytes, DWORD count) override;

  // Opens the output: an MP4 file with one AAC track from the stream
  // information, or (mp4 false) a byte stream; 0, 1 (MP4 failed) or 5
  // (the stream cannot be opened).
  static int CreateMp4File(COutput& output, LPCWSTR fileName, const AacEncInfo& info, bool mp4);

  // Whether the kit can encode the type here (HE-AAC needs an SBR encoder).
  static bool IsAvailable(int type);

 private:
  bool EncodeInput(const float* samples);
  bool WriteUnits(const BYTE* data, const uint32_t* sizes, uint32_t count);
  void CloseOutput(bool* ok);

  COutput m_Output;
  AacEncoder* m_pKit = nullptr;
  int m_nFrameLength = 0;
  int m_nChannels = 0;
  bool m_bDownmix = false;
  float m_Input[8192] = {};
  int m_nInput = 0;
  BYTE m_OutputBuffer[4096] = {};
};

class CAACLcEncoder : public CAACEncoder {
 public:
  int GetType() override { return eEncAacLc; }
  // The stored block of the current settings set, else the defaults.
  static void InitDefaultSettings(BYTE* params);
};

class CAACPlusEncoder : public CAACEncoder {
 public:
  int GetType() override { return eEncAacPlus; }
  static void InitDefaultSettings(BYTE* params);
};
