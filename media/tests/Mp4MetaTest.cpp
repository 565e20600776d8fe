/*
 * Checks how single iTunes-style items map to the fields of CTagValues, and what the writer makes
 * of those fields in the file. Hand-built files cover the reading rules and compare written items
 * byte for byte. Other tests let ffmpeg, ffprobe and AtomicParsley make the files or read the
 * result, and are skipped where these tools are not installed. The last group also goes through
 * CFileInfoEx, the record form of the same reader and writer. Throughout, items that an edit does
 * not concern have to survive it unchanged.
 */
#include "media/AacMetaData.h"
#include "media/FileInfoEx.h"
#include "media/TagRecord.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "media/tests/Mp4TestFiles.h"
#include "media/tests/TagTestUtil.h"

using namespace mediatest;
using namespace mp4test;

namespace {

class Mp4MetaTest : public ::testing::Test {
 protected:
  std::string dir = ScratchDir("mp4meta");
  std::string Put(const std::string& name, const Bytes& bytes) {
    std::string path = dir + "/" + name;
    WriteBytes(path, bytes);
    return path;
  }
  // ftyp, moov (one table, the items), padding, mdat.
  std::string FileWithItems(const std::string& name, const Bytes& items) {
    return Put(name, Cat({Ftyp(), Atom("moov", Cat({Track(Stco({10, 20})), Udta(items)})), Atom("free", Bytes(200, 0)),
                          Mdat(64)}));
  }
  static CTagValues Read(const std::string& path) {
    CTagValues values;
    EXPECT_TRUE(ReadAacTags(Mapped(path).c_str(), values));
    return values;
  }
  // Copies a whole item including its header, so that it can be compared with a freshly built
  // atom. An item that is not there gives an empty vector, which the tests use to check for
  // absence.
  static Bytes ItemBytes(const Bytes& file, const std::string& code, int occurrence = 0) {
    Found item = FindPath(file, {"moov", "udta", "meta", "ilst", code}, occurrence);
    if (!item.ok) return {};
    return Bytes(file.begin() + long(item.offset), file.begin() + long(item.offset + item.size));
  }
};

TEST_F(Mp4MetaTest, ReadsTheItemsIntoTheValues) {
  // A data atom holds a type number, four more bytes and then the value. Here the tempo has just 2
  // bytes of value, a form the reader must accept beside the longer one.
  Bytes tmpo16 = Atom("tmpo", Atom("data", Cat({Bytes{0, 0, 0, 21}, Bytes(4, 0), Bytes{0, 120}})));
  // The track number is in the second pair of bytes. The 12 behind it is the number of tracks and
  // must not be mixed into the result.
  Bytes trkn = Atom("trkn", Data(0, Bytes{0, 0, 0, 5, 0, 12, 0, 0}));
  // The data atom is 18 bytes long, 8 of header, 8 of type and locale, 2 of value. That the value
  // is 18 as well is a coincidence.
  Bytes gnre = Atom("gnre", Data(0, Bytes{0, 18}));  // 16-bit form: size 18
  Bytes items = Cat({TextItem(C("nam"), "Title \xC3\xA4"), TextItem(C("ART"), "Artist"), TextItem(C("alb"), "Album"),
                     TextItem(C("cmt"), "Note"), TextItem(C("day"), "2009-05-01"), trkn, tmpo16, gnre,
                     Atom("rtng", Data(21, Bytes{0, 0, 0, 204}))});
  CTagValues values = Read(FileWithItems("read.m4a", items));
  EXPECT_EQ(L"Title \u00e4", values.title);
  EXPECT_EQ(L"Artist", values.artist);
  EXPECT_EQ(L"Album", values.album);
  EXPECT_EQ(L"Note", values.comment);
  EXPECT_TRUE(values.hasYear);
  // The year is taken from the front of the date text 2009-05-01.
  EXPECT_EQ(2009, values.year);
  EXPECT_EQ(5, values.track);
  EXPECT_TRUE(values.hasTempo);
  EXPECT_FLOAT_EQ(120.0f, values.tempo);
  EXPECT_EQ(L"Rock", values.genre);  // gnre 18 is number 17
  EXPECT_TRUE(values.hasRating);
  EXPECT_EQ(204, values.ratingRaw);
}

TEST_F(Mp4MetaTest, GenreAndYearEdgeCases) {
  // Each case is a file with a single item, so a flag that is set can come from no other item.
  struct Case {
    Bytes item;
    bool hasGenre;
    std::wstring genre;
    bool hasYear;
  } cases[] = {
      {Atom("gnre", Data(0, Bytes{0, 0, 0, 1})), true, L"Blues", false},
      {Atom("gnre", Data(0, Bytes{0, 0, 0, 0})), true, L"Blues", false},
      {Atom("gnre", Data(0, Bytes{0, 0, 0, 200})), false, L"", false},
      {TextItem(C("day"), "999"), false, L"", false},
      {TextItem(C("day"), "1001"), false, L"", true},
  };
  int i = 0;
  for (const Case& c : cases) {
    // i is raised while the name is built, so the messages below show 1 for g0.m4a.
    CTagValues values = Read(FileWithItems("g" + std::to_string(i++) + ".m4a", c.item));
    EXPECT_EQ(c.hasGenre, values.hasGenre) << i;
    EXPECT_EQ(c.genre, values.genre) << i;
    EXPECT_EQ(c.hasYear, values.hasYear) << i;
  }
}

TEST_F(Mp4MetaTest, UnusableDataGivesEmptyTextAndNoNumber) {
  // The child is called dxta, so the item has no data atom. The title still counts as present,
  // with empty text.
  Bytes badText = Atom(C("nam"), Atom("dxta", Cat({Bytes{0, 0, 0, 1}, Bytes(4, 0), Str("hidden")})));
  // The value has the usual layout, but type 7 is not accepted for a number. Unlike a text, the
  // track then counts as missing.
  Bytes badTrack = Atom("trkn", Data(7, Bytes{0, 0, 0, 9, 0, 0, 0, 0}));
  CTagValues values = Read(FileWithItems("bad.m4a", Cat({badText, badTrack})));
  EXPECT_TRUE(values.hasTitle);
  EXPECT_EQ(L"", values.title);
  EXPECT_FALSE(values.hasTrack);
}

TEST_F(Mp4MetaTest, TrackAndTempoAreWrittenAsEightByteNumbers) {
  Bytes trkn = Atom("trkn", Data(0, Bytes{0, 0, 0, 5, 0, 12, 0, 0}));
  Bytes tmpo16 = Atom("tmpo", Atom("data", Cat({Bytes{0, 0, 0, 21}, Bytes(4, 0), Bytes{0, 90}})));
  std::string path = FileWithItems("num.m4a", Cat({trkn, tmpo16}));
  CTagValues values;
  values.SetTrack(7);
  values.hasTempo = true;
  // The fraction is cut and not rounded: 128.7 is written as 128.
  values.tempo = 128.7f;
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), values));
  Bytes after = ReadBytes(path);
  // The number of tracks, 12 before the edit, is written as 0.
  EXPECT_EQ(Atom("trkn", Data(0, Bytes{0, 0, 0, 7, 0, 0, 0, 0})), ItemBytes(after, "trkn"));
  EXPECT_EQ(Atom("tmpo", Data(0, Bytes{0, 0, 0, 128, 0, 0, 0, 0})), ItemBytes(after, "tmpo"));
  // The tempo grew by 6 bytes: the padding behind moov shrank by as much.
  EXPECT_EQ(208u - 6, FindPath(after, {"free"}).size);
  CTagValues back = Read(path);
  EXPECT_EQ(7, back.track);
  EXPECT_FLOAT_EQ(128.0f, back.tempo);
}

