/*
 * Encodes 16-bit stereo samples to AAC-LC or HE-AAC and writes them to an MP4 file or as an ADTS
 * stream. Open checks the input format and the settings block, opens the encoder kit and then the
 * output. Encode gathers samples in m_Input until a frame is full; EncodeInput hands the frame to
 * the kit, and WriteUnits stores what comes back. Close first fetches what the kit still holds,
 * then closes the output and the kit. Open and the destructor also call Close, so it must work in
 * any state.
 */
#include "conversion/AACEncoder.h"

#include <cstdio>
#include <cstring>

#include "conversion/EncsSetProc.h"
#include "platform/aacenc/AacEnc.h"
#include "platform/aacenc/Mp4Writer.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

namespace {

// The offsets count from four bytes before the block, so offset 4 is its first byte and none below
// 4 may be passed. memcpy is used because the position need not be aligned for an int32_t.
int32_t ParamInt(const BYTE* params, int recordOffset) {
  int32_t v;
  std::memcpy(&v, params + (recordOffset - 4), 4);
  return v;
}
void SetParamInt(BYTE* params, int recordOffset, int32_t v) { std::memcpy(params + (recordOffset - 4), &v, 4); }

// Stored settings win. The values here apply only when loading finds none, and they are then
// marked for saving. Transport 0 selects the MP4 file, 1 would select ADTS.
void InitDefaults(int type, BYTE* params) {
  if (params == nullptr) return;
  if (CEncsSetProc::Load(type, params)) return;
  SetParamInt(params, conversion::aac_block::kBitRate, type == eEncAacPlus ? 56000 : 96000);
  SetParamInt(params, conversion::aac_block::kChannels, 2);
  SetParamInt(params, conversion::aac_block::kQuality, 2);
  SetParamInt(params, conversion::aac_block::kTransport, 0);
  CEncsSetProc::MarkToSave(type);
}

// Audio profile levels of the initial object descriptor: AAC profile L2
// and High Efficiency AAC profile L2 (two channels up to 48 kHz).
constexpr uint8_t kProfileLevelLc = 0x29, kProfileLevelHe = 0x2C;

}  // namespace

void CAACLcEncoder::InitDefaultSettings(BYTE* params) { InitDefaults(eEncAacLc, params); }
void CAACPlusEncoder::InitDefaultSettings(BYTE* params) { InitDefaults(eEncAacPlus, params); }

// The kit is asked by MPEG-4 audio object type: 2 is AAC-LC, 5 is SBR, which makes it HE-AAC. Open
// uses the same two numbers.
bool CAACEncoder::IsAvailable(int type) {
  if (type == eEncAacLc) return AacEncIsAvailable(2) != 0;
  if (type == eEncAacPlus) return AacEncIsAvailable(5) != 0;
  return false;
}

CAACEncoder::CAACEncoder() = default;

CAACEncoder::~CAACEncoder() { Close(); }

// Returns 0 on success and another number on failure. The kind is set only after the output
// exists, so CloseOutput leaves a failed one alone and nothing is closed twice.
int CAACEncoder::CreateMp4File(COutput& output, LPCWSTR fileName, const AacEncInfo& info, bool mp4) {
  output = COutput{};
  if (mp4) {
    // The first five bits of the decoder configuration are the audio object type: 0x12 >> 3 is 2,
    // plain AAC-LC, while 0x2B >> 3 is 5, SBR. The profile level in the file has to agree with it.
    const bool sbr = (info.asc[0] >> 3) == 5;
    if (::CreateMp4File(&output.mp4, fileName, uint32_t(info.sampleRate), uint32_t(info.bitRate),
                        uint32_t(info.maxBitRate), uint32_t(info.samplesPerUnit), uint32_t(info.bufferBits),
                        sbr ? kProfileLevelHe : kProfileLevelLc, info.asc, uint32_t(info.ascBits)) != 0) {
      std::fputs("\nCreateMp4File() failed\n", stderr);
      // Whatever was built goes again.
      CloseMp4File(&output.mp4);
      return 1;
    }
    output.kind = eOutputMp4;
    return 0;
  }
  HANDLE file = CreateFileW(fileName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fputs("\nCould not open output file\n", stderr);
    return 5;
  }
  output.kind = eOutputAdts;
  output.file = file;
  return 0;
}

