/*
 * Runs the Windows Media tag writer and reader against files that ffmpeg makes on the spot, and
 * lets ffprobe, ffmpeg and mutagen judge the result beside the program's own reader. The usual
 * path is that MakeWma encodes a file, Probe and PacketSums record its state, a write follows, and
 * the same probes then show that the named tags changed while the packets did not. Listings of the
 * scratch folder catch leftover files. Byte builders further down splice hand-made ASF objects
 * into a header, for covers and protected files. The registered tag editors and the FFmpeg library
 * names are process-wide state, so one test clears the former when done and the latter are
 * replaced in a child process.
 */
#include "conversion/WMMetaDataEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "conversion/WMA9File.h"
#include "conversion/WriteBackEditors.h"
#include "conversion/detail/AsfHeader.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "media/ContentInfo.h"
#include "media/FileInfo.h"
#include "media/WriteContentInfo.h"
#include "platform/ffmpeg/FFmpeg.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"

using namespace convtest;

namespace {

// Tests that need a real media file use this fixture. The two plain TEST cases work on values in
// memory and so still run on a machine without the tools.
class WMMetaDataEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so the bodies can call the tools
    // without asking again.
    if (!HaveTool("ffmpeg") || !HaveTool("ffprobe") || !HaveTool("sox"))
      GTEST_SKIP() << "ffmpeg, ffprobe and sox are needed";
  }
  // googletest builds a new fixture object for each test, so ScratchDir is called once per test.
  // The exact folder listings below count on nothing else lying in this folder.
  std::string dir = ScratchDir("wma");

  // The name carries its extension: "song.wma" is encoded from a passing "song.wma.wav". The
  // default metadata mixes tags that FullValues replaces (title, genre) with tags it does not
  // touch (composer, mood), so one file can show both replacing and keeping.
  std::string MakeWma(const std::string& name, std::vector<std::string> metadata = {"title=Old Title",
                      "genre=Old Genre", "WM/Composer=Someone", "WM/Mood=calm"}) {
    const std::string wav = dir + "/" + name + ".wav", wma = dir + "/" + name;
    // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and cannot
    // stand in a function that returns a string.
    EXPECT_TRUE(MakeWav(wav, 3.0));
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "wmav2", "-b:a", "128k"};
    for (const std::string& m : metadata) args.insert(args.end(), {"-metadata", m});
    args.push_back(wma);
    ToolResult made = RunTool(args);
    EXPECT_EQ(0, made.exitCode) << made.err;
    // The source sound has to go, or a test that expects just "song.wma" in the folder would fail.
    std::filesystem::remove(wav);
    return wma;
  }
  // The file-level tags as ffprobe reads them.
  static std::map<std::string, std::string> Probe(const std::string& path) {
    // The flat writer gives one line per tag, such as format.tags.title="Old Title", which the
    // loop below cuts into the key "title" and the value without its quotes.
    ToolResult probed = RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "flat", path});
    EXPECT_EQ(0, probed.exitCode) << probed.err;
    std::map<std::string, std::string> tags;
    const std::string prefix = "format.tags.";
    for (const std::string& line : Lines(probed.out)) {
      // The first '=' ends the key, so a value that holds one itself stays whole.
      size_t eq = line.find('=');
      if (line.rfind(prefix, 0) != 0 || eq == std::string::npos) continue;
      std::string value = line.substr(eq + 1);
      // Takes off the outer quotes alone: "5" with its quotes has size 3 and becomes substr(1, 1).
      // Escapes inside the value stay as ffprobe wrote them.
      if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
      tags[line.substr(prefix.size(), eq - prefix.size())] = value;
    }
    return tags;
  }
  // Every packet's times, size and checksum, as ffmpeg copies them.
  static std::string PacketSums(const std::string& path) {
    // Mapping all of input 0 covers video as well as audio, and copying without decoding makes a
    // changed payload byte visible even if it would decode to the same sound. The result is
    // compared as plain text.
    ToolResult sums = RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0", "-c", "copy", "-f", "framemd5", "-"});
    EXPECT_EQ(0, sums.exitCode) << sums.err;
    return sums.out;
  }
  static void ExpectPlays(const std::string& path) {
    ToolResult played = RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"});
    EXPECT_EQ(0, played.exitCode);
    // The exit code is not enough, as ffmpeg can report a damaged packet and still end with 0. At
    // log level "error" an empty error output means that decoding met no error.
    EXPECT_EQ("", played.err);
  }
  // The title goes beyond ASCII to test the conversion between UTF-16 and UTF-8. The tempo has a
  // fraction so that cutting (127) and rounding (128) give different results.
  static CTagValues FullValues() {
    CTagValues values;
    values.SetTitle(L"Neuer Titel \u00e4\u00f6\u00fc \u65e5\u672c");
    values.SetArtist(L"The Artist");
    values.SetAlbum(L"The Album");
    values.SetTrack(5);
    values.SetGenre(L"Jazz");
    values.SetComment(L"a comment");
    values.SetYear(2004);
    values.hasTempo = true;
    values.tempo = 127.8f;
    return values;
  }
  // The texts of FullValues as ffprobe reads them back, beside the
  // composer the file was made with.
  static void ExpectFullValues(std::map<std::string, std::string>& tags) {
    // The same title in UTF-8: U+00E4 is C3 A4 and U+65E5 is E6 97 A5. The map is taken non-const
    // for operator[], which turns a missing tag into an empty string, so the comparison fails with
    // a message instead of throwing.
    EXPECT_EQ("Neuer Titel \xc3\xa4\xc3\xb6\xc3\xbc \xe6\x97\xa5\xe6\x9c\xac", tags["title"]);
    EXPECT_EQ("The Artist", tags["artist"]);
    EXPECT_EQ("The Album", tags["album"]);
    EXPECT_EQ("5", tags["track"]);
    EXPECT_EQ("Jazz", tags["genre"]);
    EXPECT_EQ("a comment", tags["comment"]);
    EXPECT_EQ("2004", tags["WM_Year"]);
    // FullValues sets no composer, so this one can only come from the original file.
    EXPECT_EQ("Someone", tags["composer"]);
  }
};

