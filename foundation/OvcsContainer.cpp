/*
 * Works on a raw container header: scrambles it, checks it, moves older layouts to the current
 * offsets, and ciphers or decodes stored blocks as its fields say. The field readers expect plain
 * bytes, so OvcsHeaderUnscramble comes first and OvcsHeaderCheck next; after a -9,
 * OvcsHeaderUpgrade must run before the key, size or format fields are read. An enciphered block
 * goes through OvcsDecipherBlock before OvcsDecodeBlock, which hands the bytes to the codec as
 * they are. The codec pointer is the only state kept between calls.
 */
#include "foundation/OvcsContainer.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The header scramble's constant (two 32-bit words, low byte first).
constexpr BYTE kHeaderConstant[8] = {0x93, 0x7A, 0x0C, 0x5D, 0xF6, 0x8B, 0x41, 0xE2};

constexpr DWORD kVersion0 = 0x00010000u;
constexpr DWORD kVersion1 = 0x00010001u;
constexpr DWORD kVersion2 = 0x00010002u;

constexpr int kOffCipher = 12;
constexpr int kOffCompression = 16;
constexpr int kOffLongKey = 68;
constexpr int kOffShortKey = 164;
constexpr int kOffChain = 196;
constexpr int kOffLongLength = 324;
constexpr int kOffShortLength = 326;
constexpr int kOffBlocks = 328;
constexpr int kOffLastLength = 332;
constexpr int kOffFormat = 336;
constexpr int kMaxLongKey = kOffShortKey - kOffLongKey;  // 96
constexpr int kMaxShortKey = kOffChain - kOffShortKey;   // 32

// Not owned: nothing here deletes the codec, so it must outlive its use.
std::atomic<IOvcsCodec*> g_codec{nullptr};

// Each byte is widened before the shift, because a byte of 0x80 or more shifted by 24 would not
// fit a signed int. Reading by bytes also works at any address.
DWORD Le32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// The key K (long text, then short text) and its length; false when the
// lengths cannot be those of a header.
bool KeyOf(const BYTE* header, std::vector<BYTE>& key) {
  const int n = Le16(header + kOffLongLength);
  const int s = Le16(header + kOffShortLength);
  // The limits keep both copies inside their header areas. An empty key is refused because Crypt
  // advances by the key length and would never end with 0.
  if (n > kMaxLongKey || s > kMaxShortKey || n + s < 1) return false;
  key.assign(header + kOffLongKey, header + kOffLongKey + n);
  key.insert(key.end(), header + kOffShortKey, header + kOffShortKey + s);
  return true;
}

WAVEFORMATEX StoredFormat(const BYTE* header) {
  WAVEFORMATEX format;
  std::memcpy(&format, header + kOffFormat, sizeof format);
  return format;
}

// Each key-sized piece is XORed with the key and with the enciphered piece before it; the first
// uses the header's chain start. With a one-byte key 5 and chain start 3, plain 6, 6 becomes 0, 3:
// 6^3^5 = 0, then 6^0^5 = 3. The work is done in place.
int Crypt(const BYTE* header, BYTE* block, unsigned length, bool encipher) {
  if (header == nullptr || block == nullptr) return -1;
  if (Le32(header + kOffCipher) != 1) return -4;
  if (encipher && Le32(header + kOffCompression) > 2) return -4;
  std::vector<BYTE> key;
  const unsigned size = OvcsStoredBlockSize(header);
  if (!KeyOf(header, key) || size == 0 || length != size) return -1;
  // The accepted length is a multiple of L, so the loop leaves no remainder. L is at most 128, so
  // the chain start ends at or before offset 324, where the length fields begin.
  const size_t L = key.size();
  std::vector<BYTE> chain, kept;
  try {
    chain.assign(header + kOffChain, header + kOffChain + L);
    kept.resize(L);
  } catch (const std::bad_alloc&) {
    return 251;
  }
  for (size_t at = 0; at + L <= length; at += L) {
    BYTE* b = block + at;
    if (encipher) {
      for (size_t k = 0; k < L; ++k) b[k] = static_cast<BYTE>(b[k] ^ chain[k] ^ key[k]);
      std::memcpy(chain.data(), b, L);
    } else {
      // The enciphered piece is saved before it is overwritten, since it is the chain for the next
      // piece.
      std::memcpy(kept.data(), b, L);
      for (size_t k = 0; k < L; ++k) b[k] = static_cast<BYTE>(b[k] ^ key[k] ^ chain[k]);
      chain.swap(kept);
    }
  }
  return 0;
}

}  // namespace

