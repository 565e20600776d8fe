/*
 * Queues bytes between blocks in one storage area that is reused, compacted or grown as needed,
 * and hands a block's memory over through a single channel slot. Data enters through Reserve and
 * Commit (Write does both), becomes held through Read and leaves through Consume; ResetRead makes
 * held bytes unread again. Held bytes never exceed the kept ones. A pointer from Reserve or Read
 * is good only until a later call moves or frees the storage.
 */
#include "effects/EffectBlockBuffer.h"

#include <algorithm>
#include <cstring>

#include "foundation/GlobalMemory.h"

namespace {
constexpr int kEffectMemory = 37;
}

EffectBlockBuffer::EffectBlockBuffer(int capacity) {
  if (capacity > 0) {
    m_storage = static_cast<uint8_t*>(MyAllocGlobalPtr(capacity, kEffectMemory));
    if (m_storage)
      m_capacity = capacity;
  }
}

EffectBlockBuffer::~EffectBlockBuffer() { Release(); }

int EffectBlockBuffer::OlderLength() const { return m_wrapped ? m_end - (m_write + m_frontGap) : 0; }

// In a single run m_frontGap is where the data starts; once wrapped it is the hole between the
// newer run and the older one. With m_write 20, a gap of 30 and m_end 100, a wrapped queue keeps
// 50 older and 20 newer bytes, 70 in all.
int EffectBlockBuffer::Kept() const {
  if (!m_wrapped)
    return m_write - m_frontGap;
  return OlderLength() + m_write;
}

int EffectBlockBuffer::Available() const { return m_storage ? Kept() - m_held : 0; }

void EffectBlockBuffer::Unwrap() {
  if (m_wrapped) {
    const int older = OlderLength();
    // Close the gap behind the newer run, then turn older|newer around.
    std::memmove(m_storage + m_write, m_storage + m_write + m_frontGap, size_t(older));
    std::rotate(m_storage, m_storage + m_write, m_storage + m_write + older);
    m_write += older;
  } else if (m_frontGap > 0) {
    std::memmove(m_storage, m_storage + m_frontGap, size_t(m_write - m_frontGap));
    m_write -= m_frontGap;
  }
  m_frontGap = 0;
  m_wrapped = false;
  m_end = m_write;
}

// Tries the cheapest place first: an empty queue restarts at 0, then come the tail, the front gap,
// compaction and last a larger storage. With capacity 100, gap 40 and m_write 90, a request for 30
// wraps to the front, 45 compacts the data to 0..50, and 60 needs new storage of 110.
uint8_t* EffectBlockBuffer::Reserve(int bytes) {
  if (bytes <= 0)
    return nullptr;
  const int kept = m_storage ? Kept() : 0;
  if (kept == 0 && m_storage && m_capacity >= bytes) {
    m_write = m_end = m_frontGap = m_held = 0;
    m_wrapped = false;
    return m_storage;
  }
  if (m_storage && !m_wrapped && m_capacity - m_write >= bytes)
    return m_storage + m_write;
  if (m_storage && bytes < m_frontGap) {
    if (!m_wrapped) {
      // The data stays where it is as the older run; new bytes go in front.
      m_end = m_write;
      m_write = 0;
      m_wrapped = true;
    }
    return m_storage + m_write;
  }
  if (int64_t(kept) + bytes > m_capacity) {
    // The sum is taken in 64 bits because it may not fit an int. When the queue cannot grow,
    // Release drops the kept bytes too, so a null from here also means the earlier data is gone.
    if (int64_t(kept) + bytes > INT32_MAX) {
      Release();
      return nullptr;
    }
    const int size = kept + bytes;
    auto* fresh = static_cast<uint8_t*>(MyAllocGlobalPtr(size, kEffectMemory));
    if (!fresh) {
      Release();
      return nullptr;
    }
    if (m_storage) {
      Unwrap();
      std::memcpy(fresh, m_storage, size_t(kept));
      MyFreeGlobalPtr(m_storage, m_capacity, kEffectMemory);
    }
    m_storage = fresh;
    m_capacity = size;
    m_write = m_end = kept;
    m_frontGap = 0;
    m_wrapped = false;
  } else {
    Unwrap();
  }
  return m_storage + m_write;
}

int EffectBlockBuffer::Commit(const uint8_t* at, int bytes) {
  if (!m_storage || at != m_storage + m_write || bytes <= 0)
    return 0;
  // Once wrapped, the newer run may grow only up to the older one, so a commit uses up the gap and
  // leaves m_end, the older run's end, alone.
  const int room = m_wrapped ? m_frontGap : m_capacity - m_write;
  const int n = std::min(room, bytes);
  m_write += n;
  if (m_wrapped)
    m_frontGap -= n;
  else
    m_end = m_write;
  return n;
}

