/*
 * Converts interleaved 16-bit PCM to 44100 Hz stereo through a libswresample context that the
 * object owns. SetFormat checks the rate and channel count, stores them and lets Reset build the
 * context, which Convert then feeds; Convert gives 0 frames while there is no context. The
 * position and length methods only do arithmetic on the stored rate and give 0 while no format is
 * set.
 */
#include "conversion/detail/SampleConv.h"

#include <numeric>
#include <vector>

#include "platform/ffmpeg/FFmpeg.h"

namespace conversion_detail {

CSampleConv::~CSampleConv() {
  if (m_pSwr != nullptr) sonvera::ffmpeg::Av()->swr_free(&m_pSwr);
}

bool CSampleConv::SetFormat(int sampleRate, int channels) {
  const sonvera::ffmpeg::Api* av = sonvera::ffmpeg::Av();
  if (av == nullptr || sampleRate < 1000 || sampleRate > 768000 || channels < 1 || channels > 8) return false;
  if (m_pSwr != nullptr) av->swr_free(&m_pSwr);
  m_nRate = sampleRate;
  m_nChannels = channels;
  // At 48000 Hz the common divisor is 300, so the step is 147: 147 output frames last exactly as
  // long as 160 source frames.
  m_nStep = uint32_t(kOutputRate / std::gcd(kOutputRate, sampleRate));
  return Reset();
}

bool CSampleConv::Reset() {
  const sonvera::ffmpeg::Api* av = sonvera::ffmpeg::Av();
  if (av == nullptr || m_nRate == 0) return false;
  if (m_pSwr != nullptr) av->swr_free(&m_pSwr);
  AVChannelLayout in{}, out{};
  av->av_channel_layout_default(&in, m_nChannels);
  av->av_channel_layout_default(&out, 2);
  const int made = av->swr_alloc_set_opts2(&m_pSwr, &out, AV_SAMPLE_FMT_S16, kOutputRate, &in, AV_SAMPLE_FMT_S16,
                                           m_nRate, 0, nullptr);
  av->av_channel_layout_uninit(&in);
  av->av_channel_layout_uninit(&out);
  if (made < 0 || m_pSwr == nullptr) return false;
  // The matrix has to be in place before swr_init, which sets up the mixing from it.
  if (m_nChannels == 1) {
    // The one channel on both sides at its own level.
    const double matrix[2] = {1.0, 1.0};
    if (av->swr_set_matrix(m_pSwr, matrix, 1) < 0) return false;
  }
  return av->swr_init(m_pSwr) >= 0;
}

uint64_t CSampleConv::SourceFrameOf(uint64_t frame) const {
  return m_nRate == 0 ? 0 : frame * uint64_t(m_nRate) / kOutputRate;
}

uint64_t CSampleConv::SourceFramesFor(uint64_t frames) const {
  // Rounds up and adds one spare frame: 100 output frames at 48000 Hz span 108.84 source frames,
  // so the result is 110.
  return m_nRate == 0 ? 0 : (frames * uint64_t(m_nRate) + kOutputRate - 1) / kOutputRate + 1;
}

uint64_t CSampleConv::OutputLength(uint64_t sourceFrames) const {
  return m_nRate == 0 ? 0 : sourceFrames * kOutputRate / uint64_t(m_nRate);
}

int CSampleConv::Convert(const int16_t* source, int sourceFrames, int16_t* output, int capacity) {
  const sonvera::ffmpeg::Api* av = sonvera::ffmpeg::Av();
  if (av == nullptr || m_pSwr == nullptr || capacity <= 0) return 0;
  const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(source)};
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(output)};
  // A null source makes libswresample flush the frames it still holds.
  const int made = av->swr_convert(m_pSwr, out, capacity, source != nullptr ? in : nullptr, source != nullptr ? sourceFrames : 0);
  return made < 0 ? 0 : made;
}

}  // namespace conversion_detail
