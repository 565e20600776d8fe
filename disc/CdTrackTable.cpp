// The recorder's track table of a disc layout.

#include <algorithm>
#include <cstring>

#include "disc/TocFile.h"

namespace {

// Lowest byte first on any machine, matching CdTrackTableWord; the caller keeps at + 3 inside the
// table.
void PutWord(std::vector<std::uint8_t>& table, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) table[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Without an ask callback each question counts as agreed.
bool Asked(const CdTrackTableChoices& choices, int message) { return !choices.ask || choices.ask(message); }

void Tell(const CdTrackTableChoices& choices, int message, const std::vector<std::string>& args = {}) {
  if (choices.tell) choices.tell(message, args);
}

// Rounds up, so a last sector that is only partly filled still counts.
std::uint32_t Sectors(std::uint64_t bytes) {
  return static_cast<std::uint32_t>((bytes + kCdFrameBytes - 1) / kCdFrameBytes);
}

}  // namespace

std::uint32_t CdTrackTableWord(const std::vector<std::uint8_t>& table, std::size_t at) {
  if (at + 4 > table.size()) return 0;
  return std::uint32_t(table[at]) | std::uint32_t(table[at + 1]) << 8 | std::uint32_t(table[at + 2]) << 16 |
         std::uint32_t(table[at + 3]) << 24;
}

// Fills a local table and hands it over only at the end, so a refused question or an exceeded
// limit returns false with `table` empty. One pass over the index chain writes a record per track
// and notes which features occur; the recorder's flags then decide which of them must be cleared.
bool CdDataList::BuildTrackTable(const CdTrackTableChoices& choices, std::vector<std::uint8_t>& table) const {
  table.clear();
  const std::uint32_t flags = choices.recorderFlags;
  // A fixed session on a recorder that prepares further sessions only in
  // part.
  if (sessionMode == eSessionFixed && (flags & eConfigPartialSessions) != 0 && (flags & eConfigMoreSessions) == 0 &&
      !Asked(choices, 8161))
    return false;
  std::vector<std::uint8_t> t(kCdTrackTableBytes, 0);
  // An open session is plain whatever the flags say; the other two modes are plain only where the
  // recorder lacks the matching flag.
  const bool plainMode = (sessionMode == eSessionFinalised && (flags & eConfigPartialSessions) == 0) ||
                         (sessionMode == eSessionFixed && (flags & eConfigMoreSessions) == 0) ||
                         sessionMode == eSessionOpen;
  if (plainMode) {
    t[2] = 2;
  } else {
    t[0] = 255;
    t[1] = 0;
    t[2] = sessionMode;
  }
  std::memcpy(&t[4], catalog, std::min<std::size_t>(sizeof catalog, 14));
  t[17] = 0;  // the catalogue number ends within its field
  t[40] = static_cast<std::uint8_t>(startIndex);
  // The end of the disc's audio: the last element's, or the last sector's.
  std::uint64_t discEnd = prev != this ? prev->End() : 0;
  // The last track has no following index, so its length is measured up to this value.
  discEnd = std::max<std::uint64_t>(discEnd, std::uint64_t(lastSector) * kCdFrameBytes);
  bool hasSubIndexes = false, hasCopy = false, hasGeneration = false, hasIsrc = false;
  std::size_t tracks = 0;
  for (const CdIndex* index = FirstIndex(); index != nullptr; index = index->nextIndex) {
    if (tracks == kCdTrackRecordsMax) {
      Tell(choices, 8700);
      return false;
    }
    const std::size_t at = kCdTrackRecordsAt + tracks * kCdTrackRecordBytes;
    const std::uint32_t pause = index->length / kCdFrameBytes;
    const std::uint64_t end = index->nextIndex != nullptr ? index->nextIndex->address : discEnd;
    // The test keeps the unsigned difference from wrapping when the end does not lie behind the
    // index. With the index at sector 1000, a pause of 150 and the next index at 11000, the span
    // is 10000 and the length 9850.
    const std::uint32_t span = end > index->address ? Sectors(end - index->address) : 0;
    std::uint32_t length = span > pause ? span - pause : 0;
    std::uint32_t word = index->preEmphasis ? 17 : 16;
    if (index->copyPermitted) word |= 0x10000;
    if (index->copyGeneration) word |= 0x20000;
    if (index->pauseWithAudio) word |= 0x800000;
    // Recorders without the partial-session flag: the track gives two
    // sectors to the ones that follow it.
    if ((flags & eConfigPartialSessions) == 0 && length >= 2 && index->nextIndex != nullptr) {
      const CdData* before = index->nextIndex->prev;
      const std::int64_t following =
          (std::int64_t(before->length) - std::int64_t(before->address) + std::int64_t(index->nextIndex->address)) /
          std::int64_t(kCdFrameBytes);
      if (following >= 2) {
        // The test for a length of at least 2 keeps this from wrapping, and the bit records in the
        // track's word that its length was shortened.
        length -= 2;
        word |= 0x400000;
      }
    }
    PutWord(t, at, length);
    PutWord(t, at + 8, pause & 0xFFFF);
    PutWord(t, at + 16, word);
    std::memcpy(&t[at + 412], index->isrc, sizeof index->isrc);
    hasCopy |= index->copyPermitted;
    hasGeneration |= index->copyGeneration;
    hasIsrc |= index->isrc[0] != 0;
    // The sub-indexes inside the track, as offsets from its index point.
    const std::uint64_t point = std::uint64_t(index->address) + index->length;
    std::uint8_t subs = 0;
    // No real offset is negative, so the first sub-index never counts as a repeat.
    std::int64_t lastOffset = -1;
    for (const CdData* e = index->next; e != this && e->kind != eKindIndex; e = e->next) {
      if (e->kind != eKindSubIndex || e->address < point) continue;
      const std::int64_t offset = static_cast<std::int64_t>((e->address - point) / kCdFrameBytes);
      // A second sub-index in the same sector is reported and left out, but the build goes on.
      if (offset == lastOffset) {
        Tell(choices, 8710,
             {std::to_string(startIndex + tracks), std::to_string(tracks + 1), FormatTocAddress(e->address / kCdFrameBytes)});
        continue;
      }
      // The record has room for 98 offsets: 20 + 98 * 4 = 412, where the ISRC begins.
      if (subs == 98) {
        Tell(choices, 8702, {std::to_string(startIndex + tracks), std::to_string(tracks + 1)});
        return false;
      }
      PutWord(t, at + 20 + 4 * subs, static_cast<std::uint32_t>(offset));
      ++subs;
      lastOffset = offset;
      hasSubIndexes = true;
    }
    // This is the second byte of the word stored at + 16, so it must be set after that word, which
    // would overwrite it with zero.
    t[at + 17] = subs;
    ++tracks;
  }
  t[41] = static_cast<std::uint8_t>(tracks);
  // Only the last track's record gets this word; the test for tracks keeps tracks - 1 from
  // wrapping.
  if (tracks > 0 && (flags & eConfigLeadOutOffset) != 0)
    PutWord(t, kCdTrackRecordsAt + (tracks - 1) * kCdTrackRecordBytes + 12, 150);
  // What the recorder cannot write is dropped once the user agrees.
  const auto drop = [&](bool present, std::uint32_t flag, int question, auto&& clear) {
    // Nothing is asked when the feature is absent or the recorder supports it. Otherwise agreement
    // clears it in all track records, and a refusal ends the build.
    if (!present || (flags & flag) != 0) return true;
    if (!Asked(choices, question)) return false;
    for (std::size_t i = 0; i < tracks; ++i) clear(kCdTrackRecordsAt + i * kCdTrackRecordBytes);
    return true;
  };
  if (!drop(hasSubIndexes, eConfigSubIndexes, 8156, [&](std::size_t at) {
        t[at + 17] = 0;
        std::memset(&t[at + 20], 0, 98 * 4);
      }))
    return false;
  // Reading the word back and clearing one bit keeps the other flags and the sub-index count that
  // share it.
  if (!drop(hasCopy, eConfigCopyProtection, 8157, [&](std::size_t at) {
        PutWord(t, at + 16, CdTrackTableWord(t, at + 16) & ~0x10000u);
      }))
    return false;
  if (!drop(hasGeneration, eConfigSecondGeneration, 8158, [&](std::size_t at) {
        PutWord(t, at + 16, CdTrackTableWord(t, at + 16) & ~0x20000u);
      }))
    return false;
  // The catalogue number belongs to the disc and has no track record, so it is handled outside
  // `drop`.
  if (catalog[0] != 0 && (flags & eConfigCatalog) == 0) {
    if (!Asked(choices, 8159)) return false;
    std::memset(&t[4], 0, 14);
  }
  if (!drop(hasIsrc, eConfigIsrc, 8160, [&](std::size_t at) { std::memset(&t[at + 412], 0, 13); })) return false;
  table = std::move(t);
  return true;
}
