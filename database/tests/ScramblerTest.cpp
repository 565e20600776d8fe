/*
 * Checks the scrambler from its parts up to whole blocks: the CRC and its keystream, the bit
 * permutation, the key mask, then scrambling and its inverse. TestKey supplies the keys, and its
 * COVScramblerKey points into its own vectors, so it has to outlive each call that uses it. Random
 * bytes come from fixed seeds, so a failing case repeats exactly.
 */
#include "database/Scrambler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace ovdba {
namespace {

// A key object of the given length (not masked unless asked).
struct TestKey {
  std::vector<BYTE> aux1 = std::vector<BYTE>(10, 0x11), aux2 = std::vector<BYTE>(4, 0x22), key;
  COVScramblerKey k{};
  TestKey(int length, bool masked, BYTE mask = 0x5A) {
    std::mt19937 gen(static_cast<unsigned>(length) * 7919u);
    // Values run from 1 to 255, so the terminator pushed below is the only zero and the string
    // length equals length.
    for (int i = 0; i < length; ++i) key.push_back(static_cast<BYTE>(1 + gen() % 255));
    key.push_back(0);  // the unmasked form is a string
    if (masked)
      for (auto* v : {&aux1, &aux2, &key})
        for (BYTE& b : *v) b ^= mask;
    // The 10 and 4 are the sizes of aux1 and aux2, and length leaves out the terminator. Growing a
    // vector after this line could leave k with a dangling pointer.
    k = COVScramblerKey{aux1.data(), aux2.data(), key.data(), masked ? 1 : 0, mask, 10, 4, length, 1};
  }
};

TEST(DbScrambler, Crc32IsTheZlibCrc) {
  const char* check = "123456789";
  // 0xCBF43926 is the published check value of CRC-32 for these nine digits.
  EXPECT_EQ(Crc32(reinterpret_cast<const BYTE*>(check), 9), 0xCBF43926u);
  EXPECT_EQ(Crc32(nullptr, 0), 0u);
  BYTE stream[10];
  FillCrcKeystream(stream, reinterpret_cast<const BYTE*>(check), 9);
  // The keystream repeats the CRC's four bytes, lowest first: 26 39 F4 CB, then 26 again at index
  // 4.
  EXPECT_EQ(stream[0], 0x26);
  EXPECT_EQ(stream[3], 0xCB);
  EXPECT_EQ(stream[4], 0x26);
}

TEST(DbScrambler, UnscrambleInvertsScrambleForEvenBlocksAndAnyKeyLength) {
  std::mt19937 gen(42);
  // Key lengths fall on both sides of the block sizes, so keys get repeated as well as only partly
  // used.
  for (int keyLength : {1, 2, 3, 7, 40}) {
    for (bool masked : {false, true}) {
      for (int bytes : {2, 4, 6, 10, 32, 100}) {
        TestKey key(keyLength, masked);
        const std::vector<BYTE> maskedKey = key.key;
        std::vector<BYTE> block(bytes);
        for (BYTE& b : block) b = static_cast<BYTE>(gen());
        std::vector<BYTE> work = block;
        ASSERT_TRUE(ScrambleBlock(work.data(), bytes, &key.k));
        // A two-byte block is a single word and is not required to change; for it only the round
        // trip counts.
        if (bytes >= 4) {
          EXPECT_NE(work, block) << keyLength << " " << bytes;
        }
        EXPECT_EQ(key.key, maskedKey);  // masked again afterwards
        ASSERT_TRUE(UnscrambleBlock(work.data(), bytes, &key.k));
        EXPECT_EQ(work, block) << "key " << keyLength << " bytes " << bytes << " masked " << masked;
        // The other direction: reading (scramble) of a stored (unscrambled) block.
        ASSERT_TRUE(UnscrambleBlock(work.data(), bytes, &key.k));
        ASSERT_TRUE(ScrambleBlock(work.data(), bytes, &key.k));
        EXPECT_EQ(work, block);
      }
    }
  }
}

TEST(DbScrambler, BadArgumentsLeaveTheBlockUnchanged) {
  TestKey key(8, true);
  BYTE block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const BYTE copy[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // 0 and -2 are not positive, while 7 and 3 are odd and cannot be split into 16-bit words.
  for (int count : {0, -2, 7, 3}) {
    EXPECT_FALSE(ScrambleBlock(block, count, &key.k)) << count;
    EXPECT_FALSE(UnscrambleBlock(block, count, &key.k)) << count;
  }
  EXPECT_FALSE(ScrambleBlock(nullptr, 8, &key.k));
  EXPECT_FALSE(ScrambleBlock(block, 8, nullptr));
  const std::vector<BYTE> maskedKey = key.key;
  key.k.nMode = 2;
  EXPECT_FALSE(ScrambleBlock(block, 8, &key.k));
  EXPECT_EQ(key.key, maskedKey);  // masked again after the failed mode check
  // One comparison at the end covers all the refused calls above, since they share this block.
  EXPECT_EQ(std::memcmp(block, copy, 8), 0);
}

TEST(DbScrambler, PermutationFollowsTheBitFormulaAndIsInverted) {
  // One set bit moves where the formula says: output i = input (offset + i*step) mod N.
  WORD words[2] = {0, 0};
  words[0] = 1u << 5;  // input bit 5
  PermuteBits(words, 2, 3, 2);
  // 2 + i*3 ≡ 5 (mod 32) → i = 1
  EXPECT_EQ(words[0], 1u << 1);
  EXPECT_EQ(words[1], 0u);
  std::mt19937 gen(7);
  // Sixteen words hold 256 bits, and an odd step shares no factor with 256, so each input bit is
  // used exactly once. An even step would repeat some bits and lose others, leaving nothing to
  // invert. 65537 is 1 modulo 256 and so selects the same bits as step 1.
  for (DWORD step : {1u, 3u, 5u, 7u, 65537u}) {
    for (int offset : {0, 1, 200, 255}) {
      std::vector<WORD> data(16);
      for (WORD& w : data) w = static_cast<WORD>(gen());
      std::vector<WORD> work = data;
      PermuteBits(work.data(), 16, step, static_cast<BYTE>(offset));
      UnpermuteBits(work.data(), 16, step, static_cast<BYTE>(offset));
      EXPECT_EQ(work, data) << step << " " << offset;
    }
  }
}

TEST(DbScrambler, ToggleKeyMaskMasksOrMeasures) {
  TestKey masked(5, true);
  const BYTE first = masked.key[0];
  // The mask is an XOR, so the first call uncovers the key and the second restores the masked
  // bytes.
  ToggleKeyMask(&masked.k);
  EXPECT_EQ(masked.key[0], static_cast<BYTE>(first ^ 0x5A));
  ToggleKeyMask(&masked.k);
  EXPECT_EQ(masked.key[0], first);
  TestKey plain(9, false);
  // For an unmasked key the call measures the string instead: nine nonzero bytes before the
  // terminator give 9.
  plain.k.nKeyLength = 0;
  ToggleKeyMask(&plain.k);
  EXPECT_EQ(plain.k.nKeyLength, 9);
}

TEST(DbScrambler, CredentialKeyRoundTripsAStoredBlock) {
  // 31 characters and the terminating zero fill the 32 bytes exactly.
  BYTE block[32] = "abcdefghijklmnopqrstuvwxyz01234";
  BYTE stored[32];
  std::memcpy(stored, block, 32);
  // The stored form is made by unscrambling and read back by scrambling, the reverse of what the
  // names suggest.
  ASSERT_TRUE(UnscrambleBlock(stored, 32, CredentialKey()));
  EXPECT_NE(std::memcmp(stored, block, 32), 0);
  ASSERT_TRUE(ScrambleBlock(stored, 32, CredentialKey()));
  EXPECT_EQ(std::memcmp(stored, block, 32), 0);
  EXPECT_EQ(CredentialKey()->nKeyLength, 40);
}

}  // namespace
}  // namespace ovdba
