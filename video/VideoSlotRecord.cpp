/*
 * Converts a stored video slot block to an SVideoSlotRecord and back, and moves the members the
 * engine uses between that record and an SVideoSlot. Reading carries one position through the
 * block, group by group, so the order of the reads is the format and the writer must put the same
 * groups in the same order. The parameter lists vary in length, so whatever follows them is
 * measured from the five ints after the lists. ReadVideoSlotRecord feeds SlotFromRecord, and
 * RecordFromSlot feeds WriteVideoSlotRecord.
 */
#include "video/VideoSlotRecord.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win32/base/Text.h"
#include "video/VideoComposition.h"

int ReadInt32(int32_t* out, const uint8_t* block, int* position, int length) {
  // With length 10 and position 8 only two bytes remain, so nothing is read and the position stays
  // at 8.
  if (block == nullptr || *position < 0 || length - *position < 4) return 0;
  // A copy works at any alignment; a text or byte group may leave the position anywhere in the
  // block.
  std::memcpy(out, block + *position, 4);
  *position += 4;
  return 1;
}

int ReadParameterList(int32_t out[8], int32_t* count, const uint8_t* block, int* position, int length) {
  int32_t n = 0;
  if (ReadInt32(&n, block, position, length) == 0) return 0;
  // The count is bounded before n * 4 is used, so the product is at most 32. On a refusal here the
  // position is already past the count, while `out` and `count` keep their old values.
  if (n < 0 || n > 8 || length - *position < n * 4) return 0;
  std::fill(out, out + 8, 0);
  std::memcpy(out, block + *position, static_cast<size_t>(n) * 4);
  *position += n * 4;
  *count = n;
  return 1;
}

namespace {

// Reads whole ints of a group while they last; false at the first that
// does not fit (those before it stay filled).
bool Ints(const uint8_t* block, int* position, int length, void* members, int count) {
  auto* out = static_cast<int32_t*>(members);
  for (int i = 0; i < count; ++i)
    if (ReadInt32(&out[i], block, position, length) == 0) return false;
  return true;
}

bool Bytes(const uint8_t* block, int* position, int length, void* out, int count) {
  // A cut group yields what is left: with 100 of 260 bytes remaining, 100 are copied, the position
  // reaches the end and the result is false.
  const int take = std::clamp(length - *position, 0, count);
  std::memcpy(out, block + *position, static_cast<size_t>(take));
  *position += take;
  return take == count;
}

bool Text(const uint8_t* block, int* position, int length, char (&out)[260]) {
  const bool whole = Bytes(block, position, length, out, 260);
  // Terminated even when the stored text fills all 260 bytes or was cut, because FromUtf8 reads up
  // to the first zero.
  out[259] = 0;
  return whole;
}

// Whether a block that ends at `n` (from P) is still complete for its version.
int AcceptShort(int n, int p, int version) {
  // Each limit is the end of a member counted from P: 792 ends sourceId, 824 pictureHeight, 828
  // value824, 836 value832, 840 value836 and 856 sixteen. A block ending at p + 824 is decided by
  // the third line: accepted for version 8, refused for version 9.
  if (n < p + 792) return version < 7;
  if (n < p + 824) return version < 8;
  if (n < p + 828) return version < 9;
  if (n < p + 836) return version < 12;
  if (n < p + 840) return version < 13;
  if (n < p + 856) return version < 15;
  return 1;
}

void PutInts(std::vector<uint8_t>& out, const void* members, int count) {
  const auto* p = static_cast<const uint8_t*>(members);
  out.insert(out.end(), p, p + count * 4);
}

void PutBytes(std::vector<uint8_t>& out, const void* data, int count) {
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + count);
}

}  // namespace