TEST_F(WMMetaDataEditorTest, WritesAttributesKeepsOthersAndEveryPacket) {
  const std::string path = MakeWma("song.wma");
  const std::string sums = PacketSums(path);
  ASSERT_FALSE(sums.empty());
  // Has to be read before the write: it is the reference for the tags that must stay.
  const std::map<std::string, std::string> old = Probe(path);

  CWMMetaDataEditor editor;
  ASSERT_TRUE(editor.Write(WinPath(path).c_str(), FullValues())) << GetLastError();

  std::map<std::string, std::string> tags = Probe(path);
  // Nothing but the written attributes changed or appeared.
  const std::set<std::string> written = {"title", "artist", "album", "track", "WM_Track", "genre", "comment",
                                         "WM_Year", "WM_BeatsPerMinute"};
  // Looks for changed and new tags. A key the old file lacked is compared with "(absent)", so it
  // fails and the message names it. The loop after this one covers the other direction, old keys
  // that have vanished.
  for (const auto& [key, value] : tags) {
    if (written.count(key) == 0) {
      EXPECT_EQ(old.count(key) ? old.at(key) : "(absent)", value) << key;
    }
  }
  for (const auto& [key, value] : old) EXPECT_EQ(1u, tags.count(key)) << key;
  ExpectFullValues(tags);
  EXPECT_EQ("5", tags["WM_Track"]);  // flat output writes '/' as '_'
  // FullValues gives 127.8: the fraction is cut off, not rounded.
  EXPECT_EQ("127", tags["WM_BeatsPerMinute"]);
  EXPECT_EQ("calm", tags["WM_Mood"]);
  EXPECT_EQ(sums, PacketSums(path));
  ExpectPlays(path);
  // The new file stands under the old name, and no temporary file is left beside it.
  EXPECT_EQ((std::vector<std::string>{"song.wma"}), ListDir(dir));

  // The reader sees what was written, and the stream values.
  CWMA9File file;
  ASSERT_EQ(0, file.Open(WinPath(path).c_str()));
  EXPECT_EQ(8, file.GetReaderKind());
  EXPECT_EQ(0, file.GetOutputNumber());
  EXPECT_EQ(128000u, file.GetBitRate());
  // The duration counts units of 100 ns, so 3 seconds are about 30,000,000, and dividing by 1e7
  // gives seconds.
  EXPECT_NEAR(3.0, double(file.GetDuration()) / 1e7, 0.1);
  ASSERT_NE(nullptr, file.GetFormat());
  EXPECT_EQ(2, file.GetFormat()->nChannels);
  EXPECT_EQ(44100u, file.GetFormat()->nSamplesPerSec);
  EXPECT_EQ(16, file.GetFormat()->wBitsPerSample);
  // Not the 4 bytes of one sample frame (2 channels of 16 bits), although the format above
  // describes such frames. Code that needs the frame size must take it from the format.
  EXPECT_EQ(44100u, file.GetBlockAlign());
  EXPECT_EQ(0u, file.GetLength() % 4);
  // The length is that of the decoded sound, not of the file: 44100 frames of 4 bytes are 176400
  // bytes a second, so 3 seconds give 529200, here within a tenth of a second (17640 bytes). The
  // check before it asks for whole frames.
  EXPECT_NEAR(3.0 * 176400, double(file.GetLength()), 0.1 * 176400);
  CContentInfo content;
  ASSERT_TRUE(file.ReadTags(&content));
  EXPECT_EQ(FullValues().title, static_cast<const wchar_t*>(content.GetTitle()));
  EXPECT_EQ(std::wstring(L"The Artist"), static_cast<const wchar_t*>(content.GetArtist()));
  EXPECT_EQ(std::wstring(L"Jazz"), static_cast<const wchar_t*>(content.GetGenre()));
  EXPECT_EQ(5, content.GetTrackNumber());
  EXPECT_EQ(2004, content.GetYear());
  // The same value the TagRules cases expect once a title or a genre number was found.
  EXPECT_EQ(2, content.GetMetaDataSource());
}

// The forms that take a record find the file through the path stored in it, so the path is set
// before both the write and the read.
TEST_F(WMMetaDataEditorTest, RecordFormsWriteAndRead) {
  const std::string path = MakeWma("record.wma");
  CFileInfo record;
  record.SetPathText(WinPath(path).c_str());
  record.SetAlbum(L"Record Album");
  record.SetTrackNumber(9);
  CWMMetaDataEditor editor;
  ASSERT_TRUE(editor.WriteTags(&record));
  std::map<std::string, std::string> tags = Probe(path);
  EXPECT_EQ("Record Album", tags["album"]);
  EXPECT_EQ("9", tags["track"]);
  // The record was given no title, so the write leaves the one in the file alone instead of
  // emptying it.
  EXPECT_EQ("Old Title", tags["title"]);

  CFileInfo read;
  read.SetPathText(WinPath(path).c_str());
  ASSERT_TRUE(ReadWmaTags(&read));
  EXPECT_EQ(std::wstring(L"Record Album"), static_cast<const wchar_t*>(read.GetAlbum()));
  EXPECT_EQ(std::wstring(L"Old Title"), static_cast<const wchar_t*>(read.GetTitle()));
  EXPECT_EQ(9, read.GetTrackNumber());
  EXPECT_NEAR(3.0, double(read.GetStreamLength()) / 1e7, 0.1);
  // Bits per second as a float; 128000 has an exact float form, so comparing for equality is
  // sound.
  EXPECT_EQ(128000.0f, read.GetBitrate());
}

