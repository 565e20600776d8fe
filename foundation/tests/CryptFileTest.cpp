#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/CryptFile.h"
#include "foundation/OvcsContainer.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using Bytes = std::vector<BYTE>;

void Put32(Bytes& h, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) h[at + i] = static_cast<BYTE>(v >> (8 * i));
}
void Put16(Bytes& h, size_t at, WORD v) {
  h[at] = static_cast<BYTE>(v);
  h[at + 1] = static_cast<BYTE>(v >> 8);
}

// A plain current header: key texts "abcde" and "xyz" (L = 8), 4 blocks per
// stored block (32 bytes), PCM 44100 Hz stereo 16 bit.
Bytes PlainHeader(DWORD compression = 0, DWORD lastLength = 20) {
  Bytes h(420, 0);
  std::memcpy(h.data(), "OVCS", 4);
  Put32(h, 4, 0x00010003u);
  Put32(h, 8, 420);
  Put32(h, 12, 1);
  Put32(h, 16, compression);
  for (int i = 68; i < 324; ++i) h[i] = static_cast<BYTE>(i * 37 + 11);  // the key areas' random bytes
  std::memcpy(h.data() + 68, "abcde", 5);
  std::memcpy(h.data() + 164, "xyz", 3);
  Put16(h, 324, 5);
  Put16(h, 326, 3);
  Put16(h, 328, 4);
  Put32(h, 332, lastLength);
  Put16(h, 336, 1);
  Put16(h, 338, 2);
  Put32(h, 340, 44100);
  Put32(h, 344, 176400);
  Put16(h, 348, 4);
  Put16(h, 350, 16);
  return h;
}

// Stored block i holds bytes i*32+k.
Bytes PlainBlock(int i) {
  Bytes b(32);
  for (int k = 0; k < 32; ++k) b[k] = static_cast<BYTE>(i * 32 + k + 1);
  return b;
}

std::string Host(const std::string& name) { return sonvera::testing::TestRoot() + "/ovs-" + name; }
OvOSAL::OvString Win(const std::string& name) {
  return OvOSAL::OvString(sonvera::win32::HostToMappedPath(Host(name)).c_str());
}

