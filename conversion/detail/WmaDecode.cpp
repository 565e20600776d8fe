/*
 * Turns the packets of one audio stream into 16-bit PCM samples with times in 100-ns units. Open
 * sets up the codec and decodes one sample ahead to learn the time origin and the usual sample
 * size; Next hands that sample out first and then pulls further ones. Decode feeds packets until
 * Receive gets a frame, and Receive converts it and works out its time. Seek moves the input and
 * clears the decoder's state. The input stays the caller's and must outlive its use here.
 */
#include "conversion/detail/WmaDecode.h"

#include <cmath>
#include <mutex>

#include "conversion/detail/AvFileIo.h"
#include "platform/ffmpeg/FFmpeg.h"

namespace conversion_detail {

namespace {

constexpr AVRational kHundredNs = {1, 10000000};
// How far before a seek target decoding starts again.
constexpr LONGLONG kSeekLead = 2000000;

// Full scale maps to 32767, so 1.0 gives 32767 and -1.0 gives -32767; louder values are clipped. A
// NaN fails the comparison with itself and becomes silence, since converting it to an integer
// would be undefined.
int16_t FromFloat(double value) {
  double scaled = std::nearbyint(value * 32767.0);
  if (!(scaled == scaled)) return 0;
  if (scaled > 32767.0) return 32767;
  if (scaled < -32768.0) return -32768;
  return int16_t(scaled);
}

// One sample of channel c, frame i, as 16-bit PCM; false for a format the
// decoders here do not produce.
bool SampleAt(const AVFrame* frame, int c, int i, int channels, int16_t& out) {
  const AVSampleFormat format = AVSampleFormat(frame->format);
  const bool planar = format == AV_SAMPLE_FMT_FLTP || format == AV_SAMPLE_FMT_DBLP || format == AV_SAMPLE_FMT_S16P ||
                      format == AV_SAMPLE_FMT_S32P;
  const int plane = planar ? c : 0;
  // Planar formats keep one array per channel; interleaved ones keep a single array, where channel
  // 1 of stereo frame 3 is at index 7.
  const int index = planar ? i : i * channels + c;
  const uint8_t* data = frame->extended_data[plane];
  switch (format) {
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
      out = FromFloat(reinterpret_cast<const float*>(data)[index]);
      return true;
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
      out = FromFloat(reinterpret_cast<const double*>(data)[index]);
      return true;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
      out = reinterpret_cast<const int16_t*>(data)[index];
      return true;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
      // Keeps the upper 16 bits; the lower ones are dropped without rounding.
      out = int16_t(reinterpret_cast<const int32_t*>(data)[index] >> 16);
      return true;
    default:
      return false;
  }
}

}  // namespace

void QuietFfmpegLog() {
  static std::once_flag quiet;
  std::call_once(quiet, [] { Av().av_log_set_level(AV_LOG_QUIET); });
}

CWmaDecoder::~CWmaDecoder() { Close(); }

bool CWmaDecoder::Open(AVFormatContext* input, int stream, int channels, int rate) {
  Close();
  if (input == nullptr || stream < 0 || unsigned(stream) >= input->nb_streams || channels <= 0 || rate <= 0)
    return false;
  const auto& av = Av();
  QuietFfmpegLog();
  const AVCodecParameters* parameters = input->streams[stream]->codecpar;
  const AVCodec* codec = av.avcodec_find_decoder(parameters->codec_id);
  if (codec == nullptr) return false;
  m_pCodec = av.avcodec_alloc_context3(codec);
  m_pPacket = av.av_packet_alloc();
  m_pFrame = av.av_frame_alloc();
  if (m_pCodec == nullptr || m_pPacket == nullptr || m_pFrame == nullptr ||
      av.avcodec_parameters_to_context(m_pCodec, parameters) < 0 || av.avcodec_open2(m_pCodec, codec, nullptr) < 0) {
    // Close copes with a partly built set, so one path serves each failure above.
    Close();
    return false;
  }
  m_pInput = input;
  m_nStream = stream;
  m_nChannels = channels;
  m_nRate = rate;
  // Decode below reads these fields, so they are cleared first: with origin and grid at 0, Receive
  // returns the raw first stamp, which then becomes the origin.
  m_llNextTime = 0;
  m_llOrigin = 0;
  m_nGrid = 0;
  m_bDraining = m_bDone = false;
  // The first sample fixes the origin of the times; it is handed out by
  // the first Next.
  LONGLONG time = 0;
  m_bHaveFirst = Decode(m_FirstPcm, time, m_llFirstDuration);
  if (m_bHaveFirst) {
    m_llOrigin = time;
    // The grid is counted in frames: 8192 bytes of stereo make 2048.
    m_nGrid = int(m_FirstPcm.size() / (size_t(m_nChannels) * 2));
    m_llNextTime = m_llFirstDuration;
  }
  return true;
}

void CWmaDecoder::Close() {
  if (m_pCodec == nullptr && m_pPacket == nullptr && m_pFrame == nullptr) return;
  const auto& av = Av();
  if (m_pFrame != nullptr) av.av_frame_free(&m_pFrame);
  if (m_pPacket != nullptr) av.av_packet_free(&m_pPacket);
  if (m_pCodec != nullptr) av.avcodec_free_context(&m_pCodec);
  m_pInput = nullptr;
  m_nStream = -1;
}

bool CWmaDecoder::Receive(std::vector<BYTE>& pcm, LONGLONG& time, LONGLONG& duration) {
  const auto& av = Av();
  // A negative result also means that the decoder wants more input; Decode sorts out which case it
  // is.
  if (av.avcodec_receive_frame(m_pCodec, m_pFrame) < 0) return false;
  const AVFrame* f = m_pFrame;
  const int channels = f->ch_layout.nb_channels;
  pcm.resize(size_t(f->nb_samples) * m_nChannels * 2);
  BYTE* out = pcm.data();
  bool usable = true;
  for (int i = 0; i < f->nb_samples; ++i) {
    for (int c = 0; c < m_nChannels; ++c) {
      int16_t value = 0;
      // A channel the frame lacks stays silent.
      if (c < channels && usable) usable = SampleAt(f, c, i, channels, value);
      *out++ = BYTE(uint16_t(value) & 0xFF);
      *out++ = BYTE(uint16_t(value) >> 8);
    }
  }
  const AVStream* stream = m_pInput->streams[m_nStream];
  LONGLONG ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
  if (ts != AV_NOPTS_VALUE) {
    time = av.av_rescale_q(ts, stream->time_base, kHundredNs) - m_llOrigin;
    // Only frames that are a whole multiple of the grid are snapped to it. With a grid of 2048 at
    // 44100 Hz, a stamp of 460000 (46 ms) is sample 2028.6, which rounds to cell 1 and becomes
    // 464399.
    if (m_nGrid > 0 && f->nb_samples % m_nGrid == 0) {
      const LONGLONG grid = m_nGrid;
      const double samples = double(time) * m_nRate / 1e7;
      const LONGLONG cell = LONGLONG(std::floor(samples / double(grid) + 0.5));
      time = cell * grid * 10000000 / m_nRate;
    }
  } else {
    // Without a stamp the sample is taken to follow directly on the previous one.
    time = m_llNextTime;
  }
  duration = LONGLONG(f->nb_samples) * 10000000 / m_nRate;
  m_llNextTime = time + duration;
  av.av_frame_unref(m_pFrame);
  // An unsupported format gives silence of the same length, so the times of later samples still
  // fit.
  if (!usable) pcm.assign(pcm.size(), 0);
  return true;
}

bool CWmaDecoder::Next(std::vector<BYTE>& pcm, LONGLONG& time, LONGLONG& duration) {
  if (m_bHaveFirst) {
    m_bHaveFirst = false;
    // Swapping avoids a copy. The time is 0 by definition, as the origin is this sample's own
    // stamp.
    pcm.swap(m_FirstPcm);
    time = 0;
    duration = m_llFirstDuration;
    return true;
  }
  return Decode(pcm, time, duration);
}

bool CWmaDecoder::Decode(std::vector<BYTE>& pcm, LONGLONG& time, LONGLONG& duration) {
  if (m_pCodec == nullptr || m_bDone) return false;
  const auto& av = Av();
  for (;;) {
    // Frames are taken before more input is read, because one packet can yield several.
    if (Receive(pcm, time, duration)) return true;
    if (m_bDraining) {
      m_bDone = true;
      return false;
    }
    const int read = av.av_read_frame(m_pInput, m_pPacket);
    if (read < 0) {
      // The end: what the decoder still holds.
      m_bDraining = true;
      // A null packet starts draining: the loop goes on receiving until no frame is left, and only
      // then is the stream done.
      av.avcodec_send_packet(m_pCodec, nullptr);
      continue;
    }
    if (m_pPacket->stream_index == m_nStream) {
      const int sent = av.avcodec_send_packet(m_pCodec, m_pPacket);
      // A damaged packet is skipped, as the decoder of the system would.
      (void)sent;
    }
    av.av_packet_unref(m_pPacket);
  }
}

bool CWmaDecoder::Seek(LONGLONG time) {
  if (m_pCodec == nullptr) return false;
  const auto& av = Av();
  const AVStream* stream = m_pInput->streams[m_nStream];
  // The caller's time counts from the origin, so the origin is added back before the lead of 0.2 s
  // is taken off. With origin 0, a seek to 50000000 aims at 48000000; one within the first 0.2 s
  // aims at 0.
  LONGLONG target = time + m_llOrigin > kSeekLead ? time + m_llOrigin - kSeekLead : 0;
  const LONGLONG ts = av.av_rescale_q(target, kHundredNs, stream->time_base);
  if (av.av_seek_frame(m_pInput, m_nStream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
      av.av_seek_frame(m_pInput, m_nStream, stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0,
                       AVSEEK_FLAG_BACKWARD) < 0)
    return false;
  // Drops frames from the old position and also ends draining, so the codec takes packets again
  // after the end was reached.
  av.avcodec_flush_buffers(m_pCodec);
  m_bHaveFirst = false;
  m_bDraining = m_bDone = false;
  // Only a fallback for a first frame without a stamp; otherwise Receive sets the time from the
  // stamp.
  m_llNextTime = target - m_llOrigin;
  return true;
}

}  // namespace conversion_detail