// The media model reads a Windows Media file through the registered
// editors: the attributes ffmpeg wrote (as ffprobe reads them) into the
// record, the play length and the stream's bit rate; fields the file lacks
// stay as the record had them; a file that is not ASF gives nothing.
TEST_F(WMMetaDataEditorTest, TheMediaModelReadsThroughTheRegisteredEditors) {
  // One row per encoder generation, with different sample rates, channel counts and bit rates, so
  // that no expected value can come from a constant in the reader.
  struct SCase {
    const char* name;
    const char* codec;
    int rate, channels;
    const char* bitRate;
  };
  const std::vector<std::string> metadata = {"title=Alter Titel \xc3\xa4", "artist=Anna", "album=Erstes",
                                             "track=3", "genre=Jazz", "WM/Year=2004"};
  for (const SCase& c : {SCase{"v2.wma", "wmav2", 44100, 2, "96k"}, SCase{"v1.wma", "wmav1", 22050, 1, "32k"}}) {
    SCOPED_TRACE(c.name);
    const std::string wav = dir + "/" + c.name + ".wav", path = dir + "/" + c.name;
    ASSERT_TRUE(MakeWav(wav, 2.0));
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", c.codec,
                                     "-ar", std::to_string(c.rate), "-ac", std::to_string(c.channels),
                                     "-b:a", c.bitRate};
    for (const std::string& m : metadata) args.insert(args.end(), {"-metadata", m});
    args.push_back(path);
    ToolResult made = RunTool(args);
    ASSERT_EQ(0, made.exitCode) << made.err;
    // What ffprobe reads serves as the expected result, so the test compares two readers of the
    // same file and does not depend on how ffmpeg stored the arguments.
    const std::map<std::string, std::string> tags = Probe(path);
    ToolResult stream = RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                 "stream=duration,bit_rate", "-of", "default=nw=1", path});
    ASSERT_EQ(0, stream.exitCode) << stream.err;
    std::map<std::string, double> values;
    for (const std::string& line : Lines(stream.out)) {
      const size_t eq = line.find('=');
      // Lines look like "bit_rate=96000". If ffprobe had no number to give, std::stod would throw
      // and fail the test, and the count of two below catches a missing line.
      if (eq != std::string::npos) values[line.substr(0, eq)] = std::stod(line.substr(eq + 1));
    }
    ASSERT_EQ(2u, values.size()) << stream.out;

    CFileInfo record;
    record.SetPathText(WinPath(path).c_str());
    record.SetFileType(CFileInfo::eTypeWma);
    // ffmpeg was given no comment for this file, so this text must survive the read.
    record.SetComment(L"aus der Bibliothek");
    // The editors are registered for the whole process and an earlier test may have left some, so
    // they are cleared first. The same record is then read without and with editors, which shows
    // that the registration makes the difference.
    CWriteContentInfo::SetTagEditors(nullptr);
    EXPECT_FALSE(CWriteContentInfo::ReadWithTagEditors(record)) << "no editors: nothing read";
    conversion::RegisterWriteBackTagEditors();
    ASSERT_TRUE(CWriteContentInfo::ReadWithTagEditors(record)) << GetLastError();
    // Generic because it serves several getters: whatever they return is viewed as a wide string
    // and turned into UTF-8, the form in which Probe gives its tags.
    auto text = [](const auto& value) {
      return sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(value));
    };
    EXPECT_EQ(tags.at("title"), text(record.GetTitle()));
    EXPECT_EQ(tags.at("artist"), text(record.GetArtist()));
    EXPECT_EQ(tags.at("album"), text(record.GetAlbum()));
    EXPECT_EQ(tags.at("genre"), text(record.GetGenre()));
    EXPECT_EQ(std::stoi(tags.at("track")), record.GetTrackNumber());
    EXPECT_EQ(std::stoi(tags.at("WM_Year")), record.GetYear());  // flat output writes '/' as '_'
    EXPECT_EQ(std::wstring(L"aus der Bibliothek"), static_cast<const wchar_t*>(record.GetComment()))
        << "the file has no description: the record's stays";
    EXPECT_EQ(2, record.GetMetaDataSource());
    EXPECT_NEAR(values["bit_rate"], double(record.GetBitrate()), 1.0) << "the stream's bit rate";
    // Both sides are in seconds, the record's after division by 1e7; 5 ms are allowed for
    // rounding.
    EXPECT_NEAR(values["duration"], double(record.GetStreamLength()) / 1e7, 0.005) << "the play length";

    // A title written by the editor is what the next read gives.
    record.SetTitle(L"Neu geschrieben");
    CWMMetaDataEditor editor;
    ASSERT_TRUE(editor.WriteTags(&record)) << GetLastError();
    EXPECT_EQ("Neu geschrieben", Probe(path).at("title"));
    CFileInfo again;
    again.SetPathText(WinPath(path).c_str());
    again.SetFileType(CFileInfo::eTypeWma);
    ASSERT_TRUE(CWriteContentInfo::ReadWithTagEditors(again));
    EXPECT_EQ(std::wstring(L"Neu geschrieben"), static_cast<const wchar_t*>(again.GetTitle()));
    // The write took the whole record, so the artist read earlier went back into the file and has
    // to come out the same.
    EXPECT_EQ(tags.at("artist"), text(again.GetArtist()));
  }
  // Not a Windows Media file, and a missing one.
  const std::string other = dir + "/kein.wma";
  {
    // The inner block closes the stream, and so flushes the text to disk, before the file is read.
    std::ofstream out(other, std::ios::binary);
    out << "RIFF but not at all an ASF header";
  }
  for (const std::string& path : {other, dir + "/fehlt.wma"}) {
    CFileInfo broken;
    broken.SetPathText(WinPath(path).c_str());
    broken.SetFileType(CFileInfo::eTypeWma);
    // Set beforehand to show that a failed read leaves the record's own fields alone.
    broken.SetTitle(L"bleibt");
    EXPECT_FALSE(CWriteContentInfo::ReadWithTagEditors(broken)) << path;
    EXPECT_EQ(std::wstring(L"bleibt"), static_cast<const wchar_t*>(broken.GetTitle()));
  }
  // Leaves no editors registered for tests that run later in the same process.
  CWriteContentInfo::SetTagEditors(nullptr);
}

