/*
 * Edits real FLAC files through CFLACMetaDataEditor and judges the result with outside tools, so
 * the editor is not checked by its own reader alone. MakeFlac builds a file in the scratch
 * directory, a CTagValues or CFileInfo record supplies the new values, and the helpers then read
 * back comments, block order and audio position. Some cases reach the editor through
 * CWriteContentInfo instead, whose editor registration is process-wide and has to be set before
 * and cleared after use. The failure cases check that file and directory stay unchanged.
 */
#include "conversion/FLACMetaDataEditor.h"
#include "conversion/WriteBackEditors.h"
#include "media/WriteContentInfo.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "conversion/tests/ConversionTestUtil.h"
#include "media/FileInfo.h"
#include "platform/win32/base/Errors.h"

using namespace convtest;

namespace {

// Where the audio frames begin: behind the last metadata block.
size_t AudioOffset(const std::string& bytes) {
  // The result npos means that the stream marker is missing or the block chain runs past the end
  // of the bytes.
  if (bytes.compare(0, 4, "fLaC") != 0) return std::string::npos;
  size_t at = 4;
  for (;;) {
    if (at + 4 > bytes.size()) return std::string::npos;
    const unsigned char flags = (unsigned char)bytes[at];
    // A block header is one flag byte and a 24-bit big-endian length. For STREAMINFO the length
    // bytes 00 00 22 give 34, so the position moves from 4 to 42.
    const size_t length = (size_t((unsigned char)bytes[at + 1]) << 16) | (size_t((unsigned char)bytes[at + 2]) << 8) |
                          (unsigned char)bytes[at + 3];
    at += 4 + length;
    // The top bit marks the last metadata block. It is tested after the advance, so the offset
    // returned lies behind that block's data and not at its header.
    if (flags & 0x80) return at;
  }
}

class FLACMetaDataEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a machine without the tools reports
    // skipped cases and not failures.
    if (!HaveTool("flac") || !HaveTool("metaflac") || !HaveTool("sox"))
      GTEST_SKIP() << "flac, metaflac and sox are needed";
  }
  std::string dir = ScratchDir("flac");

  // A FLAC file with comments the editor owns and some it does not, a
  // picture block and `padding` bytes of padding (-1: none).
  std::string MakeFlac(const std::string& name, int padding, std::vector<std::string> tags = {"TITLE=Old Title",
                       "ARTIST=A1", "artist=A2", "DATE=1999", "REPLAYGAIN_TRACK_GAIN=-3.20 dB", "COMPOSER=Someone"}) {
    const std::string wav = dir + "/" + name + ".wav", flac = dir + "/" + name;
    EXPECT_TRUE(MakeWav(wav, 1.0));
    // Nothing but the 8-byte signature is real PNG. The picture argument below states type 3
    // (front cover), the MIME type and 1x1x24 itself, so flac need not take them from the image.
    EXPECT_TRUE(WriteBytes(dir + "/cover.png", std::string("\x89PNG\r\n\x1a\n", 8) + "not really an image"));
    std::vector<std::string> args = {"flac", "-s", "-f", "-o", flac,
                                     "--picture=3|image/png|cover|1x1x24|" + dir + "/cover.png"};
    args.push_back(padding < 0 ? "--no-padding" : "--padding=" + std::to_string(padding));
    // The order of the tag arguments becomes the order of the comments in the file, which the
    // expected lists depend on.
    for (const std::string& tag : tags) args.push_back("--tag=" + tag);
    args.push_back(wav);
    ToolResult made = RunTool(args);
    EXPECT_EQ(0, made.exitCode) << made.err;
    // The helper files must go, because cases compare complete listings of this directory.
    std::filesystem::remove(wav);
    std::filesystem::remove(dir + "/cover.png");
    return flac;
  }
  static std::vector<std::string> Tags(const std::string& path) {
    ToolResult listed = RunTool({"metaflac", "--export-tags-to=-", path});
    EXPECT_EQ(0, listed.exitCode) << listed.err;
    return Lines(listed.out);
  }
  // The block types in file order, as metaflac lists them.
  static std::vector<int> BlockTypes(const std::string& path) {
    ToolResult listed = RunTool({"metaflac", "--list", path});
    EXPECT_EQ(0, listed.exitCode) << listed.err;
    std::vector<int> types;
    bool inHeader = false;
    // Only the first type line after each block heading counts. A PICTURE block prints a second
    // one for the kind of picture, and clearing inHeader keeps that from being taken as a block.
    for (const std::string& line : Lines(listed.out)) {
      if (line.rfind("METADATA block #", 0) == 0) {
        inHeader = true;
      } else if (inHeader && line.rfind("  type: ", 0) == 0) {
        // The prefix is 8 characters long. From "  type: 4 (VORBIS_COMMENT)" stoi gets "4
        // (VORBIS_COMMENT)" and stops at the space, giving 4.
        types.push_back(std::stoi(line.substr(8)));
        inHeader = false;
      }
    }
    return types;
  }
  static void ExpectDecodes(const std::string& path) {
    // Test mode decodes the whole stream without writing output, so damaged frames or a broken
    // block chain give a non-zero exit code.
    ToolResult tested = RunTool({"flac", "-t", "-s", path});
    EXPECT_EQ(0, tested.exitCode) << tested.err;
  }
  // Sets each of the tag fields the editor owns. The title needs UTF-8 beyond ASCII, and the
  // comment contains an equals sign, which must survive although the same character separates name
  // from value.
  static CTagValues FullValues() {
    CTagValues values;
    values.SetTitle(L"Neuer Titel \u00e4\u00f6\u00fc \u65e5\u672c");
    values.SetArtist(L"x");
    values.SetAlbum(L"The Album");
    values.SetGenre(L"Jazz");
    values.SetYear(2004);
    values.SetComment(L"a = b");
    values.SetTrack(7);
    return values;
  }
};

