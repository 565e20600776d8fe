#pragma once
// The writing side of a looping DirectSound buffer, as the graph's player
// and the sound renderer feed it: bytes written and bytes the play cursor
// has passed, both counted from the start, so the write position is always
// the written count within the ring. The caller keeps the buffer (and its
// count) and decides how far ahead it writes.

#include "platform/dsound/DSound.h"

namespace sonvera::dshow {

class SoundRing {
 public:
  // Writes into `buffer`, `bytes` long, whose play cursor stands at 0; the
  // whole ring goes silent (`silence` is the byte of silence: 0x80 for
  // 8-bit sound, 0 for 16-bit) and both counts start at 0.
  void Start(IDirectSoundBuffer* buffer, DWORD bytes, BYTE silence);

  // Counts what the play cursor passed since the last look. When it passed
  // what was written (the writer fell behind, silence was heard), writing
  // goes on where the cursor is.
  void Follow();
  // `n` bytes of `data` (of silence when null) at the write position; false,
  // counting nothing, when the buffer cannot be locked.
  bool Write(const void* data, DWORD n);
  // Silence over `n` bytes from the write position on, not counted as
  // written: a late writer is then heard as a gap, never as the sound a
  // ring before.
  void SilenceAhead(DWORD n);
  // The whole ring silent; the counts stay.
  void Silence();
  // What was written and not played yet is given up: the next write goes
  // where the play cursor is.
  void Drop() { written_ = played_; }

  DWORD Bytes() const { return bytes_; }
  unsigned long long Written() const { return written_; }
  unsigned long long Played() const { return played_; }
  // Written and not played yet.
  unsigned long long Pending() const { return written_ - played_; }

 private:
  bool Put(DWORD at, const void* data, DWORD n);

  IDirectSoundBuffer* buffer_ = nullptr;
  DWORD bytes_ = 0;
  DWORD lastCursor_ = 0;
  BYTE silence_ = 0;
  unsigned long long written_ = 0, played_ = 0;
};

}  // namespace sonvera::dshow
