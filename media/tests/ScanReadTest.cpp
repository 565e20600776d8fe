// The readers as a scan uses them: play lengths against ffprobe's on files
// the real encoders make, the MP3 reader's order of trailer, ID3v1 and
// ID3v2, and the system calls of one record's fill under strace.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/Mp3Read.h"
#include "media/MpegAudioFrames.h"
#include "media/Mp3Trailer.h"
#include "media/OvID3v2Core.h"
#include "media/TagRecord.h"
#include "media/detail/OrvelFM.h"
#include "media/tests/Mp4TestFiles.h"
#include "media/tests/TagTestUtil.h"
#include "foundation/OvPath.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/system/Time.h"

using namespace mediatest;

namespace {

std::wstring ServerPath() { return Mapped(std::string(MEDIA_PROGRAM_DIR) + "/OvID3v2.dll"); }

bool HaveEncoders() {
  for (const char* tool : {"ffmpeg", "ffprobe", "lame", "oggenc"})
    if (!HaveTool(tool)) return false;
  return true;
}

void RunOk(const std::vector<std::string>& arguments) {
  ToolResult result = RunTool(arguments);
  ASSERT_TRUE(result.started && result.exitCode == 0) << arguments[0] << ": " << result.output;
}

// A sine of `seconds` as 16-bit WAV.
void MakeWave(const std::string& path, double seconds, int rate, int channels) {
  RunOk({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=523:duration=" + std::to_string(seconds),
       "-ar", std::to_string(rate), "-ac", std::to_string(channels), path});
}

double FfprobeSeconds(const std::string& path) {
  ToolResult result = RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
  EXPECT_EQ(0u, result.exitCode) << result.output;
  return std::atof(result.output.c_str());
}

// Mutagen's own tagging, as the files of a real collection have it.
void TagWithMutagen(const std::string& path, const std::string& kind) {
  const std::string script =
      "import sys, mutagen.easyid3, mutagen.easymp4, mutagen.oggvorbis\n"
      "p, k = sys.argv[1], sys.argv[2]\n"
      "t = mutagen.easyid3.EasyID3() if k == 'mp3' else mutagen.easymp4.EasyMP4(p) if k == 'm4a' else "
      "mutagen.oggvorbis.OggVorbis(p)\n"
      "t['title'] = 'Scan title'; t['artist'] = 'Scan artist'; t['album'] = 'Scan album'\n"
      "t['tracknumber'] = '7'; t['date'] = '2004'\n"
      "t.save(p) if k == 'mp3' else t.save()\n";
  RunOk({"/usr/bin/python3", "-c", script, path, kind});
}

enum EReader { eMp3, eOgg, eMp4 };

struct SLengthCase {
  const char* name;
  EReader reader;
  double seconds;
  int rate;
  int channels;
  std::vector<std::string> encode;  // "IN" and "OUT" stand for the files
  double frameSamples;              // one frame of the format
  bool tagged;
};

LONGLONG ReadLength(EReader reader, const std::string& path, std::wstring* title) {
  CFileInfo record;
  record.SetPathText(Mapped(path).c_str());
  switch (reader) {
    case eMp3: {
      COvID3v2Core core{ServerPath().c_str()};
      CTagValues values;
      EXPECT_TRUE(ReadMp3Tags(Mapped(path).c_str(), values, &core));
      if (title != nullptr) *title = values.title;
      return values.hasLength ? values.length : -1;
    }
    case eOgg:
      EXPECT_TRUE(ReadOggTags(&record));
      break;
    case eMp4:
      EXPECT_TRUE(ReadAacTags(&record));
      break;
  }
  if (title != nullptr) *title = static_cast<const wchar_t*>(record.GetTitle());
  return record.HasStreamLength() ? record.GetStreamLength() : -1;
}

}  // namespace

