#include "foundation/detail/IpcArea.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32/base/Text.h"

namespace OvIPC::detail {

std::string EncodeTextBlock(const wchar_t* text) {
  std::vector<BYTE> units = sonvera::win32::WideToUtf16LeBytes(text ? text : L"");
  std::string bytes(units.begin(), units.end());
  bytes.append(2, '\0');
  bytes.resize(static_cast<size_t>(PadTo4(static_cast<LONG>(bytes.size()))), '\0');
  return bytes;
}

std::wstring DecodeTextBlock(const BYTE* bytes, LONG size) {
  if (!bytes || size < 2) return {};
  return sonvera::win32::Utf16LeTextToWide(bytes, static_cast<size_t>(size));
}

LONG CArea::Get(LONG offset) const {
  const BYTE* p = m_base + offset;
  return static_cast<LONG>(static_cast<ULONG>(p[0]) | (static_cast<ULONG>(p[1]) << 8) |
                           (static_cast<ULONG>(p[2]) << 16) | (static_cast<ULONG>(p[3]) << 24));
}

void CArea::Set(LONG offset, LONG value) {
  BYTE* p = m_base + offset;
  const auto v = static_cast<ULONG>(value);
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

void CArea::Initialise() {
  Set(kOffDataStart, kDataStart);
  Set(kOffKind, kNoMessage);
  Set(kOffPayloadOffset, kNone);
  Set(kOffPathOffset, kNone);
  for (int i = 0; i < kSlotCount; ++i) {
    SetSlot(i, kSlotAppId, 0);
    SetSlot(i, kSlotPathOffset, kNone);
  }
}

bool CArea::IsValidBlock(LONG offset, LONG size) {
  return offset >= 0 && size >= 0 && offset <= kDataSize && size <= kDataSize - offset;
}

BYTE* CArea::Block(LONG offset, LONG size) {
  return IsValidBlock(offset, size) ? m_base + kDataStart + offset : nullptr;
}

const BYTE* CArea::Block(LONG offset, LONG size) const {
  return IsValidBlock(offset, size) ? m_base + kDataStart + offset : nullptr;
}

void CArea::FreeHeader() {
  Set(kOffKind, kNoMessage);
  Set(kOffPayloadOffset, kNone);
  Set(kOffPathOffset, kNone);
  Set(kOffVersionHigh, 0);
  Set(kOffVersionLow, 0);
  Set(kOffPathSize, 0);
  Set(kOffPayloadSize, 0);
  Set(kOffPayloadType, ePayloadNone);
}

void CArea::FreeSlot(int slot) {
  SetSlot(slot, kSlotAppId, 0);
  SetSlot(slot, kSlotProcessId, 0);
  SetSlot(slot, kSlotPathSize, 0);
  SetSlot(slot, kSlotVersionHigh, 0);
  SetSlot(slot, kSlotVersionLow, 0);
  SetSlot(slot, kSlotPathOffset, kNone);
}

LONG CArea::OwnerOffsetField(int owner) const {
  if (owner == kOwnerHeaderPath) return kOffPathOffset;
  if (owner == kOwnerPayload) return kOffPayloadOffset;
  return SlotOffset(owner) + kSlotPathOffset;
}

int CArea::CollectBlocks(BlockRef* blocks) {
  int count = 0;
  auto take = [&](int owner, LONG offsetField, LONG sizeField) {
    const LONG offset = Get(offsetField);
    if (offset == kNone) return;
    const LONG size = Get(sizeField);
    if (!IsValidBlock(offset, size)) {
      // Broken by someone: the owner loses its block rather than letting the
      // allocator or a copy run outside the area.
      Set(offsetField, kNone);
      Set(sizeField, 0);
      return;
    }
    blocks[count++] = BlockRef{owner, offset, size};
  };
  for (int i = 0; i < kSlotCount; ++i)
    if (GetSlot(i, kSlotAppId) != 0) take(i, SlotOffset(i) + kSlotPathOffset, SlotOffset(i) + kSlotPathSize);
  if (IsMessageWaiting()) {
    take(kOwnerHeaderPath, kOffPathOffset, kOffPathSize);
    take(kOwnerPayload, kOffPayloadOffset, kOffPayloadSize);
  }
  std::stable_sort(blocks, blocks + count, [](const BlockRef& a, const BlockRef& b) { return a.offset < b.offset; });
  return count;
}

LONG CArea::FindRoom(const BlockRef* blocks, int count, LONG n) const {
  if (count == 0) return n <= kDataSize ? 0 : kNone;
  if (blocks[0].offset >= n) return 0;
  for (int i = 0; i + 1 < count; ++i) {
    const LONG end = blocks[i].offset + blocks[i].size;
    if (blocks[i + 1].offset - end >= n) return end;
  }
  const LONG end = blocks[count - 1].offset + blocks[count - 1].size;
  if (end <= kDataSize && kDataSize - end >= n) return end;
  return kNone;
}

LONG CArea::Allocate(LONG n) {
  if (n < 0 || n > kDataSize) return kNone;
  BlockRef blocks[kSlotCount + 2];
  int count = CollectBlocks(blocks);
  LONG found = FindRoom(blocks, count, n);
  if (found != kNone) return found;
  Compact();
  count = CollectBlocks(blocks);
  return FindRoom(blocks, count, n);
}

void CArea::Compact() {
  BlockRef blocks[kSlotCount + 2];
  const int count = CollectBlocks(blocks);
  LONG largest = 0;
  for (int i = 0; i < count; ++i) largest = std::max(largest, blocks[i].size);
  std::vector<BYTE> temporary(static_cast<size_t>(largest));
  LONG position = 0;
  for (int i = 0; i < count; ++i) {
    const BlockRef& b = blocks[i];
    if (b.offset > position) {
      // position < offset and offset + size lies inside: the target does too.
      BYTE* data = m_base + kDataStart;
      std::memcpy(temporary.data(), data + b.offset, static_cast<size_t>(b.size));
      std::memcpy(data + position, temporary.data(), static_cast<size_t>(b.size));
      Set(OwnerOffsetField(b.owner), position);
    }
    position += b.size;
  }
}

int CArea::ReclaimDeadSlots(const std::function<bool(DWORD processId)>& isAlive) {
  int freed = 0, held = 0;
  for (int i = 0; i < kSlotCount; ++i) {
    if (GetSlot(i, kSlotAppId) == 0) continue;
    const auto pid = static_cast<DWORD>(GetSlot(i, kSlotProcessId));
    if (pid == 0 || !isAlive(pid)) {
      FreeSlot(i);
      ++freed;
    } else {
      ++held;
    }
  }
  if (held == 0 && IsMessageWaiting()) FreeHeader();
  return freed;
}

}  // namespace OvIPC::detail