BOOL CAACEncoder::Open(LPCWSTR fileName, CContentInfo* /*tags*/, const BYTE* params, const WAVEFORMATEX* format) {
  // An encoder that is still open finishes its file first; otherwise its kit and output would be
  // lost.
  Close();
  if (fileName == nullptr || params == nullptr) return FALSE;
  // Encode takes 16-bit stereo frames: any other input would be encoded
  // as noise.
  if (format != nullptr && (format->wFormatTag != 1 || format->wBitsPerSample != 16 || format->nChannels != 2))
    return FALSE;
  const int channels = ParamInt(params, conversion::aac_block::kChannels);
  const int transport = ParamInt(params, conversion::aac_block::kTransport);
  AacEncConfig config{};
  config.objectType = GetType() == eEncAacPlus ? 5 : 2;
  config.bitRate = ParamInt(params, conversion::aac_block::kBitRate);
  config.quality = ParamInt(params, conversion::aac_block::kQuality);
  config.channelMode = channels == 1 ? 1 : (channels == 2 ? 2 : 0);
  // Without a format the input is taken as 44100 Hz stereo, here and for the downmix below.
  config.sampleRate = format != nullptr ? int32_t(format->nSamplesPerSec) : 44100;
  config.transport = transport == 1 ? AACENC_TRANSPORT_ADTS : AACENC_TRANSPORT_RAW;
  // Still ahead of opening the kit, so there is nothing to release.
  if (transport != 0 && transport != 1) return FALSE;
  // The input is always stereo, so this is true for a setting of one channel: 1 < 2.
  m_bDownmix = channels < (format != nullptr ? format->nChannels : 2);

  const int opened = AacEncOpen(&config, &m_pKit);
  if (opened != AACENC_OK) {
    if (opened == AACENC_NOT_AVAILABLE)
      std::fputs(config.objectType == 5 ? "\nno HE-AAC encoder is installed (FFmpeg with libfdk_aac)\n"
                                        : "\nno AAC encoder is installed (FFmpeg)\n",
                 stderr);
    Close();
    return FALSE;
  }
  int32_t frameLength = 0;
  AacEncInfo info{};
  // The order matters: the output comes last, so a kit that fails, or a frame too large for
  // m_Input, creates no file. A frame of 2048 samples with two channels needs room for 4096
  // values.
  if (AacEncGetFrameLength(m_pKit, &frameLength) != AACENC_OK || AacEncGetInfo(m_pKit, &info) != AACENC_OK ||
      frameLength <= 0 || frameLength * config.channelMode > int(std::size(m_Input)) ||
      CreateMp4File(m_Output, fileName, info, transport == 0) != 0) {
    Close();
    return FALSE;
  }
  m_nFrameLength = frameLength;
  m_nChannels = config.channelMode;
  m_nInput = 0;
  return TRUE;
}

// The units lie one behind the other in data: with sizes 300 and 280 the second starts at 300. In
// an MP4 file each unit becomes a sample of its own. A write that stores fewer bytes than asked
// counts as failed.
bool CAACEncoder::WriteUnits(const BYTE* data, const uint32_t* sizes, uint32_t count) {
  DWORD at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (m_Output.kind == eOutputMp4) {
      if (WriteMp4Sample(m_Output.mp4, data + at, sizes[i]) != 0) return false;
    } else if (m_Output.kind == eOutputAdts) {
      DWORD written = 0;
      if (!WriteFile(m_Output.file, data + at, sizes[i], &written, nullptr) || written != sizes[i]) return false;
    } else {
      return false;
    }
    at += sizes[i];
  }
  return true;
}