// The result is compared as an ordered list, so the sequence of the attributes is checked too. One
// track number gives two attributes, "WM/TrackNumber" and "WM/Track".
TEST(WMMetaDataEditorAttributes, BuiltFromTheValues) {
  CTagValues values;
  values.SetTrack(5);
  values.SetYear(1999);
  values.yearOnly = true;  // no complete date: no "WM/Year"
  values.hasTempo = true;
  values.tempo = 127.8f;
  values.hasRating = true;
  values.ratingRaw = 200;
  typedef std::vector<std::pair<std::string, std::string>> List;
  EXPECT_EQ((List{{"WM/TrackNumber", "5"}, {"WM/Track", "5"}, {"Rating", "200"}, {"WM/BeatsPerMinute", "127"}}),
            CWMMetaDataEditor::BuildAttributes(values));
  // The same object goes on: the track and the year 1999 are still set. With yearOnly off the year
  // now appears, while the tempo drops out although tempo still holds 127.8, because the has-flags
  // decide and not the numbers.
  values.yearOnly = false;
  values.hasTempo = false;
  values.hasRating = false;
  values.SetComment(L"c");
  EXPECT_EQ((List{{"WM/TrackNumber", "5"}, {"WM/Track", "5"}, {"Description", "c"}, {"WM/Year", "1999"}}),
            CWMMetaDataEditor::BuildAttributes(values));
  // Values nobody set give no attributes at all, so a write cannot blank out tags by accident.
  EXPECT_TRUE(CWMMetaDataEditor::BuildAttributes(CTagValues{}).empty());
}

TEST(WMA9FileAttributes, TagRules) {
  typedef std::map<std::string, std::string> Attributes;
  struct Case {
    const char* name;
    Attributes attributes;
    // -1 stands for "no track number at all"; the check below puts it in when HasTrackNumber is
    // false.
    SHORT track;
    // What GetMetaDataSource must give afterwards: 2 after a title or genre number, 0 if there
    // were just track numbers, a description or a year.
    int state;
  } cases[] = {
      {"later track number wins", {{"WM/Track", "3"}, {"WM/TrackNumber", "4"}, {"Title", "t"}}, 4, 2},
      {"empty track number keeps the track", {{"WM/Track", "3"}, {"WM/TrackNumber", ""}}, 3, 0},
      {"description and year leave the state", {{"Description", "d"}, {"WM/Year", "2001"}}, -1, 0},
      {"genre number marks the state", {{"WM/GenreID", "8"}}, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CContentInfo content;
    // ApplyAttributes pulls its input through a callback that is asked by name: false means the
    // attribute is absent, true with an empty text means present but empty. The second case needs
    // that difference, since its empty "WM/TrackNumber" must not wipe out the 3 from "WM/Track".
    CWMA9File::ApplyAttributes(
        [&](const char* name, std::string& text) {
          auto found = c.attributes.find(name);
          if (found == c.attributes.end()) return false;
          text = found->second;
          return true;
        },
        content);
    EXPECT_EQ(c.track, content.HasTrackNumber() ? content.GetTrackNumber() : SHORT(-1));
    EXPECT_EQ(c.state, content.GetMetaDataSource());
  }
  // The table checks the track and the state alone, so the year gets a check of its own.
  CContentInfo dated;
  CWMA9File::ApplyAttributes(
      [](const char* name, std::string& text) {
        if (std::string(name) != "WM/Year") return false;
        text = "2001";
        return true;
      },
      dated);
  EXPECT_EQ(2001, dated.GetYear());
}

// The video is mapped first, so the audio is the second output and has number 1, where the
// sound-only file above gives 0. A reader that took the first output would fail here.
TEST_F(WMMetaDataEditorTest, VideoFirstFileOpensWithItsAudioOutput) {
  const std::string path = dir + "/clip.wmv";
  ToolResult made = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10",
                             "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050", "-t", "1", "-map", "0:v",
                             "-map", "1:a", "-c:v", "wmv2", "-c:a", "wmav2", "-ac", "1", path});
  ASSERT_EQ(0, made.exitCode) << made.err;
  CWMA9File file;
  ASSERT_EQ(0, file.Open(WinPath(path).c_str()));
  EXPECT_EQ(1, file.GetOutputNumber());
  EXPECT_EQ(1, file.GetFormat()->nChannels);
  EXPECT_EQ(22050u, file.GetFormat()->nSamplesPerSec);

  // Video files keep their packets too.
  const std::string sums = PacketSums(path);
  CTagValues values;
  values.SetTitle(L"clip");
  CWMMetaDataEditor editor;
  // The reader lets go of the file before the editor replaces it.
  file.Close();
  ASSERT_TRUE(editor.Write(WinPath(path).c_str(), values)) << GetLastError();
  EXPECT_EQ(sums, PacketSums(path));
  EXPECT_EQ("clip", Probe(path)["title"]);
}

// The lowest byte comes first: Le(0x1234, 2) gives 34 12. Higher bytes that do not fit are dropped
// silently, so the caller has to choose a field wide enough; 8 bytes is the most a 64-bit value
// can be shifted for.
std::string Le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
  return out;
}

std::string Utf16Z(const std::string& ascii) {
  // A zero byte after each character makes UTF-16LE for ASCII input only. "AB" becomes 41 00 42 00
  // 00 00, and an empty text is just the two zero bytes of the terminator.
  std::string out;
  for (char c : ascii) out += c, out += '\0';
  return out + std::string(2, '\0');
}

