#pragma once
// The software mixer behind DirectSound: secondary buffers ("voices") are
// summed into the device's format on the device's thread.
//
// The device thread takes no lock: voices sit in a fixed table of atomic
// slots, their cursor, state and gain are atomics, and the accumulator is
// made before the device starts. Lock/Unlock hand out pointers into the
// voice's data without any exclusion, as DirectSound does; a writer that
// falls behind the play cursor simply has its old data played again.
// Removing a voice waits until a pass that may still read it has ended; the
// caller waits for the device, never the other way round.

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/dsound/AudioDevice.h"
#include "platform/dsound/DSound.h"

namespace sonvera::dsound::detail {

// A PCM format of 8 or 16 bits, mono or stereo, 100 to 200000 Hz, checked
// before any field is used: DS_OK or DSERR_BADFORMAT/DSERR_INVALIDPARAM.
HRESULT CheckPcm(LPCWAVEFORMATEX format);
// GetFormat of a buffer: the format into `format`, or its size into `written`.
HRESULT CopyFormat(const WAVEFORMATEX& have, LPWAVEFORMATEX format, DWORD size, LPDWORD written);
// Lock of `bytes` at `offset` of a ring of `size` bytes at `data`: one part,
// or two when the range passes the end (the second at the start).
HRESULT LockRing(uint8_t* data, DWORD size, DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2,
                 LPDWORD bytes2);
// Unlock: both parts must lie inside the ring.
HRESULT UnlockRing(const uint8_t* data, DWORD size, LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2);

struct Voice {
  static constexpr uint32_t kPlaying = 1, kLooping = 2;
  const uint8_t* data = nullptr;
  uint32_t frames = 0;  // whole frames in data
  uint16_t channels = 2, bits = 16, blockAlign = 4;
  uint32_t rate = 44100;
  std::atomic<uint64_t> position{0};  // in frames, 32.32 fixed point
  std::atomic<uint32_t> state{0};
  std::atomic<int32_t> gain{65536};   // 16.16
  std::atomic<uint64_t> step{uint64_t(1) << 32};
};

class Mixer final : public sonvera::audio::RenderSource {
 public:
  static constexpr int kSlots = 256;
  Mixer();
  // Only while the device is stopped.
  void Prepare(const sonvera::audio::OutputFormat& format);
  const sonvera::audio::OutputFormat& Format() const { return format_; }
  // Frames mixed per pass at most (10 ms of the output).
  uint32_t PassFrames() const { return capacity_; }
  bool Add(Voice* voice);
  void Remove(Voice* voice);
  void SetMasterGain(int32_t gain) { master_.store(gain, std::memory_order_relaxed); }
  // Frames rendered since Prepare.
  uint64_t RenderedFrames() const { return rendered_.load(std::memory_order_acquire); }
  void Render(void* out, uint32_t frames) override;

  // The 16.16 gain of a DirectSound volume in hundredths of a decibel.
  static int32_t GainFromVolume(LONG volume);

 private:
  void MixVoice(Voice& voice, uint32_t frames);
  void Store(uint8_t* out, uint32_t frames) const;

  sonvera::audio::OutputFormat format_;
  uint32_t capacity_ = 441;
  std::vector<int32_t> acc_;  // two per frame
  std::atomic<Voice*> slots_[kSlots];
  std::atomic<uint64_t> passes_{0};  // odd while a pass runs
  std::atomic<uint64_t> rendered_{0};
  std::atomic<int32_t> master_{65536};
};

}  // namespace sonvera::dsound::detail