int EffectBlockBuffer::Write(const void* source, int bytes) {
  if (!source || bytes <= 0)
    return -3;
  uint8_t* at = Reserve(bytes);
  if (!at)
    return -2;
  std::memcpy(at, source, size_t(bytes));
  return Commit(at, bytes) < bytes ? -2 : 0;
}

uint8_t* EffectBlockBuffer::Read(int bytes) {
  if (!m_storage || bytes <= 0)
    return nullptr;
  // A request larger than the unread bytes gets nothing, not a part, and the underrun flag stays
  // set until ResetRead.
  if (Kept() - m_held < bytes) {
    m_underrun = true;
    return nullptr;
  }
  int at;
  if (!m_wrapped) {
    at = m_frontGap + m_held;
  } else {
    const int older = OlderLength();
    if (m_held + bytes <= older) {
      at = m_write + m_frontGap + m_held;
    } else if (m_held >= older) {
      at = m_held - older;
    } else {
      // The area straddles the wrap: make the kept bytes one run.
      Unwrap();
      at = m_held;
    }
  }
  m_held += bytes;
  return m_storage + at;
}

int EffectBlockBuffer::Consume(int bytes) {
  if (!m_storage)
    return 0;
  const int kept = Kept();
  const int count = bytes < 0 ? m_held : std::min(bytes, kept);
  if (count <= 0)
    return 0;
  if (m_wrapped) {
    const int older = OlderLength();
    if (count < older) {
      m_frontGap += count;
    } else {
      // The older run is gone; the newer one is all that is left.
      m_frontGap = count - older;
      // The gap has changed its meaning: releasing 60 bytes with 50 in the older run leaves it at
      // 10, the new start of the data.
      m_wrapped = false;
      m_end = m_write;
    }
  } else {
    m_frontGap += count;
  }
  // Releasing more than the held bytes drops unread ones as well.
  m_held = count > m_held ? 0 : m_held - count;
  return count;
}

int EffectBlockBuffer::ResetRead() {
  const int n = m_held;
  m_held = 0;
  m_underrun = false;
  return n;
}

void EffectBlockBuffer::Release() {
  if (m_storage)
    MyFreeGlobalPtr(m_storage, m_capacity, kEffectMemory);
  m_storage = nullptr;
  m_capacity = m_frontGap = m_write = m_end = m_held = 0;
  m_wrapped = false;
}

// ---- AudioChannelSet ----

AudioChannelSet::~AudioChannelSet() { FreeStorage(); }

bool AudioChannelSet::Attach(int index, void* data, int bytes) {
  if (index != 0 || m_channel0 || bytes < 0)
    return false;
  if (m_count > 0 && bytes != m_bytes)
    return false;
  if (!data) {
    // Storage stays with the set after Detach and is reused when it is large enough.
    if (!m_owned || m_ownedSize < bytes) {
      FreeStorage();
      if (bytes > 0) {
        m_owned = MyAllocGlobalPtr(bytes, kEffectMemory);
        if (!m_owned)
          return false;
        m_ownedSize = bytes;
      }
    } else {
      std::memset(m_owned, 0, size_t(bytes));
    }
    data = m_owned;
    if (!data)
      return false;
  }
  m_channel0 = data;
  if (m_count == 0)
    m_bytes = bytes;
  ++m_count;
  return true;
}

void* AudioChannelSet::GetChannel(int index, int minimumBytes) const {
  if (index != 0 || !m_channel0)
    return nullptr;
  // Owned storage counts with its full size: with 4096 bytes owned and 1024 attached, a minimum of
  // 2048 is still met. A minimum of 0 skips the test.
  const int length = (m_owned && m_channel0 == m_owned) ? m_ownedSize : m_bytes;
  return (minimumBytes == 0 || length >= minimumBytes) ? m_channel0 : nullptr;
}

void* AudioChannelSet::Detach(int index) {
  if (index != 0 || !m_channel0)
    return nullptr;
  void* data = m_channel0;
  m_channel0 = nullptr;
  if (--m_count == 0)
    m_bytes = 0;
  return data;
}

void AudioChannelSet::FreeStorage() {
  if (m_owned) {
    // The slot has to let go first, or it would keep a pointer to freed memory.
    if (m_channel0 == m_owned)
      Detach(0);
    MyFreeGlobalPtr(m_owned, m_ownedSize, kEffectMemory);
  }
  m_owned = nullptr;
  m_ownedSize = 0;
}