void OvcsSetCodec(IOvcsCodec* codec) { g_codec.store(codec); }
IOvcsCodec* OvcsGetCodec() { return g_codec.load(); }

// Changes all 420 bytes in place, so the buffer must have the full current size. Running it twice
// restores the input.
int OvcsHeaderScramble(BYTE* header) {
  if (header == nullptr) return -1;
  // From the end: the constant's last byte meets the header's last byte.
  for (int i = 0; i < kOvcsHeaderSize; ++i) header[i] ^= kHeaderConstant[(i + 4) % 8];
  return 0;
}

int OvcsHeaderUnscramble(BYTE* header) { return OvcsHeaderScramble(header); }

int OvcsHeaderCheck(const BYTE* header) {
  if (header == nullptr) return -1;
  if (std::memcmp(header, "OVCS", 4) != 0) return -2;
  const DWORD version = Le32(header + 4);
  const DWORD size = Le32(header + 8);
  const DWORD cipher = Le32(header + kOffCipher);
  const DWORD compression = Le32(header + kOffCompression);
  if (version == kOvcsVersion) return (size == 420 && cipher < 2 && compression < 3) ? 0 : -3;
  if (version > kOvcsVersion) return -3;
  const bool pair = (version == kVersion0 && size == 372) || ((version == kVersion1 || version == kVersion2) && size == 404);
  // Compression 2 is accepted only from 0x00010001 on; a 0x00010000 header that carries it gives
  // -2.
  const DWORD compressionLimit = version == kVersion0 ? 2 : 3;
  return (pair && cipher < 2 && compression < compressionLimit) ? -9 : -2;
}

// Goes by the version field alone; a version that is not one of the three older ones gives 420.
int OvcsDataOffset(const BYTE* header) {
  if (header == nullptr) return kOvcsHeaderSize;
  const DWORD version = Le32(header + 4);
  if (version == kVersion0) return 372;
  if (version == kVersion1 || version == kVersion2) return 404;
  return 420;
}

// Shifts the fields up by 16 bytes, so the long key length goes from 308 to 324. Version and size
// stay unchanged, so OvcsDataOffset still finds the older file's blocks afterwards. For the same
// reason a second call would shift again; call it once per header.
void OvcsHeaderUpgrade(BYTE* header) {
  if (header == nullptr) return;
  const DWORD version = Le32(header + 4);
  size_t moved = 0;
  if (version == kVersion1 || version == kVersion2) moved = 320;
  else if (version == kVersion0) moved = 288;
  else return;
  // Source and target overlap, which memcpy does not allow.
  std::memmove(header + 68, header + 52, moved);
  std::memset(header + 404, 0, 8);
}

WAVEFORMATEX* OvcsMakeFormat(const BYTE* header) {
  if (header == nullptr) return nullptr;
  const unsigned kind = OvcsCompressionKind(header);
  if (kind == 0) {
    WORD extra = Le16(header + kOffFormat + 16);
    // 420 - 336 - 18 leaves 66 bytes for the extra data. A larger stored count is cut to that, and
    // cbSize is set to match, so the copy stays inside the header.
    const WORD room = static_cast<WORD>(kOvcsHeaderSize - kOffFormat - sizeof(WAVEFORMATEX));
    if (extra > room) extra = room;
    auto* format = static_cast<WAVEFORMATEX*>(std::malloc(sizeof(WAVEFORMATEX) + extra));
    if (format == nullptr) return nullptr;
    std::memcpy(format, header + kOffFormat, sizeof(WAVEFORMATEX) + extra);
    format->cbSize = extra;
    return format;
  }
  // Both compressed kinds get the same fixed output format, 16-bit stereo at 44100 Hz, whatever
  // the stored format says; 44100 * 4 gives the 176400 bytes per second.
  if (kind == 1 || kind == 2) {
    auto* format = static_cast<WAVEFORMATEX*>(std::malloc(sizeof(WAVEFORMATEX)));
    if (format == nullptr) return nullptr;
    format->wFormatTag = WAVE_FORMAT_PCM;
    format->nChannels = 2;
    format->nSamplesPerSec = 44100;
    format->wBitsPerSample = 16;
    format->nBlockAlign = 4;
    format->nAvgBytesPerSec = 176400;
    format->cbSize = 0;
    return format;
  }
  return nullptr;
}