// Writes a container: header scrambled, blocks enciphered; `cut` bytes
// taken off the end.
void WriteContainer(const std::string& name, Bytes header, int blocks, size_t cut = 0, size_t headerBytes = 420) {
  Bytes plainHeader = header;
  Bytes file;
  OvcsHeaderScramble(header.data());
  file.insert(file.end(), header.begin(), header.begin() + static_cast<std::ptrdiff_t>(headerBytes));
  Bytes current = plainHeader;
  if (headerBytes != 420) OvcsHeaderUpgrade(current.data());
  for (int i = 0; i < blocks; ++i) {
    Bytes b = PlainBlock(i);
    EXPECT_EQ(OvcsEncipherBlock(current.data(), b.data(), 32), 0);
    file.insert(file.end(), b.begin(), b.end());
  }
  file.resize(file.size() - cut);
  std::ofstream(Host(name), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// Expected decoded bytes of the three-block container from a block on.
Bytes Expected(int firstBlock, size_t count) {
  Bytes out;
  for (int i = firstBlock; out.size() < count; ++i) {
    Bytes b = PlainBlock(i);
    out.insert(out.end(), b.begin(), b.end());
  }
  out.resize(count);
  return out;
}

}  // namespace

TEST(OvcsHeader, CheckAnswersByVersionSizeAndKinds) {
  struct Case {
    const char* what;
    const char* magic;
    DWORD version, size, cipher, compression;
    int expected;
  } cases[] = {
      {"current", "OVCS", 0x00010003u, 420, 1, 0, 0},
      {"current ACM", "OVCS", 0x00010003u, 420, 1, 2, 0},
      {"wrong magic", "OVCX", 0x00010003u, 420, 1, 0, -2},
      {"newer", "OVCS", 0x00010004u, 420, 1, 0, -3},
      {"current, other size", "OVCS", 0x00010003u, 404, 1, 0, -3},
      {"current, cipher 2", "OVCS", 0x00010003u, 420, 2, 0, -3},
      {"current, compression 3", "OVCS", 0x00010003u, 420, 1, 3, -3},
      {"0x00010001 ACM", "OVCS", 0x00010001u, 404, 1, 2, -9},
      {"0x00010002", "OVCS", 0x00010002u, 404, 0, 0, -9},
      {"0x00010000 MPEG", "OVCS", 0x00010000u, 372, 1, 1, -9},
      {"0x00010000 ACM", "OVCS", 0x00010000u, 372, 1, 2, -2},
      {"0x00010002 with 372", "OVCS", 0x00010002u, 372, 1, 0, -2},
      {"0x00010001 cipher 2", "OVCS", 0x00010001u, 404, 2, 0, -2},
  };
  for (const auto& c : cases) {
    Bytes h = PlainHeader();
    std::memcpy(h.data(), c.magic, 4);
    Put32(h, 4, c.version);
    Put32(h, 8, c.size);
    Put32(h, 12, c.cipher);
    Put32(h, 16, c.compression);
    EXPECT_EQ(OvcsHeaderCheck(h.data()), c.expected) << c.what;
  }
  EXPECT_EQ(OvcsHeaderCheck(nullptr), -1);
  EXPECT_EQ(OvcsHeaderUnscramble(nullptr), -1);
}

TEST(OvcsHeader, OffsetsAndSizesFollowTheHeader) {
  Bytes h = PlainHeader();
  EXPECT_EQ(OvcsDataOffset(h.data()), 420);
  Put32(h, 4, 0x00010001u);
  EXPECT_EQ(OvcsDataOffset(h.data()), 404);
  Put32(h, 4, 0x00010000u);
  EXPECT_EQ(OvcsDataOffset(h.data()), 372);
  h = PlainHeader();
  EXPECT_EQ(OvcsStoredBlockSize(h.data()), 32u);
  EXPECT_EQ(OvcsDecodedBlockSize(h.data()), 32);
  EXPECT_EQ(OvcsLastBlockSize(h.data()), 20);
  EXPECT_EQ(OvcsStoredBlockSize(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(OvcsCompressionKind(nullptr), 3u);
  EXPECT_DOUBLE_EQ(OvcsBitRate(h.data()), 1411200.0);
  // MPEG audio: the bit rate comes from the frame bits at 352.
  Put32(h, 16, 1);
  Put16(h, 352, 0x80 | 9);  // MPEG-1 layer III index 9: 128 kbit/s
  EXPECT_DOUBLE_EQ(OvcsBitRate(h.data()), 128000.0);
  Put16(h, 352, (1 << 5) | 4);  // MPEG-2 layer II index 4: 32 kbit/s
  EXPECT_DOUBLE_EQ(OvcsBitRate(h.data()), 32000.0);
  Put16(h, 352, 0x80 | 15);
  EXPECT_DOUBLE_EQ(OvcsBitRate(h.data()), 0.0);
  WAVEFORMATEX* pcm = OvcsMakeFormat(h.data());
  ASSERT_NE(pcm, nullptr);
  EXPECT_EQ(pcm->nAvgBytesPerSec, 176400u);
  EXPECT_EQ(pcm->nBlockAlign, 4);
  std::free(pcm);
}

TEST(OvcsHeader, ScrambleTwiceGivesThePlainHeader) {
  const Bytes plain = PlainHeader();
  Bytes h = plain;
  ASSERT_EQ(OvcsHeaderScramble(h.data()), 0);
  EXPECT_NE(h, plain);
  EXPECT_NE(std::memcmp(h.data(), "OVCS", 4), 0);
  ASSERT_EQ(OvcsHeaderUnscramble(h.data()), 0);
  EXPECT_EQ(h, plain);
}

TEST(OvcsHeader, BlocksDecipherOnTheirOwnAndAreChained) {
  const Bytes h = PlainHeader();
  Bytes same(32, 0x55);
  Bytes b = same;
  ASSERT_EQ(OvcsEncipherBlock(h.data(), b.data(), 32), 0);
  // Four equal 8-byte pieces of plain text encipher differently (chained).
  EXPECT_NE(std::memcmp(b.data(), b.data() + 8, 8), 0);
  ASSERT_EQ(OvcsDecipherBlock(h.data(), b.data(), 32), 0);
  EXPECT_EQ(b, same);
  EXPECT_EQ(OvcsDecipherBlock(h.data(), b.data(), 31), -1);
  EXPECT_EQ(OvcsDecipherBlock(nullptr, b.data(), 32), -1);
  Bytes other = h;
  Put32(other, 12, 0);
  EXPECT_EQ(OvcsDecipherBlock(other.data(), b.data(), 32), -4);
}

TEST(CryptFile, OpensAndDeliversWholeBlocksFromFileAndMemory) {
  WriteContainer("three.ovs", PlainHeader(), 3);
  for (BOOL memory : {FALSE, TRUE}) {
    SCOPED_TRACE(memory ? "memory" : "file");
    CCryptFile file(Win("three.ovs"));
    ASSERT_EQ(file.Open(0, memory, 0), 0);
    EXPECT_EQ(file.GetKind(), 1);
    EXPECT_EQ(file.GetSize(), 2u * 32 + 20);
    EXPECT_EQ(file.GetBlockAlign(), 32u);
    EXPECT_DOUBLE_EQ(file.GetBitRate(), 1411200.0);
    ASSERT_NE(file.GetFormat(), nullptr);
    EXPECT_EQ(file.GetFormat()->nSamplesPerSec, 44100u);
    Bytes out(64);
    ASSERT_EQ(file.GetBuffer(0, 64, out.data()), 64u);
    EXPECT_EQ(out, Expected(0, 64));
    // An offset inside a block delivers from the start of that block.
    Bytes part(40);
    ASSERT_EQ(file.GetBuffer(37, 40, part.data()), 40u);
    EXPECT_EQ(part, Expected(1, 40));
    // Back to the start after reading on.
    ASSERT_EQ(file.GetBuffer(0, 10, part.data()), 10u);
    EXPECT_EQ(Bytes(part.begin(), part.begin() + 10), Expected(0, 10));
  }
}

TEST(CryptFile, RangesPastTheEndAreReportedShort) {
  WriteContainer("end.ovs", PlainHeader(), 3);
  CCryptFile file(Win("end.ovs"));
  ASSERT_EQ(file.Open(0, FALSE, 0), 0);
  Bytes out(128, 0xEE);
  SetLastError(0);
  EXPECT_EQ(file.GetBuffer(32, 128, out.data()), 64u);  // blocks 1 and 2 exist
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 64), Expected(1, 64));
  EXPECT_EQ(Bytes(out.begin() + 64, out.end()), Bytes(64, 0));
  EXPECT_EQ(file.GetBuffer(file.GetSize(), 8, out.data()), 0u);
}

TEST(CryptFile, DamagedBlockFailsInMemoryAndIsReportedFromTheFile) {
  WriteContainer("cut.ovs", PlainHeader(), 3, 5);
  CCryptFile memory(Win("cut.ovs"));
  EXPECT_EQ(memory.Open(0, TRUE, 0), 2);
  EXPECT_EQ(memory.GetBuffer(0, 8, Bytes(8).data()), 0u);  // closed again

  CCryptFile file(Win("cut.ovs"));
  ASSERT_EQ(file.Open(0, FALSE, 0), 0);
  Bytes out(64, 0xEE);
  SetLastError(0);
  // Block 1 is whole; block 2 is cut short: reported, not passed off as silence.
  EXPECT_EQ(file.GetBuffer(32, 64, out.data()), 32u);
  EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 32), Expected(1, 32));
  EXPECT_EQ(Bytes(out.begin() + 32, out.end()), Bytes(32, 0));
}

