// The ".ovc3" container: files written, reread by a second container and
// by an independent reader (python's struct module), grown, compacted, and
// opened when cut or hostile.

#include "images/OVC3File.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "images/tests/OVC3StatisticsFake.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;

namespace {

// Reads a container file as its format describes it and prints the
// header fields and every entry: "key type offset size capacity s1 s2".
const char* kPythonReader = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
dirty, hlen, version, area, written, count, unused, invalid = struct.unpack_from('<BHIIIIQB', data, 0)
print('header', dirty, hlen, version, area, written, count, unused, invalid)
pos = hlen
for _ in range(count):
    (length,) = struct.unpack_from('<I', data, pos)
    (n,) = struct.unpack_from('<H', data, pos + 4)
    at = pos + 6 + n
    (c,) = struct.unpack_from('<H', data, at)
    at += 2
    objs = []
    for i in range(c):
        objs.append(struct.unpack_from('<IHQQQQQ', data, at))
        at += 46
    (n2,) = struct.unpack_from('<H', data, at)
    key = data[at + 2: at + 2 + 2 * n2].decode('utf-16-le').rstrip('\0')
    assert length == 13 + 3 * len(key) + 46 * c, 'record length'
    for o in objs:
        assert o[0] == 46
        assert o[2] >= hlen + area, 'object inside the index area'
        assert o[2] + o[3] <= len(data), 'object past the end'
        print('entry', key, o[1], o[2], o[3], o[4], o[5], o[6])
    pos += length
)PY";

// Holds what kPythonReader printed, split into words and kept as text. The header has eight
// fields, from [0] the dirty byte to [7] the invalid byte. An entry runs from [0] key and [1] type
// through offset, size and capacity to the two stamps in [5] and [6].
struct Parsed {
  bool ok = false;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> entries;
};

// Runs the reader in a process of its own, so that COVC3File takes no part in checking its own
// output. The writer has to flush and close the container first. An assert that fails inside the
// script ends python with a nonzero exit code, which arrives here as ok == false.
Parsed ReadWithPython(const fs::path& file) {
  Parsed parsed;
  auto result = sonvera::testing::RunTool({"/usr/bin/python3", "-c", kPythonReader, file.string()});
  parsed.ok = result.exitCode == 0;
  // This failure is not fatal: lines printed before the script stopped are still parsed, so
  // callers assert on ok before they use the entries.
  if (!parsed.ok) ADD_FAILURE() << result.err;
  std::istringstream lines(result.out);
  std::string line;
  while (std::getline(lines, line)) {
    // Splitting at white space works because the keys used with this reader contain none. A blank
    // in a key would shift every field behind it.
    std::istringstream words(line);
    std::vector<std::string> fields;
    std::string word;
    while (words >> word) fields.push_back(word);
    if (fields.empty()) continue;
    // The leading tag is dropped in both branches, so index 0 is the first value after it.
    if (fields[0] == "header")
      parsed.header.assign(fields.begin() + 1, fields.end());
    else
      parsed.entries.emplace_back(fields.begin() + 1, fields.end());
  }
  return parsed;
}

// The bytes depend on size and seed alone, so a test can build the expected content again instead
// of keeping it. With equal seeds a shorter pattern is the beginning of a longer one; objects that
// must be told apart therefore get different seeds.
std::vector<unsigned char> Pattern(std::size_t size, unsigned seed) {
  std::vector<unsigned char> bytes(size);
  std::mt19937 random(seed);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

class OVC3FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test works in a folder named after itself, wiped first, so that a container left by an
    // earlier run is not opened by mistake.
    folder_ = fs::path(sonvera::testing::TestRoot()) / "ovc3" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    file_ = folder_ / "Cache.ovc3";
  }

  std::wstring Win(const fs::path& host) const { return sonvera::win32::HostToMappedPath(host.string()); }
  OvPath Container() const { return OvPath(Win(file_).c_str()); }
  // Media names only serve as keys: none of these tests creates the media file itself, the path
  // merely has to lie in the container's folder.
  OvPath Media(const std::string& name) const { return OvPath(Win(folder_ / name).c_str()); }

  // The result of OpenFile is not checked here, because several tests open damaged files on
  // purpose. They judge the container by what it answers afterwards. Pass create = false to read
  // what is there without making a new file.
  void Open(COVC3File& container, bool create = true) {
    container.Init(Container(), 3, 0x1234, false, 5, 0);
    container.OpenFile(create);
  }

  // Asks for the size first and then reads into a buffer of just that size. An object that is not
  // found gives an empty vector, which fails a comparison with any pattern used here, since those
  // are not empty.
  std::vector<unsigned char> Read(COVC3File& container, const std::string& name, std::uint16_t type) {
    std::uint64_t size = 0;
    if (container.GetObjectSize(Media(name), type, size) != ovc3::kOk) return {};
    std::vector<unsigned char> bytes(size);
    // The count goes in as the room in the buffer and is used afterwards as the number of bytes
    // read.
    std::uint64_t count = size;
    EXPECT_EQ(container.ReadObject(Media(name), type, bytes.data(), count), ovc3::kOk);
    bytes.resize(count);
    return bytes;
  }

  fs::path folder_;
  fs::path file_;
};

