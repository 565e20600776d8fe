// Fuzz target of the stored video slot records: the input is the block.
// The reader must stay inside it (the sanitizers watch) and end its texts;
// a record it accepts, written again, is a complete block that reads back
// as the same record.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/tests/FuzzMain.h"
#include "video/VideoComposition.h"
#include "video/VideoSlotRecord.h"

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  SVideoSlotRecord record;
  record.flags = kVideoSlotVisualiser;
  record.head[2] = 4;
  record.keys[3] = 0x4000;
  record.listCounts[1] = 8;
  for (int i = 0; i < 8; ++i) record.lists[1][i] = i * 3 - 7;
  record.listCounts[9] = 2;
  std::strcpy(record.picturePath, "C:\\Bilder\\");
  std::strcpy(record.rendererPath, "Visuals\\Fire.bmp");
  record.visual[1] = 5;
  const std::vector<uint8_t> full = WriteVideoSlotRecord(record);
  std::vector<std::vector<unsigned char>> seeds;
  seeds.emplace_back(full.begin(), full.end());
  // Cut at each version's limit.
  const int p = static_cast<int>(full.size()) - 856;
  for (int end : {p + 20, p + 24, p + 500, p + 792, p + 824, p + 828, p + 836, p + 840})
    seeds.emplace_back(full.begin(), full.begin() + end);
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  // The block in a buffer of its own size, so that a read past it is seen.
  unsigned char* block = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
  if (size > 0) std::memcpy(block, data, size);
  SVideoSlotRecord record;
  const int accepted = ReadVideoSlotRecord(block, static_cast<int>(size), &record);
  std::free(block);
  if (record.picturePath[259] != 0 || record.rendererPath[259] != 0) std::abort();
  if (accepted == 0) return 0;
  for (int k = 0; k < 10; ++k)
    if (record.listCounts[k] < 0 || record.listCounts[k] > 8) std::abort();
  const std::vector<uint8_t> again = WriteVideoSlotRecord(record);
  int p = 280;
  for (int k = 0; k < 10; ++k) p += 4 + 4 * record.listCounts[k];
  if (static_cast<int>(again.size()) != p + 856) std::abort();
  SVideoSlotRecord back;
  if (ReadVideoSlotRecord(again.data(), static_cast<int>(again.size()), &back) != 1) std::abort();
  if (back.version != kVideoSlotRecordVersion) std::abort();
  // Everything but the version (written as the current one) and the one
  // member that is never read reads back as it was.
  back.version = record.version;
  if (WriteVideoSlotRecord(back) != again) std::abort();
  // The engine's slot record of it, and back, keeps what it holds.
  SVideoSlot slot;
  SlotFromRecord(back, &slot);
  SVideoSlotRecord fromSlot;
  RecordFromSlot(slot, &fromSlot);
  SVideoSlot twice;
  SlotFromRecord(fromSlot, &twice);
  if (twice.flags1 != slot.flags1 || twice.rendererIndex != slot.rendererIndex ||
      std::memcmp(twice.effectKeys, slot.effectKeys, sizeof slot.effectKeys) != 0 ||
      twice.picture.picturePath != slot.picture.picturePath || twice.rendererPath != slot.rendererPath)
    std::abort();
  return 0;
}
