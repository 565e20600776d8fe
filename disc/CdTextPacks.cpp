/*
 * Turns up to eight language blocks into 18-byte packs appended to one output buffer, whose
 * leading 32-bit count also tells where the next pack goes. Each block's selected types are built
 * in turn under one running sequence number. The size information lists counts and last sequence
 * numbers of all blocks, so its packs are only reserved at first and filled in a second pass. The
 * CRCs come last, because they cover the finished bytes. Appending a pack does not clear its
 * payload, so the output has to be zeroed before the first one.
 */
#include "disc/CdTextPacks.h"

#include <array>
#include <cstring>

namespace cdtext {
namespace {

// The copy lets p have any alignment; the value is taken in the machine's own byte order.
std::uint32_t Get32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Put32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
std::uint16_t Get16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

const std::array<std::uint16_t, 256>& CrcTable() {
  // Entry i is the CRC of the single byte i; made once per process.
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      // The byte starts in the upper half, and each 1 bit shifted out at the top folds in the
      // polynomial. For i = 1 seven shifts lead from 0x0100 to 0x8000, and the eighth gives
      // 0x1021.
      std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
      for (int bit = 0; bit < 8; ++bit) {
        crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
      }
      t[static_cast<std::size_t>(i)] = crc;
    }
    return t;
  }();
  return table;
}

// A new pack at the end of the output, its header filled; null when the
// output holds the most packs the lead-in takes.
std::uint8_t* NewPack(std::uint8_t* output, int type, int track, int& sequence, int blockNumber, int position) {
  // The test comes before any write, so a null result leaves the count and the sequence as they
  // were.
  const int count = CdTextPackCount(output);
  if (count + 1 >= kCdTextPackLimit) {
    return nullptr;
  }
  Put32(output, static_cast<std::uint32_t>(count + 1));
  std::uint8_t* pack = output + 4 + static_cast<std::size_t>(count) * kCdTextPackSize;
  pack[0] = static_cast<std::uint8_t>(0x80 | type);
  pack[1] = static_cast<std::uint8_t>(track & 0x7F);
  pack[2] = static_cast<std::uint8_t>(sequence & 0xFF);
  ++sequence;
  // Block 2 with 12 characters already written gives 0x2C; with 24 the position is held at 15 and
  // gives 0x2F.
  pack[3] = static_cast<std::uint8_t>(((blockNumber & 7) << 4) | (position < 15 ? position : 15));
  return pack;
}

// Binary packs (types 8, 9, 15): refused once the output is full.
std::uint8_t* NewBinaryPack(std::uint8_t* output, int type, int track, int& sequence, int blockNumber) {
  const int count = CdTextPackCount(output);
  if (count >= kCdTextPackLimit) {
    return nullptr;
  }
  Put32(output, static_cast<std::uint32_t>(count + 1));
  std::uint8_t* pack = output + 4 + static_cast<std::size_t>(count) * kCdTextPackSize;
  pack[0] = static_cast<std::uint8_t>(0x80 | type);
  pack[1] = static_cast<std::uint8_t>(track & 0x7F);
  pack[2] = static_cast<std::uint8_t>(sequence & 0xFF);
  ++sequence;
  pack[3] = static_cast<std::uint8_t>((blockNumber & 7) << 4);
  return pack;
}

// The entries of binary data up to its last one that holds anything, one
// at least: the program leaves these areas empty, so a selected type still
// gets its one pack.
std::size_t UsedEntries(const std::uint8_t* data, std::size_t entrySize, std::size_t entries) {
  std::size_t used = 1;
  for (std::size_t e = 0; e < entries; ++e) {
    for (std::size_t i = 0; i < entrySize; ++i) {
      if (data[e * entrySize + i] != 0) {
        // An empty entry between filled ones is kept: with only entries 0 and 3 filled the result
        // is 4.
        used = e + 1;
        break;
      }
    }
  }
  return used;
}

}  // namespace