TEST_F(OVC3FileTest, WrittenObjectsAreRereadByASecondContainerAndByAnOutsideReader) {
  auto a = Pattern(1000, 1), b = Pattern(3000, 2);
  {
    // The container lives in a block of its own so that it is closed and destroyed before python
    // and the second container open the same file.
    COVC3File container;
    Open(container);
    ASSERT_EQ(container.WriteObject(Media("a.mp3"), 7, a.data(), a.size(), 11, 12), ovc3::kOk);
    ASSERT_EQ(container.WriteObject(Media("b.mp3"), 6, b.data(), b.size(), 21, 22), ovc3::kOk);
    std::uint64_t offset = 0;
    ASSERT_TRUE(container.GetObjectOffset(Media("a.mp3"), 7, offset));
    // The first object starts right behind the header and the reserved index area: 28 + 65,536 =
    // 65,564.
    EXPECT_EQ(offset, 65564u);
    ASSERT_TRUE(container.Flush());
    container.Close(false, true);
  }
  Parsed parsed = ReadWithPython(file_);
  ASSERT_TRUE(parsed.ok);
  ASSERT_EQ(parsed.header.size(), 8u);
  EXPECT_EQ(parsed.header[0], "0");      // clean
  EXPECT_EQ(parsed.header[2], "4");      // version
  EXPECT_EQ(parsed.header[3], "65536");  // index area
  EXPECT_EQ(parsed.header[5], "2");      // entries
  ASSERT_EQ(parsed.entries.size(), 2u);
  EXPECT_EQ(parsed.entries[0], (std::vector<std::string>{"a.mp3", "7", "65564", "1000", "1000", "11", "12"}));
  // The second object follows the first without a gap: 65,564 + 1,000 = 66,564. Size and capacity
  // are equal because neither object has been rewritten.
  EXPECT_EQ(parsed.entries[1], (std::vector<std::string>{"b.mp3", "6", "66564", "3000", "3000", "21", "22"}));

  COVC3File again;
  Open(again, false);
  EXPECT_EQ(Read(again, "a.mp3", 7), a);
  EXPECT_EQ(Read(again, "B.MP3", 6), b);  // keys compare as paths
  std::uint64_t stamp = 0;
  EXPECT_EQ(again.GetSecondStamp(Media("b.mp3"), 6, stamp), ovc3::kOk);
  EXPECT_EQ(stamp, 22u);
  // Two different answers: a.mp3 has an entry but nothing of type 6 in it, while c.mp3 has no
  // entry at all. The stamp variable merely serves as the output for the size.
  EXPECT_EQ(again.GetObjectSize(Media("a.mp3"), 6, stamp), ovc3::kNoObject);
  EXPECT_EQ(again.GetObjectSize(Media("c.mp3"), 7, stamp), ovc3::kNoEntry);
}