// Key length times block count: n = 20, s = 12 and 1024 blocks give 32768 bytes.
unsigned OvcsStoredBlockSize(const BYTE* header) {
  if (header == nullptr) return 0xFFFFFFFFu;
  const unsigned L = static_cast<unsigned>(Le16(header + kOffLongLength)) + Le16(header + kOffShortLength);
  return L * Le16(header + kOffBlocks);
}

int OvcsDecodedBlockSize(const BYTE* header) {
  if (header == nullptr) return 0;
  switch (OvcsCompressionKind(header)) {
    case 0:
      return static_cast<int>(OvcsStoredBlockSize(header));
    case 1: {
      const WAVEFORMATEX format = StoredFormat(header);
      // A rate of 44100 and a block align of 4 give 4 * 44100 * 4 = 705600 bytes.
      return static_cast<int>(4u * format.nSamplesPerSec * format.nBlockAlign);
    }
    case 2: {
      IOvcsCodec* codec = g_codec.load();
      return codec ? codec->DecodedSize(StoredFormat(header), OvcsStoredBlockSize(header)) : 0;
    }
    default:
      return 0;
  }
}

int OvcsLastBlockSize(const BYTE* header) {
  return header == nullptr ? 0 : static_cast<int>(Le32(header + kOffLastLength));
}

unsigned OvcsCompressionKind(const BYTE* header) {
  return header == nullptr ? 3u : Le32(header + kOffCompression);
}

OvcsDecoder* OvcsMakeDecoder(const BYTE* header) {
  if (header == nullptr || OvcsCompressionKind(header) != 2) return nullptr;
  IOvcsCodec* codec = g_codec.load();
  return codec ? codec->MakeDecoder(StoredFormat(header), OvcsStoredBlockSize(header)) : nullptr;
}

// The codec set now receives the decoder, so it must still be the one that made it.
void OvcsFreeDecoder(OvcsDecoder* decoder) {
  IOvcsCodec* codec = g_codec.load();
  if (decoder != nullptr && codec != nullptr) codec->FreeDecoder(decoder);
}

int OvcsDecipherBlock(const BYTE* header, BYTE* block, unsigned length) { return Crypt(header, block, length, false); }
int OvcsEncipherBlock(const BYTE* header, BYTE* block, unsigned length) { return Crypt(header, block, length, true); }

// Kind 0 succeeds without touching the block, even a null one. For kind 2 the output replaces the
// input, so the buffer must hold the larger of the stored and decoded sizes.
int OvcsDecodeBlock(const BYTE* header, BYTE* block, unsigned decodedLength, OvcsDecoder* decoder) {
  if (header == nullptr) return -1;
  const unsigned kind = OvcsCompressionKind(header);
  if (kind == 0) return 0;
  if (kind != 2) return -1;
  if (decoder == nullptr || block == nullptr) return -8;
  IOvcsCodec* codec = g_codec.load();
  if (codec == nullptr) return -8;
  return codec->DecodeBlock(decoder, block, OvcsStoredBlockSize(header), decodedLength) ? 0 : -6;
}

double OvcsBitRate(const BYTE* header) {
  if (header == nullptr) return 0;
  const unsigned kind = OvcsCompressionKind(header);
  if (kind == 0 || kind == 2) return static_cast<double>(StoredFormat(header).nAvgBytesPerSec) * 8.0;
  if (kind != 1) return 0;
  // ISO/IEC 11172-3 and 13818-3 bit rates in kbit/s.
  static const int kMpeg1[3][15] = {
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // layer III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // layer II
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // layer I
  };
  static const int kMpeg2[3][15] = {
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
  };
  // For kind 1 the word at the place of cbSize holds packed bits: the low four index the rate,
  // bits 5 and 6 the layer row, and bit 7 picks the table.
  const WORD bits = Le16(header + kOffFormat + 16);
  const int layer = (bits >> 5) & 3;
  const int index = bits & 15;
  if (layer == 3 || index == 15) return 0;  // no entry in the standard table
  // 0x89 has bit 7 set, layer row 0 and index 9, which gives 128 and so 128000 bits per second.
  const int kbit = (bits & 0x80) ? kMpeg1[layer][index] : kMpeg2[layer][index];
  return kbit * 1000.0;
}