TEST(CryptFile, RefusesWhatIsNoContainer) {
  std::ofstream(Host("short.ovs"), std::ios::binary).write("OVCS", 4);
  EXPECT_EQ(CCryptFile(Win("short.ovs")).Open(0, FALSE, 0), 2);
  EXPECT_EQ(CCryptFile(Win("missing.ovs")).Open(0, FALSE, 0), 2);
  Bytes bad = PlainHeader();
  Put32(bad, 4, 0x00010009u);
  WriteContainer("newer.ovs", bad, 1);
  EXPECT_EQ(CCryptFile(Win("newer.ovs")).Open(0, FALSE, 0), 2);
  // An unscrambled header on disk is a wrong magic after unscrambling.
  Bytes plain = PlainHeader();
  std::ofstream(Host("plain.ovs"), std::ios::binary).write(reinterpret_cast<const char*>(plain.data()), 420);
  EXPECT_EQ(CCryptFile(Win("plain.ovs")).Open(0, FALSE, 0), 2);
  // A last block longer than a decoded block cannot be.
  WriteContainer("last.ovs", PlainHeader(0, 33), 2);
  EXPECT_EQ(CCryptFile(Win("last.ovs")).Open(0, FALSE, 0), 2);
  // ACM blocks need the codec layer.
  ASSERT_EQ(OvcsGetCodec(), nullptr);
  WriteContainer("acm.ovs", PlainHeader(2), 2);
  EXPECT_EQ(CCryptFile(Win("acm.ovs")).Open(0, FALSE, 0), 2);
}