// Padding large enough to absorb the change (written in place) and none
// at all (written through a new file): the same result either way.
class FLACMetaDataEditorWriteTest : public FLACMetaDataEditorTest, public ::testing::WithParamInterface<int> {};

TEST_P(FLACMetaDataEditorWriteTest, WritesOwnedCommentsAndKeepsEverythingElse) {
  const std::string path = MakeFlac("song.flac", GetParam());
  const std::string before = ReadBytes(path);
  ToolResult picture = RunTool({"metaflac", "--export-picture-to=" + dir + "/before.png", path});
  ASSERT_EQ(0, picture.exitCode) << picture.err;

  CFLACMetaDataEditor editor;
  ASSERT_TRUE(editor.Write(WinPath(path).c_str(), FullValues())) << GetLastError();
  // Confirms which way the write took: 8192 bytes of padding must be edited in place, no padding
  // must go through a new file.
  EXPECT_EQ(GetParam() < 0, editor.WasRewritten());

  // Comments already present keep their place and the spelling of their name, so ARTIST and artist
  // both receive the new value. Fields the file lacked are appended with lowercase names, and the
  // comment text is stored as description. REPLAYGAIN_TRACK_GAIN and COMPOSER are not owned and
  // pass through.
  const std::vector<std::string> expected = {
      "TITLE=Neuer Titel \xc3\xa4\xc3\xb6\xc3\xbc \xe6\x97\xa5\xe6\x9c\xac",
      "ARTIST=x",
      "artist=x",
      "DATE=2004",
      "REPLAYGAIN_TRACK_GAIN=-3.20 dB",
      "COMPOSER=Someone",
      "album=The Album",
      "genre=Jazz",
      "description=a = b",
      "tracknumber=7"};
  EXPECT_EQ(expected, Tags(path));
  ExpectDecodes(path);

  // The picture and the audio frames are the same bytes as before.
  picture = RunTool({"metaflac", "--export-picture-to=" + dir + "/after.png", path});
  ASSERT_EQ(0, picture.exitCode) << picture.err;
  EXPECT_EQ(ReadBytes(dir + "/before.png"), ReadBytes(dir + "/after.png"));
  const std::string after = ReadBytes(path);
  const size_t oldAudio = AudioOffset(before), newAudio = AudioOffset(after);
  // These must stop the test on failure, because string::compare throws when its start position is
  // npos.
  ASSERT_NE(std::string::npos, oldAudio);
  ASSERT_NE(std::string::npos, newAudio);
  // Each side starts at its own offset, since the frames move when the file is rewritten with a
  // longer comment block.
  EXPECT_TRUE(before.compare(oldAudio, std::string::npos, after, newAudio, std::string::npos) == 0);
  if (GetParam() >= 0) {
    EXPECT_EQ(before.size(), after.size());  // in place, within the padding
  }
  // STREAMINFO, SEEKTABLE, VORBIS_COMMENT, PICTURE (and the padding).
  const std::vector<int> types = GetParam() >= 0 ? std::vector<int>{0, 3, 4, 6, 1} : std::vector<int>{0, 3, 4, 6};
  EXPECT_EQ(types, BlockTypes(path));
  // The exact listing also shows that the rewrite left no temporary file behind.
  EXPECT_EQ((std::vector<std::string>{"after.png", "before.png", "song.flac"}), ListDir(dir));

  // And the reading side sees the values.
  CTagValues read;
  ASSERT_TRUE(ReadFlacTags(WinPath(path).c_str(), read));
  EXPECT_EQ(FullValues().title, read.title);
  EXPECT_EQ(L"x", read.artist);
  EXPECT_EQ(2004, read.year);
  EXPECT_EQ(7, read.track);
}