TEST(ScanRead, PlayLengthsMatchFfprobeWithinOneFrame) {
  if (!HaveEncoders()) GTEST_SKIP() << "ffmpeg, ffprobe, lame or oggenc missing";
  const std::vector<SLengthCase> cases = {
      // LAME's Info header (constant bit rate) and Xing header (VBR).
      {"cbr.mp3", eMp3, 4.7, 44100, 2, {"lame", "--quiet", "-b", "128", "IN", "OUT"}, 1152, true},
      {"vbr.mp3", eMp3, 7.3, 44100, 2, {"lame", "--quiet", "-V", "2", "IN", "OUT"}, 1152, false},
      // No header to count frames: the bit rate over the audio bytes.
      {"noinfo.mp3", eMp3, 5.1, 44100, 2, {"lame", "--quiet", "-t", "-b", "160", "IN", "OUT"}, 1152, false},
      // MPEG-2 layer III: 576 samples a frame, mono side information.
      {"mpeg2.mp3", eMp3, 3.9, 22050, 1, {"lame", "--quiet", "-b", "48", "IN", "OUT"}, 576, true},
      {"a.ogg", eOgg, 6.2, 44100, 2, {"oggenc", "-Q", "-q", "3", "IN", "-o", "OUT"}, 2048, true},
      {"mono.ogg", eOgg, 2.6, 32000, 1, {"oggenc", "-Q", "IN", "-o", "OUT"}, 2048, false},
      // ffmpeg's AAC: the movie atom behind the media data, an edit list
      // leaving out the priming samples.
      {"a.m4a", eMp4, 5.5, 44100, 2, {"ffmpeg", "-v", "error", "-y", "-i", "IN", "-c:a", "aac", "OUT"}, 1024, true},
      {"fast.m4a", eMp4, 3.2, 48000, 1,
       {"ffmpeg", "-v", "error", "-y", "-i", "IN", "-c:a", "aac", "-movflags", "+faststart", "OUT"}, 1024, false},
      // Fragmented files whose movie atom holds no samples (durations 0):
      // the length is in the fragments' runs, one fragment or several.
      {"frag.m4a", eMp4, 3.2, 48000, 1,
       {"ffmpeg", "-v", "error", "-y", "-i", "IN", "-c:a", "aac", "-movflags", "+frag_keyframe+empty_moov", "OUT"},
       1024, false},
      {"frags.m4a", eMp4, 4.4, 44100, 2,
       {"ffmpeg", "-v", "error", "-y", "-i", "IN", "-c:a", "aac", "-movflags", "+empty_moov", "-frag_duration",
        "500000", "OUT"},
       1024, false},
      // Written to a pipe: the movie atom holds the first fragment's
      // samples, the others follow in fragments.
      {"piped.m4a", eMp4, 4.4, 44100, 2,
       {"sh", "-c",
        "ffmpeg -v error -i \"$0\" -c:a aac -movflags +frag_keyframe -frag_duration 1000000 -f mp4 - | cat > \"$1\"",
        "IN", "OUT"},
       1024, false},
  };
  const std::string dir = ScratchDir("scan-lengths");
  for (const SLengthCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string wave = dir + "/" + c.name + ".wav";
    const std::string out = dir + "/" + c.name;
    MakeWave(wave, c.seconds, c.rate, c.channels);
    std::vector<std::string> command = c.encode;
    for (std::string& argument : command) argument = argument == "IN" ? wave : argument == "OUT" ? out : argument;
    RunOk(command);
    if (c.tagged) TagWithMutagen(out, c.reader == eMp3 ? "mp3" : c.reader == eMp4 ? "m4a" : "ogg");
    const double expected = FfprobeSeconds(out);
    ASSERT_GT(expected, 1.0);
    std::wstring title;
    const LONGLONG length = ReadLength(c.reader, out, &title);
    ASSERT_GT(length, 0) << "no length";
    const double frame = c.frameSamples / c.rate;
    EXPECT_LE(std::fabs(double(length) / 1e7 - expected), frame)
        << "read " << double(length) / 1e7 << " s, ffprobe " << expected << " s";
    if (c.tagged) { EXPECT_EQ(L"Scan title", title); }
  }
}

