/*
 * Keeps two running byte counts against a looping buffer. Write turns the written count into a
 * ring offset, Put locks that span and fills it in one or two pieces, and Follow advances the
 * played count from the play cursor. Start has to come first, since Write fails without a buffer.
 */
#include "platform/dshow/SoundRing.h"

#include <cstring>

namespace sonvera::dshow {

void SoundRing::Start(IDirectSoundBuffer* buffer, DWORD bytes, BYTE silence) {
  buffer_ = buffer;
  bytes_ = bytes;
  silence_ = silence;
  written_ = played_ = 0;
  lastCursor_ = 0;
  Silence();
}

void SoundRing::Follow() {
  DWORD cursor = 0;
  if (!buffer_ || bytes_ == 0 || FAILED(buffer_->GetCurrentPosition(&cursor, nullptr))) return;
  // The modulo covers the wrap: in a ring of 1000 bytes, going from 900 to 100 counts 200. A full
  // turn between two looks would count as nothing.
  played_ += (cursor + bytes_ - lastCursor_) % bytes_;
  lastCursor_ = cursor;
  if (played_ > written_) written_ = played_;
}

bool SoundRing::Write(const void* data, DWORD n) {
  if (bytes_ == 0 || !Put(DWORD(written_ % bytes_), data, n)) return false;
  written_ += n;
  return true;
}

void SoundRing::SilenceAhead(DWORD n) {
  if (bytes_ > 0) Put(DWORD(written_ % bytes_), nullptr, n);
}

void SoundRing::Silence() { Put(0, nullptr, bytes_); }

bool SoundRing::Put(DWORD at, const void* data, DWORD n) {
  if (!buffer_ || n == 0) return buffer_ != nullptr;
  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (FAILED(buffer_->Lock(at, n, &p1, &n1, &p2, &n2, 0))) return false;
  const auto* bytes = static_cast<const BYTE*>(data);
  if (bytes) {
    std::memcpy(p1, bytes, n1);
    if (p2) std::memcpy(p2, bytes + n1, n2);
  } else {
    std::memset(p1, silence_, n1);
    if (p2) std::memset(p2, silence_, n2);
  }
  buffer_->Unlock(p1, n1, p2, n2);
  return true;
}

}  // namespace sonvera::dshow