// A slot keeps the capacity of its first write. Here a.mp3 gets 500 bytes and b.mp3 the 500 behind
// it; 200 bytes still fit the slot of a.mp3, 800 do not.
TEST_F(OVC3FileTest, ARewriteStaysInItsSlotUnlessItGrows) {
  COVC3File container;
  Open(container);
  auto big = Pattern(500, 3), small = Pattern(200, 4), bigger = Pattern(800, 5);
  ASSERT_EQ(container.WriteObject(Media("a.mp3"), 7, big.data(), big.size(), 0, 0), ovc3::kOk);
  ASSERT_EQ(container.WriteObject(Media("b.mp3"), 7, big.data(), big.size(), 0, 0), ovc3::kOk);
  std::uint64_t before = 0, after = 0;
  container.GetObjectOffset(Media("a.mp3"), 7, before);
  ASSERT_EQ(container.WriteObject(Media("a.mp3"), 7, small.data(), small.size(), 0, 0), ovc3::kOk);
  container.GetObjectOffset(Media("a.mp3"), 7, after);
  EXPECT_EQ(after, before);
  ASSERT_EQ(container.WriteObject(Media("a.mp3"), 7, bigger.data(), bigger.size(), 0, 0), ovc3::kOk);
  container.GetObjectOffset(Media("a.mp3"), 7, after);
  // The old offset plus both 500-byte slots. Growing in place would have run over b.mp3, whose
  // content is checked below.
  EXPECT_EQ(after, before + 1000);  // behind b
  EXPECT_EQ(Read(container, "a.mp3", 7), bigger);
  EXPECT_EQ(Read(container, "b.mp3", 7), big);
}

TEST_F(OVC3FileTest, AnIndexThatOutgrowsItsAreaMovesTheLowestObjectsAway) {
  // Keys of 200 characters make records of 659 bytes: 120 of them need more
  // than the 65,536 bytes a new container reserves.
  std::vector<std::vector<unsigned char>> data;
  {
    COVC3File container;
    Open(container);
    for (int i = 0; i < 120; ++i) {
      data.push_back(Pattern(300 + i, 100 + i));
      // 196 letters and four digits, from 1000 to 1119, make every key exactly 200 characters
      // long, so all records have the same size. 99 records take 65,241 bytes and still fit; the
      // hundredth brings the index to 65,900.
      std::string name = std::string(196, 'k') + std::to_string(1000 + i);
      ASSERT_EQ(container.WriteObject(Media(name), 7, data.back().data(), data.back().size(), i, i), ovc3::kOk);
    }
    ASSERT_TRUE(container.Flush());
    EXPECT_GT(container.GetIndexAreaSize(), 65536u);
    container.Close(false, true);
  }
  Parsed parsed = ReadWithPython(file_);  // asserts no object lies in the index area
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.entries.size(), 120u);
  // The python reader checks where the objects lie, not what they contain. Reading all 120 back
  // shows that the objects that were moved kept their bytes and that their entries point to the
  // new places.
  COVC3File again;
  Open(again, false);
  for (int i = 0; i < 120; ++i)
    EXPECT_EQ(Read(again, std::string(196, 'k') + std::to_string(1000 + i), 7), data[i]) << i;
}

// Ten large objects are removed so that nearly all data bytes are free, and the next flush has to
// rewrite the file. The type 9 object shares an entry with a type 7 object, so its loss must leave
// that entry in place.
TEST_F(OVC3FileTest, FreedSpaceIsCompactedAwayAndTypesAboveEightDoNotSurvive) {
  auto keep = Pattern(4000, 7), foreign = Pattern(100, 8);
  {
    COVC3File container;
    Open(container);
    for (int i = 0; i < 10; ++i) {
      auto bytes = Pattern(40000, 20 + i);
      ASSERT_EQ(container.WriteObject(Media("gone" + std::to_string(i)), 7, bytes.data(), bytes.size(), 0, 0),
                ovc3::kOk);
    }
    ASSERT_EQ(container.WriteObject(Media("keep.mp3"), 7, keep.data(), keep.size(), 5, 6), ovc3::kOk);
    ASSERT_EQ(container.WriteObject(Media("keep.mp3"), 9, foreign.data(), foreign.size(), 0, 0), ovc3::kOk);
    ASSERT_TRUE(container.Flush());
    container.Close(false, true);
  }
  // About 469,664 bytes: 65,564 for header and index area, 400,000 to be removed, and 4,100 to
  // stay. Without the ten objects roughly 69,600 are left, well below a quarter more than 117,000.
  const auto fullSize = fs::file_size(file_);
  {
    COVC3File container;
    Open(container);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(container.RemoveEntry(Media("gone" + std::to_string(i))), ovc3::kOk);
    // Ten objects of 40,000 bytes each. The space stays in the file as unused until the flush.
    EXPECT_EQ(container.GetUnusedBytes(), 400000u);
    EXPECT_TRUE(container.Flush());
  }
  EXPECT_FALSE(fs::exists(folder_ / "Cache.tmp"));
  EXPECT_LT(fs::file_size(file_), fullSize / 4);
  Parsed parsed = ReadWithPython(file_);
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.header[6], "0");  // no unused bytes left
  ASSERT_EQ(parsed.entries.size(), 1u);
  EXPECT_EQ(parsed.entries[0][1], "7");
  COVC3File again;
  Open(again, false);
  EXPECT_EQ(Read(again, "keep.mp3", 7), keep);
  std::uint64_t size = 0;
  // The answer is kNoObject and not kNoEntry, because the type 7 object keeps the entry alive.
  EXPECT_EQ(again.GetObjectSize(Media("keep.mp3"), 9, size), ovc3::kNoObject);
}