std::uint16_t CdTextCrc(const std::uint8_t* data, std::size_t length) {
  const auto& table = CrcTable();
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    // One table step replaces eight single-bit steps; the cast drops what the shift pushes past 16
    // bits.
    crc = static_cast<std::uint16_t>((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
  }
  return crc;
}

void SetCdTextPackCrc(std::uint8_t* pack) {
  // The sum covers header and payload, so a pack changed afterwards needs this call again.
  const std::uint16_t crc = static_cast<std::uint16_t>(~CdTextCrc(pack, 16));
  pack[16] = static_cast<std::uint8_t>(crc >> 8);
  pack[17] = static_cast<std::uint8_t>(crc & 0xFF);
}

int CdTextPackCount(const std::uint8_t* output) { return static_cast<int>(Get32(output)); }

// Treats the texts as one stream of characters and zeros cut every 12 bytes, so a pack can end one
// text and begin the next; its header names the track whose text is running where the pack starts.
// A disc text "AB" and one track text "C" share a single pack: A, B, 0, C, 0, then the zeros of
// the cleared output.
int BuildCdTextTextPacks(int blockNumber, int typeNumber, int& sequence, int firstTrack, int lastTrack,
                         const std::uint8_t* base, const std::uint32_t* textPointers, std::uint8_t* output,
                         int genreCode) {
  // The texts one after another, each with its zero: the disc's (track 0),
  // then those of the first to the last track.
  const int tracks = firstTrack == 0 ? 0 : lastTrack - firstTrack + 1;
  // A text ends at its zero or at the end of the input block.
  const char* blockEnd = reinterpret_cast<const char*>(base + kCdTextBlockSize);
  // Slot 0 is the disc's, the others go by real track number: with firstTrack 5, n = 1 reads slot
  // 5. An unusable offset answers the block's end, which reads as an empty text, so the track
  // still gets its zero and later texts stay with their tracks.
  auto textOf = [&](int n) -> const char* {
    const int slot = n == 0 ? 0 : firstTrack + n - 1;
    const std::uint32_t offset = slot < 100 ? textPointers[slot] : 0;
    if (offset == 0 || offset >= kCdTextBlockSize) {
      return blockEnd;
    }
    return reinterpret_cast<const char*>(base + offset);
  };
  auto trackOf = [&](int n) { return n == 0 ? 0 : firstTrack + n - 1; };

  int text = 0;
  const char* cursor = textOf(0);
  std::size_t position = 0;  // characters of the current text in earlier packs
  bool textsLeft = true;
  bool first = true;
  while (textsLeft) {
    // A first text of exactly 12 characters fills its pack without its zero, so a second pack
    // follows with position 12.
    std::uint8_t* pack = NewPack(output, typeNumber, trackOf(text), sequence, blockNumber,
                                 static_cast<int>(position));
    if (pack == nullptr) {
      return eCdTextFull;
    }
    std::size_t i = 0;
    // The genre code takes two payload bytes of the first pack, high byte first, leaving ten for
    // text; position does not count them.
    if (first && genreCode >= 0) {
      pack[4] = static_cast<std::uint8_t>((genreCode >> 8) & 0xFF);
      pack[5] = static_cast<std::uint8_t>(genreCode & 0xFF);
      i = 2;
    }
    first = false;
    for (; i < 12 && textsLeft; ++i) {
      const char c = cursor < blockEnd ? *cursor : '\0';
      pack[4 + i] = static_cast<std::uint8_t>(c);
      if (c != '\0') {
        ++cursor;
        ++position;
        continue;
      }
      // The text's zero is written; the next text begins in the same pack.
      ++text;
      // A lastTrack below firstTrack still writes the disc's text and then stops.
      if (text > tracks) {
        textsLeft = false;
      } else {
        cursor = textOf(text);
        position = 0;
      }
    }
  }
  return eCdTextOk;
}

int BuildCdTextPacks(int blockCount, const std::uint8_t* base, const std::uint8_t* blocks, std::uint8_t* output) {
  std::memset(output, 0, kCdTextBlockSize);
  if (blockCount < 0 || blockCount > kCdTextMaxBlocks) {
    return eCdTextBadBlock;
  }
  std::array<int, kCdTextMaxBlocks> lastSequence{};
  std::array<std::array<int, 16>, kCdTextMaxBlocks> typeCounts{};
  std::array<int, kCdTextMaxBlocks> sizeInfoPack{};
  // Selection bits of types 10 to 12 have no effect, as they are not listed.
  static const int kTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15};
  for (int b = 0; b < blockCount; ++b) {
    const std::uint8_t* block = blocks + static_cast<std::size_t>(b) * kCdTextLanguageSize;
    // The required bit also makes sure that the type 15 branch runs, since the second pass relies
    // on the pack index it stores. A refusal here leaves the earlier blocks' packs without size
    // information or CRCs.
    const std::uint32_t selection = Get32(block + eOffSelection);
    if ((selection & kSelectSizeInfo) == 0) {
      return eCdTextBadBlock;
    }
    const int firstTrack = block[eOffFirstTrack];
    const int lastTrack = block[eOffLastTrack];
    int sequence = 0;
    for (int type : kTypes) {
      if ((selection & (1u << type)) == 0) {
        continue;
      }
      const int before = CdTextPackCount(output);
      int result = eCdTextOk;
      std::uint32_t pointers[100];
      auto readPointers = [&](std::size_t offset, int n) {
        std::memset(pointers, 0, sizeof pointers);
        for (int i = 0; i < n; ++i) {
          pointers[i] = Get32(block + offset + static_cast<std::size_t>(i) * 4);
        }
      };
      if (type <= 5 || type == 13 || type == 14) {
        static const std::size_t kTables[] = {eOffTitles, eOffPerformers, eOffSongwriters,
                                              eOffComposers, eOffArrangers, eOffMessages};
        readPointers(type <= 5 ? kTables[type] : type == 13 ? eOffClosedInfo : eOffUpcIsrc, 100);
        result = BuildCdTextTextPacks(b, type, sequence, firstTrack, lastTrack, base, pointers, output);
      } else if (type == 6) {
        readPointers(eOffDiscId, 1);
        // A firstTrack of 0 limits the call to slot 0, the one pointer read.
        result = BuildCdTextTextPacks(b, type, sequence, 0, 0, base, pointers, output);
      } else if (type == 7) {
        readPointers(eOffGenreText, 1);
        result = BuildCdTextTextPacks(b, type, sequence, 0, 0, base, pointers, output, Get16(block + eOffGenreCode));
      } else if (type == 8) {
        // The area holds 312 / 12 = 26 entries, and an entry's number becomes its pack's track
        // byte.
        const std::size_t n = UsedEntries(block + eOffToc, 12, kTocDataSize / 12);
        for (std::size_t e = 0; e < n && result == eCdTextOk; ++e) {
          std::uint8_t* pack = NewBinaryPack(output, type, static_cast<int>(e), sequence, b);
          if (pack == nullptr) {
            result = eCdTextFull;
          } else {
            std::memcpy(pack + 4, block + eOffToc + e * 12, 12);
          }
        }
      } else if (type == 9) {
        const std::size_t n = UsedEntries(block + eOffToc2, 13, kToc2DataSize / 13);
        for (std::size_t e = 0; e < n && result == eCdTextOk; ++e) {
          const std::uint8_t* entry = block + eOffToc2 + e * 13;
          // The last of an entry's 13 bytes is no payload but the pack's track byte.
          std::uint8_t* pack = NewBinaryPack(output, type, entry[12], sequence, b);
          if (pack == nullptr) {
            result = eCdTextFull;
          } else {
            std::memcpy(pack + 4, entry, 12);
          }
        }
      } else if (type == 15) {
        // The index of the first of three adjacent packs, which stay empty until all blocks are
        // built.
        sizeInfoPack[static_cast<std::size_t>(b)] = CdTextPackCount(output);
        for (int track = 0; track < 3 && result == eCdTextOk; ++track) {
          if (NewBinaryPack(output, type, track, sequence, b) == nullptr) {
            result = eCdTextFull;
          }
        }
      }
      // The growth of the total count is this type's share; type 15 counts its own three packs
      // too.
      typeCounts[static_cast<std::size_t>(b)][static_cast<std::size_t>(type)] = CdTextPackCount(output) - before;
      if (result != eCdTextOk) {
        return result;
      }
      // The header has one byte for the number, so 0 to 255 allows 256 packs per block; more would
      // repeat numbers.
      if (sequence > 256) {
        return eCdTextFull;
      }
    }
    lastSequence[static_cast<std::size_t>(b)] = sequence - 1;
  }

  // The size information: 36 bytes over each block's three 0x8F packs.
  for (int b = 0; b < blockCount; ++b) {
    const std::uint8_t* block = blocks + static_cast<std::size_t>(b) * kCdTextLanguageSize;
    std::uint8_t info[36] = {};
    info[0] = block[eOffCharCode];
    info[1] = block[eOffFirstTrack];
    info[2] = block[eOffLastTrack];
    info[3] = block[eOffCopyright];
    for (int t = 0; t < 16; ++t) {
      info[4 + t] = static_cast<std::uint8_t>(typeCounts[static_cast<std::size_t>(b)][static_cast<std::size_t>(t)]);
    }
    // Each block's information lists all blocks; the slots of absent ones stay zero.
    for (int other = 0; other < blockCount; ++other) {
      info[20 + other] = static_cast<std::uint8_t>(lastSequence[static_cast<std::size_t>(other)]);
      info[28 + other] = blocks[static_cast<std::size_t>(other) * kCdTextLanguageSize + eOffLanguage];
    }
    for (int i = 0; i < 3; ++i) {
      std::uint8_t* pack = output + 4 + static_cast<std::size_t>(sizeInfoPack[static_cast<std::size_t>(b)] + i) *
                                            kCdTextPackSize;
      std::memcpy(pack + 4, info + i * 12, 12);
    }
  }
  // Computed any earlier, the CRCs of the 0x8F packs would cover their empty payload.
  const int count = CdTextPackCount(output);
  for (int n = 0; n < count; ++n) {
    SetCdTextPackCrc(output + 4 + static_cast<std::size_t>(n) * kCdTextPackSize);
  }
  return eCdTextOk;
}

// A count with its top bit set turns negative in the cast and fails the range check.
int BuildCdTextPacksFromBlock(const std::uint8_t* inputBlock, std::uint8_t* output) {
  return BuildCdTextPacks(static_cast<int>(Get32(inputBlock)), inputBlock, inputBlock + 4, output);
}

// One buffer for the whole process, shared by all callers without a lock. It starts zeroed, and a
// count of 0 builds an empty output and returns 0.
std::uint8_t* ProgramCdTextBlock() {
  static std::uint8_t block[kCdTextBlockSize];
  return block;
}

int BuildCdTextPacksFromProgramBlock(std::uint8_t* output) {
  return BuildCdTextPacksFromBlock(ProgramCdTextBlock(), output);
}

}  // namespace cdtext
