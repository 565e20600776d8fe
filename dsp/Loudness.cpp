/*
 * Runs each sample through two filter stages, collects the results into hops and slides every full
 * hop into a longer block whose weighted mean square gives a level. LoudnessInit fixes mode and
 * lengths and allocates; LoudnessAddFrames then takes audio in pieces of any size, because filter
 * history and the part-filled hop stay in the meter between calls. In integrated mode the block
 * energies are also listed, and LoudnessIntegrated gates and averages that list, so it has to run
 * before LoudnessFree drops it. LevelGainFactor needs no meter.
 */
#include "dsp/Loudness.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Expects coefficients already divided by a0. It also clears the filter history, so calling it in
// mid-stream would break the signal's continuity.
void SetFilter(LoudnessFilter* f, double b0, double b1, double b2, double a1, double a2) {
  f->b0 = b0;
  f->b1 = b1;
  f->b2 = b2;
  f->a1 = a1;
  f->a2 = a2;
  f->c1 = b1 - b0 * a1;
  f->c2 = b2 - b0 * a2;
  f->w1 = f->w2 = 0.0;
}

// The published 48 kHz coefficients at 48 kHz; elsewhere both stages are
// designed for the actual rate from their analogue prototypes (the shelf at
// 1681.97 Hz, +4 dB; the high-pass at 38.135 Hz, Q 0.5003), so that the
// weighting curve stays where the standard puts it at every rate.
void DesignStages(LoudnessChannel* ch, int rate) {
  if (rate == 48000) {
    SetFilter(&ch->stage1, 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
              0.73248077421585);
    SetFilter(&ch->stage2, 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621);
    return;
  }
  // tan(pi f / rate) prewarps the corner for the bilinear transform; 5284.16 is pi times the shelf
  // frequency.
  const double K = std::tan(5284.158843338032 / rate);
  // +4 dB as an amplitude ratio, 10^(4/20) = 1.585. The shelf's gain runs from 1 at DC to Vh at
  // half the sample rate.
  const double Vh = std::pow(10.0, 0.2);
  const double Vb = std::pow(Vh, 0.5);
  const double m = 1.4140476204093013 * K;
  const double n = 1.0 + m + K * K;
  SetFilter(&ch->stage1, (Vh + Vb * m + K * K) / n, 2.0 * (K * K - Vh) / n, (Vh - Vb * m + K * K) / n,
            2.0 * (K * K - 1.0) / n, (1.0 - m + K * K) / n);
  const double Kh = std::tan(kPi * 38.13547087602444 / rate);
  const double q = 0.5003270373238773;
  const double nh = 1.0 + Kh / q + Kh * Kh;
  SetFilter(&ch->stage2, 1.0, -2.0, 1.0, 2.0 * (Kh * Kh - 1.0) / nh, (1.0 - Kh / q + Kh * Kh) / nh);
}

// Both w and y need the old w1 and w2, so the shift comes last, and w2 takes w1 before w1 is
// overwritten.
inline double Run(LoudnessFilter* f, double x) {
  const double w = x - f->a1 * f->w1 - f->a2 * f->w2;
  const double y = f->b0 * x + f->c1 * f->w1 + f->c2 * f->w2;
  f->w2 = f->w1;
  f->w1 = w;
  return y;
}

// Kept apart from LoudnessFree's public contract: frees whatever init got.
void FreeBuffers(LoudnessMeter* meter) {
  // The channel array comes zeroed from calloc, so buffers LoudnessInit never reached are null and
  // a half-built meter can be freed here too.
  if (meter->channels) {
    for (int c = 0; c < meter->channelCount; ++c) {
      std::free(meter->channels[c].block);
      std::free(meter->channels[c].hop);
    }
    std::free(meter->channels);
  }
  std::free(meter->blockList);
  meter->channels = nullptr;
  meter->blockList = nullptr;
  meter->blockCountLow = meter->blockCountHigh = 0;
  meter->blockCapacity = 0;
}

uint64_t BlockCount(const LoudnessMeter* m) {
  return (static_cast<uint64_t>(m->blockCountHigh) << 32) | m->blockCountLow;
}

bool AppendBlock(LoudnessMeter* m, float z) {
  const uint64_t count = BlockCount(m);
  // Capacity doubles from 256, which is 25.6 s at one block per 100 ms. When realloc fails the old
  // list and count are untouched and still belong to the meter.
  if (count == m->blockCapacity) {
    const uint64_t cap = m->blockCapacity ? 2 * m->blockCapacity : 256;
    void* grown = std::realloc(m->blockList, static_cast<size_t>(cap) * sizeof(float));
    if (!grown) return false;
    m->blockList = static_cast<float*>(grown);
    m->blockCapacity = cap;
  }
  m->blockList[count] = z;
  const uint64_t next = count + 1;
  m->blockCountLow = static_cast<uint32_t>(next);
  m->blockCountHigh = static_cast<uint32_t>(next >> 32);
  return true;
}

