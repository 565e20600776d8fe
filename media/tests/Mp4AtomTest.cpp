/*
 * Checks how WriteAacTags changes the atom tree of an MP4 file when a title grows or shrinks. Each
 * test builds a small file from atoms, writes a title and then looks at the order, sizes and
 * offsets of the atoms. A change in size is taken up by free atoms where possible; otherwise 2056
 * bytes of padding are added, and if media data lies behind them, the stco and co64 tables have to
 * move by as much. Files that cannot be changed in this way must be refused and stay byte for byte
 * the same.
 */
#include "media/AacAtom.h"

#include <gtest/gtest.h>

#include "media/AacMetaData.h"
#include "media/tests/Mp4TestFiles.h"
#include "media/tests/TagTestUtil.h"

using namespace mediatest;
using namespace mp4test;

namespace {

class Mp4AtomTest : public ::testing::Test {
 protected:
  // Several tests count the files in here afterwards, to show that no temporary copy was left
  // behind.
  std::string dir = ScratchDir("mp4atom");
  std::string Put(const std::string& name, const Bytes& bytes) {
    std::string path = dir + "/" + name;
    WriteBytes(path, bytes);
    return path;
  }
  // Widens char by char, which is right for ASCII titles like the ones used here. TitleOf narrows
  // in the same way.
  static CTagValues Title(const std::string& title) {
    CTagValues values;
    values.SetTitle(std::wstring(title.begin(), title.end()));
    return values;
  }
  static std::string TitleOf(const std::string& path) {
    CTagValues values;
    EXPECT_TRUE(ReadAacTags(Mapped(path).c_str(), values));
    return std::string(values.title.begin(), values.title.end());
  }
};

// Follows two edits of one file: the first has no padding to use and has to make room, the second
// lives off the room that the first one made.
TEST_F(Mp4AtomTest, FirstEditInsertsPaddingAndShiftsChunkOffsets) {
  // ftyp, moov, mdat without free: the media data moves by exactly 2056.
  Bytes moov = Atom("moov", Track(Stco({100, 200, 300})));
  Bytes file = Cat({Ftyp(), moov, Mdat(600)});
  std::string path = Put("a.m4a", file);
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), Title("Hello")));
  Bytes after = ReadBytes(path);
  EXPECT_EQ((std::vector<std::string>{"ftyp", "moov", "free", "mdat"}), TopLevel(after));
  // The padding atom is 2056 bytes, 8 of header and 2048 of zeros. The bytes by which moov grows
  // are taken out of it, so the file grows by 2056 whatever the length of the title.
  EXPECT_EQ(file.size() + 2056, after.size());
  Found stco = FindPath(after, {"moov", "trak", "mdia", "minf", "stbl", "stco"});
  ASSERT_TRUE(stco.ok);
  // In an stco atom the entry count is at +12, behind the header and four bytes of version and
  // flags. The 4-byte entries follow from +16, so the third one is at +24.
  EXPECT_EQ(3u, GetBe32(after, stco.offset + 12));
  EXPECT_EQ(100u + 2056, GetBe32(after, stco.offset + 16));
  EXPECT_EQ(300u + 2056, GetBe32(after, stco.offset + 24));
  Found mdat = FindPath(after, {"mdat"});
  Found oldMdat = FindPath(file, {"mdat"});
  EXPECT_EQ(oldMdat.offset + 2056, mdat.offset);
  EXPECT_TRUE(std::equal(file.begin() + long(oldMdat.offset), file.end(), after.begin() + long(mdat.offset)));
  EXPECT_EQ("Hello", TitleOf(path));
  EXPECT_EQ(1u, ListDir(dir).size());  // no temporary file left

  // A later growth of 10 bytes comes out of the padding, in place.
  Found freeAtom = FindPath(after, {"free"});
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), Title("Hello0123456789")));
  Bytes again = ReadBytes(path);
  EXPECT_EQ(after.size(), again.size());
  Found freeAgain = FindPath(again, {"free"});
  EXPECT_EQ(freeAtom.size - 10, freeAgain.size);
  EXPECT_EQ(mdat.offset, FindPath(again, {"mdat"}).offset);
  // The media data stayed in place in the second edit, so the offsets must not be shifted a second
  // time.
  EXPECT_EQ(GetBe32(after, stco.offset + 16), GetBe32(again, FindPath(again, {"moov", "trak", "mdia", "minf", "stbl", "stco"}).offset + 16));
  EXPECT_EQ("Hello0123456789", TitleOf(path));
}

