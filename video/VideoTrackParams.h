#pragma once
// The video settings block of one arrangement track (1512 bytes, stored in
// the arrangement file as one chunk): plain 32-bit fields and ten video
// effect entries of 36 bytes, in a row from byte 280. Header only: the arrangement reader, the video windows and
// the video dialog share it.

#include <cstddef>
#include <cstdint>
#include <cstring>

// One video effect entry of a track block: kind, six values, a flag and
// the owner; all zero is an empty entry.
struct VidEffParamBlock {
  int32_t kind = 0;
  int32_t values[6] = {};
  int32_t flag = 0;
  int32_t owner = 0;

  void Init(int32_t newKind = 0, const int32_t* newValues = nullptr, int32_t newFlag = 0, int32_t newOwner = 0) {
    kind = newKind;
    for (int i = 0; i < 6; ++i) values[i] = newValues != nullptr ? newValues[i] : 0;
    flag = newFlag;
    owner = newOwner;
  }
};
static_assert(sizeof(VidEffParamBlock) == 36, "a video effect entry is 36 bytes");

namespace video_track {

constexpr int kBlockBytes = 1512;
constexpr int kEffectEntries = 10;
// Blocks of older layouts were shorter; below this their effect entries
// held other data.
constexpr size_t kOldLayoutBytes = 480;

// The byte offset of effect entry 0 to 9 in the block.
constexpr int EffectEntryOffset(int index) { return 280 + 36 * index; }

// Sets the block's ten effect entries empty.
inline void InitEffectEntries(uint8_t* block) {
  VidEffParamBlock empty;
  empty.Init();
  for (int i = 0; i < kEffectEntries; ++i) std::memcpy(block + EffectEntryOffset(i), &empty, sizeof empty);
}

inline VidEffParamBlock EffectEntry(const uint8_t* block, int index) {
  VidEffParamBlock entry;
  if (index >= 0 && index < kEffectEntries) std::memcpy(&entry, block + EffectEntryOffset(index), sizeof entry);
  return entry;
}

}  // namespace video_track

// A video track chunk of the arrangement file into the track's block: at
// most 1512 bytes are taken, the rest of the block is zero; a chunk of an
// older, shorter layout (under 480 bytes) gets its effect entries set
// empty. The bytes taken.
inline size_t ReadVideoTrackChunk(const uint8_t* chunk, size_t chunkLength, uint8_t* block) {
  std::memset(block, 0, video_track::kBlockBytes);
  const size_t taken = chunk == nullptr ? 0 : chunkLength < size_t(video_track::kBlockBytes) ? chunkLength
                                                                                            : size_t(video_track::kBlockBytes);
  if (taken != 0) std::memcpy(block, chunk, taken);
  if (taken < video_track::kOldLayoutBytes) video_track::InitEffectEntries(block);
  return taken;
}
