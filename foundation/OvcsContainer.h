#pragma once
// Helpers for the program's own enciphered audio container ("OVCS", ".ovs"):
// a 420-byte header, scrambled with a constant of the program, then stored
// blocks of equal size, each enciphered with the key material the header
// carries (a repeating XOR key chained block to block; every block starts
// again from the chain start, so any block deciphers on its own).
//
// The header (little-endian, plain values):
//   0 magic "OVCS" | 4 version 0x00010003 | 8 header size 420 |
//   12 cipher kind (1 = blocks enciphered) | 16 compression (0 PCM as
//   given, 1 MPEG audio, 2 ACM-compressed) | 20..67 writer's settings |
//   68 key area A (long key text n bytes at 68, short key text s bytes at
//   164) | 196 key area B (first n + s bytes: the chain start) |
//   324 n | 326 s | 328 blocks per stored block | 332 plain length of the
//   last block | 336 WAVEFORMATEX of the stored data (18 + extra bytes).
// Older headers: 0x00010000 (372 bytes), 0x00010001 and 0x00010002 (404),
// whose 320 bytes now at offset 68 began at offset 52 (288 in 0x00010000).
//
// These belong to the encoding layer, which also writes containers; the
// reader needs them first, so they live here for now. Decoding compressed
// blocks (kind 2, an ACM codec) goes through the codec seam below, which the
// codec layer fills in; without it such containers do not open.

#include <cstdlib>

#include "platform/win32/base/Types.h"

#pragma pack(push, 1)
#ifndef SONVERA_WAVEFORMATEX_DEFINED
#define SONVERA_WAVEFORMATEX_DEFINED
typedef struct tWAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
} WAVEFORMATEX, *PWAVEFORMATEX, *LPWAVEFORMATEX;
#endif
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");

#ifndef WAVE_FORMAT_PCM
#define WAVE_FORMAT_PCM 1
#endif

constexpr int kOvcsHeaderSize = 420;
constexpr DWORD kOvcsVersion = 0x00010003u;

struct OvcsDecoder;

// The codec layer's part: opening an ACM stream from the header's stored
// format to PCM and converting blocks through it.
class IOvcsCodec {
 public:
  virtual ~IOvcsCodec() = default;
  // PCM bytes that one stored block of `storedBytes` gives; 0 when unknown.
  virtual int DecodedSize(const WAVEFORMATEX& stored, unsigned storedBytes) = 0;
  virtual OvcsDecoder* MakeDecoder(const WAVEFORMATEX& stored, unsigned storedBytes) = 0;
  virtual void FreeDecoder(OvcsDecoder* decoder) = 0;
  // Converts the block at the buffer's start into `decodedBytes` of PCM in
  // the same buffer; false when the conversion fails.
  virtual bool DecodeBlock(OvcsDecoder* decoder, BYTE* buffer, unsigned storedBytes, unsigned decodedBytes) = 0;
};
// The codec in use; null (the default) until the codec layer sets one.
void OvcsSetCodec(IOvcsCodec* codec);
IOvcsCodec* OvcsGetCodec();

// Scrambling is its own inverse: 0, or -1 for a null header.
int OvcsHeaderUnscramble(BYTE* header);
int OvcsHeaderScramble(BYTE* header);
// 0 current; -9 older and convertible; -2 wrong magic or unconvertible
// older; -3 newer version, or current version with another size or a kind
// field out of range; -1 null.
int OvcsHeaderCheck(const BYTE* header);
int OvcsDataOffset(const BYTE* header);  // 372, 404 or 420
void OvcsHeaderUpgrade(BYTE* header);
// malloc'ed; the caller frees it with free. Null for another kind.
WAVEFORMATEX* OvcsMakeFormat(const BYTE* header);
unsigned OvcsStoredBlockSize(const BYTE* header);  // 0xFFFFFFFF for null
int OvcsDecodedBlockSize(const BYTE* header);
int OvcsLastBlockSize(const BYTE* header);
unsigned OvcsCompressionKind(const BYTE* header);  // 3 for null
OvcsDecoder* OvcsMakeDecoder(const BYTE* header);
void OvcsFreeDecoder(OvcsDecoder* decoder);
// 0; -1 null argument or a length other than the stored block size; -4
// another cipher kind; 251 out of memory.
int OvcsDecipherBlock(const BYTE* header, BYTE* block, unsigned length);
int OvcsEncipherBlock(const BYTE* header, BYTE* block, unsigned length);
// kind 0: 0; kind 2: 0, -6 failed, -8 without decoder; else -1.
int OvcsDecodeBlock(const BYTE* header, BYTE* block, unsigned decodedLength, OvcsDecoder* decoder);
double OvcsBitRate(const BYTE* header);