// Nothing but padding follows moov here, so the file can be changed in place and the chunk offsets
// stay valid as they are.
TEST_F(Mp4AtomTest, MoovBehindMediaDataGetsPaddingAppendedInPlace) {
  Bytes file = Cat({Ftyp(), Mdat(300), Atom("moov", Track(Stco({40, 140})))});
  std::string path = Put("b.m4a", file);
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), Title("Song")));
  Bytes after = ReadBytes(path);
  EXPECT_EQ((std::vector<std::string>{"ftyp", "mdat", "moov", "free"}), TopLevel(after));
  EXPECT_EQ(file.size() + 2056, after.size());
  Found stco = FindPath(after, {"moov", "trak", "mdia", "minf", "stbl", "stco"});
  EXPECT_EQ(40u, GetBe32(after, stco.offset + 16));  // media data did not move
  // 308 is the size of the mdat atom, 8 bytes of header and 300 of data.
  size_t mdatEnd = FindPath(file, {"mdat"}).offset + 308;
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + long(mdatEnd), after.begin()));
  EXPECT_EQ("Song", TitleOf(path));
}

// With moov in front, the first edit would have to shift the chunk offsets. A table with a single
// entry rules that out, so the whole write is refused. This is why the other tests use at least
// two entries.
TEST_F(Mp4AtomTest, SingleEntryChunkTableRefusesTheCopy) {
  Bytes file = Cat({Ftyp(), Atom("moov", Track(Stco({60}))), Mdat(100)});
  std::string path = Put("c.m4a", file);
  EXPECT_FALSE(WriteAacTags(Mapped(path).c_str(), Title("X")));
  EXPECT_EQ(file, ReadBytes(path));
  EXPECT_EQ(1u, ListDir(dir).size());
}

TEST_F(Mp4AtomTest, AChunkOffsetTheShiftWouldWrapRefusesTheCopy) {
  // The padding moves the media data by 2056 bytes: an offset within 2056
  // of 2^32 cannot follow in a 32-bit table, however the other tables fare.
  const uint32_t nearTheEnd = 0xFFFFFFFFu - 1000;
  // In the second layout a co64 table that could be shifted comes first. The write must still be
  // refused as a whole, with nothing of the first table's shift left in the file.
  for (const Bytes& tables : {Track(Stco({100, nearTheEnd})),
                              Cat({Track(Co64({100, 200})), Track(Stco({100, nearTheEnd}))})}) {
    Bytes file = Cat({Ftyp(), Atom("moov", tables), Mdat(100)});
    std::string path = Put("wrap.m4a", file);
    EXPECT_FALSE(WriteAacTags(Mapped(path).c_str(), Title("Z")));
    EXPECT_EQ(file, ReadBytes(path));
    EXPECT_EQ(1u, ListDir(dir).size());
  }
  // The last offset that still fits is shifted.
  Bytes fits = Cat({Ftyp(), Atom("moov", Track(Stco({100, 0xFFFFFFFFu - 2056}))), Mdat(100)});
  std::string path = Put("fits.m4a", fits);
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), Title("Z")));
  Bytes after = ReadBytes(path);
  Found stco = FindPath(after, {"moov", "trak", "mdia", "minf", "stbl", "stco"});
  ASSERT_TRUE(stco.ok);
  // 0xFFFFFFFF - 2056 lands exactly on the largest 32-bit value.
  EXPECT_EQ(0xFFFFFFFFu, GetBe32(after, stco.offset + 20));
}