INSTANTIATE_TEST_SUITE_P(Padding, FLACMetaDataEditorWriteTest, ::testing::Values(8192, -1));

TEST_F(FLACMetaDataEditorTest, UnsetFieldsAreRemovedAndAllUnsetLeavesAnEmptyBlock) {
  const std::string path = MakeFlac("owned.flac", 1024, {"TITLE=t", "DATE=1999", "date=2000", "TRACKNUMBER=3"});
  CTagValues values;
  values.SetTitle(L"only the title");
  CFLACMetaDataEditor editor;
  // An unset field means removal and not "leave alone": DATE, date and TRACKNUMBER all disappear,
  // in either spelling.
  ASSERT_TRUE(editor.Write(WinPath(path).c_str(), values));
  EXPECT_EQ((std::vector<std::string>{"TITLE=only the title"}), Tags(path));

  // With all fields unset the last comment goes too, but the block itself stays with a count of
  // zero. Having a block and having comments are therefore reported separately by ReadComments.
  ASSERT_TRUE(editor.Write(WinPath(path).c_str(), CTagValues{}));
  EXPECT_TRUE(Tags(path).empty());
  std::vector<std::string> comments;
  bool hasBlock = false;
  ASSERT_TRUE(CFLACMetaDataEditor::ReadComments(WinPath(path).c_str(), comments, &hasBlock));
  EXPECT_TRUE(hasBlock);
  EXPECT_TRUE(comments.empty());
  // Asks metaflac as well, so that the empty block does not rest on the editor's own reader.
  ToolResult listed = RunTool({"metaflac", "--list", "--block-type=VORBIS_COMMENT", path});
  EXPECT_NE(std::string::npos, listed.out.find("comments: 0")) << listed.out;
  ExpectDecodes(path);
}