TEST_F(OVC3FileTest, FlushingAfterTheLastEntryWentDeletesTheFile) {
  COVC3File container;
  Open(container);
  auto bytes = Pattern(10, 9);
  ASSERT_EQ(container.WriteObject(Media("a.mp3"), 7, bytes.data(), bytes.size(), 0, 0), ovc3::kOk);
  ASSERT_TRUE(container.Flush());
  ASSERT_TRUE(fs::exists(file_));
  ASSERT_EQ(container.RemoveEntry(Media("a.mp3")), ovc3::kOk);
  // The result of this flush is not looked at; what counts is that the file is gone.
  container.Flush();
  EXPECT_FALSE(fs::exists(file_));
}

// A valid container with two entries, as bytes, for the damaged variants.
std::vector<unsigned char> ValidFile(OVC3FileTest* test, const fs::path& file, const std::function<void(COVC3File&)>& open,
                                     const std::function<OvPath(const std::string&)>& media) {
  (void)test;
  {
    COVC3File container;
    // Open and Media are protected members of the fixture, so this free function receives them as
    // callbacks from the test bodies, which may use them.
    open(container);
    auto a = Pattern(700, 31), b = Pattern(900, 32);
    container.WriteObject(media("a.mp3"), 7, a.data(), a.size(), 1, 2);
    container.WriteObject(media("b.mp3"), 7, b.data(), b.size(), 3, 4);
    container.Flush();
    container.Close(false, true);
  }
  std::ifstream in(file, std::ios::binary);
  // Stream buffer iterators take the bytes as they are; formatted reading would skip those that
  // look like white space.
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Stores the value with its lowest byte first, as the format does: 0x7FFFFFFF becomes FF FF FF 7F.
// The vector is not enlarged, so all four bytes from at onwards must already exist.
void Put32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}
void Put64(std::vector<unsigned char>& bytes, std::size_t at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}
void Put16(std::vector<unsigned char>& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<unsigned char>(value);
  bytes[at + 1] = static_cast<unsigned char>(value >> 8);
}