// A header object (GUID and body) put first into the file's ASF header.
std::string WithHeaderObject(const std::string& wma, const unsigned char (&guid)[16], const std::string& body) {
  std::string object(reinterpret_cast<const char*>(guid), 16);
  // The size field counts the whole object: 16 bytes of GUID, its own 8 and the body. A body of 16
  // bytes therefore gives 40.
  object += Le(24 + body.size(), 8) + body;
  std::string out = wma;
  uint64_t headerSize = 0;
  // The header object starts with its 16-byte GUID, and its size follows as 8 little-endian bytes,
  // read here from the highest down. The size has to grow by exactly what is inserted, or the
  // header would end in the middle of an object.
  for (int i = 7; i >= 0; --i) headerSize = (headerSize << 8) | (unsigned char)out[16 + i];
  headerSize += object.size();
  for (int i = 0; i < 8; ++i) out[16 + i] = char((headerSize >> (8 * i)) & 0xFF);
  // Raises just the low byte of the 32-bit count, which is enough as long as the header holds
  // fewer than 255 objects.
  out[24] = char((unsigned char)out[24] + 1);  // object count
  // The fixed part is 16 + 8 + 4 + 2 = 30 bytes, so offset 30 is where the first object begins.
  // The file size kept in the file properties object is not adjusted here.
  out.insert(30, object);
  return out;
}

// A content encryption object (all its lengths 0).
std::string WithContentEncryption(const std::string& wma) {
  static const unsigned char kGuid[16] = {0xFB, 0xB3, 0x11, 0x22, 0x23, 0xBD, 0xD2, 0x11,
                                          0xB4, 0xB7, 0x00, 0xC0, 0x4F, 0xB9, 0xC0, 0xD5};
  // Four 32-bit lengths of 0 fill the 16-byte body.
  return WithHeaderObject(wma, kGuid, std::string(16, '\0'));
}

// An extended content description object with a "WM/Picture" (a front
// cover, JPEG bytes).
std::string WithPicture(const std::string& wma, const std::string& jpeg) {
  static const unsigned char kGuid[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                          0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
  // Layout of the value: a picture type byte, the picture length in 4 bytes, the MIME type, an
  // empty description, then the picture. With "image/jpeg" taking 22 bytes, 1 + 4 + 22 + 2 = 29
  // bytes stand before the picture.
  const std::string value = std::string(1, '\x03') + Le(jpeg.size(), 4) + Utf16Z("image/jpeg") + Utf16Z("") + jpeg;
  const std::string name = Utf16Z("WM/Picture");
  // One descriptor: the count, the name's length in bytes (22 with its terminator), the name, type
  // 1 for a byte array, the value's length and the value. That last length has 16 bits, so the
  // picture must stay small enough to keep the value within 65535 bytes.
  const std::string body = Le(1, 2) + Le(name.size(), 2) + name + Le(1, 2) + Le(value.size(), 2) + value;
  return WithHeaderObject(wma, kGuid, body);
}

// mutagen's view of every attribute: "name|type|value" lines (byte arrays
// as their length and SHA-1); "prep" first gives the file a cover of the
// named picture file, a numeric track number and rating.
const char* kAttributesScript = R"PY(
import sys, hashlib, struct, mutagen
from mutagen.asf import ASFByteArrayAttribute, ASFDWordAttribute
f = mutagen.File(sys.argv[2])
if sys.argv[1] == 'prep':
    data = open(sys.argv[3], 'rb').read()
    value = struct.pack('<BI', 3, len(data)) + 'image/png\0'.encode('utf-16-le') + '\0'.encode('utf-16-le') + data
    f.tags['WM/Picture'] = [ASFByteArrayAttribute(value)]
    f.tags['WM/TrackNumber'] = [ASFDWordAttribute(3)]
    f.tags['WM/SharedUserRating'] = [ASFDWordAttribute(50)]
    f.save()
for name in sorted(f.tags.keys()):
    for v in f.tags[name]:
        value = v.value
        if isinstance(value, bytes):
            value = '%d:%s' % (len(value), hashlib.sha1(value).hexdigest())
        print('%s|%s|%s' % (name, type(v).__name__, value))
)PY";