TEST_F(Mp4AtomTest, SixtyFourBitChunkTablesAreShiftedToo) {
  Bytes file = Cat({Ftyp(), Atom("moov", Cat({Track(Stco({70, 80})), Track(Co64({0x100000000ULL, 90}))})), Mdat(64)});
  std::string path = Put("d.m4a", file);
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), Title("Y")));
  Bytes after = ReadBytes(path);
  Found co64 = FindPath(after, {"moov", "trak", "mdia", "minf", "stbl", "co64"}, 0);
  // The second trak holds co64: find it through the second trak.
  size_t at = FindPath(after, {"moov"}).offset + 8;
  at += GetBe32(after, at);  // skip the first trak
  // Offsets found in this slice count from the start of the second trak, so they are used with the
  // slice and not with the whole file.
  Bytes second(after.begin() + long(at), after.begin() + long(at + GetBe32(after, at)));
  co64 = FindPath(second, {"trak", "mdia", "minf", "stbl", "co64"});
  ASSERT_TRUE(co64.ok);
  // The co64 entries have 8 bytes, high half first. 0x100000000 + 2056 keeps a high half of 1 and
  // gets a low half of 2056; the second entry's low half is at +28.
  EXPECT_EQ(1u, GetBe32(second, co64.offset + 16));
  EXPECT_EQ(2056u, GetBe32(second, co64.offset + 20));
  EXPECT_EQ(90u + 2056, GetBe32(second, co64.offset + 28));
}

TEST_F(Mp4AtomTest, UnsafeFilesAreRefusedAndLeftAlone) {
  Bytes moov = Atom("moov", Track(Stco({100, 200})));
  // In the MP4 format a size of 0 means that the atom runs to the end of the file, and a size of 1
  // that a 64-bit size follows. The writer handles neither and has to refuse both.
  Bytes sizeZero = Cat({Ftyp(), moov, Bytes{0, 0, 0, 0, 'm', 'd', 'a', 't', 1, 2, 3, 4}});
  Bytes sizeOne = Cat({Ftyp(), moov, Bytes{0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0, 0, 0, 0, 0, 0, 16}});
  Bytes truncated = Cat({Ftyp(), moov, Mdat(100)});
  // The mdat atom still claims 108 bytes, but 10 of them are gone.
  truncated.resize(truncated.size() - 10);
  Bytes trailing = Cat({Ftyp(), moov, Mdat(100), Bytes{1, 2, 3}});
  // The size has its top bit set, which would be negative as a signed number, and the file holds
  // just 40 of those bytes.
  Bytes huge = Cat({Ftyp(), moov, Bytes{0x80, 0, 0, 0, 'm', 'd', 'a', 't'}, Bytes(32, 0)});
  // A child size of 3 is less than the atom's own 8-byte header, so walking the list by it would
  // lead nowhere useful.
  Bytes badChild = Cat({Ftyp(), Atom("moov", Cat({Atom("trak", Bytes{0, 0, 0, 3, 'x', 'x', 'x', 'x'})})), Mdat(40)});
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {{"zero.m4a", sizeZero}, {"one.m4a", sizeOne},   {"cut.m4a", truncated},
               {"tail.m4a", trailing}, {"huge.m4a", huge},    {"child.m4a", badChild}};
  for (const Case& c : cases) {
    std::string path = Put(c.name, c.bytes);
    EXPECT_FALSE(WriteAacTags(Mapped(path).c_str(), Title("Nope"))) << c.name;
    EXPECT_EQ(c.bytes, ReadBytes(path)) << c.name;
  }
  // One file for each case and no temporary file beside them.
  EXPECT_EQ(6u, ListDir(dir).size());
}

TEST_F(Mp4AtomTest, GrowthTooLargeForFreeIsNotPartlyAbsorbed) {
  // A free atom with 4 bytes of padding behind the item list cannot take 20.
  Bytes items = TextItem(C("nam"), "ab");
  Bytes moov = Atom("moov", Cat({Track(Stco({10, 20})), Udta(items), Atom("free", Bytes(4, 0))}));
  Bytes file = Cat({Ftyp(), Mdat(50), moov});
  std::string path = Put("e.m4a", file);
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), Title("ab01234567890123456789")));
  Bytes after = ReadBytes(path);
  // The small free atom inside moov is unchanged; the top-level padding
  // appended behind moov took the growth.
  Found innerFree = FindPath(after, {"moov", "free"});
  ASSERT_TRUE(innerFree.ok);
  EXPECT_EQ(12u, innerFree.size);
  EXPECT_EQ((std::vector<std::string>{"ftyp", "mdat", "moov", "free"}), TopLevel(after));
  // The title grows from 2 to 22 characters, and all 20 bytes come out of the new padding. Had the
  // inner atom given its 4 bytes, it would be smaller and this one larger.
  EXPECT_EQ(2056u - 20, FindPath(after, {"free"}).size);
}

