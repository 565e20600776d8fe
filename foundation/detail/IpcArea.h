#pragma once
// The byte layout of the inter-process area and its block allocator. Every
// field is a 32-bit little-endian signed integer; offsets in bytes from the
// start of the area:
//
//   0                 start of the data area (420)
//   4 + 24*i          receiver slot i (i = 0..15): application id (0: free),
//                     file version high, low, process id, path offset (-1:
//                     none), path size
//   388               message kind (-1: no message waiting)
//   392, 396          sender's file version, high and low
//   400, 404          offset (-1: none) and size of the sender's path
//   408, 412          offset (-1: none) and size of the payload
//   416               payload type: 0 none, 1 text, 2 two 16-bit words
//   420               data area (1,048,156 bytes)
//
// Offsets of blocks are relative to the data area; sizes are padded to a
// multiple of 4. Whatever is read from the area is checked against it before
// use: every process of the user can write there.
//
// None of this locks: callers hold the race mutex.

#include <functional>
#include <string>

#include "platform/win32/base/Types.h"

namespace OvIPC::detail {

constexpr LONG kAreaSize = 0x100000;
constexpr LONG kDataStart = 420;
constexpr LONG kDataSize = kAreaSize - kDataStart;  // 1,048,156
constexpr int kSlotCount = 16;
constexpr LONG kSlotBytes = 24;

constexpr LONG kOffDataStart = 0;
constexpr LONG SlotOffset(int slot) { return 4 + kSlotBytes * slot; }
constexpr LONG kSlotAppId = 0, kSlotVersionHigh = 4, kSlotVersionLow = 8, kSlotProcessId = 12, kSlotPathOffset = 16,
               kSlotPathSize = 20;
constexpr LONG kOffKind = 388;
constexpr LONG kOffVersionHigh = 392;
constexpr LONG kOffVersionLow = 396;
constexpr LONG kOffPathOffset = 400;
constexpr LONG kOffPathSize = 404;
constexpr LONG kOffPayloadOffset = 408;
constexpr LONG kOffPayloadSize = 412;
constexpr LONG kOffPayloadType = 416;

constexpr LONG kNoMessage = -1;
constexpr LONG kNone = -1;

enum EPayloadType : LONG { ePayloadNone = 0, ePayloadText = 1, ePayloadWords = 2 };

// Owner numbers of blocks: the slots 0..15, the header's path and payload.
constexpr int kOwnerHeaderPath = 16;
constexpr int kOwnerPayload = 17;

constexpr LONG PadTo4(LONG n) { return (n + 3) & ~LONG(3); }

// Text blocks: UTF-16LE with a terminating zero, padded to 4 bytes.
std::string EncodeTextBlock(const wchar_t* text);
// Reads UTF-16LE up to the first zero unit or the end of the bytes.
std::wstring DecodeTextBlock(const BYTE* bytes, LONG size);

class CArea {
 public:
  explicit CArea(BYTE* base) : m_base(base) {}

  LONG Get(LONG offset) const;
  void Set(LONG offset, LONG value);
  LONG GetSlot(int slot, LONG field) const { return Get(SlotOffset(slot) + field); }
  void SetSlot(int slot, LONG field, LONG value) { Set(SlotOffset(slot) + field, value); }

  // Initialises a new area (all bytes zero as created): data start 420, no
  // message, no payload, no path, every slot free without path.
  void Initialise();
  // The area was made by someone who agrees about the layout.
  bool HasValidLayout() const { return Get(kOffDataStart) == kDataStart; }
  bool IsUninitialised() const { return Get(kOffDataStart) == 0; }

  // True when [offset, offset + size) lies inside the data area.
  static bool IsValidBlock(LONG offset, LONG size);
  // The block's bytes, or null when the block does not lie inside the data area.
  BYTE* Block(LONG offset, LONG size);
  const BYTE* Block(LONG offset, LONG size) const;

  bool IsMessageWaiting() const { return Get(kOffKind) != kNoMessage; }
  // Frees the header: kind -1, payload and path offsets -1, the rest 0.
  void FreeHeader();
  // Frees a slot: application id, process id, versions, path size 0, path offset -1.
  void FreeSlot(int slot);

  // Allocates n bytes (padded already) in the data area: the offset, or -1
  // when there is no room even after compacting once.
  LONG Allocate(LONG n);
  // Moves every block down so that all lie back to back from offset 0 in
  // their old order, and points each owner's offset field at its block.
  void Compact();

  // Frees slots whose owner process has ended (`isAlive` false for its pid).
  // A message waiting while no receiver holds a slot any more can never be
  // taken: it is dropped too. Returns the number of slots freed.
  int ReclaimDeadSlots(const std::function<bool(DWORD processId)>& isAlive);

 private:
  struct BlockRef {
    int owner;
    LONG offset;
    LONG size;
  };
  // The blocks in use with a valid extent, sorted by offset. Owner fields
  // that point outside the data area are reset (offset -1, size 0), so a
  // broken field never reaches a copy.
  int CollectBlocks(BlockRef* blocks);
  LONG FindRoom(const BlockRef* blocks, int count, LONG n) const;
  LONG OwnerOffsetField(int owner) const;

  BYTE* m_base;
};

}  // namespace OvIPC::detail