// A cover in the header (small: in the extended content description; over
// 64 KiB: mutagen puts it into the metadata library; as the conversion
// writes it: the first object of the header) is kept byte for byte with
// every other attribute, while the tags are written; the packets and the
// decoded sound stay.
TEST_F(WMMetaDataEditorTest, AFileWithAPictureKeepsItAndTakesTheTags) {
  if (!HaveTool("/usr/bin/python3")) GTEST_SKIP() << "python3 with mutagen is needed";
  struct Case {
    const char* name;
    const char* picture;  // ffmpeg's test picture size (a PNG without compression)
    bool byMutagen;       // else the header object as the conversion adds it
  } cases[] = {{"small.wma", "16x16", true}, {"large.wma", "200x200", true}, {"ours.wma", "16x16", false}};
  // Names as the editor compares them: without case.
  const std::set<std::string> written = {"title", "author", "wm/albumtitle", "wm/tracknumber", "wm/track",
                                         "wm/genre", "description", "wm/year", "wm/beatsperminute"};
  // Cuts the name from a "name|type|value" line and lowers its case, so
  // "WM/TrackNumber|ASFDWordAttribute|5" counts as written through "wm/tracknumber".
  auto isWritten = [&written](const std::string& line) {
    std::string name = line.substr(0, line.find('|'));
    for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return written.count(name) != 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A PNG for mutagen's cover, a JPEG for the header object.
    const std::string png = dir + "/" + c.name + (c.byMutagen ? ".png" : ".jpg");
    // Without compression the PNG's size follows from its dimensions: 200 x 200 pixels of 3 bytes
    // are 120000 bytes, well over 65536, while 16 x 16 needs only 768 and some framing. ffmpeg
    // picks PNG or JPEG by the extension.
    ToolResult made = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                               std::string("testsrc=size=") + c.picture, "-frames:v", "1", "-compression_level",
                               "0", png});
    ASSERT_EQ(0, made.exitCode) << made.err;
    const std::string path = MakeWma(c.name);
    if (c.byMutagen) {
      ToolResult prep = RunTool({"/usr/bin/python3", "-c", kAttributesScript, "prep", path, png});
      ASSERT_EQ(0, prep.exitCode) << prep.err;
    } else {
      ASSERT_TRUE(WriteBytes(path, WithPicture(ReadBytes(path), ReadBytes(png))));
    }
    // Removed before the listing is taken, so that the listing holds nothing but finished media
    // files.
    std::filesystem::remove(png);
    ToolResult before = RunTool({"/usr/bin/python3", "-c", kAttributesScript, "show", path});
    ASSERT_EQ(0, before.exitCode) << before.err;
    // Without this check a cover that never got into the file would go unnoticed, since "nothing
    // before" and "nothing after" compare as equal.
    ASSERT_NE(std::string::npos, before.out.find("WM/Picture|ASFByteArrayAttribute|")) << before.out;
    const std::string sums = PacketSums(path);
    const ToolResult audio = RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-"});
    ASSERT_EQ(0, audio.exitCode) << audio.err;
    // Files of the earlier cases are still in the folder, so the listing is compared with itself
    // and not with a fixed list.
    const std::vector<std::string> listing = ListDir(dir);

    CWMMetaDataEditor editor;
    ASSERT_TRUE(editor.Write(WinPath(path).c_str(), FullValues())) << GetLastError();

    // mutagen: every attribute not written is as it was, the picture's
    // bytes among them; the numeric track number stays a number.
    ToolResult after = RunTool({"/usr/bin/python3", "-c", kAttributesScript, "show", path});
    ASSERT_EQ(0, after.exitCode) << after.err;
    // A multiset, because an attribute can occur more than once even with the same value, and
    // losing one copy must show.
    std::multiset<std::string> kept, keptAfter;
    for (const std::string& line : Lines(before.out))
      if (!isWritten(line)) kept.insert(line);
    for (const std::string& line : Lines(after.out))
      if (!isWritten(line)) keptAfter.insert(line);
    EXPECT_EQ(kept, keptAfter);
    const std::vector<std::string> lines = Lines(after.out);
    auto has = [&lines](const std::string& line) {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("WM/AlbumTitle|ASFUnicodeAttribute|The Album")) << after.out;
    EXPECT_TRUE(has("Author|ASFUnicodeAttribute|The Artist")) << after.out;
    // The prep step stored the track as the number 3, and the write keeps that type. The hand-made
    // file has no "WM/TrackNumber", so there the attribute is created as text.
    EXPECT_TRUE(has(c.byMutagen ? "WM/TrackNumber|ASFDWordAttribute|5" : "WM/TrackNumber|ASFUnicodeAttribute|5"))
        << after.out;
    // ffprobe: the new tags; ffmpeg: the same packets and sound.
    std::map<std::string, std::string> tags = Probe(path);
    ExpectFullValues(tags);
    EXPECT_EQ(sums, PacketSums(path));
    EXPECT_EQ(audio.out, RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-"}).out);
    ExpectPlays(path);
    EXPECT_EQ(listing, ListDir(dir));
    // The file size in the header is the file's again.
    const std::string bytes = ReadBytes(path);
    // Searches for the first 8 bytes of the file properties object's GUID. The file size lies 40
    // bytes in, after the GUID (16), the object size (8) and the file ID (16). For "ours.wma" this
    // also shows that the write puts right a field that WithHeaderObject left at the old size.
    const size_t properties = bytes.find(std::string("\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11", 8));
    ASSERT_NE(std::string::npos, properties);
    uint64_t size = 0;
    for (int i = 7; i >= 0; --i) size = (size << 8) | (unsigned char)bytes[properties + 40 + i];
    EXPECT_EQ(bytes.size(), size);
  }
}