TEST_F(OVC3FileTest, CutAndHostileFilesNeverYieldObjectsOutsideTheFile) {
  auto open = [this](COVC3File& c) { Open(c); };
  auto media = [this](const std::string& n) { return Media(n); };
  const std::vector<unsigned char> valid = ValidFile(this, file_, open, media);
  // The writes in ValidFile are not checked one by one; this size catches a failed one. It also
  // pins the layout the offsets below rely on: 28 + 65,536, then 700 and 900 bytes.
  ASSERT_EQ(valid.size(), 65564u + 1600u);
  // First record at 28: length 4, n 2, "a.mp3\0" 6, count 2, object at 42.
  const std::size_t object = 28 + 4 + 2 + 6 + 2;
  // Each case changes a copy of the valid file in one respect. firstEntrySurvives says whether
  // a.mp3 must still be found after opening.
  struct Case {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> damage;
    bool firstEntrySurvives;
  };
  // Offsets in the file: index area size at 7, entry count at 15, first record at 28 with its
  // object count at 40. Within the object at 42 the offset is at +6, the size at +14 and the
  // capacity at +22. The key length follows the object, at +46.
  const std::vector<Case> cases = {
      {"untouched", [](auto&) {}, true},
      {"cut inside the first object's bytes", [](auto& f) { f.resize(65564 + 300); }, false},
      {"cut inside the index", [](auto& f) { f.resize(100); }, false},
      {"cut inside the header", [](auto& f) { f.resize(20); }, false},
      {"index area larger than the file", [](auto& f) { Put32(f, 7, 0xFFFFFFF0u); }, false},
      {"more entries than the index can hold", [](auto& f) { Put32(f, 15, 0x7FFFFFFFu); }, false},
      {"record length 0", [](auto& f) { Put32(f, 28, 0); }, false},
      {"record length past the index area", [](auto& f) { Put32(f, 28, 0x10000000u); }, false},
      {"object count past the record", [](auto& f) { Put16(f, 28 + 12, 0xFFFF); }, false},
      {"object offset past the end", [](auto& f) { Put64(f, object + 6, 1ull << 40); }, false},
      {"object size past the end", [](auto& f) { Put64(f, object + 14, 1ull << 40); }, false},
      {"object size that wraps around",
       [](auto& f) {
         // The size becomes 2^64 - 101, and added to the offset 65,564 it wraps round to 65,463,
         // which is less than the file length. A plain test of offset + size would accept it. The
         // capacity is raised as well, so that the case does not turn into "capacity below size".
         Put64(f, object + 14, ~0ull - 100);
         Put64(f, object + 22, ~0ull - 100);
       },
       false},
      {"object inside the index area", [](auto& f) { Put64(f, object + 6, 30); }, false},
      {"capacity below size", [](auto& f) { Put64(f, object + 22, 1); }, false},
      {"key length past the record", [](auto& f) { Put16(f, object + 46, 0x7FFF); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> damaged = valid;
    c.damage(damaged);
    {
      // The block closes the stream, which puts the bytes on disk before the container opens the
      // file. Truncating also removes what the previous case left.
      std::ofstream out(file_, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    }
    const auto length = damaged.size();
    COVC3File container;
    Open(container);
    std::uint64_t size = 0, offset = 0;
    const bool found = container.GetObjectSize(Media("a.mp3"), 7, size) == ovc3::kOk;
    EXPECT_EQ(found, c.firstEntrySurvives);
    if (found) {
      ASSERT_TRUE(container.GetObjectOffset(Media("a.mp3"), 7, offset));
      EXPECT_LE(offset + size, length);
      // Only the untouched case gets here; the expected content is built again from the seed used
      // in ValidFile.
      EXPECT_EQ(Read(container, "a.mp3", 7), Pattern(700, 31));
    }
    // Whatever was read, the container takes new objects and keeps them
    // (after a dropped file, writers reopen it with create).
    if (!container.IsOpenFor(true)) container.OpenFile(true);
    auto fresh = Pattern(123, 77);
    ASSERT_EQ(container.WriteObject(Media("new.mp3"), 7, fresh.data(), fresh.size(), 0, 0), ovc3::kOk);
    EXPECT_EQ(Read(container, "new.mp3", 7), fresh);
  }
}

TEST_F(OVC3FileTest, RandomlyDamagedFilesOpenAndReadOnlyInsideTheFile) {
  auto open = [this](COVC3File& c) { Open(c); };
  auto media = [this](const std::string& n) { return Media(n); };
  const std::vector<unsigned char> valid = ValidFile(this, file_, open, media);
  // The fixed seed makes every run damage the files in the same way, so the round number in a
  // failure message is enough to find the case again.
  std::mt19937 random(4711);
  for (int round = 0; round < 300; ++round) {
    std::vector<unsigned char> damaged = valid;
    // Damage the header and index only: the data bytes carry no structure.
    const int hits = 1 + static_cast<int>(random() % 6);
    // The two records of 74 bytes end at 176, so the range of 250 covers the header, the whole
    // index and some of the reserved space behind it.
    for (int h = 0; h < hits; ++h) damaged[random() % 250] = static_cast<unsigned char>(random());
    // About one round in four also cuts the file, to any length from 0 up to one byte less than
    // before.
    if (random() % 4 == 0) damaged.resize(random() % damaged.size());
    {
      std::ofstream out(file_, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    }
    COVC3File container;
    Open(container, false);
    std::wstring name;
    // A file that was dropped, or that cannot be walked, has nothing to check; the round has still
    // shown that opening it ends properly.
    if (container.BeginEnumeration(7) != ovc3::kOk) continue;
    while (container.NextEntry(name) == ovc3::kOk) {
      // The walk gives names relative to the container's folder, while the lookups take full
      // paths.
      OvPath key((Win(folder_) + L"\\" + name).c_str());
      std::uint64_t size = 0, offset = 0;
      if (container.GetObjectSize(key, 7, size) != ovc3::kOk) continue;
      ASSERT_TRUE(container.GetObjectOffset(key, 7, offset));
      ASSERT_LE(size, damaged.size()) << round;
      // Written as a subtraction because offset + size could wrap. The assertion before it
      // guarantees that the size is not larger than the file, so the difference cannot go below
      // zero.
      ASSERT_LE(offset, damaged.size() - size) << round;
    }
  }
}

TEST_F(OVC3FileTest, UntrustedHeadersAreDroppedAndVersionTwoIsRead) {
  auto open = [this](COVC3File& c) { Open(c); };
  auto media = [this](const std::string& n) { return Media(n); };
  const std::vector<unsigned char> valid = ValidFile(this, file_, open, media);
  struct Case {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> change;
    bool kept;
  };
  // Byte 0 is the dirty mark and the version starts at byte 3. Everything else stays valid, so the
  // header alone decides whether the file is kept.
  const std::vector<Case> cases = {
      {"dirty", [](auto& f) { f[0] = 1; }, false},
      {"version 1", [](auto& f) { Put32(f, 3, 1); }, false},
      {"version 2", [](auto& f) { Put32(f, 3, 2); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> changed = valid;
    c.change(changed);
    {
      std::ofstream out(file_, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(changed.data()), static_cast<std::streamsize>(changed.size()));
    }
    COVC3File container;
    Open(container, false);
    std::uint64_t size = 0;
    EXPECT_EQ(container.GetObjectSize(Media("b.mp3"), 7, size) == ovc3::kOk, c.kept);
    // A refused file is also deleted from disk. Opening with create = false matters here, as
    // otherwise a new file could take its place.
    EXPECT_EQ(fs::exists(file_), c.kept);
  }
}

}  // namespace

// The statistics hear of each container opened with a valid header (with
// its entries), of each growth of the index and of each compaction due;
// a new, empty file is no opened container.
TEST_F(OVC3FileTest, TheStatisticsHearOfOpenedContainersGrownIndexesAndCompactions) {
  // Declared outside both blocks, so it outlives the containers that hold its address, and its
  // counts add up over both.
  CountingOvc3Statistics statistics;
  {
    COVC3File container;
    // Set before opening, since opening is itself one of the events reported.
    container.SetStatistics(&statistics);
    Open(container);
    EXPECT_EQ(statistics.counts["opened"], 0);
    for (int i = 0; i < 120; ++i) {
      auto bytes = Pattern(300 + i, i);
      ASSERT_EQ(container.WriteObject(Media(std::string(196, 'k') + std::to_string(1000 + i)), 7, bytes.data(),
                                      bytes.size(), 0, 0),
                ovc3::kOk);
    }
    ASSERT_TRUE(container.Flush());
    container.Close(false, true);
  }
  // Only a lower bound: how many steps the index takes to grow is left open.
  EXPECT_GE(statistics.counts["index grown"], 1);
  EXPECT_EQ(statistics.counts["compaction due"], 0);
  {
    COVC3File container;
    container.SetStatistics(&statistics);
    Open(container, false);
    EXPECT_EQ(statistics.counts["opened"], 1);
    EXPECT_EQ(statistics.counts["entries"], 120);
    // The 100 removed objects hold 34,950 bytes and the remaining 20 only 8,190, so most of the
    // data is unused when the flush decides about compaction.
    for (int i = 0; i < 100; ++i)
      ASSERT_EQ(container.RemoveEntry(Media(std::string(196, 'k') + std::to_string(1000 + i))), ovc3::kOk);
    ASSERT_TRUE(container.Flush());
  }
  EXPECT_EQ(statistics.counts["compaction due"], 1);
  // A container without statistics tells no one.
  const auto before = statistics.counts;
  COVC3File quiet;
  Open(quiet, false);
  // Looking up a missing name adds it to the map, so the copy was taken after the last lookup; the
  // maps can then be compared whole.
  EXPECT_EQ(statistics.counts, before);
}
