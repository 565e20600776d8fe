#include "platform/dsound/detail/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace sonvera::dsound::detail {

Mixer::Mixer() {
  for (auto& s : slots_) s.store(nullptr, std::memory_order_relaxed);
  Prepare(format_);
}

void Mixer::Prepare(const sonvera::audio::OutputFormat& format) {
  format_ = format;
  capacity_ = std::max<uint32_t>(format.rate / 100, 1);
  acc_.assign(size_t(capacity_) * 2, 0);
  rendered_.store(0, std::memory_order_release);
}

bool Mixer::Add(Voice* voice) {
  for (auto& s : slots_) {
    Voice* expected = nullptr;
    if (s.compare_exchange_strong(expected, voice, std::memory_order_acq_rel)) return true;
  }
  return false;
}

void Mixer::Remove(Voice* voice) {
  for (auto& s : slots_) {
    Voice* expected = voice;
    if (s.compare_exchange_strong(expected, nullptr)) break;
  }
  // A pass that started before the slot was cleared may still read the voice.
  const uint64_t pass = passes_.load();
  if (pass & 1)
    while (passes_.load() == pass) std::this_thread::yield();
}

int32_t Mixer::GainFromVolume(LONG volume) {
  if (volume <= -10000) return 0;
  if (volume >= 0) return 65536;
  return int32_t(std::lround(65536.0 * std::pow(10.0, double(volume) / 2000.0)));
}

namespace {
inline int32_t Sample(const uint8_t* p, uint16_t bits) {
  if (bits == 8) return (int32_t(*p) - 128) << 8;
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
}  // namespace

void Mixer::MixVoice(Voice& v, uint32_t frames) {
  const uint32_t state = v.state.load(std::memory_order_acquire);
  if (!(state & Voice::kPlaying) || v.frames == 0) return;
  const bool looping = state & Voice::kLooping;
  uint64_t start = v.position.load(std::memory_order_acquire);
  uint64_t pos = start;
  const uint64_t end = uint64_t(v.frames) << 32;
  if (pos >= end) pos = 0;
  const uint64_t step = v.step.load(std::memory_order_relaxed);
  const int64_t gain = v.gain.load(std::memory_order_relaxed);
  const uint16_t bytesPerSample = v.bits / 8;
  bool ended = false;
  int32_t* acc = acc_.data();
  for (uint32_t i = 0; i < frames; ++i) {
    const uint32_t index = uint32_t(pos >> 32);
    uint32_t next = index + 1;
    if (next >= v.frames) next = looping ? 0 : index;
    const uint8_t* a = v.data + size_t(index) * v.blockAlign;
    const uint8_t* b = v.data + size_t(next) * v.blockAlign;
    const int32_t frac = int32_t((pos >> 16) & 0xFFFF);
    int32_t l = Sample(a, v.bits), r = v.channels > 1 ? Sample(a + bytesPerSample, v.bits) : l;
    if (frac) {
      const int32_t l1 = Sample(b, v.bits), r1 = v.channels > 1 ? Sample(b + bytesPerSample, v.bits) : l1;
      l += int32_t((int64_t(l1 - l) * frac) >> 16);
      r += int32_t((int64_t(r1 - r) * frac) >> 16);
    }
    acc[2 * i] += int32_t((l * gain) >> 16);
    acc[2 * i + 1] += int32_t((r * gain) >> 16);
    pos += step;
    if (pos >= end) {
      if (looping) {
        pos -= end;
      } else {
        ended = true;
        pos = 0;
        break;
      }
    }
  }
  // A SetCurrentPosition during the pass wins over the pass's advance.
  v.position.compare_exchange_strong(start, pos, std::memory_order_acq_rel);
  if (ended) v.state.fetch_and(~Voice::kPlaying, std::memory_order_acq_rel);
}

void Mixer::Store(uint8_t* out, uint32_t frames) const {
  const int64_t master = master_.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < frames; ++i) {
    int32_t s[2];
    for (int c = 0; c < 2; ++c) {
      // Sums of loud voices saturate at full scale instead of wrapping.
      const int64_t v = (int64_t(acc_[2 * i + c]) * master) >> 16;
      s[c] = int32_t(std::clamp<int64_t>(v, -32768, 32767));
    }
    if (format_.channels == 1) s[0] = (s[0] + s[1]) / 2;
    for (int c = 0; c < format_.channels; ++c) {
      if (format_.bits == 8) {
        *out++ = uint8_t((s[c] >> 8) + 128);
      } else {
        const int16_t v = int16_t(s[c]);
        std::memcpy(out, &v, 2);
        out += 2;
      }
    }
  }
}

void Mixer::Render(void* out, uint32_t frames) {
  passes_.fetch_add(1);  // sequentially consistent with Remove
  uint8_t* o = static_cast<uint8_t*>(out);
  uint32_t left = frames;
  while (left > 0) {
    const uint32_t n = std::min(left, capacity_);
    std::fill(acc_.begin(), acc_.begin() + 2 * n, 0);
    for (auto& s : slots_)
      if (Voice* v = s.load()) MixVoice(*v, n);
    Store(o, n);
    o += size_t(n) * format_.BlockAlign();
    left -= n;
  }
  rendered_.fetch_add(frames, std::memory_order_acq_rel);
  passes_.fetch_add(1);
}

}  // namespace sonvera::dsound::detail