// A null pointer passes no samples. The end code is no failure. The units must be written before
// the next call, which uses the same output buffer again.
bool CAACEncoder::EncodeInput(const float* samples) {
  AacEncOutput out{m_OutputBuffer, sizeof(m_OutputBuffer), 0, 0, {}};
  const uint32_t count = samples != nullptr ? uint32_t(m_nFrameLength * m_nChannels) : 0;
  const int r = AacEncEncode(m_pKit, samples, count, &out);
  if (r != AACENC_OK && r != AACENC_END) return false;
  return WriteUnits(out.data, out.unitSizes, out.unitCount);
}

// The count is in bytes, four for each stereo frame, and callers pass whole frames. Samples short
// of a full encoder frame wait in m_Input for the next call. Null or too little input succeeds
// even when nothing is open.
BOOL CAACEncoder::Encode(const BYTE* bytes, DWORD count) {
  if (bytes == nullptr || count < 4) return TRUE;
  if (m_pKit == nullptr) return FALSE;
  const DWORD frames = count / 4;
  const int needed = m_nFrameLength * m_nChannels;
  for (DWORD i = 0; i < frames; ++i) {
    int16_t lr[2];
    std::memcpy(lr, bytes + size_t(i) * 4, 4);
    if (m_bDownmix) {
      // The mean of both channels, scaled to -1..1: dividing by 65536 halves the sum and divides
      // by 32768 in one step. The sum is taken as int because 32767 + 32767 does not fit in 16
      // bits.
      m_Input[m_nInput++] = float(int(lr[0]) + int(lr[1])) * (1.0f / 65536.0f);
    } else {
      m_Input[m_nInput++] = float(lr[0]) * (1.0f / 32768.0f);
      m_Input[m_nInput++] = float(lr[1]) * (1.0f / 32768.0f);
    }
    if (m_nInput >= needed) {
      // Reset before encoding, so the next sample starts a new frame even if this one fails.
      m_nInput = 0;
      if (!EncodeInput(m_Input)) return FALSE;
    }
  }
  return TRUE;
}

// Only ever sets ok to false, so a failure found earlier by Close is kept. Clearing m_Output makes
// a second call do nothing.
void CAACEncoder::CloseOutput(bool* ok) {
  if (m_Output.kind == eOutputMp4) {
    if (CloseMp4File(&m_Output.mp4) != 0) *ok = false;
  } else if (m_Output.kind == eOutputAdts) {
    if (!CloseHandle(m_Output.file)) *ok = false;
  }
  m_Output = COutput{};
}

BOOL CAACEncoder::Close() {
  bool ok = true;
  // After an Open that failed there is a kit but no output, or neither, and nothing is to be
  // fetched.
  if (m_pKit != nullptr && m_Output.kind != eOutputNone) {
    // What the kit still holds; samples that do not fill a frame stay out.
    for (int guard = 0; guard < 64; ++guard) {
      AacEncOutput out{m_OutputBuffer, sizeof(m_OutputBuffer), 0, 0, {}};
      const int r = AacEncEncode(m_pKit, nullptr, 0, &out);
      if (r == AACENC_END) break;
      if (r != AACENC_OK || !WriteUnits(out.data, out.unitSizes, out.unitCount)) {
        ok = false;
        break;
      }
    }
  }
  // Read before CloseOutput clears the kind. Closing an encoder that was not open returns TRUE.
  const bool wasOpen = m_Output.kind != eOutputNone || m_pKit != nullptr;
  CloseOutput(&ok);
  if (m_pKit != nullptr) AacEncClose(m_pKit);
  m_pKit = nullptr;
  m_nFrameLength = 0;
  m_nInput = 0;
  return wasOpen ? BOOL(ok) : TRUE;
}