TEST(ScanRead, Mp3TrailerId3v1AndId3v2) {
  if (!HaveEncoders() || !HaveTool("id3v2")) GTEST_SKIP() << "lame or id3v2 missing";
  const std::string dir = ScratchDir("scan-mp3");
  const std::string wave = dir + "/s.wav", mp3 = dir + "/s.mp3";
  MakeWave(wave, 2.5, 44100, 2);
  RunOk({"lame", "--quiet", "-b", "128", wave, mp3});
  // ID3v1 holds an album and a title; the ID3v2 tag a longer title.
  RunOk({"id3v2", "-1", "-A", "V1 album", "-t", "V1 title", mp3});
  RunOk({"id3v2", "-2", "-t", "The title from the ID3v2 tag", "-a", "V2 artist", mp3});
  COvID3v2Core core{ServerPath().c_str()};
  ASSERT_TRUE(core.IsAvailable());
  {
    CTagValues values;
    ASSERT_TRUE(ReadMp3Tags(Mapped(mp3).c_str(), values, &core));
    EXPECT_EQ(L"The title from the ID3v2 tag", values.title);
    EXPECT_EQ(L"V2 artist", values.artist);
    EXPECT_EQ(L"V1 album", values.album) << "the ID3v1 field the ID3v2 tag lacks stays";
    ASSERT_TRUE(values.hasLength);
    EXPECT_NEAR(2.5, double(values.length) / 1e7, 0.06);
  }
  // The program's trailer carries the exact length: it wins over the
  // frame count.
  CTagValues trailer;
  trailer.SetTitle(L"V1 title");
  trailer.hasLength = true;
  trailer.length = 24000000;
  ASSERT_TRUE(WriteTrailer(Mapped(mp3).c_str(), trailer));
  {
    CTagValues values;
    ASSERT_TRUE(ReadMp3Tags(Mapped(mp3).c_str(), values, &core));
    EXPECT_EQ(L"The title from the ID3v2 tag", values.title);
    ASSERT_TRUE(values.hasLength);
    EXPECT_NEAR(2.4, double(values.length) / 1e7, 1e-4);
  }
  // Without the server the ID3v1 part alone.
  COvID3v2Core missing{L"Z:\\nowhere\\OvID3v2.dll"};
  CTagValues values;
  ASSERT_TRUE(ReadMp3Tags(Mapped(mp3).c_str(), values, &missing));
  EXPECT_EQ(L"V1 title", values.title);
  EXPECT_FALSE(ReadMp3Tags(Mapped(dir + "/missing.mp3").c_str(), values, &core));
}

// Asked for a cover, the MP3 reader takes the tag's front cover, else its
// first picture; unasked, the tag values carry none.
TEST(ScanRead, AskedForACoverTheId3v2ReaderTakesTheFrontCover) {
  if (!HaveEncoders()) GTEST_SKIP() << "ffmpeg or lame missing";
  const std::string dir = ScratchDir("scan-cover");
  const std::string wave = dir + "/tone.wav";
  MakeWave(wave, 0.5, 44100, 2);
  // Pictures of their own bytes: a back cover before a front cover, or a
  // back cover alone.
  const struct {
    const char* name;
    std::vector<std::pair<int, std::string>> pictures;  // picture type, bytes
    std::string expected;
  } cases[] = {
      {"back-then-front.mp3", {{4, "BACK-COVER-BYTES"}, {3, "FRONT-COVER-BYTES"}}, "FRONT-COVER-BYTES"},
      {"back-only.mp3", {{4, "BACK-COVER-BYTES"}}, "BACK-COVER-BYTES"},
  };
  COvID3v2Core core{ServerPath().c_str()};
  ASSERT_TRUE(core.IsAvailable());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string mp3 = dir + "/" + c.name;
    RunOk({"lame", "--quiet", "-b", "128", "--id3v2-only", "--tt", "Mit Bild", wave, mp3});
    std::string script =
        "import sys\nfrom mutagen.id3 import ID3, APIC\nt = ID3(sys.argv[1])\n";
    for (const auto& [type, bytes] : c.pictures)
      script += "t.add(APIC(encoding=3, mime='image/jpeg', type=" + std::to_string(type) + ", desc='" +
                std::to_string(type) + "', data=b'" + bytes + "'))\n";
    script += "t.save()\n";
    RunOk({"/usr/bin/python3", "-c", script, mp3});

    CTagValues asked;
    asked.wantPicture = true;
    ASSERT_TRUE(ReadMp3Tags(Mapped(mp3).c_str(), asked, &core));
    EXPECT_EQ(std::string(asked.picture.begin(), asked.picture.end()), c.expected);
    EXPECT_EQ(asked.pictureMime, "image/jpeg");
    CTagValues plain;
    ASSERT_TRUE(ReadMp3Tags(Mapped(mp3).c_str(), plain, &core));
    EXPECT_TRUE(plain.picture.empty());
  }
}