TEST_F(FLACMetaDataEditorTest, FileWithoutCommentBlockGetsOneAfterItsLastBlock) {
  const std::string path = MakeFlac("bare.flac", -1);
  // Without --dont-use-padding metaflac would put a padding block in place of the removed one, and
  // the block list checked next would contain a 1.
  ToolResult removed = RunTool({"metaflac", "--remove", "--block-type=VORBIS_COMMENT", "--dont-use-padding", path});
  ASSERT_EQ(0, removed.exitCode) << removed.err;
  ASSERT_EQ((std::vector<int>{0, 3, 6}), BlockTypes(path));
  std::vector<std::string> comments;
  // Starts as true so that the false below has to come from ReadComments.
  bool hasBlock = true;
  ASSERT_TRUE(CFLACMetaDataEditor::ReadComments(WinPath(path).c_str(), comments, &hasBlock));
  EXPECT_FALSE(hasBlock);

  CTagValues values;
  values.SetArtist(L"New Artist");
  values.SetTrack(12);
  CFLACMetaDataEditor editor;
  ASSERT_TRUE(editor.Write(WinPath(path).c_str(), values));
  // The comment block now follows PICTURE, so the last-block flag has to move from PICTURE to the
  // new block. If it stayed, a reader would take the new block for audio.
  EXPECT_EQ((std::vector<int>{0, 3, 6, 4}), BlockTypes(path));
  EXPECT_EQ((std::vector<std::string>{"artist=New Artist", "tracknumber=12"}), Tags(path));
  ExpectDecodes(path);
}

TEST_F(FLACMetaDataEditorTest, RecordFormWritesTheRecordsTags) {
  const std::string path = MakeFlac("record.flac", 512);
  CFileInfo record;
  record.SetPathText(WinPath(path).c_str());
  record.SetTitle(L"From the record");
  record.SetTrackNumber(4);
  CFLACMetaDataEditor editor;
  ASSERT_TRUE(editor.WriteTags(&record));
  // The record replaces the full set of owned tags: it has no artist or year, so ARTIST, artist
  // and DATE are dropped. TITLE is updated in place, tracknumber is appended, and the comments the
  // editor does not own remain.
  EXPECT_EQ((std::vector<std::string>{"TITLE=From the record", "REPLAYGAIN_TRACK_GAIN=-3.20 dB", "COMPOSER=Someone",
                                      "tracknumber=4"}),
            Tags(path));
  EXPECT_FALSE(editor.WriteTags(nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

// The media model's write-back reaches this editor once it is registered.
TEST_F(FLACMetaDataEditorTest, WriteBackOfTheMediaModelUsesTheRegisteredEditor) {
  const std::string path = MakeFlac("writeback.flac", 512);
  CFileInfo record;
  record.SetPathText(WinPath(path).c_str());
  record.SetFileType(CFileInfo::eTypeFlac);
  record.SetTitle(L"Written back");
  // Registration outlives a test case, so it is cleared here and not assumed absent; the call at
  // the end keeps the editors from leaking into later cases.
  CWriteContentInfo::SetTagEditors(nullptr);
  EXPECT_FALSE(CWriteContentInfo::WriteByType(record)) << "no editor: nothing written";
  conversion::RegisterWriteBackTagEditors();
  ASSERT_TRUE(CWriteContentInfo::WriteByType(record));
  std::vector<std::string> tags = Tags(path);
  // Searches for the one tag that matters here; the complete list is covered by the record case
  // above.
  EXPECT_NE(std::find(tags.begin(), tags.end(), "TITLE=Written back"), tags.end());
  CWriteContentInfo::SetTagEditors(nullptr);
}

// The media model reads a changed FLAC file through the registered
// editors: the file's comments into the record, the fields it lacks left as
// they were; a FLAC file taken as Windows Media and files that are not FLAC
// give nothing.
TEST_F(FLACMetaDataEditorTest, TheMediaModelReadsThroughTheRegisteredEditor) {
  const std::string path = MakeFlac("read.flac", 512, {"TITLE=Vom Datentraeger", "ARTIST=Anna", "ALBUM=Erstes",
                                                       "TRACKNUMBER=3"});
  CFileInfo record;
  record.SetPathText(WinPath(path).c_str());
  record.SetFileType(CFileInfo::eTypeFlac);
  record.SetTitle(L"Aus der Bibliothek");
  record.SetComment(L"bleibt");
  CWriteContentInfo::SetTagEditors(nullptr);
  EXPECT_FALSE(CWriteContentInfo::ReadWithTagEditors(record)) << "no editor: nothing read";
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetTitle())), L"Aus der Bibliothek");
  conversion::RegisterWriteBackTagEditors();
  ASSERT_TRUE(CWriteContentInfo::ReadWithTagEditors(record));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetTitle())), L"Vom Datentraeger");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetArtist())), L"Anna");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetAlbum())), L"Erstes");
  EXPECT_EQ(record.GetTrackNumber(), 3);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetComment())), L"bleibt");
  // The stream length counts units of 100 ns, so the one-second file gives about 10,000,000, and
  // dividing by 1e7 yields seconds.
  EXPECT_NEAR(record.GetStreamLength() / 1e7, 1.0, 0.01) << "the length from STREAMINFO";

  // Same path as the successful read, with just the record's type changed, so the refusal comes
  // from the type not matching the content.
  CFileInfo wma;
  wma.SetPathText(WinPath(path).c_str());
  wma.SetFileType(CFileInfo::eTypeWma);
  EXPECT_FALSE(CWriteContentInfo::ReadWithTagEditors(wma)) << "a FLAC file is no Windows Media file";
  const std::string other = dir + "/kein.flac";
  ASSERT_TRUE(WriteBytes(other, "not a flac file at all"));
  CFileInfo broken;
  broken.SetPathText(WinPath(other).c_str());
  broken.SetFileType(CFileInfo::eTypeFlac);
  EXPECT_FALSE(CWriteContentInfo::ReadWithTagEditors(broken));
  CWriteContentInfo::SetTagEditors(nullptr);
}