// The lowercase code is read as an artist too. The writer has to reuse the item it finds under
// that code; adding one with the usual code would leave two artists in the file.
TEST_F(Mp4MetaTest, ExistingArtistSpelledLowercaseIsUpdatedNotDoubled) {
  std::string path = FileWithItems("art.m4a", TextItem(C("art"), "Old"));
  CTagValues values;
  values.SetArtist(L"New Artist");
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), values));
  Bytes after = ReadBytes(path);
  EXPECT_TRUE(ItemBytes(after, C("ART")).empty());
  EXPECT_EQ(TextItem(C("art"), "New Artist"), ItemBytes(after, C("art")));
  EXPECT_EQ(L"New Artist", Read(path).artist);
}

// Runs three writes on one file. The cover may change in the last one alone, where the picture is
// marked as changed and also has a format the file can hold.
TEST_F(Mp4MetaTest, CoverIsWrittenOnlyWhenChangedAndJpegOrPng) {
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
  std::string path = FileWithItems("cover.m4a", Atom("covr", Data(13, jpeg)));
  Bytes before = ReadBytes(path);

  CTagValues unchanged;
  unchanged.picture = {0x89, 'P', 'N', 'G'};
  unchanged.pictureFormat = 6;
  unchanged.pictureChanged = false;
  // The title gives the write something to do, so that an unchanged cover is not just the result
  // of an idle call.
  unchanged.SetTitle(L"T");
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), unchanged));
  EXPECT_EQ(ItemBytes(before, "covr"), ItemBytes(ReadBytes(path), "covr"));

  CTagValues gif = unchanged;
  // The picture bytes are the same as before, so it is the format number that decides. The call
  // still succeeds, because the title can be written.
  gif.pictureFormat = 5;
  gif.pictureChanged = true;
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), gif));
  EXPECT_EQ(ItemBytes(before, "covr"), ItemBytes(ReadBytes(path), "covr"));

  CTagValues png = unchanged;
  png.pictureChanged = true;
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), png));
  // JPEG data carries the type 13 and PNG data the type 14, so the type has to change together
  // with the bytes. Format 6 on reading back is derived from it.
  EXPECT_EQ(Atom("covr", Data(14, png.picture)), ItemBytes(ReadBytes(path), "covr"));
  CTagValues back = Read(path);
  EXPECT_EQ(png.picture, back.picture);
  EXPECT_EQ(6, back.pictureFormat);
}