// Headers whose objects claim more than they hold, and a value too long for
// its field: nothing is changed, the reason is given.
TEST_F(WMMetaDataEditorTest, BrokenHeadersAndLongValuesChangeNothing) {
  const std::string path = MakeWma("broken.wma");
  const std::string bytes = ReadBytes(path);
  uint64_t headerSize = 0;
  for (int i = 7; i >= 0; --i) headerSize = (headerSize << 8) | (unsigned char)bytes[16 + i];
  // The function under test edits a header held in memory and is told how many bytes follow it, so
  // the header is cut out at the size it states itself.
  const std::string header = bytes.substr(0, size_t(headerSize));
  const size_t description = header.find(std::string("\x33\x26\xB2\x75\x8E\x66\xCF\x11", 8));
  const size_t extended = header.find(std::string("\x40\xA4\xD0\xD2\x07\xE3\xD2\x11", 8));
  // The spoilers below index with these positions, so both objects must have been found.
  ASSERT_NE(std::string::npos, description);
  ASSERT_NE(std::string::npos, extended);
  struct Case {
    const char* name;
    // Changes bytes in place and keeps the length. In both objects the content starts at offset
    // 24: in the extended one with the count of descriptors, in the plain one with the title's
    // 16-bit length, which FF FF turns into 65535.
    std::function<void(std::string&)> spoil;
    DWORD error;
  } cases[] = {
      {"one descriptor more than there are", [&](std::string& h) { h[extended + 24] = char(h[extended + 24] + 1); },
       ERROR_BAD_FORMAT},
      {"a title longer than its object", [&](std::string& h) { h[description + 24] = h[description + 25] = '\xFF'; },
       ERROR_BAD_FORMAT},
      {"a header size that is not the header's", [](std::string& h) { h[16] = char(h[16] + 1); }, ERROR_BAD_FORMAT},
  };
  const std::vector<std::pair<std::string, std::string>> attributes = {{"Title", "Neu"}, {"WM/Genre", "Jazz"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string spoilt = header;
    c.spoil(spoilt);
    std::vector<BYTE> edited(spoilt.begin(), spoilt.end());
    EXPECT_EQ(c.error, conversion_detail::SetAsfTextAttributes(edited, bytes.size() - header.size(), attributes));
    // A refusal must come before the first change: the buffer still equals the spoilt input, with
    // no half-done edit in it.
    EXPECT_EQ(spoilt, std::string(edited.begin(), edited.end()));
  }
  // The unspoilt header takes them.
  std::vector<BYTE> edited(header.begin(), header.end());
  // The counter-check: the same attributes and the same tail size work on the intact header, so
  // the refusals above come from the damage.
  EXPECT_EQ(0u, conversion_detail::SetAsfTextAttributes(edited, bytes.size() - header.size(), attributes));

  // A comment over the 64 KiB of its field: refused, the file as it was.
  CTagValues values;
  values.SetTitle(L"Neu");
  // 40000 characters of 2 bytes are 80000 bytes, more than a 16-bit length can state. The title
  // beside it would fit, yet it is not written either, as the last check shows: a write happens
  // whole or not at all.
  values.SetComment(std::wstring(40000, L'x'));
  const std::vector<std::string> listing = ListDir(dir);
  CWMMetaDataEditor editor;
  EXPECT_FALSE(editor.Write(WinPath(path).c_str(), values));
  // Read directly after Write, before the helpers below run and could set an error of their own.
  EXPECT_EQ(DWORD(ERROR_NOT_SUPPORTED), GetLastError());
  EXPECT_EQ(bytes, ReadBytes(path));
  EXPECT_EQ(listing, ListDir(dir));
  EXPECT_EQ("Old Title", Probe(path)["title"]);
}

TEST_F(WMMetaDataEditorTest, FailuresLeaveTheFileAsItWas) {
  const std::string good = MakeWma("good.wma");
  const std::string wmaBytes = ReadBytes(good);
  // Gives a valid sound file that is not ASF, as content for "sound.wma".
  ASSERT_TRUE(MakeWav(dir + "/x.wav", 0.5));
  struct Case {
    const char* name;
    // The cases range from no file over foreign content to a header cut off after 40 bytes, which
    // is past the 30-byte fixed part but inside the first object.
    std::string bytes;  // empty: the file does not exist
    DWORD error;
  } cases[] = {
      {"missing.wma", "", ERROR_FILE_NOT_FOUND},
      {"noise.wma", std::string(4096, '\x5a'), ERROR_BAD_FORMAT},
      {"sound.wma", ReadBytes(dir + "/x.wav"), ERROR_BAD_FORMAT},
      {"header-only.wma", wmaBytes.substr(0, 40), ERROR_BAD_FORMAT},
      {"protected.wma", WithContentEncryption(wmaBytes), ERROR_NOT_SUPPORTED},
  };
  std::filesystem::remove(dir + "/x.wav");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    if (!c.bytes.empty()) {
      ASSERT_TRUE(WriteBytes(path, c.bytes));
    }
    // Taken after the case's file was put in place. For "missing.wma" it also shows that a failed
    // write does not create the file.
    const std::vector<std::string> listing = ListDir(dir);
    CWMMetaDataEditor editor;
    EXPECT_FALSE(editor.Write(WinPath(path).c_str(), FullValues()));
    EXPECT_EQ(c.error, GetLastError());
    EXPECT_EQ(listing, ListDir(dir)) << "no file is left behind or removed";
    if (!c.bytes.empty()) {
      EXPECT_EQ(c.bytes, ReadBytes(path));
    }
    if (c.error != ERROR_NOT_SUPPORTED) {  // a protected file's header can still be read
      CWMA9File file;
      EXPECT_EQ(CWMA9File::eErrOpen, file.Open(WinPath(path).c_str()));
      EXPECT_FALSE(file.IsOpen());
    }
  }
  EXPECT_EQ(wmaBytes, ReadBytes(good));
}

// A process without FFmpeg's libraries: nothing opens, the reader object is
// not there, and the file and its folder stay as they were. The count of
// answers that differ.
int WrongAnswersWithoutFfmpeg(const std::string& path, const std::string& dir) {
  sonvera::ffmpeg::Libraries l = sonvera::ffmpeg::Libraries::Default();
  // A single library that cannot be loaded is enough to make FFmpeg unavailable, and its made-up
  // name must turn up in the message the death test looks for.
  l.names[sonvera::ffmpeg::kAvFormat] = "libavformat.so.0-not-there";
  sonvera::ffmpeg::testing::SetLibraries(l);
  const std::string before = ReadBytes(path);
  const std::vector<std::string> listing = ListDir(dir);
  int wrong = 0;
  CWMA9File file;
  // Each comparison adds 1 if the answer is wrong, so the sum can serve as an exit code.
  // GetLastError is asked right after the call it belongs to.
  wrong += file.Open(WinPath(path).c_str()) != CWMA9File::eErrNoSystem;
  wrong += GetLastError() != ERROR_MOD_NOT_FOUND;
  wrong += file.IsOpen();
  CWMMetaDataEditor editor;
  CTagValues values;
  values.SetTitle(L"New");
  // Write gives true on success, which would be the wrong answer here, so its result is added as
  // it is.
  wrong += editor.Write(WinPath(path).c_str(), values);
  wrong += GetLastError() != ERROR_MOD_NOT_FOUND;
  wrong += ReadBytes(path) != before;
  wrong += ListDir(dir) != listing;
  return wrong;
}

TEST_F(WMMetaDataEditorTest, WithoutFfmpegNothingOpensAndTheFileStays) {
  const std::string path = MakeWma("kept.wma");
  // In this style the child starts the test program afresh instead of forking, so it does not
  // inherit FFmpeg libraries that an earlier test has already loaded. The parent keeps its own
  // library names.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child must both exit with 0, meaning no wrong answers, and print the reason on its error
  // output. The pattern is a regular expression, hence the escaped bracket and dots.
  EXPECT_EXIT(std::exit(WrongAnswersWithoutFfmpeg(path, dir)), ::testing::ExitedWithCode(0),
              "FFmpeg is not available \\(cannot load libavformat\\.so\\.0-not-there");
}