// ID3v2 tags as ffmpeg writes them (each text frame with its terminating
// zero; UTF-16 texts with their byte order mark) in both versions, and as
// mutagen writes them: the texts read as written.
TEST(ScanRead, Id3v2TextsOfOtherWritersReadAsWritten) {
  if (!HaveEncoders()) GTEST_SKIP() << "ffmpeg or lame missing";
  const std::string dir = ScratchDir("scan-writers");
  const std::string wave = dir + "/tone.wav";
  RunOk({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", wave});
  const struct {
    const char* name;
    std::vector<std::string> encode;  // "OUT" stands for the file
  } cases[] = {
      {"ffmpeg-v23.mp3",
       {"ffmpeg", "-v", "error", "-y", "-i", wave, "-id3v2_version", "3", "-metadata", "title=Erster Titel",
        "-metadata", "artist=K\xc3\xbcnstlerin", "-metadata", "album=Album", "OUT"}},
      {"ffmpeg-v24.mp3",
       {"ffmpeg", "-v", "error", "-y", "-i", wave, "-id3v2_version", "4", "-metadata", "title=Erster Titel",
        "-metadata", "artist=K\xc3\xbcnstlerin", "-metadata", "album=Album", "OUT"}},
      {"lame.mp3",
       {"lame", "--quiet", "--id3v2-only", "--id3v2-utf16", "--tt", "Erster Titel", "--ta", "K\xc3\xbcnstlerin",
        "--tl", "Album", wave, "OUT"}},
  };
  for (const auto& c : cases) {
    const std::string mp3 = dir + "/" + c.name;
    std::vector<std::string> command = c.encode;
    for (std::string& part : command)
      if (part == "OUT") part = mp3;
    RunOk(command);
    COvID3v2Core core{ServerPath().c_str()};
    CTagValues values;
    ASSERT_TRUE(ReadMp3Tags(Mapped(mp3).c_str(), values, &core)) << c.name;
    EXPECT_EQ(values.title, L"Erster Titel") << c.name;
    EXPECT_EQ(values.artist, L"K\u00fcnstlerin") << c.name;
    EXPECT_EQ(values.album, L"Album") << c.name;
  }
}

TEST(ScanRead, FirstFrameHeaders) {
  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz, stereo: 417 bytes a frame;
  // an Info header with 300 frames in the first one.
  std::vector<BYTE> bytes(4 + 417 * 3, 0);
  const BYTE header[4] = {0xFF, 0xFB, 0x90, 0x00};
  for (int i = 0; i < 3; ++i) std::copy(header, header + 4, bytes.begin() + 4 + 417 * i);
  const BYTE info[12] = {'I', 'n', 'f', 'o', 0, 0, 0, 1, 0, 0, 0x01, 0x2C};
  std::copy(info, info + 12, bytes.begin() + 4 + 4 + 32);
  mpegaudio::SStreamInfo parsed;
  ASSERT_TRUE(mpegaudio::ParseFirstFrame(bytes.data(), bytes.size(), 0, parsed));
  EXPECT_EQ(4, parsed.audioStart) << "the stray bytes in front are skipped";
  EXPECT_EQ(44100u, parsed.sampleRate);
  EXPECT_EQ(128000u, parsed.bitrate);
  EXPECT_EQ(300u, parsed.frames);
  EXPECT_EQ(300LL * 1152 * 10000000 / 44100, mpegaudio::PlayLength(parsed, 0));
  // A sync word whose successor is no frame header is not a frame.
  bytes[4 + 417] = 0x00;
  ASSERT_TRUE(mpegaudio::ParseFirstFrame(bytes.data(), bytes.size(), 0, parsed));
  EXPECT_EQ(4 + 2 * 417, parsed.audioStart);
  EXPECT_EQ(0u, parsed.frames);
  EXPECT_EQ(417LL * 8 * 10000000 / 128000, mpegaudio::PlayLength(parsed, 417));
  // Asked to see the successor, the last frame of too few bytes is not taken.
  EXPECT_FALSE(mpegaudio::ParseFirstFrame(bytes.data(), bytes.size(), 0, parsed, true));
  const std::vector<BYTE> silence(2000, 0);
  EXPECT_FALSE(mpegaudio::ParseFirstFrame(silence.data(), silence.size(), 0, parsed));
}

namespace {

// The calls between the probe's two markers, by name.
std::map<std::string, int> CountCalls(const std::string& log, const std::string& file, int* fileOpens) {
  std::map<std::string, int> counts;
  std::ifstream in(log);
  std::string line;
  bool inside = false;
  *fileOpens = 0;
  while (std::getline(in, line)) {
    if (line.find("/sonvera-fill-begin") != std::string::npos) {
      inside = true;
      continue;
    }
    if (line.find("/sonvera-fill-end") != std::string::npos) break;
    if (!inside) continue;
    std::istringstream words(line);
    std::string pid, call;
    words >> pid >> call;
    if (call.rfind("<...", 0) == 0) continue;  // the rest of an interrupted call
    call = call.substr(0, call.find('('));
    ++counts[call];
    if ((call == "openat" || call == "open") && line.find("\"" + file + "\"") != std::string::npos) ++*fileOpens;
  }
  return counts;
}

int Total(const std::map<std::string, int>& counts) {
  int total = 0;
  for (const auto& entry : counts) total += entry.second;
  return total;
}

std::string Describe(const std::map<std::string, int>& counts) {
  std::string text;
  for (const auto& entry : counts) text += entry.first + " " + std::to_string(entry.second) + ", ";
  return text;
}

}  // namespace

// A bare TagLib 1.13 read (FileRef with average audio properties) of the
// same kinds of file makes 27 calls for a LAME MP3 tagged by mutagen (14
// lseek, 7 read, 5 fstat, 1 open) and 40 for an ffmpeg M4A tagged by
// mutagen (32 lseek, 5 read, 2 fstat, 1 open). Our readers' part of a fill
// must stay within that: the fill minus its disk part, both measured here;
// the disk part is the record's disk fill and the file layer's open and
// close of the file (its path lookup and share-mode locks, the same for
// every reader).
constexpr int kTagLibCallsMp3 = 27;
constexpr int kTagLibCallsM4a = 40;

TEST(ScanRead, SystemCallsOfOneFillStayWithinTagLibs) {
  if (!HaveEncoders() || !HaveTool("strace")) GTEST_SKIP() << "strace or the encoders missing";
  if (RunTool({"strace", "-o", "/dev/null", "true"}).exitCode != 0) GTEST_SKIP() << "strace may not trace here";
  const std::string dir = ScratchDir("scan-calls");
  const std::string wave = dir + "/s.wav";
  MakeWave(wave, 8.0, 44100, 2);
  struct SCase {
    const char* name;
    std::vector<std::string> encode;
    const char* kind;
    int bound;
  };
  const std::vector<SCase> cases = {
      {"c.mp3", {"lame", "--quiet", "-V", "4", wave}, "mp3", kTagLibCallsMp3},
      {"c.m4a", {"ffmpeg", "-v", "error", "-y", "-i", wave, "-c:a", "aac"}, "m4a", kTagLibCallsM4a},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir + "/" + c.name, warm = dir + "/warm-" + c.name;
    for (const std::string& target : {file, warm}) {
      std::vector<std::string> command = c.encode;
      command.push_back(target);
      RunOk(command);
      TagWithMutagen(target, c.kind);
    }
    const std::string server = std::string(MEDIA_PROGRAM_DIR) + "/OvID3v2.dll";
    int opens = 0, diskOpens = 0;
    const std::string fillLog = dir + "/fill.log", diskLog = dir + "/disk.log";
    RunOk({"strace", "-f", "-o", fillLog, MEDIA_FILL_PROBE, server, warm, file});
    RunOk({"strace", "-f", "-o", diskLog, MEDIA_FILL_PROBE, server, warm, file, "--disk-only"});
    const auto fill = CountCalls(fillLog, file, &opens);
    const auto disk = CountCalls(diskLog, file, &diskOpens);
    ASSERT_GT(Total(disk), 0) << "the markers were not seen";
    EXPECT_EQ(1, opens) << "the readers open the file once: " << Describe(fill);
    EXPECT_LE(Total(fill) - Total(disk), c.bound) << "fill: " << Describe(fill) << "\ndisk part: " << Describe(disk);
  }
}

// The disk part of a fill against the file layer's own answers: a plain
// name's entry data (asked directly, no folder search), the drive's type
// and volume (kept between fills of one drive), a folder, a missing name.
TEST(ScanRead, DiskFillMatchesTheFileLayer) {
  const std::string dir = ScratchDir("scan-disk");
  WriteBytes(dir + "/one.mp3", std::vector<unsigned char>(3000, 0x11));
  WriteBytes(dir + "/Two.ogg", std::vector<unsigned char>(70000, 0x22));
  std::wstring root = Mapped(dir).substr(0, 3);
  wchar_t volume[MAX_PATH + 1] = {0}, fileSystem[MAX_PATH + 1] = {0};
  DWORD serial = 0;
  const bool hasVolume =
      GetVolumeInformationW(root.c_str(), volume, MAX_PATH + 1, &serial, nullptr, nullptr, fileSystem, MAX_PATH + 1);
  for (const char* name : {"one.mp3", "Two.ogg", "one.mp3"}) {
    SCOPED_TRACE(name);
    const std::wstring path = Mapped(dir + "/" + name);
    CFileInfo record;
    ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path.c_str()), record, 0, 0));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ((ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow, record.GetFileSize());
    EXPECT_EQ(0, CompareFileTime(&data.ftLastWriteTime, &record.GetModified()));
    EXPECT_EQ(0, CompareFileTime(&data.ftCreationTime, &record.GetCreated()));
    EXPECT_EQ(GetDriveTypeW(root.c_str()), record.GetDriveType());
    EXPECT_EQ(std::string(name) == "Two.ogg" ? 24u : 4u, record.GetFileType());
    if (hasVolume) {
      EXPECT_EQ(serial, record.GetSerialNumber());
      EXPECT_STREQ(volume, record.GetVolumeName());
      EXPECT_STREQ(fileSystem, record.GetFileSystemName());
    }
  }
  CFileInfo folder;
  ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(Mapped(dir).c_str()), folder, 0, 0));
  EXPECT_EQ(25u, folder.GetFileType());
  CFileInfo missing;
  SetLastError(0);
  EXPECT_FALSE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(Mapped(dir + "/none.mp3").c_str()),
                                                                  missing, 0, 0));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
}

