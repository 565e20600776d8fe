/*
 * Turns a WAV file held in memory into raw PCM of a wanted rate, channel count and sample size.
 * One walk over the chunks finds the format and the data, and the format fields are checked before
 * any arithmetic uses them. Each output frame is then pulled through two nested lambdas: one
 * decodes a stored sample to a float, the other maps it to an output channel. Linear interpolation
 * between neighbouring frames does the rate change. A false return leaves the output vector empty.
 */
#include "platform/dsound/detail/WavInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sonvera::audio::detail {
namespace {
uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
}  // namespace

bool WavToPcm(const uint8_t* file, size_t fileBytes, const OutputFormat& format, std::vector<uint8_t>* pcm) {
  pcm->clear();
  if ((format.channels != 1 && format.channels != 2) || (format.bits != 8 && format.bits != 16) || format.rate == 0)
    return false;
  if (!file) return false;
  if (fileBytes < 12 || std::memcmp(file, "RIFF", 4) != 0 || std::memcmp(file + 8, "WAVE", 4) != 0)
    return false;
  // Walk the chunks, each checked against the end of the file.
  const uint8_t* fmt = nullptr;
  const uint8_t* data = nullptr;
  uint64_t dataBytes = 0;
  size_t at = 12;
  while (at + 8 <= fileBytes) {
    const uint8_t* chunk = file + at;
    const uint64_t size = Le32(chunk + 4);  // this chunk's
    const uint64_t room = fileBytes - at - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > room) return false;
      fmt = chunk + 8;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataBytes = std::min(size, room);  // a file cut short keeps what it has
      break;
    }
    if (size > room) return false;
    // Chunks are padded to an even length: a chunk of 5 bytes moves on by 8 + 5 + 1 = 14.
    at += 8 + size_t(size) + (size & 1);
  }
  if (!fmt || !data) return false;
  const uint32_t tag = Le16(fmt), channels = Le16(fmt + 2), rate = Le32(fmt + 4), align = Le16(fmt + 12),
                 bits = Le16(fmt + 14);
  if (tag != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < 100 || rate > 200000 ||
      align != channels * (bits / 8))
    return false;
  dataBytes = std::min<uint64_t>(dataBytes, kMaxInputFileBytes);
  // The check above left align at 1, 2 or 4, so the division is defined; a trailing partial frame
  // is dropped.
  const uint64_t frames = dataBytes / align;
  if (frames == 0) return false;
  auto sample = [&](uint64_t frame, uint32_t channel) -> float {
    const uint8_t* p = data + frame * align + channel * (bits / 8);
    return bits == 8 ? (float(p[0]) - 128.0f) / 128.0f : float(int16_t(Le16(p))) / 32768.0f;
  };
  auto value = [&](uint64_t frame, uint32_t outChannel) -> float {
    if (channels == format.channels) return sample(frame, outChannel);
    if (channels == 1) return sample(frame, 0);
    return 0.5f * (sample(frame, 0) + sample(frame, 1));
  };
  // At least one frame comes out: 1 frame at 48000 Hz for a 44100 Hz output would otherwise round
  // down to 0.
  const uint64_t outFrames = rate == format.rate ? frames : std::max<uint64_t>(1, frames * format.rate / rate);
  pcm->resize(size_t(outFrames * format.BlockAlign()));
  uint8_t* out = pcm->data();
  const double step = double(rate) / format.rate;
  for (uint64_t i = 0; i < outFrames; ++i) {
    const double x = rate == format.rate ? double(i) : double(i) * step;
    const uint64_t i0 = std::min<uint64_t>(uint64_t(x), frames - 1);
    // The last frame is its own neighbour, so nothing past the data is read.
    const uint64_t i1 = std::min<uint64_t>(i0 + 1, frames - 1);
    const float t = float(x - double(i0));
    for (uint32_t c = 0; c < format.channels; ++c) {
      float v = value(i0, c) + (value(i1, c) - value(i0, c)) * t;
      v = std::clamp(v, -1.0f, 1.0f);
      if (format.bits == 8) {
        *out++ = uint8_t(std::lround(std::clamp(v * 128.0f + 128.0f, 0.0f, 255.0f)));
      } else {
        // Full scale 1.0 gives 32768, which int16_t can't hold, hence the cap at 32767.
        const int16_t s16 = int16_t(std::lround(std::clamp(v * 32768.0f, -32768.0f, 32767.0f)));
        *out++ = uint8_t(s16 & 0xFF);
        *out++ = uint8_t((uint16_t(s16) >> 8) & 0xFF);
      }
    }
  }
  return true;
}

}  // namespace sonvera::audio::detail