TEST(CryptFile, ReadsOlderHeadersAfterUpgrading) {
  // A version 0x00010001 header: the 320 bytes now at 68 begin at 52.
  Bytes current = PlainHeader();
  Bytes old(420, 0);
  std::memcpy(old.data(), current.data(), 52);
  Put32(old, 4, 0x00010001u);
  Put32(old, 8, 404);
  std::memcpy(old.data() + 52, current.data() + 68, 320);
  WriteContainer("old.ovs", old, 3, 0, 404);
  CCryptFile file(Win("old.ovs"));
  ASSERT_EQ(file.Open(0, FALSE, 0), 0);
  EXPECT_EQ(file.GetSize(), 2u * 32 + 20);
  Bytes out(96);
  ASSERT_EQ(file.GetBuffer(0, 96, out.data()), 96u);
  EXPECT_EQ(out, Expected(0, 96));
}

namespace {
// Stands for the codec layer: "decodes" a stored block by doubling every byte.
struct DoublingCodec : IOvcsCodec {
  int made = 0, freed = 0;
  bool failNext = false;
  int DecodedSize(const WAVEFORMATEX&, unsigned stored) override { return static_cast<int>(2 * stored); }
  OvcsDecoder* MakeDecoder(const WAVEFORMATEX&, unsigned) override {
    ++made;
    return reinterpret_cast<OvcsDecoder*>(this);
  }
  void FreeDecoder(OvcsDecoder*) override { ++freed; }
  bool DecodeBlock(OvcsDecoder*, BYTE* buffer, unsigned stored, unsigned decoded) override {
    if (failNext) return false;
    EXPECT_EQ(decoded, 2 * stored);
    for (unsigned i = stored; i-- > 0;) buffer[2 * i] = buffer[2 * i + 1] = buffer[i];
    return true;
  }
};
}  // namespace

TEST(CryptFile, CompressedBlocksGoThroughTheCodecSeam) {
  DoublingCodec codec;
  OvcsSetCodec(&codec);
  WriteContainer("acm2.ovs", PlainHeader(2, 64), 2);
  {
    CCryptFile file(Win("acm2.ovs"));
    ASSERT_EQ(file.Open(0, FALSE, 0), 0);
    EXPECT_EQ(file.GetBlockAlign(), 64u);
    EXPECT_EQ(file.GetSize(), 128u);
    EXPECT_EQ(file.GetFormat()->nAvgBytesPerSec, 176400u);  // PCM out
    Bytes out(64);
    ASSERT_EQ(file.GetBuffer(64, 64, out.data()), 64u);
    Bytes block = PlainBlock(1);
    for (int i = 0; i < 32; ++i) {
      EXPECT_EQ(out[2 * i], block[i]);
      EXPECT_EQ(out[2 * i + 1], block[i]);
    }
    codec.failNext = true;
    SetLastError(0);
    EXPECT_EQ(file.GetBuffer(0, 64, out.data()), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  }
  EXPECT_EQ(codec.made, 1);
  EXPECT_EQ(codec.freed, 1);
  OvcsSetCodec(nullptr);
}