// There are two free atoms that could take the difference, one inside the item list and one behind
// moov. The title goes from 17 to 5 characters, and the nearer atom must take all 12 bytes while
// the outer one keeps its 108.
TEST_F(Mp4AtomTest, ShrinkIsAbsorbedByTheFirstFreeBehindTheItem) {
  Bytes items = Cat({TextItem(C("nam"), "a long title here"), Atom("free", Bytes(8, 0)), TextItem(C("alb"), "x")});
  Bytes file = Cat({Ftyp(), Atom("moov", Cat({Track(Stco({10, 20})), Udta(items)})), Atom("free", Bytes(100, 0)), Mdat(40)});
  std::string path = Put("f.m4a", file);
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), Title("short")));
  Bytes after = ReadBytes(path);
  EXPECT_EQ(file.size(), after.size());
  Found inner = FindPath(after, {"moov", "udta", "meta", "ilst", "free"});
  ASSERT_TRUE(inner.ok);
  EXPECT_EQ(16u + 12, inner.size);  // grew by the 12 bytes the title lost
  EXPECT_EQ(108u, FindPath(after, {"free"}).size);
  EXPECT_EQ("short", TitleOf(path));
}

TEST_F(Mp4AtomTest, UnabsorbedShrinkInPlaceLeavesNoStaleTail) {
  // A top-level free in front of the media data is never used, and moov is
  // last: a shorter title makes the file shorter.
  Bytes moov = Atom("moov", Cat({Track(Stco({40, 50})), Udta(TextItem(C("nam"), "a rather long title"))}));
  Bytes file = Cat({Ftyp(), Atom("free", Bytes(8, 0)), Mdat(100), moov});
  std::string path = Put("shrink.m4a", file);
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), Title("tiny")));
  Bytes after = ReadBytes(path);
  // The title drops from 19 to 4 characters, so 15 bytes fewer.
  EXPECT_EQ(file.size() - 15, after.size());
  EXPECT_EQ((std::vector<std::string>{"ftyp", "free", "mdat", "moov"}), TopLevel(after));
  // moov must end exactly at the end of the file; old bytes left there would look like another
  // atom to the next reader.
  EXPECT_EQ(after.size(), FindPath(after, {"moov"}).offset + FindPath(after, {"moov"}).size);
  EXPECT_EQ("tiny", TitleOf(path));
}

// The new meta atom has to go in front of the end mark, since a reader that stops at the mark
// would not see anything behind it.
TEST_F(Mp4AtomTest, QuickTimeChildListEndMarkIsKept) {
  // A udta whose child list ends with a 32-bit 0, as QuickTime writes it.
  Bytes udta = Atom("udta", Cat({Atom("name", Str("clip")), Bytes(4, 0)}));
  Bytes file = Cat({Ftyp(), Mdat(64), Atom("moov", Cat({Track(Stco({20, 30})), udta}))});
  std::string path = Put("qt.m4a", file);
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), Title("Clip")));
  Bytes after = ReadBytes(path);
  Found udtaAfter = FindPath(after, {"moov", "udta"});
  ASSERT_TRUE(udtaAfter.ok);
  // name, the new meta, then the end mark.
  EXPECT_EQ(Bytes(4, 0), Bytes(after.begin() + long(udtaAfter.offset + udtaAfter.size - 4),
                               after.begin() + long(udtaAfter.offset + udtaAfter.size)));
  EXPECT_TRUE(FindPath(after, {"moov", "udta", "meta", "ilst"}).ok);
  EXPECT_EQ("Clip", TitleOf(path));
  // Bytes other than zeros behind the last child are not understood.
  Bytes odd = Cat({Ftyp(), Mdat(64), Atom("moov", Cat({Track(Stco({20, 30})), Atom("udta", Bytes{1, 2, 3})}))});
  std::string oddPath = Put("odd.m4a", odd);
  EXPECT_FALSE(WriteAacTags(Mapped(oddPath).c_str(), Title("x")));
  EXPECT_EQ(odd, ReadBytes(oddPath));
}