// Completes one block from the hop just filled; false when the block list
// cannot grow.
bool CompleteBlock(LoudnessMeter* m) {
  const int block = m->blockLength;
  const int hop = m->hopLength;
  double z = 0.0;
  for (int c = 0; c < m->channelCount; ++c) {
    LoudnessChannel& ch = m->channels[c];
    // Drops the oldest hop and appends the newest: at 48 kHz in integrated mode 14400 samples move
    // down and 4800 come in. The ranges overlap, hence memmove.
    std::memmove(ch.block, ch.block + hop, sizeof(float) * static_cast<size_t>(block - hop));
    std::memcpy(ch.block + (block - hop), ch.hop, sizeof(float) * static_cast<size_t>(hop));
    if (ch.weight == 0.0f) continue;
    double sum = 0.0;
    for (int i = 0; i < block; ++i) sum += static_cast<double>(ch.block[i]) * ch.block[i];
    z += ch.weight * (sum / block);
  }
  // z = 0.01 gives -20.69. Pure silence gives log10(0), minus infinity, which fails the test below
  // and so is never listed.
  m->loudness = static_cast<float>(10.0 * std::log10(z) - 0.691);
  // The list keeps mean squares, not decibels, because LoudnessIntegrated averages energies.
  if (m->mode == LoudnessMode::eIntegrated && m->loudness > -70.0f) return AppendBlock(m, static_cast<float>(z));
  return true;
}

}  // namespace

int LoudnessInit(LoudnessMeter* meter, int channels, int sampleFormat, int sampleRate, int mode) {
  // 255 is the most that channelCount can hold. Unsupported sample formats other than 0 are
  // refused only in LoudnessAddFrames, where the float switch is known.
  if (!meter || channels <= 0 || channels > 255 || sampleFormat == 0 || sampleRate <= 0) return 0;
  int blockMs, hopMs;
  switch (static_cast<LoudnessMode>(mode)) {
    case LoudnessMode::eMomentary: blockMs = 400; hopMs = 200; break;
    case LoudnessMode::eShortTerm: blockMs = 3000; hopMs = 100; break;
    // 400 ms blocks every 100 ms (75 % overlap), as the gated measurement
    // of BS.1770 asks.
    case LoudnessMode::eIntegrated: blockMs = 400; hopMs = 100; break;
    default: return 0;
  }
  // The product is formed in 64 bits, since a high rate times 3000 can exceed an int. The division
  // truncates: 11025 Hz at 100 ms gives 1102 samples.
  const int blockLength = static_cast<int>(static_cast<int64_t>(sampleRate) * blockMs / 1000);
  const int hopLength = static_cast<int>(static_cast<int64_t>(sampleRate) * hopMs / 1000);
  // A rate below 10 Hz makes a 100 ms hop 0 samples long, and LoudnessAddFrames divides by
  // hopLength.
  if (hopLength <= 0 || blockLength < hopLength) return 0;
  meter->mode = static_cast<LoudnessMode>(mode);
  meter->sampleRate = sampleRate;
  meter->blockMs = blockMs;
  meter->hopMs = hopMs;
  meter->blockLength = blockLength;
  meter->hopLength = hopLength;
  meter->hopFill = 0;
  meter->hopsSeen = 0;
  meter->sampleFormat = sampleFormat;
  meter->channelCount = static_cast<uint8_t>(channels);
  meter->blockList = nullptr;
  meter->blockCountLow = meter->blockCountHigh = 0;
  meter->blockCapacity = 0;
  meter->loudness = -70.0f;
  // The old pointers are overwritten, not freed, so a meter already in use must go through
  // LoudnessFree first.
  meter->channels = static_cast<LoudnessChannel*>(std::calloc(static_cast<size_t>(channels), sizeof(LoudnessChannel)));
  if (!meter->channels) return 0;
  for (int c = 0; c < channels; ++c) {
    LoudnessChannel& ch = meter->channels[c];
    ch.block = static_cast<float*>(std::calloc(static_cast<size_t>(blockLength), sizeof(float)));
    ch.hop = static_cast<float*>(std::calloc(static_cast<size_t>(hopLength), sizeof(float)));
    if (!ch.block || !ch.hop) {
      FreeBuffers(meter);
      return 0;
    }
    // Channels 0 to 2 count with weight 1, channels 3 and 4 with 10^0.15 = 1.4125, and later ones
    // not at all.
    ch.weight = c < 3 ? 1.0f : (c < 5 ? static_cast<float>(std::pow(10.0, 0.15)) : 0.0f);
    DesignStages(&ch, sampleRate);
  }
  return 1;
}