// An attribute added to the header (as a converted file's cover is) goes
// through a new file of its own beside the target: a file of any other name
// there, one called after the target among them, stays as it was, and no
// temporary file is left.
TEST_F(WMMetaDataEditorTest, AnAddedAttributeLeavesTheFilesBesideAlone) {
  const std::string path = MakeWma("song.wma");
  const std::string sums = PacketSums(path);
  ASSERT_FALSE(sums.empty());
  // A neighbour whose name is the target's with an ending added; it would be overwritten if that
  // name were used for the temporary file.
  ASSERT_TRUE(WriteBytes(path + ".cover", "a file of its own"));
  const std::vector<BYTE> value = {'v', 'a', 'l', 'u', 'e'};
  EXPECT_EQ(0u, conversion_detail::AddAsfByteArrayAttribute(WinPath(path), L"Test/Added", value));
  EXPECT_EQ("a file of its own", ReadBytes(path + ".cover"));
  EXPECT_EQ((std::vector<std::string>{"song.wma", "song.wma.cover"}), ListDir(dir));
  const std::string bytes = ReadBytes(path);
  // The bytes as they stand in the extended content description: the name with its terminator,
  // type 1 for a byte array, the length 5 and the value.
  EXPECT_NE(std::string::npos, bytes.find(Utf16Z("Test/Added") + Le(1, 2) + Le(5, 2) + "value"));
  EXPECT_EQ(sums, PacketSums(path));
  ExpectPlays(path);
}

// Values too long for the extended content description go into the
// metadata library of the header extension: the first one makes the object,
// the next is added to it. mutagen reads both byte for byte beside the small
// one, our own header reader finds them, the packets are the same and the
// sound decodes; a value over the writer's limit changes nothing.
TEST_F(WMMetaDataEditorTest, LongByteArraysGoIntoTheMetadataLibrary) {
  if (!HaveTool("/usr/bin/python3")) GTEST_SKIP() << "python3 with mutagen is needed";
  const std::string path = MakeWma("long.wma");
  const std::string sums = PacketSums(path);
  ASSERT_FALSE(sums.empty());
  struct Value {
    const wchar_t* name;
    // 0x10000 is 65536, the smallest size a 16-bit length cannot hold, so "Test/First" already
    // needs the metadata library while 100 bytes do not. The order matters: the second long value
    // has to find the object the first one made.
    size_t size;
  } values[] = {{L"Test/Small", 100}, {L"Test/First", 0x10000}, {L"Test/Second", 200000}};
  std::map<std::string, std::vector<BYTE>> written;
  for (const Value& v : values) {
    std::vector<BYTE> bytes(v.size);
    // The size shifts the pattern, so the values start with different bytes: 100, 0 and 64. A
    // mix-up between them, or a shift within one, would show.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = BYTE((i * 131 + v.size) & 0xFF);
    ASSERT_EQ(0u, conversion_detail::AddAsfByteArrayAttribute(WinPath(path), v.name, bytes));
    // Narrowing each wide character to a char is enough here because the names are ASCII.
    written[std::string(v.name, v.name + std::wcslen(v.name))] = bytes;
  }
  // mutagen writes each value it reads into a file of its own.
  const char* script = R"PY(
import sys, mutagen
f = mutagen.File(sys.argv[1])
for i, name in enumerate(('Test/Small', 'Test/First', 'Test/Second')):
    open('%s/value%d.bin' % (sys.argv[2], i), 'wb').write(f.tags[name][0].value)
)PY";
  const ToolResult shown = RunTool({"/usr/bin/python3", "-c", script, path, dir});
  ASSERT_EQ(0, shown.exitCode) << shown.err;
  int i = 0;
  for (const char* name : {"Test/Small", "Test/First", "Test/Second"}) {
    const std::string file = dir + "/value" + std::to_string(i++) + ".bin";
    const std::vector<BYTE>& bytes = written[name];
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ReadBytes(file)) << name;
    // Keeps the folder free of the script's output files.
    std::filesystem::remove(file);
  }
  EXPECT_EQ(sums, PacketSums(path));
  ExpectPlays(path);

  media_detail::CTagFile file;
  ASSERT_TRUE(file.Open(WinPath(path), media_detail::CTagFile::eRead));
  std::vector<BYTE> header, found;
  ULONGLONG tail = 0;
  ASSERT_EQ(0u, conversion_detail::ReadAsfHeader(file, 64u << 20, header, tail));
  file.Close();
  // Asked for in lower case although it was stored as "Test/Second": the lookup ignores case. This
  // value lies in the metadata library and the small one in the extended content description, so
  // the two lookups cover both places.
  ASSERT_TRUE(conversion_detail::FindAsfByteArrayAttribute(header, "test/second", found));
  EXPECT_EQ(written["Test/Second"], found);
  ASSERT_TRUE(conversion_detail::FindAsfByteArrayAttribute(header, "Test/Small", found));
  EXPECT_EQ(written["Test/Small"], found);
  EXPECT_FALSE(conversion_detail::FindAsfByteArrayAttribute(header, "Test/None", found));

  const std::string before = ReadBytes(path);
  // One byte over the limit, filled with zeros. The call must refuse it by its size and leave the
  // file as it was, with the three earlier values in it.
  EXPECT_EQ(DWORD(ERROR_NOT_SUPPORTED),
            conversion_detail::AddAsfByteArrayAttribute(WinPath(path), L"Test/Huge",
                                                        std::vector<BYTE>(conversion_detail::kMaxAsfByteArray + 1)));
  EXPECT_EQ(before, ReadBytes(path));
}

}  // namespace