namespace {

using mp4test::Bytes;

Bytes Be64(uint64_t v) {
  Bytes out;
  mp4test::Be32(out, uint32_t(v >> 32));
  mp4test::Be32(out, uint32_t(v));
  return out;
}

Bytes Be32Of(uint32_t v) {
  Bytes out;
  mp4test::Be32(out, v);
  return out;
}

// mvhd/mdhd version 0: version and flags, created, modified, scale, duration.
Bytes TimeHeader(const char* type, uint32_t scale, uint32_t duration) {
  using namespace mp4test;
  return Atom(type, Cat({Bytes(4, 0), Bytes(8, 0), Be32Of(scale), Be32Of(duration), Bytes(8, 0)}));
}

Bytes MediaHeaderV1(uint32_t scale, uint64_t duration) {
  using namespace mp4test;
  return Atom("mdhd", Cat({Bytes{1, 0, 0, 0}, Bytes(16, 0), Be32Of(scale), Be64(duration), Bytes(4, 0)}));
}

Bytes Handler(const char* kind) {
  using namespace mp4test;
  return Atom("hdlr", Cat({Bytes(8, 0), Str(kind), Bytes(12, 0), Bytes{0}}));
}

Bytes Edits(std::initializer_list<std::pair<uint32_t, int32_t>> entries) {
  using namespace mp4test;
  Bytes list = Cat({Bytes(4, 0), Be32Of(uint32_t(entries.size()))});
  for (const auto& entry : entries)
    list = Cat({list, Be32Of(entry.first), Be32Of(uint32_t(entry.second)), Be32Of(0x10000)});
  return Atom("edts", Atom("elst", list));
}

Bytes Trak(const Bytes& edits, const Bytes& header, const char* kind) {
  using namespace mp4test;
  return Atom("trak", Cat({edits, Atom("mdia", Cat({header, Handler(kind)}))}));
}

// A fragment of one track: its header (with a default sample duration
// when given), its decode time when given, one run of sample durations
// (or of `count` samples of the defaults when none are given).
Bytes Fragment(uint32_t track, uint32_t defaultDuration, int64_t decodeTime, uint32_t count,
               std::initializer_list<uint32_t> durations) {
  using namespace mp4test;
  Bytes header = Cat({Be32Of(defaultDuration != 0 ? 0x20008u : 0x20000u), Be32Of(track)});
  if (defaultDuration != 0) header = Cat({header, Be32Of(defaultDuration)});
  Bytes traf = Atom("tfhd", header);
  if (decodeTime >= 0) traf = Cat({traf, Atom("tfdt", Cat({Bytes{1, 0, 0, 0}, Be64(uint64_t(decodeTime))}))});
  // Per sample: the duration and the size (flags 0x300), behind the data
  // offset (flag 0x1).
  Bytes run = durations.size() != 0 ? Cat({Be32Of(0x301u), Be32Of(uint32_t(durations.size())), Be32Of(0)})
                                    : Cat({Be32Of(0x1u), Be32Of(count), Be32Of(0)});
  for (uint32_t duration : durations) run = Cat({run, Be32Of(duration), Be32Of(100)});
  traf = Cat({traf, Atom("trun", run)});
  return Atom("moof", Cat({Atom("mfhd", Bytes(8, 0)), Atom("traf", traf)}));
}

// A sound track of a fragmented file: its id and the samples the movie
// atom holds of it.
Bytes EmptyTrakOf(uint32_t id, uint32_t scale, uint32_t duration, const char* kind = "soun") {
  using namespace mp4test;
  const Bytes trackHeader = Atom("tkhd", Cat({Bytes(12, 0), Be32Of(id), Bytes(64, 0)}));
  return Atom("trak", Cat({trackHeader, Atom("mdia", Cat({TimeHeader("mdhd", scale, duration), Handler(kind)}))}));
}

// A track of a fragmented file: its id, no samples in the movie atom.
Bytes EmptyTrak(uint32_t id, uint32_t scale, const char* kind) { return EmptyTrakOf(id, scale, 0, kind); }

Bytes Mp4FragmentTrakWithEdit() {
  using namespace mp4test;
  const Bytes trackHeader = Atom("tkhd", Cat({Bytes(12, 0), Be32Of(2), Bytes(64, 0)}));
  return Atom("trak", Cat({trackHeader, Edits({{0, 2112}}),
                           Atom("mdia", Cat({TimeHeader("mdhd", 44100, 0), Handler("soun")}))}));
}

Bytes TrackDefaults(uint32_t track, uint32_t duration) {
  using namespace mp4test;
  return Atom("mvex", Atom("trex", Cat({Bytes(4, 0), Be32Of(track), Be32Of(1), Be32Of(duration), Bytes(8, 0)})));
}

LONGLONG LengthOf(const Bytes& moov, const Bytes& fragments = {}) {
  using namespace mp4test;
  const std::string dir = ScratchDir("scan-mp4");
  const std::string path = dir + "/t.m4a";
  WriteBytes(path, Cat({Ftyp(), Atom("moov", moov), fragments, Mdat(64)}));
  CFileInfo record;
  record.SetPathText(Mapped(path).c_str());
  EXPECT_TRUE(ReadAacTags(&record));
  return record.HasStreamLength() ? record.GetStreamLength() : -1;
}

}  // namespace

