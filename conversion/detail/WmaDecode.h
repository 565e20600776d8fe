#pragma once
// The audio decoding behind the Windows Media readers: FFmpeg's decoder of
// one stream of an open ASF input, giving "samples" as the Windows Media
// reader does: interleaved 16-bit PCM with their time and duration in
// 100-ns units from the start of the stream.

#include <vector>

#include "platform/win32/base/Types.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;

namespace conversion_detail {

// FFmpeg's own messages (damaged packets, estimated durations, seeks that
// scan for time stamps) would only go to the standard error: the readers
// answer for them. Once for the process.
void QuietFfmpegLog();

class CWmaDecoder {
 public:
  CWmaDecoder() = default;
  ~CWmaDecoder();
  CWmaDecoder(const CWmaDecoder&) = delete;
  CWmaDecoder& operator=(const CWmaDecoder&) = delete;

  // Opens the decoder of the stream; false when FFmpeg has none for it.
  bool Open(AVFormatContext* input, int stream, int channels, int rate);
  void Close();
  bool IsOpen() const { return m_pCodec != nullptr; }

  // The next decoded sample: its PCM, its time and duration. False at the
  // end of the stream or on an error.
  bool Next(std::vector<BYTE>& pcm, LONGLONG& time, LONGLONG& duration);
  // Positions the input so that the next samples lead up to `time`
  // (a little before it, so the decoder has the history it needs).
  bool Seek(LONGLONG time);

 private:
  bool Receive(std::vector<BYTE>& pcm, LONGLONG& time, LONGLONG& duration);
  bool Decode(std::vector<BYTE>& pcm, LONGLONG& time, LONGLONG& duration);

  AVFormatContext* m_pInput = nullptr;
  AVCodecContext* m_pCodec = nullptr;
  AVPacket* m_pPacket = nullptr;
  AVFrame* m_pFrame = nullptr;
  int m_nStream = -1;
  int m_nChannels = 0;
  int m_nRate = 0;
  LONGLONG m_llNextTime = 0;  // the time of the next sample when a frame has none
  // The decoders hand out their first sample a few packets late, stamped
  // with the time of the packet that completed it: times count from that
  // first stamp. Samples of one size lie on a grid of that size, which
  // absorbs the millisecond rounding of the stamps.
  LONGLONG m_llOrigin = 0;
  int m_nGrid = 0;
  std::vector<BYTE> m_FirstPcm;
  LONGLONG m_llFirstDuration = 0;
  bool m_bHaveFirst = false;
  bool m_bDraining = false;
  bool m_bDone = false;
};

}  // namespace conversion_detail
