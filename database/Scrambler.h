#pragma once
// The block scrambler of the stored credentials: a keyed, reversible
// Feistel-like sequence of passes over the two halves of a block, each pass
// mixing one half with the key and a CRC-32 key stream of the other half and
// then permuting all bits of the block. The bit permutation is offered on
// its own to the other scramblers of the program.
//
// New secrets are not written with it (the credential store is an
// owner-only file, detail/Credentials.h); it remains to read blocks stored
// in the engine's registry values "Password" and "Returnvalue".

#include <cstdint>

#include "platform/win32/base/Types.h"

namespace ovdba {

// The key object. The three arrays are held XOR-masked with the mask byte
// while idle (when bMasked is set) and unmasked only inside a call.
struct COVScramblerKey {
  BYTE* pAux1;
  BYTE* pAux2;
  BYTE* pKey;
  int bMasked;
  BYTE byMask;
  int nAux1Length;
  int nAux2Length;
  int nKeyLength;
  int nMode;  // the scrambler works only in mode 1
};

// In place; false (block unchanged) for a missing block, a count that is
// not a positive even number, a missing key or a mode other than 1. Blocks
// up to 8 KB (the permutation steps are primes above 65536 bits).
bool ScrambleBlock(BYTE* block, int byteCount, COVScramblerKey* key);
bool UnscrambleBlock(BYTE* block, int byteCount, COVScramblerKey* key);

// With N = 16 × wordCount: output bit i = input bit (offset + i × step) mod N;
// bits counted from each word's least significant bit, words ascending.
void PermuteBits(WORD* words, int wordCount, DWORD step, BYTE offset);
// The inverse: input bit i goes to output bit (offset + i × step) mod N.
void UnpermuteBits(WORD* words, int wordCount, DWORD step, BYTE offset);

// CRC-32 of ISO-HDLC (zlib): reflected 0xEDB88320, initial all ones, final complement.
DWORD Crc32(const BYTE* bytes, int length);
// target[j] = byte (j mod 4) of Crc32(source, length), least significant first.
void FillCrcKeystream(BYTE* target, const BYTE* source, int length);
// Masked: XORs the three arrays with the mask byte. Not masked: sets the key
// length to the string length of the key bytes.
void ToggleKeyMask(COVScramblerKey* key);

// The key the engine's stored credentials are scrambled with (10, 4 and 40
// bytes, masked). Not thread-safe while a call toggles it: callers hold the
// access map's lock.
COVScramblerKey* CredentialKey();

}  // namespace ovdba