TEST_F(Mp4MetaTest, UnchangedItemsAreKeptByteForByte) {
  // A second data atom behind the first (a second picture) and a freeform
  // item the program does not know survive an edit of the title.
  Bytes twoPictures = Atom("covr", Cat({Data(13, Bytes{0xFF, 0xD8, 1}), Data(14, Bytes{0x89, 'P', 2})}));
  Bytes freeform = Atom("----", Cat({Atom("mean", Str("\0\0\0\0com.apple.iTunes")), Atom("name", Str("\0\0\0\0X"))}));
  std::string path = FileWithItems("keep.m4a", Cat({twoPictures, freeform, TextItem(C("nam"), "Old")}));
  CTagValues values;
  values.SetTitle(L"New");
  values.SetYear(2011);
  values.yearOnly = true;  // only a complete date is written
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), values));
  Bytes after = ReadBytes(path);
  EXPECT_EQ(twoPictures, ItemBytes(after, "covr"));
  EXPECT_EQ(freeform, ItemBytes(after, "----"));
  // The year is set, but yearOnly holds it back, so no day item may appear.
  EXPECT_TRUE(ItemBytes(after, C("day")).empty());
  EXPECT_EQ(L"New", Read(path).title);
}

// Writes items into files that ffmpeg made and checks them with ffprobe and
// AtomicParsley; the audio must still decode.
class Mp4MetaInteropTest : public Mp4MetaTest,
                           public ::testing::WithParamInterface<std::vector<std::string>> {};

// The parameter is a complete ffmpeg command that ends with a bare file name. The test puts the
// scratch directory in front of that name, runs the command, writes the tags and then asks public
// tools about the result.
TEST_P(Mp4MetaInteropTest, ItemsAreReadByPublicToolsAndTheFilePlays) {
  if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  // Copied because the last element is replaced below, while the parameter itself is const.
  std::vector<std::string> make = GetParam();
  std::string path = dir + "/" + make.back();
  make.back() = path;
  ToolResult made = RunTool(make);
  ASSERT_EQ(0u, made.exitCode) << made.output;

  CTagValues values;
  values.SetTitle(L"Sch\u00f6ne Gr\u00fc\u00dfe");
  values.SetArtist(L"The Testers");
  values.SetAlbum(L"Atoms");
  values.SetComment(L"written by the tag writer");
  values.SetGenre(L"Chamber Music");
  values.SetTrack(9);
  values.SetYear(2024);
  values.hasTempo = true;
  values.tempo = 99.0f;
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), values));
  // Shows that the writer removed its temporary file, whether it worked in place or through a
  // copy.
  EXPECT_EQ(1u, ListDir(dir).size());

  // ffprobe prints one TAG:key=value line for each item, which the loop searches for. The title
  // also shows that text beyond ASCII was written as UTF-8.
  ToolResult probe = RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1", path});
  ASSERT_EQ(0u, probe.exitCode) << probe.output;
  for (const char* expected : {"TAG:title=Sch\xC3\xB6ne Gr\xC3\xBC\xC3\x9F" "e", "TAG:artist=The Testers",
                               "TAG:album=Atoms", "TAG:comment=written by the tag writer", "TAG:genre=Chamber Music",
                               "TAG:track=9", "TAG:date=2024"}) {
    EXPECT_NE(std::string::npos, probe.output.find(expected)) << expected << "\n" << probe.output;
  }
  ToolResult decode = RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"});
  EXPECT_EQ(0u, decode.exitCode) << decode.output;
  // At this log level ffmpeg prints errors only. Chunk offsets that were shifted wrongly would
  // send the decoder to the wrong bytes and show up here.
  EXPECT_EQ("", decode.output);
  if (HaveTool("AtomicParsley")) {
    ToolResult ap = RunTool({"AtomicParsley", path, "-t"});
    EXPECT_NE(std::string::npos, ap.output.find("\"\xC2\xA9" "ART\" contains: The Testers")) << ap.output;
    // Every integer item is written as an 8-byte number, which AtomicParsley
    // shows in hex for tmpo.
    EXPECT_NE(std::string::npos, ap.output.find("\"tmpo\" contains: hex 0x00000063")) << ap.output;
    EXPECT_NE(std::string::npos, ap.output.find("\"trkn\" contains: 9")) << ap.output;
  }
  CTagValues back = Read(path);
  EXPECT_EQ(values.title, back.title);
  EXPECT_EQ(values.genre, back.genre);
}