int ReadVideoSlotRecord(const uint8_t* block, int length, SVideoSlotRecord* r) {
  if (block == nullptr || r == nullptr || length < 0) return 0;
  // Members the block does not reach keep their earlier values, so a caller that wants defaults
  // there must pass a fresh record.
  r->version = 0;
  int pos = 0;
  // Everything up to the five ints after the lists is required.
  if (!Ints(block, &pos, length, r->head, 4) || !Ints(block, &pos, length, r->frames, 11) ||
      !Ints(block, &pos, length, r->keys, 8) || !Ints(block, &pos, length, r->keys2, 8) ||
      !Ints(block, &pos, length, &r->value124, 1) || !Ints(block, &pos, length, &r->flags, 1) ||
      !Ints(block, &pos, length, r->six, 6) || !Ints(block, &pos, length, r->twelve, 12) ||
      !Ints(block, &pos, length, r->eight204, 8) || !Ints(block, &pos, length, &r->value236, 1) ||
      !Ints(block, &pos, length, r->eight240, 8) || !Ints(block, &pos, length, r->two272, 2))
    return 0;
  for (int k = 0; k < 10; ++k)
    if (ReadParameterList(r->lists[k], &r->listCounts[k], block, &pos, length) == 0) return 0;
  if (!Ints(block, &pos, length, r->five, 5)) return 0;
  // Ten empty lists put this at 320 (70 ints and ten counts), ten full ones at 640.
  const int p = pos - 20;  // the five ints' position
  if (length < p + 24) return 1;  // ends before (or with) the version: version 0
  ReadInt32(&r->version, block, &pos, length);
  // The verdict needs only length and version, so it is settled before the tail is read. The chain
  // below stops at the first group that does not fit; the four bytes it skips are the int
  // WriteVideoSlotRecord stores as zero.
  const int accepted = AcceptShort(length, p, r->version);
  // The members that are there are read either way.
  (void)(Ints(block, &pos, length, &r->cleared308, 1) && Text(block, &pos, length, r->picturePath) &&
         Ints(block, &pos, length, &r->value288, 1) && Ints(block, &pos, length, r->entries, 8 * 6) &&
         Ints(block, &pos, length, r->slide, 4) && Text(block, &pos, length, r->rendererPath) &&
         Ints(block, &pos, length, r->visual, 3) && Ints(block, &pos, length, r->two772, 2) &&
         Ints(block, &pos, length, r->two780, 2) && Ints(block, &pos, length, &r->sourceId, 1) &&
         Ints(block, &pos, length, r->seven, 7) && Ints(block, &pos, length, &r->pictureHeight, 1) &&
         Ints(block, &pos, length, &r->value824, 1) && (pos += std::min(4, length - pos), pos <= length) &&
         Ints(block, &pos, length, &r->value832, 1) && Ints(block, &pos, length, &r->value836, 1) &&
         Bytes(block, &pos, length, r->sixteen, 16));
  return accepted;
}

std::vector<uint8_t> WriteVideoSlotRecord(const SVideoSlotRecord& r) {
  std::vector<uint8_t> out;
  PutInts(out, r.head, 4);
  PutInts(out, r.frames, 11);
  PutInts(out, r.keys, 8);
  PutInts(out, r.keys2, 8);
  PutInts(out, &r.value124, 1);
  PutInts(out, &r.flags, 1);
  PutInts(out, r.six, 6);
  PutInts(out, r.twelve, 12);
  PutInts(out, r.eight204, 8);
  PutInts(out, &r.value236, 1);
  PutInts(out, r.eight240, 8);
  PutInts(out, r.two272, 2);
  for (int k = 0; k < 10; ++k) {
    // Clamped so that the stored count matches the values that follow and stays within the row of
    // eight: 12 is written as 8, -3 as 0.
    const int32_t n = std::clamp(r.listCounts[k], 0, 8);
    PutInts(out, &n, 1);
    PutInts(out, r.lists[k], n);
  }
  PutInts(out, r.five, 5);
  // The constant is written, not r.version, because the block produced here runs to the last
  // member whatever version the record was read from.
  const int32_t version = kVideoSlotRecordVersion, zero = 0;
  PutInts(out, &version, 1);
  PutInts(out, &r.cleared308, 1);
  char text[260];
  std::memcpy(text, r.picturePath, 260);
  text[259] = 0;
  PutBytes(out, text, 260);
  PutInts(out, &r.value288, 1);
  PutInts(out, r.entries, 8 * 6);
  PutInts(out, r.slide, 4);
  std::memcpy(text, r.rendererPath, 260);
  text[259] = 0;
  PutBytes(out, text, 260);
  PutInts(out, r.visual, 3);
  PutInts(out, r.two772, 2);
  PutInts(out, r.two780, 2);
  PutInts(out, &r.sourceId, 1);
  PutInts(out, r.seven, 7);
  PutInts(out, &r.pictureHeight, 1);
  PutInts(out, &r.value824, 1);
  // Fills the gap the reader skips, so that value832 lands at p + 832.
  PutInts(out, &zero, 1);
  PutInts(out, &r.value832, 1);
  PutInts(out, &r.value836, 1);
  PutBytes(out, r.sixteen, 16);
  return out;
}