TEST_F(FLACMetaDataEditorTest, FailuresLeaveTheFileAsItWas) {
  const std::string good = MakeFlac("good.flac", -1);
  const std::string flacBytes = ReadBytes(good);
  // The cases stop parsing at different points: no file to open, no stream marker, a block chain
  // that breaks off, and a marker with no block after it.
  struct Case {
    const char* name;
    std::string bytes;  // empty: the file does not exist
    DWORD error;
  } cases[] = {
      {"missing.flac", "", ERROR_FILE_NOT_FOUND},
      {"noise.flac", std::string(4096, '\x5a'), ERROR_BAD_FORMAT},
      // The picture block claims more bytes than the file has.
      {"cut.flac", flacBytes.substr(0, 120), ERROR_BAD_FORMAT},
      {"empty.flac", std::string("fLaC", 4), ERROR_BAD_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    if (!c.bytes.empty()) {
      ASSERT_TRUE(WriteBytes(path, c.bytes));
    }
    // Taken after the case's own file is written, so the comparison below covers nothing but what
    // Write does to the directory.
    const std::vector<std::string> listing = ListDir(dir);
    CFLACMetaDataEditor editor;
    EXPECT_FALSE(editor.Write(WinPath(path).c_str(), FullValues()));
    // Read directly after Write, before ListDir or another call can replace the thread's last
    // error.
    EXPECT_EQ(c.error, GetLastError());
    EXPECT_EQ(listing, ListDir(dir)) << "no file is left behind or removed";
    if (!c.bytes.empty()) {
      EXPECT_EQ(c.bytes, ReadBytes(path));
    }
  }
  // This file only supplied bytes for the cut case and must come through the loop unchanged.
  EXPECT_EQ(flacBytes, ReadBytes(good));
  CFLACMetaDataEditor editor;
  EXPECT_FALSE(editor.Write(nullptr, FullValues()));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

}  // namespace

namespace {

// A changed JPEG or PNG picture replaces the front cover only; other
// pictures and the audio stay; a picture of another format is refused.
TEST_F(FLACMetaDataEditorTest, AChangedPictureReplacesTheFrontCoverOnly) {
  const std::string flac = MakeFlac("picture.flac", 64);
  // A second picture of another type (back cover).
  ASSERT_TRUE(WriteBytes(dir + "/back.png", std::string("\x89PNG\r\n\x1a\n", 8) + "back side"));
  ASSERT_EQ(0, RunTool({"metaflac", "--import-picture-from=4|image/png|back|2x2x24|" + dir + "/back.png", flac})
                   .exitCode);
  const std::string before = ReadBytes(flac);
  // A 3 x 5 PNG header (IHDR: 8 bits, RGBA) and some bytes.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x03\0\0\0\x05\x08\x06\0\0\0", 29);
  // The explicit length 29 keeps the NUL bytes of the header: 8 signature, 4 chunk length, 4 chunk
  // name and 13 header data. This text follows directly where a CRC would stand, so the write must
  // succeed from the header fields alone.
  png += "rest of the picture";
  CTagValues values;
  values.SetTitle(L"With Cover");
  values.picture.assign(png.begin(), png.end());
  values.pictureFormat = 6;  // PNG
  // Requests the replacement. The write case above leaves this flag alone, and its picture comes
  // out byte for byte the same.
  values.pictureChanged = true;
  CFLACMetaDataEditor editor;
  ASSERT_TRUE(editor.Write(WinPath(flac).c_str(), values));
  ToolResult listed = RunTool({"metaflac", "--list", "--block-type=PICTURE", flac});
  ASSERT_EQ(0, listed.exitCode);
  // One front cover (the new one) and the back cover.
  auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = listed.out.find(text); at != std::string::npos; at = listed.out.find(text, at + 1)) ++n;
    return n;
  };
  // MakeFlac had already embedded one front cover, so a count of 1 shows it was replaced and not
  // joined by a second.
  EXPECT_EQ(count("type: 3 (Cover (front))"), 1u) << listed.out;
  EXPECT_EQ(count("type: 4 (Cover (back))"), 1u) << listed.out;
  EXPECT_NE(listed.out.find("width: 3"), std::string::npos);
  EXPECT_NE(listed.out.find("height: 5"), std::string::npos);
  // The depth is derived from the header: 8 bits for each of the four RGBA channels makes 32.
  EXPECT_NE(listed.out.find("depth: 32"), std::string::npos);
  // Compares the stored image bytes through a second reader. Hex output keeps NULs and line breaks
  // in the data from disturbing the text search. This step needs python3 at that path with mutagen
  // installed.
  ToolResult front = RunTool({"/usr/bin/python3", "-c",
                              "import sys, mutagen.flac\n"
                              "f = mutagen.flac.FLAC(sys.argv[1])\n"
                              "print(' '.join('%d:%s:%s' % (p.type, p.mime, p.data.hex()) for p in f.pictures))\n",
                              flac});
  std::string hex;
  // The unsigned type matters: 0x89 must index digits 8 and 9, whereas a negative char would index
  // before the string.
  for (unsigned char ch : png) {
    const char* digits = "0123456789abcdef";
    hex += digits[ch >> 4];
    hex += digits[ch & 15];
  }
  EXPECT_NE(front.out.find("3:image/png:" + hex), std::string::npos) << front.out << front.err;
  ExpectDecodes(flac);
  // Offsets are worked out separately for the two files, because a picture of another size can
  // shift where the audio starts.
  EXPECT_EQ(before.substr(AudioOffset(before)), ReadBytes(flac).substr(AudioOffset(ReadBytes(flac))));

  // A bitmap: not a format the picture block is written with here; the
  // tags are written and the pictures stay as they are.
  values.pictureFormat = 0;
  values.SetTitle(L"Bitmap");
  ASSERT_TRUE(editor.Write(WinPath(flac).c_str(), values));
  // Comparing the complete listing covers block numbers, sizes and contents, so neither picture
  // was moved or altered.
  EXPECT_EQ(RunTool({"metaflac", "--list", "--block-type=PICTURE", flac}).out, listed.out);
  const std::vector<std::string> tags = Tags(flac);
  EXPECT_NE(std::find(tags.begin(), tags.end(), "TITLE=Bitmap"), tags.end()) << ::testing::PrintToString(tags);
}

}  // namespace
