#pragma once
// The video slot record as an arrangement file stores it: one block of
// little-endian 32-bit members (with a few texts and byte groups), written
// member by member in the order below. Older writers stopped earlier; a
// short block is taken when the version it carries says the missing members
// did not exist yet. The visual files (".vis") keep each video slot this
// way.

#include <cstdint>
#include <vector>

struct SVideoSlot;

// The members of the block in their stored order (the names say what the
// engine's slot record takes from them; see SlotFromRecord).
struct SVideoSlotRecord {
  int32_t head[4] = {};       // second flag word, fade level, renderer index, renderer flags
  int32_t frames[11] = {};    // first, last, current frame, still, loop start, loop end, envelope
                              // mode, visual lock, keep picture, effects before source, crossfade
  uint32_t keys[8] = {};      // the slot's effect keys
  uint32_t keys2[8] = {};     // the second key set
  int32_t value124 = 0;
  uint32_t flags = 0;         // the slot's (first) flag word
  int32_t six[6] = {};
  int32_t twelve[12] = {};
  int32_t eight204[8] = {};
  int32_t value236 = 0;
  int32_t eight240[8] = {};
  int32_t two272[2] = {};
  int32_t lists[10][8] = {};  // ten parameter lists of up to eight values
  int32_t listCounts[10] = {};
  int32_t five[5] = {};
  int32_t version = 0;
  int32_t cleared308 = 0;
  char picturePath[260] = {};  // the slide path (UTF-8)
  int32_t value288 = 0;
  struct SEntry {
    int32_t a[4] = {};
    int32_t b[2] = {};
  } entries[8];
  int32_t slide[4] = {};       // slide show on, fade on, display seconds, fade milliseconds
  char rendererPath[260] = {};
  int32_t visual[3] = {};      // explicit flag, visual mask, index
  int32_t two772[2] = {};
  int32_t two780[2] = {};
  int32_t sourceId = 0;
  int32_t seven[7] = {};       // the seventh is the picture width
  int32_t pictureHeight = 0;
  int32_t value824 = 0;
  int32_t value832 = 0;
  int32_t value836 = 0;
  uint8_t sixteen[16] = {};
};

// The version this program writes (every member present).
constexpr int32_t kVideoSlotRecordVersion = 15;

// The int at `*position` when four bytes remain (the position moves on);
// 0 otherwise.
int ReadInt32(int32_t* out, const uint8_t* block, int* position, int length);
// A parameter list: its count (0..8) and that many ints into `out` (the
// rest 0); 0 for a count above 8, a negative count or values past the end.
int ReadParameterList(int32_t out[8], int32_t* count, const uint8_t* block, int* position, int length);
// 1 when the block is accepted by its version rule; 0 otherwise (the record
// then holds what was read up to the cut). Only the version is reset first.
int ReadVideoSlotRecord(const uint8_t* block, int length, SVideoSlotRecord* record);
// The complete block of a record at the current version.
std::vector<uint8_t> WriteVideoSlotRecord(const SVideoSlotRecord& record);

// What the engine's slot record takes of a stored one and gives back.
void SlotFromRecord(const SVideoSlotRecord& record, SVideoSlot* slot);
void RecordFromSlot(const SVideoSlot& slot, SVideoSlotRecord* record);