TEST(ScanRead, Mp4PlayLengthFromTheHeaders) {
  using mp4test::Cat;
  const Bytes movie = TimeHeader("mvhd", 1000, 9000);
  // The sound track, not the first one; version 1 header at 48 kHz.
  EXPECT_EQ(50000000, LengthOf(Cat({movie, Trak({}, TimeHeader("mdhd", 30, 270), "vide"),
                                    Trak({}, MediaHeaderV1(48000, 240000), "soun")})));
  // A leading empty edit, then one stretch from sample 2112 on of 4.5 s.
  EXPECT_EQ(45000000, LengthOf(Cat({movie, Trak(Edits({{500, -1}, {4500, 2112}}),
                                               TimeHeader("mdhd", 44100, 44100 * 5 + 2112), "soun")})));
  // The media runs out before the edit: what is there.
  EXPECT_EQ(40000000, LengthOf(Cat({movie, Trak(Edits({{6000, 1024}}), TimeHeader("mdhd", 1000, 5024), "soun")})));
  // No sound track: the first track; no track: the movie header.
  EXPECT_EQ(100000000, LengthOf(Cat({movie, Trak({}, TimeHeader("mdhd", 30, 300), "vide")})));
  EXPECT_EQ(90000000, LengthOf(movie));
  // An unknown duration (all ones) is no length.
  EXPECT_EQ(-1, LengthOf(TimeHeader("mvhd", 1000, 0xFFFFFFFFu)));
}

