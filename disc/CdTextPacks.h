#pragma once
// The CD-TEXT pack builder: turns CD-TEXT input blocks (texts per track and
// pack type, one language block each) into the 18-byte packs of the lead-in,
// each with its CRC, as the CD-TEXT part of the Red Book and MMC lay them out.
//
// Input block (kCdTextBlockSize bytes, zeroed before use): a 32-bit number of
// language blocks (1 to 8), then the language blocks, kCdTextLanguageSize
// bytes each, then the text area up to the end of the block. The "pointers"
// of a language block are 32-bit offsets from the start of the input block
// (0: none, an empty text); the texts they name are zero-terminated
// single-byte texts inside the input block (one that runs to the block's
// end ends there).
//
// Pack output (kCdTextBlockSize bytes): a 32-bit pack count, then the packs.

#include <cstddef>
#include <cstdint>

namespace cdtext {

constexpr std::size_t kCdTextBlockSize = 65536;
constexpr std::size_t kCdTextLanguageSize = 6904;
constexpr int kCdTextMaxBlocks = 8;
// Where the texts begin: behind the count and eight language blocks.
constexpr std::size_t kCdTextAreaStart = 4 + kCdTextMaxBlocks * kCdTextLanguageSize;
constexpr std::size_t kCdTextPackSize = 18;
// One pack fewer than this fits the lead-in's pack area.
constexpr int kCdTextPackLimit = 3640;

// Offsets inside a language block.
enum : std::size_t {
  eOffSelection = 0,      // 32-bit: bit n selects pack type 0x80 + n
  eOffFirstTrack = 4,
  eOffLastTrack = 5,
  eOffLanguage = 6,
  eOffCharCode = 7,
  eOffCopyright = 8,
  eOffTitles = 48,        // 100 pointers of 0x80: [0] the disc, [1..99] tracks
  eOffPerformers = 448,   // 0x81
  eOffSongwriters = 848,  // 0x82
  eOffComposers = 1248,   // 0x83
  eOffArrangers = 1648,   // 0x84
  eOffMessages = 2048,    // 0x85
  eOffDiscId = 2448,      // one pointer of 0x86
  eOffGenreText = 2452,   // one pointer of 0x87
  eOffClosedInfo = 2456,  // 100 pointers of 0x8D
  eOffUpcIsrc = 2856,     // 100 pointers of 0x8E: [0] UPC/EAN, [n] ISRC
  eOffGenreCode = 3256,   // 16-bit genre code of 0x87
  eOffToc = 3264,         // binary data of 0x88, 12 bytes per pack
  eOffToc2 = 3576,        // binary data of 0x89, 13 bytes per entry
};
constexpr std::size_t kTocDataSize = eOffToc2 - eOffToc;
constexpr std::size_t kToc2DataSize = kCdTextLanguageSize - eOffToc2;

// The size information bit that marks a language block as valid.
constexpr std::uint32_t kSelectSizeInfo = 0x8000;

enum : int { eCdTextOk = 0, eCdTextBadBlock = 22, eCdTextFull = 28 };

// The offset of language block `b` inside an input block.
constexpr std::size_t LanguageBlockOffset(int b) { return 4 + static_cast<std::size_t>(b) * kCdTextLanguageSize; }

// Builds all packs of `blockCount` language blocks that follow one another
// at `blocks` (each kCdTextLanguageSize bytes; pointers are offsets from
// `base`, the input block they live in). Clears the whole output first.
// 0, 22 (too many blocks, or one without the size information bit) or 28
// (no room for another pack, or a block's sequence numbers exhausted); the
// packs built before an error stay in the output.
int BuildCdTextPacks(int blockCount, const std::uint8_t* base, const std::uint8_t* blocks, std::uint8_t* output);
// The same over one whole input block (its count in front).
int BuildCdTextPacksFromBlock(const std::uint8_t* inputBlock, std::uint8_t* output);
// The program's one input block, which the burn fills from the playlist.
std::uint8_t* ProgramCdTextBlock();
int BuildCdTextPacksFromProgramBlock(std::uint8_t* output);

// The text packs of one type (0 to 5, 13, 14: per track; 6, 7: the disc's
// only). `sequence` counts the block's packs. 0 or 28.
int BuildCdTextTextPacks(int blockNumber, int typeNumber, int& sequence, int firstTrack, int lastTrack,
                         const std::uint8_t* base, const std::uint32_t* textPointers, std::uint8_t* output,
                         int genreCode = -1);

// Stores the complemented CRC-16 (polynomial 0x1021, initial 0) of bytes
// 0-15 in bytes 16 and 17, high byte first.
void SetCdTextPackCrc(std::uint8_t* pack);
std::uint16_t CdTextCrc(const std::uint8_t* data, std::size_t length);

// The number of packs of an output and pack n.
int CdTextPackCount(const std::uint8_t* output);
inline const std::uint8_t* CdTextPack(const std::uint8_t* output, int n) {
  return output + 4 + static_cast<std::size_t>(n) * kCdTextPackSize;
}

}  // namespace cdtext
