#pragma once
// The byte queue an effect keeps between the caller's blocks, and the small
// record that hands a block over as separate channel buffers.
//
// Kept bytes (not yet released) lie in one run or, once the queue wrapped,
// in two: the older run behind the write position and its front gap, the
// newer one from the start of storage. The read position splits the kept
// bytes into held (read, not released) and unread ones; it is kept as the
// count of held bytes so that moving storage never invalidates it.

#include <cstdint>

class EffectBlockBuffer {
public:
  // With a capacity above 0 the storage is allocated at once.
  explicit EffectBlockBuffer(int capacity = 0);
  ~EffectBlockBuffer();
  EffectBlockBuffer(const EffectBlockBuffer&) = delete;
  EffectBlockBuffer& operator=(const EffectBlockBuffer&) = delete;

  int Available() const;
  int Capacity() const { return m_capacity; }
  bool Underrun() const { return m_underrun; }
  // Start of `bytes` contiguous free bytes at the write position, or null.
  uint8_t* Reserve(int bytes);
  // Commits up to `bytes` at `at`, which must be the write position.
  int Commit(const uint8_t* at, int bytes);
  // 0, -3 for no data, -2 when not everything could be stored.
  int Write(const void* source, int bytes);
  // `bytes` unread bytes as one area (they become held), or null.
  uint8_t* Read(int bytes);
  // Releases kept bytes oldest first; a negative count releases the held ones.
  int Consume(int bytes);
  // All held bytes become unread again; clears the underrun flag.
  int ResetRead();
  void Release();

private:
  int Kept() const;
  int OlderLength() const;
  // Puts the kept bytes at the start of storage, older run first.
  void Unwrap();

  uint8_t* m_storage = nullptr;
  int m_capacity = 0;
  int m_frontGap = 0;
  int m_write = 0;
  int m_end = 0;
  bool m_wrapped = false;
  int m_held = 0;
  bool m_underrun = false;
};

// One channel slot: a block's data and length, or storage of its own.
class AudioChannelSet {
public:
  AudioChannelSet() = default;
  ~AudioChannelSet();
  AudioChannelSet(const AudioChannelSet&) = delete;
  AudioChannelSet& operator=(const AudioChannelSet&) = delete;

  // Null data attaches zeroed storage of the set's own.
  bool Attach(int index, void* data, int bytes);
  void* GetChannel(int index, int minimumBytes) const;
  void* Detach(int index);
  void FreeStorage();
  int Count() const { return m_count; }
  int Bytes() const { return m_bytes; }

private:
  void* m_channel0 = nullptr;
  int m_count = 0;
  int m_bytes = 0;
  void* m_owned = nullptr;
  int m_ownedSize = 0;
};