// The two commands differ in where moov ends up, which decides how the writer has to work.
INSTANTIATE_TEST_SUITE_P(
    Mp4MetaLayouts, Mp4MetaInteropTest,
    ::testing::Values(
        // moov behind the audio, with ffmpeg's own items: in place.
        std::vector<std::string>{"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a",
                                 "aac", "-b:a", "64k", "-metadata", "title=Old", "-metadata", "artist=Old",
                                 "tail.m4a"},
        // moov in front of interleaved audio and video: the media moves and
        // every chunk offset is shifted.
        std::vector<std::string>{"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-f",
                                 "lavfi", "-i", "color=c=blue:s=16x16:d=3:r=5", "-c:a", "aac", "-b:a", "64k", "-c:v",
                                 "mpeg4", "-movflags", "+faststart", "front.mp4"}),
    [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so the file name
      // with its dot cannot be used directly.
      return info.param.back() == "tail.m4a" ? std::string("MoovAtEnd") : std::string("MoovInFront");
    });

}  // namespace

namespace {

// Reads a hand-built file into a CFileInfoEx, changes the title there and writes the record back.
// ffmpeg supplies a real JPEG because the record takes the picture through its own picture class.
TEST_F(Mp4MetaTest, RecordFormReadsIntoTheRecordAndWritesItBack) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg makes the cover picture";
  std::string cover = dir + "/cover.jpg";
  ASSERT_EQ(0u, RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=8x8", "-frames:v", "1", cover})
                    .exitCode);
  Bytes jpeg = ReadBytes(cover);
  std::remove(cover.c_str());
  Bytes items = Cat({TextItem(C("nam"), "Record Title"), TextItem(C("ART"), "Record Artist"),
                     Atom("tmpo", Data(21, Bytes{0, 0, 0, 96})), Atom("gnre", Data(0, Bytes{0, 0, 0, 9})),
                     Atom("rtng", Data(21, Bytes{0, 0, 0, 153})), Atom("covr", Data(13, jpeg))});
  std::string path = FileWithItems("record.m4a", items);
  CFileInfoEx record;
  record.SetPathText(Mapped(path).c_str());
  // Starts as false, so that a true can come from the call alone.
  bool delivered = false;
  ASSERT_TRUE(ReadAacTags(&record, &delivered));
  EXPECT_TRUE(delivered);
  EXPECT_EQ(std::wstring(L"Record Title"), static_cast<const wchar_t*>(record.GetTitle()));
  EXPECT_EQ(std::wstring(L"Record Artist"), static_cast<const wchar_t*>(record.GetArtist()));
  EXPECT_TRUE(record.HasTempo());
  EXPECT_FLOAT_EQ(96.0f, record.GetTempo());
  EXPECT_EQ(std::wstring(L"Jazz"), static_cast<const wchar_t*>(record.GetGenre()));  // gnre 9 is number 8
  EXPECT_EQ(153, record.GetRating().GetRatingByte());
  EXPECT_TRUE(record.GetPicture().HasPicture());
  // Data type 13 in the file has to arrive as the JPEG format of the picture class.
  EXPECT_EQ(DWORD(CEasyPicViewer::eJpeg), record.GetPicture().GetFormat());