namespace {

std::wstring FromUtf8(const char* text) { return sonvera::win32::Utf8ToWide(std::string(text)); }

// If a two-byte character occupies bytes 258 and 259, the cut moves back from 259 to 258 and drops
// the whole character.
void ToUtf8(const std::wstring& text, char (&out)[260]) {
  std::string utf8 = sonvera::win32::WideToUtf8(text);
  // Cut on a character boundary so the text stays valid UTF-8.
  size_t n = std::min<size_t>(utf8.size(), 259);
  while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
  // Zeroing the whole array supplies the terminator and keeps remains of a longer earlier text out
  // of the stored block.
  std::memset(out, 0, 260);
  std::memcpy(out, utf8.data(), n);
}

}  // namespace

void SlotFromRecord(const SVideoSlotRecord& r, SVideoSlot* slot) {
  if (slot == nullptr) return;
  slot->flags1 = r.flags;
  slot->flags2 = static_cast<DWORD>(r.head[0]);
  // A level outside the range goes to the nearer end: 70000 becomes 65535.
  slot->fadeLevel = std::clamp(r.head[1], 0, 65535);
  slot->rendererIndex = r.head[2];
  slot->rendererFlags = static_cast<DWORD>(r.head[3]);
  slot->firstFrame = r.frames[0];
  slot->lastFrame = r.frames[1];
  slot->currentFrame = r.frames[2];
  slot->still = r.frames[3];
  slot->loopStart = r.frames[4];
  slot->loopEnd = r.frames[5];
  slot->envelopeMode = r.frames[6];
  slot->visualLock = r.frames[7];
  slot->keepPicture = r.frames[8];
  slot->effectsBeforeSource = r.frames[9];
  slot->crossfade = r.frames[10];
  std::copy_n(r.keys, SVideoSlot::kKeyWords, slot->effectKeys);
  slot->picture.picturePath = FromUtf8(r.picturePath);
  slot->picture.slideShowOn = r.slide[0];
  slot->picture.fadeOn = r.slide[1];
  // A display time of zero or less leaves the slot's present value. A fade time of zero is taken,
  // and only a negative one is ignored.
  if (r.slide[2] > 0) slot->picture.displaySeconds = r.slide[2];
  if (r.slide[3] >= 0) slot->picture.fadeMilliseconds = r.slide[3];
  slot->rendererPath = FromUtf8(r.rendererPath);
  slot->visualExplicit = r.visual[0];
  slot->visualMask = r.visual[1];
  slot->visualIndex = r.visual[2];
}

// Members without a counterpart in the slot, such as keys2 and entries, are left alone, so
// refilling a record read earlier carries them through to the next write.
void RecordFromSlot(const SVideoSlot& slot, SVideoSlotRecord* r) {
  if (r == nullptr) return;
  r->flags = slot.flags1;
  r->head[0] = static_cast<int32_t>(slot.flags2);
  r->head[1] = slot.fadeLevel;
  r->head[2] = slot.rendererIndex;
  r->head[3] = static_cast<int32_t>(slot.rendererFlags);
  const int32_t frames[11] = {slot.firstFrame, slot.lastFrame, slot.currentFrame, slot.still,
                              slot.loopStart, slot.loopEnd, slot.envelopeMode, slot.visualLock,
                              slot.keepPicture, slot.effectsBeforeSource, slot.crossfade};
  std::copy_n(frames, 11, r->frames);
  std::copy_n(slot.effectKeys, SVideoSlot::kKeyWords, r->keys);
  ToUtf8(slot.picture.picturePath, r->picturePath);
  r->slide[0] = slot.picture.slideShowOn;
  r->slide[1] = slot.picture.fadeOn;
  r->slide[2] = slot.picture.displaySeconds;
  r->slide[3] = slot.picture.fadeMilliseconds;
  ToUtf8(slot.rendererPath, r->rendererPath);
  r->visual[0] = slot.visualExplicit;
  r->visual[1] = slot.visualMask;
  r->visual[2] = slot.visualIndex;
}
