/*
 * Scrambles and unscrambles a block in place, with one pass per key byte. ScrambleBlock and
 * UnscrambleBlock unmask the key with ToggleKeyMask, run Pass over a working copy, write the copy
 * back and mask the key again, also when they refuse the mode or key length. Pass changes one half
 * from the key bytes and the CRC of the other half, then permutes the bits of the whole block.
 * Unscrambling takes the passes in the opposite order and undoes each one step by step.
 */
#include "database/Scrambler.h"

#include <cstring>
#include <vector>

namespace ovdba {

namespace {

// Primes above 65536: prime to the bit count of every block up to 8 KB, so
// every pass's permutation is a bijection.
constexpr DWORD kSteps[22] = {65537, 65539, 65543, 65551, 65557, 65563, 65579, 65581, 65587, 65599, 65609,
                              65617, 65629, 65633, 65647, 65651, 65657, 65677, 65687, 65699, 65701, 65707};

// Entry i is the byte i after eight shifts with conditional XORs, so Crc32 can take a whole byte
// per step.
struct CrcTable {
  DWORD t[256];
  CrcTable() {
    for (DWORD i = 0; i < 256; ++i) {
      DWORD c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
  }
};

bool GetBit(const WORD* words, uint64_t bit) { return (words[bit / 16] >> (bit % 16)) & 1; }
void SetBit(WORD* words, uint64_t bit) { words[bit / 16] = static_cast<WORD>(words[bit / 16] | (1u << (bit % 16))); }

bool ValidArguments(const BYTE* block, int byteCount, const COVScramblerKey* key) {
  return block && byteCount > 0 && byteCount % 2 == 0 && key && key->pKey;
}

// The half y stays unchanged while x is mixed, so both directions derive the same key stream from
// it. The XOR steps undo themselves. Only the permutation needs an inverse, and as it was applied
// last it is undone first.
void Pass(std::vector<BYTE>& work, int half, int xOffset, int k, const BYTE* keyBytes, int keyLength, bool forward,
          std::vector<BYTE>& stream) {
  BYTE* x = work.data() + xOffset;
  const BYTE* y = work.data() + (xOffset == 0 ? half : 0);
  auto permute = [&](bool inverse) {
    std::vector<WORD> words(work.size() / 2);
    std::memcpy(words.data(), work.data(), work.size());
    const DWORD step = kSteps[k % 22];
    const BYTE offset = keyBytes[k % keyLength];
    if (inverse)
      UnpermuteBits(words.data(), static_cast<int>(words.size()), step, offset);
    else
      PermuteBits(words.data(), static_cast<int>(words.size()), step, offset);
    std::memcpy(work.data(), words.data(), work.size());
  };
  if (forward) {
    // The key is read from byte k on and wraps: length 4 and k = 3 use bytes 3, 0, 1, 2.
    for (int j = 0; j < half; ++j) x[j] ^= keyBytes[(k + j) % keyLength];
    FillCrcKeystream(stream.data(), y, half);
    for (int j = 0; j < half; ++j) x[j] ^= stream[j];
    permute(false);
  } else {
    permute(true);
    FillCrcKeystream(stream.data(), y, half);
    for (int j = 0; j < half; ++j) x[j] ^= stream[j];
    for (int j = 0; j < half; ++j) x[j] ^= keyBytes[(k + j) % keyLength];
  }
}

}  // namespace

DWORD Crc32(const BYTE* bytes, int length) {
  static const CrcTable table;
  DWORD c = 0xFFFFFFFFu;
  for (int i = 0; i < length; ++i) c = table.t[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

void FillCrcKeystream(BYTE* target, const BYTE* source, int length) {
  const DWORD crc = Crc32(source, length);
  // A CRC of 0x11223344 gives 44 33 22 11, repeated.
  for (int j = 0; j < length; ++j) target[j] = static_cast<BYTE>(crc >> (8 * (j % 4)));
}

// For one word N is 16 and step 65539 counts as 3: with offset 2, output bits 0, 1, 2 come from
// input bits 2, 5, 8. The step must share no factor with N, or some bits would be read twice and
// others lost.
void PermuteBits(WORD* words, int wordCount, DWORD step, BYTE offset) {
  if (!words || wordCount <= 0) return;
  const uint64_t n = 16ull * static_cast<uint64_t>(wordCount);
  std::vector<WORD> out(static_cast<size_t>(wordCount), 0);
  for (uint64_t i = 0; i < n; ++i) {
    if (GetBit(words, (offset + i * step) % n)) SetBit(out.data(), i);
  }
  std::memcpy(words, out.data(), out.size() * sizeof(WORD));
}

void UnpermuteBits(WORD* words, int wordCount, DWORD step, BYTE offset) {
  if (!words || wordCount <= 0) return;
  const uint64_t n = 16ull * static_cast<uint64_t>(wordCount);
  std::vector<WORD> out(static_cast<size_t>(wordCount), 0);
  for (uint64_t i = 0; i < n; ++i) {
    if (GetBit(words, i)) SetBit(out.data(), (offset + i * step) % n);
  }
  std::memcpy(words, out.data(), out.size() * sizeof(WORD));
}

// Calls come in pairs: a second XOR with the same byte restores the masked state.
void ToggleKeyMask(COVScramblerKey* key) {
  if (!key) return;
  if (key->bMasked) {
    auto toggle = [&](BYTE* p, int length) {
      for (int i = 0; p && i < length; ++i) p[i] ^= key->byMask;
    };
    toggle(key->pAux1, key->nAux1Length);
    toggle(key->pAux2, key->nAux2Length);
    toggle(key->pKey, key->nKeyLength);
  } else if (key->pKey) {
    // The key bytes must end in a zero byte in this case.
    key->nKeyLength = static_cast<int>(std::strlen(reinterpret_cast<const char*>(key->pKey)));
  }
}

bool ScrambleBlock(BYTE* block, int byteCount, COVScramblerKey* key) {
  if (!ValidArguments(block, byteCount, key)) return false;
  ToggleKeyMask(key);
  // The length is tested only after the toggle, which sets it for an unmasked key.
  if (key->nMode != 1 || key->nKeyLength <= 0) {
    ToggleKeyMask(key);
    return false;
  }
  const int half = byteCount / 2;
  const int length = key->nKeyLength;
  std::vector<BYTE> work(block, block + byteCount);
  std::vector<BYTE> stream(static_cast<size_t>(half));
  // With this start the last pass, k = 0, works on offset 0, where UnscrambleBlock begins: three
  // passes go 0, half, 0 and two go half, 0.
  int xOffset = (length % 2 == 1) ? 0 : half;
  for (int k = length - 1; k >= 0; --k) {
    Pass(work, half, xOffset, k, key->pKey, length, true, stream);
    xOffset = xOffset == 0 ? half : 0;
  }
  std::memcpy(block, work.data(), work.size());
  ToggleKeyMask(key);
  return true;
}

bool UnscrambleBlock(BYTE* block, int byteCount, COVScramblerKey* key) {
  if (!ValidArguments(block, byteCount, key)) return false;
  ToggleKeyMask(key);
  if (key->nMode != 1 || key->nKeyLength <= 0) {
    ToggleKeyMask(key);
    return false;
  }
  const int half = byteCount / 2;
  const int length = key->nKeyLength;
  std::vector<BYTE> work(block, block + byteCount);
  std::vector<BYTE> stream(static_cast<size_t>(half));
  int xOffset = 0;
  for (int k = 0; k < length; ++k) {
    Pass(work, half, xOffset, k, key->pKey, length, false, stream);
    xOffset = xOffset == 0 ? half : 0;
  }
  std::memcpy(block, work.data(), work.size());
  ToggleKeyMask(key);
  return true;
}

COVScramblerKey* CredentialKey() {
  // The initialisers below apply the mask, so the arrays start in the masked form that bMasked = 1
  // stands for.
  constexpr BYTE m = 0xA5;
  static BYTE aux1[10] = {0x56 ^ m, 0x3D ^ m, 0xAC ^ m, 0x9B ^ m, 0x9D ^ m, 0xC7 ^ m, 0x28 ^ m, 0xFE ^ m, 0x64 ^ m, 0x83 ^ m};
  static BYTE aux2[4] = {0xD9 ^ m, 0xA0 ^ m, 0x53 ^ m, 0x1C ^ m};
  static BYTE keyBytes[40] = {
      0x7B ^ m, 0x99 ^ m, 0xFA ^ m, 0x30 ^ m, 0xC2 ^ m, 0xB8 ^ m, 0xBD ^ m, 0x19 ^ m, 0x9D ^ m, 0x8A ^ m,
      0x45 ^ m, 0xBE ^ m, 0x7A ^ m, 0xC3 ^ m, 0x0B ^ m, 0x7B ^ m, 0xBC ^ m, 0x8F ^ m, 0x79 ^ m, 0x30 ^ m,
      0x20 ^ m, 0x13 ^ m, 0x33 ^ m, 0xCC ^ m, 0xF1 ^ m, 0xE7 ^ m, 0x3F ^ m, 0x2A ^ m, 0x01 ^ m, 0xF4 ^ m,
      0x6B ^ m, 0x99 ^ m, 0xCD ^ m, 0xF4 ^ m, 0xD4 ^ m, 0xFE ^ m, 0x12 ^ m, 0x12 ^ m, 0x2A ^ m, 0x63 ^ m};
  static COVScramblerKey key{aux1, aux2, keyBytes, 1, m, 10, 4, 40, 1};
  return &key;
}

}  // namespace ovdba