int LoudnessAddFrames(LoudnessMeter* meter, const void* data, int frames, int floatSwitch) {
  if (!meter || !meter->channels) return 0;
  const int fmt = meter->sampleFormat;
  const bool isFloat = floatSwitch != 0;
  // Checked before the empty-input test, so an unsupported format returns 0 even without data.
  if (isFloat ? (fmt != 32 && fmt != 64) : (fmt != 8 && fmt != 16 && fmt != 24 && fmt != 32)) return 0;
  if (!data || frames <= 0) return 1;
  const int channels = meter->channelCount;
  const int bytes = fmt / 8;
  // Full scale is the largest positive integer: 16-bit samples are divided by 32767, so -32768
  // lands just beyond -1.
  const double scale = isFloat ? 1.0 : 1.0 / (std::ldexp(1.0, fmt - 1) - 1.0);
  const unsigned char* p = static_cast<const unsigned char*>(data);
  const int hopsPerBlock = meter->blockLength / meter->hopLength;
  int result = 1;
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      double x;
      if (isFloat) {
        if (fmt == 32) {
          float v;
          std::memcpy(&v, p, 4);
          x = v;
        } else {
          double v;
          std::memcpy(&v, p, 8);
          x = v;
        }
      } else if (fmt == 8) {
        x = static_cast<int8_t>(p[0]);
      } else if (fmt == 16) {
        int16_t v;
        std::memcpy(&v, p, 2);
        x = v;
      } else if (fmt == 24) {
        // Low byte first, then sign extension: FF FF FF reads as 16777215, less 16777216 is -1.
        int32_t v = static_cast<int32_t>(p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16));
        if (v & 0x800000) v -= 0x1000000;
        x = v;
      } else {
        int32_t v;
        std::memcpy(&v, p, 4);
        x = v;
      }
      p += bytes;
      LoudnessChannel& ch = meter->channels[c];
      const double y = Run(&ch.stage2, Run(&ch.stage1, x * scale));
      ch.hop[meter->hopFill] = static_cast<float>(y);
    }
    if (++meter->hopFill == meter->hopLength) {
      meter->hopFill = 0;
      // Stops at one block's worth of hops, so the counter cannot overflow on long input.
      if (meter->hopsSeen < hopsPerBlock) ++meter->hopsSeen;
      // The gated measurement counts only whole blocks: nothing before the
      // first block length of audio is in.
      if (meter->mode == LoudnessMode::eIntegrated && meter->hopsSeen < hopsPerBlock) {
        // The hop enters the block as in CompleteBlock, but no level is computed. With four hops
        // to a block, the fourth is the first to be measured.
        for (int c = 0; c < channels; ++c) {
          LoudnessChannel& ch = meter->channels[c];
          std::memmove(ch.block, ch.block + meter->hopLength,
                       sizeof(float) * static_cast<size_t>(meter->blockLength - meter->hopLength));
          std::memcpy(ch.block + (meter->blockLength - meter->hopLength), ch.hop,
                      sizeof(float) * static_cast<size_t>(meter->hopLength));
        }
        continue;
      }
      if (!CompleteBlock(meter)) return 0;
      result = 2;
    }
  }
  return result;
}

float LoudnessIntegrated(const LoudnessMeter* meter) {
  const uint64_t count = meter ? BlockCount(meter) : 0;
  // No block above the absolute gate: the quietest level the measurement
  // knows, rather than the logarithm of an empty mean.
  if (count == 0 || !meter->blockList) return -70.0f;
  double sum = 0.0;
  for (uint64_t i = 0; i < count; ++i) sum += meter->blockList[i];
  // Energies 0.01 and 0.0001 average 0.00505, or -23.66 LUFS, so the gate is -33.66. The second
  // block, at -40.69, drops out and the result is -20.69.
  const double gate = 10.0 * std::log10(sum / static_cast<double>(count)) - 0.691 - 10.0;
  double gated = 0.0;
  uint64_t passed = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const double z = meter->blockList[i];
    if (10.0 * std::log10(z) - 0.691 > gate) {
      gated += z;
      ++passed;
    }
  }
  if (passed == 0) return -70.0f;
  return static_cast<float>(10.0 * std::log10(gated / static_cast<double>(passed)) - 0.691);
}

int LoudnessFree(LoudnessMeter* meter) {
  if (meter) FreeBuffers(meter);
  return 1;
}

float LevelGainFactor(float referenceDb, float levelDb) {
  // Level -14 against reference -20 gives 10^0.3, about 2. The limits below equal -20 and +20 dB.
  const float g = std::pow(10.0f, (levelDb - referenceDb) / 20.0f);
  if (g < 0.1f) return 0.1f;
  if (g > 10.0f) return 10.0f;
  return g;
}