// Fragmented files whose movie atom holds none or only the first of the
// samples: the sound track's length is where its last fragment ends.
TEST(ScanRead, Mp4PlayLengthFromTheFragments) {
  using mp4test::Cat;
  const Bytes movie = Cat({TimeHeader("mvhd", 1000, 0), EmptyTrak(1, 1000, "vide"), EmptyTrak(2, 44100, "soun")});
  struct Case {
    const char* name;
    Bytes moov;
    Bytes fragments;
    LONGLONG length;
  };
  const std::vector<Case> cases = {
      // The track defaults' duration, no decode times: the runs add up
      // (20 x 1024 samples); the video track's fragment does not count.
      {"defaults", Cat({movie, TrackDefaults(2, 1024)}),
       Cat({Fragment(2, 0, -1, 10, {}), Fragment(1, 500, -1, 100, {}), Fragment(2, 0, -1, 10, {})}),
       20480LL * 10000000 / 44100},
      // The fragment header's default, then per-sample durations behind a
      // decode time: 44100 + 3 x 1000 samples.
      {"decode time", Cat({movie, TrackDefaults(2, 1024)}),
       Cat({Fragment(2, 2205, -1, 20, {}), Fragment(2, 0, 44100, 0, {1000, 1000, 1000})}),
       47100LL * 10000000 / 44100},
      // The first second's samples in the movie atom, the rest in
      // fragments without decode times.
      {"movie samples", Cat({TimeHeader("mvhd", 1000, 1000), EmptyTrakOf(2, 44100, 44100), TrackDefaults(2, 1024)}),
       Cat({Fragment(2, 0, -1, 10, {}), Fragment(2, 0, -1, 10, {})}), (44100LL + 20480) * 10000000 / 44100},
      // An edit list that starts the media at sample 2112.
      {"edit", Cat({TimeHeader("mvhd", 1000, 0), Mp4FragmentTrakWithEdit()}),
       Fragment(2, 1024, -1, 45, {}), (45LL * 1024 - 2112) * 10000000 / 44100},
  };
  for (const Case& c : cases) EXPECT_EQ(c.length, LengthOf(c.moov, c.fragments)) << c.name;
}