TEST_F(Mp4AtomTest, NewAtomsCarryTheirDefaultBytes) {
  // Collects what an atom writes. It ignores the given offset and appends, and Tell follows the
  // number of bytes so far. It lives on the stack, so AddRef and Release just return 1 and free
  // nothing.
  struct Out final : IAACMetaDataWriteFile {
    Bytes bytes;
    bool Seek(LONGLONG) override { return true; }
    LONGLONG Tell() override { return LONGLONG(bytes.size()); }
    LONGLONG Read(void*, LONGLONG, LONGLONG) override { return 0; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    LONGLONG GetLength() override { return LONGLONG(bytes.size()); }
    LONGLONG Write(const void* b, LONGLONG, LONGLONG n) override {
      bytes.insert(bytes.end(), (const BYTE*)b, (const BYTE*)b + n);
      return n;
    }
  };
  struct Expect {
    const char* type;
    Bytes bytes;
  } cases[] = {
      {"ftyp", Cat({Bytes{0, 0, 0, 32}, Str("ftypM4A "), Bytes(4, 0), Str("M4A mp42isom"), Bytes(4, 0)})},
      {"hdlr", Cat({Bytes{0, 0, 0, 34}, Str("hdlr"), Bytes(8, 0), Str("mdirappl"), Bytes(8, 0), Bytes{0x00, 0x7E}})},
      {"meta", Cat({Bytes{0, 0, 0, 12}, Str("meta"), Bytes(4, 0)})},
      {"free", Cat({Bytes{0, 0, 8, 8}, Str("free"), Bytes(2048, 0)})},
  };
  // The size at the front of each expected block counts the whole atom; for free that is 0x0808,
  // or 2056. Write must return the same number.
  for (const Expect& e : cases) {
    IAACAtom* atom = CreateAtom(e.type);
    // Takes a reference before the atom is used; the Release at the end of the round gives it
    // back.
    atom->AddRef();
    Out out;
    EXPECT_EQ(LONGLONG(e.bytes.size()), atom->Write(&out)) << e.type;
    EXPECT_EQ(e.bytes, out.bytes) << e.type;
    atom->Release();
  }
}

TEST_F(Mp4AtomTest, DeepNestingIsReadWithoutRecursingForever) {
  Bytes inner = Atom("udta", {});
  // Wraps from the inside out, each round adding one 8-byte header. The result is 3001 nested udta
  // atoms in about 24 KB, so the depth and not the size is what tests the reader.
  for (int i = 0; i < 3000; ++i) inner = Atom("udta", inner);
  Bytes file = Cat({Ftyp(), Atom("moov", inner), Mdat(16)});
  std::string path = Put("deep.m4a", file);
  CTagValues values;
  EXPECT_TRUE(ReadAacTags(Mapped(path).c_str(), values));
  EXPECT_FALSE(values.hasTitle);
}

TEST_F(Mp4AtomTest, MissingAndForeignFilesFailWithoutCreatingAnything) {
  CTagValues values;
  EXPECT_FALSE(ReadAacTags(Mapped(dir + "/missing.m4a").c_str(), values));
  EXPECT_FALSE(WriteAacTags(Mapped(dir + "/missing.m4a").c_str(), Title("x")));
  // The content is a chain of atoms like in the other tests, but the name ends in .mp3. The file
  // must come through unchanged.
  std::string mp3 = Put("song.mp3", Cat({Ftyp(), Atom("moov", {}), Mdat(8)}));
  Bytes before = ReadBytes(mp3);
  EXPECT_FALSE(WriteAacTags(Mapped(mp3).c_str(), Title("x")));
  EXPECT_EQ(before, ReadBytes(mp3));
  EXPECT_EQ(1u, ListDir(dir).size());
}

}  // namespace