  record.SetTitle(L"Changed through the record");
  // The path and values are the same for both attempts; the file type alone makes the first one
  // fail.
  record.SetFileType(CFileInfo::eTypeMp3);
  EXPECT_FALSE(WriteAacTags(&record));  // only type 34 is an AAC file
  record.SetFileType(CFileInfo::eTypeAac);
  ASSERT_TRUE(WriteAacTags(&record));
  CTagValues back = Read(path);
  EXPECT_EQ(L"Changed through the record", back.title);
  // The artist was read from the file and not edited, so it has to come back as it was.
  EXPECT_EQ(L"Record Artist", back.artist);
}

}  // namespace

namespace {

// Edits a file whose items and padding were laid out by another program. The values set just title
// and album; composer, artist and artwork have to come through without being named.
TEST_F(Mp4MetaTest, EditsWhatAtomicParsleyWrote) {
  if (!HaveTool("ffmpeg") || !HaveTool("ffprobe") || !HaveTool("AtomicParsley"))
    GTEST_SKIP() << "ffmpeg and AtomicParsley are needed";
  // Audio and video, so that the chunk tables have several entries: the
  // edit below moves the media data.
  std::string path = dir + "/ap.mp4";
  ASSERT_EQ(0u, RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=300:duration=2", "-f", "lavfi",
                         "-i", "color=c=red:s=16x16:d=2:r=5", "-c:a", "aac", "-b:a", "48k", "-c:v", "mpeg4", path})
                    .exitCode);
  // AtomicParsley's own layout: its items, a covr and free padding of its own.
  std::string cover = dir + "/c.png";
  ASSERT_EQ(0u, RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=green:s=4x4", "-frames:v", "1", cover})
                    .exitCode);
  ToolResult tagged = RunTool({"AtomicParsley", path, "--title", "AP title", "--artist", "AP artist", "--composer",
                               "AP composer", "--artwork", cover, "--overWrite"});
  ASSERT_EQ(0u, tagged.exitCode) << tagged.output;
  // The picture is inside the file by now. The picture file has to go, or the count at the end
  // would find two files.
  std::remove(cover.c_str());
  CTagValues before = Read(path);
  EXPECT_EQ(L"AP title", before.title);
  // An empty picture here would let the comparison after the edit pass without proving anything.
  ASSERT_FALSE(before.picture.empty());

  CTagValues values;
  values.SetTitle(L"Our title, a good deal longer than the one before");
  values.SetAlbum(L"Our album");
  ASSERT_TRUE(WriteAacTags(Mapped(path).c_str(), values));
  ToolResult ap = RunTool({"AtomicParsley", path, "-t"});
  EXPECT_NE(std::string::npos, ap.output.find("contains: Our title, a good deal longer than the one before")) << ap.output;
  EXPECT_NE(std::string::npos, ap.output.find("\"\xC2\xA9wrt\" contains: AP composer")) << ap.output;
  EXPECT_NE(std::string::npos, ap.output.find("\"\xC2\xA9" "ART\" contains: AP artist")) << ap.output;
  EXPECT_NE(std::string::npos, ap.output.find("covr")) << ap.output;
  ToolResult decode = RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"});
  EXPECT_EQ(0u, decode.exitCode) << decode.output;
  EXPECT_EQ("", decode.output);
  CTagValues after = Read(path);
  EXPECT_EQ(before.picture, after.picture);
  // Has to come before single.m4a is made, which would raise the count.
  EXPECT_EQ(1u, ListDir(dir).size());

  // Audio alone in one chunk: its single-entry table cannot be shifted, so
  // an edit that would move the media data is refused and nothing changes.
  std::string single = dir + "/single.m4a";
  // The faststart flag puts moov in front of the audio, so that an edit without enough padding has
  // to move the media data.
  ASSERT_EQ(0u, RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=300:duration=1", "-c:a", "aac",
                         "-movflags", "+faststart", single})
                    .exitCode);
  Bytes original = ReadBytes(single);
  EXPECT_FALSE(WriteAacTags(Mapped(single).c_str(), values));
  EXPECT_EQ(original, ReadBytes(single));
}

}  // namespace
