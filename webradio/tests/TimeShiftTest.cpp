// The tags of recorded files and the time shift of a station: a leading tag
// that python3-mutagen reads and a meta trailer at the file's end whose
// XML, cut out by its layout, xmllint accepts and which reads back; the
// trailer rewritten shorter and longer; the MP3 time shift read behind its
// write end, sample for sample what the decoder makes of the stream, with
// its title marks, the title moves that wrap around, the seek, and the
// trailer and the file's fate at its close; the targets of a stream.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "conversion/Mp3FHDecoder.h"
#include "platform/testing/TestEnv.h"
#include "playback/AudioBuffer.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "webradio/streams/TimeShift.h"
#include "webradio/streams/WebRadioID3v2.h"

namespace {

using sonvera::testing::RunTool;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

uint32_t Synchsafe(const std::string& bytes, size_t at) {
  return (uint32_t(bytes[at] & 0x7F) << 21) | (uint32_t(bytes[at + 1] & 0x7F) << 14) |
         (uint32_t(bytes[at + 2] & 0x7F) << 7) | uint32_t(bytes[at + 3] & 0x7F);
}

// An MP3 of `seconds` of a 440 Hz tone (left) and 660 Hz (right), 128 kbit/s.
std::string ToneMp3(const std::string& dir, int seconds) {
  const std::string wav = dir + "/tone.wav", mp3 = dir + "/tone.mp3";
  const auto made = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", std::to_string(seconds),
                             "sine", "440", "sine", "660", "vol", "0.5"});
  if (made.exitCode != 0) return {};
  if (RunTool({"lame", "--quiet", "-b", "128", wav, mp3}).exitCode != 0) return {};
  return ReadBytes(mp3);
}

// What the decoder makes of the whole MP3 at once.
std::string DecodeAll(const std::string& mp3) {
  IMp3FHDecoder* decoder = CreateMp3FHDecoder();
  std::string pcm;
  std::vector<short> frame(1152 * 2);
  size_t at = 0;
  for (;;) {
    at += decoder->Write(reinterpret_cast<const BYTE*>(mp3.data()) + at, DWORD(mp3.size() - at));
    bool any = false;
    for (;;) {
      DWORD out = 0;
      if (decoder->Decode(frame.data(), DWORD(frame.size()), &out) != kMp3FHOk) break;
      any = true;
      pcm.append(reinterpret_cast<const char*>(frame.data()), out);
    }
    if (at == mp3.size() && !any) break;
  }
  decoder->Release();
  return pcm;
}

struct Trailer {
  bool found = false;
  std::string tag;  // the trailer's ID3v2 tag (header and frame)
  std::string xml;  // the frame's text up to its zero
  uint32_t frameSize = 0;
  size_t start = 0;  // where the trailer begins in the file
};

// The trailer cut out by its layout: marker at the end, the tag before it
// whose size its header gives, one PRIV frame with the text.
Trailer CutTrailer(const std::string& bytes) {
  Trailer t;
  const std::string marker("ZuzovUrurEvar\0", 14);
  if (bytes.size() < 34 || bytes.compare(bytes.size() - 14, 14, marker) != 0) return t;
  const size_t end = bytes.size() - 14;
  // The tag header's size counts the frame, so the start is found from
  // the end: the last "ID3" whose size reaches the marker exactly.
  for (size_t at = end - 20 + 1; at-- > 0;) {
    if (bytes.compare(at, 3, "ID3") != 0) continue;
    if (at + 10 + Synchsafe(bytes, at + 6) != end) continue;
    if (bytes.compare(at + 10, 4, "PRIV") != 0) return t;
    t.found = true;
    t.start = at;
    t.tag = bytes.substr(at, end - at);
    t.frameSize = Synchsafe(bytes, at + 14);
    const size_t text = at + 20;
    t.xml = bytes.substr(text, bytes.find('\0', text) - text);
    return t;
  }
  return t;
}

class TagFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = sonvera::testing::TestRoot() + "/webradio-timeshift-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  HANDLE OpenFile(const std::string& path, DWORD disposition) {
    return ::CreateFileW(sonvera::win32::HostToMappedPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  std::string dir_;
};

CWebRadioMetaInfo Mark(const wchar_t* author, const wchar_t* title, int64_t pos) {
  CWebRadioMetaInfo m;
  m.author = author;
  m.title = title;
  m.album = L"Webradio - Loopback FM";
  m.filePos = pos;
  m.sampleFilePos = pos * 44100 / 16000;
  m.year = 2026;
  m.bitRate = 128000;
  m.time = 46000.5;
  m.isTimeShift = true;
  return m;
}

// A recorded file: the leading tag (mutagen reads its texts), the audio,
// the trailer holding the marks (its XML, cut out by the layout, passes
// xmllint and holds the marks; read back, the list is the one written);
// the audio between them is the MP3 and ffprobe hears the MP3's length.
TEST_F(TagFileTest, AFileCarriesItsLeadingTagAndATrailerWithItsMarks) {
  const std::string mp3 = ToneMp3(dir_, 3);
  ASSERT_GT(mp3.size(), 40000u) << "sox and lame make the MP3";
  const std::string path = dir_ + "/Erster - Titel.mp3";
  HANDLE file = OpenFile(path, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CMP3WebRadioID3v2 tags;
  CWebRadioMetaInfo lead = Mark(L"Erster", L"Titel", 0);
  lead.genre = L"Jazz";
  ASSERT_TRUE(tags.WriteTag(file, lead));
  LARGE_INTEGER size{};
  ASSERT_TRUE(::GetFileSizeEx(file, &size));
  const size_t tagLength = size_t(size.QuadPart);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(file, mp3.data(), DWORD(mp3.size()), &written, nullptr));
  EXPECT_FALSE(tags.HasMetaTrailer(file));
  CWebRadioMetaInfoList marks;
  marks.Add(Mark(L"", L"Region-Anfang", int64_t(tagLength)));
  marks.Add(Mark(L"Erster", L"Titel <&> \"Ä\"", int64_t(tagLength)));
  marks.Add(Mark(L"Zweiter", L"Song", int64_t(tagLength + 20000)));
  ASSERT_TRUE(tags.AppendMetaTrailer(file, marks));
  EXPECT_TRUE(tags.HasMetaTrailer(file));
  CWebRadioMetaInfoList back;
  EXPECT_TRUE(tags.ReadMetaTrailer(file, back));
  ::CloseHandle(file);

  const std::vector<CWebRadioMetaInfo> got = back.GetEntries(), want = marks.GetEntries();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].author, want[i].author);
    EXPECT_EQ(got[i].title, want[i].title);
    EXPECT_EQ(got[i].album, want[i].album);
    EXPECT_EQ(got[i].filePos, want[i].filePos);
    EXPECT_EQ(got[i].sampleFilePos, want[i].sampleFilePos);
    EXPECT_EQ(got[i].year, 2026);
    EXPECT_EQ(got[i].bitRate, 128000u);
    EXPECT_TRUE(got[i].isTimeShift);
    EXPECT_NEAR(got[i].time, 46000.5, 1e-6);
    EXPECT_EQ(got[i].index, int(i));
  }

  const std::string bytes = ReadBytes(path);
  const Trailer t = CutTrailer(bytes);
  ASSERT_TRUE(t.found);
  EXPECT_EQ(t.frameSize, t.xml.size() + 1);
  EXPECT_EQ(bytes.substr(tagLength, t.start - tagLength), mp3) << "the audio lies between the tags";
  WriteBytes(dir_ + "/trailer.xml", t.xml);
  const auto lint = RunTool({"xmllint", "--xpath", "string(/WebRadioMetaInfoList/WebRadioMetaInfo[3]/@Author)",
                             dir_ + "/trailer.xml"});
  ASSERT_EQ(lint.exitCode, 0) << lint.err << t.xml;
  EXPECT_EQ(lint.out.substr(0, lint.out.find_last_not_of('\n') + 1), "Zweiter");
  const auto count = RunTool({"xmllint", "--xpath", "count(//WebRadioMetaInfo)", dir_ + "/trailer.xml"});
  EXPECT_EQ(count.out.substr(0, count.out.find_last_not_of('\n') + 1), "3");

  const auto id3 = RunTool({"/usr/bin/python3", "-c",
                            "import sys, mutagen.id3 as m; t = m.ID3(sys.argv[1]); "
                            "print(t['TPE1'].text[0]); print(t['TIT2'].text[0]); print(t['TALB'].text[0]); "
                            "print(t['TCON'].text[0]); print(t['TDRC'].text[0]); print(t.version[1])",
                            path});
  ASSERT_EQ(id3.exitCode, 0) << id3.err;
  EXPECT_EQ(id3.out, "Erster\nTitel\nWebradio - Loopback FM\nJazz\n2026\n4\n");
  const auto probe =
      RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", path});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  EXPECT_NEAR(std::stod(probe.out), 3.0, 0.1);
}

// A trailer rewritten: a shorter list keeps the file's length and the old
// frame size, with zeros behind the text; a longer one grows the file, the
// frame and the tag - mutagen reads the trailer's tag whole either way and
// finds the new list in its frame.
TEST_F(TagFileTest, ATrailerRewrittenShorterKeepsItsRoomAndLongerGrowsTheTag) {
  struct Case {
    const char* what;
    int before, after;  // marks in the list written first, then rewritten
  };
  const Case cases[] = {{"shorter", 6, 2}, {"longer", 2, 9}, {"same", 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ + "/" + c.what + ".mp3";
    WriteBytes(path, std::string(5000, '\x55'));
    auto list = [](int n) {
      CWebRadioMetaInfoList l;
      for (int i = 0; i < n; ++i) l.Add(Mark(L"Artist", (L"Title " + std::to_wstring(i)).c_str(), 1000 * i));
      return l;
    };
    HANDLE file = OpenFile(path, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CMP3WebRadioID3v2 tags;
    ASSERT_TRUE(tags.AppendMetaTrailer(file, list(c.before)));
    const std::string first = ReadBytes(path);
    const Trailer old = CutTrailer(first);
    ASSERT_TRUE(old.found);
    ASSERT_TRUE(tags.UpdateMetaTrailer(file, list(c.after)));
    CWebRadioMetaInfoList back;
    EXPECT_TRUE(tags.ReadMetaTrailer(file, back));
    ::CloseHandle(file);
    EXPECT_EQ(back.GetCount(), size_t(c.after));

    const std::string bytes = ReadBytes(path);
    const Trailer now = CutTrailer(bytes);
    ASSERT_TRUE(now.found) << "the trailer's tag no longer reaches the marker";
    EXPECT_EQ(bytes.substr(0, 5000), std::string(5000, '\x55'));
    const size_t text = now.xml.size() + 1;
    if (text <= old.frameSize) {
      EXPECT_EQ(bytes.size(), first.size());
      EXPECT_EQ(now.frameSize, old.frameSize);
      EXPECT_EQ(bytes.substr(now.start + 20 + text, old.frameSize - text), std::string(old.frameSize - text, '\0'));
    } else {
      EXPECT_EQ(bytes.size(), first.size() + (text - old.frameSize));
      EXPECT_EQ(now.frameSize, text);
    }
    WriteBytes(dir_ + "/tag.id3", now.tag);
    const auto r = RunTool({"/usr/bin/python3", "-c",
                            "import sys, mutagen.id3 as m; t = m.ID3(sys.argv[1]); "
                            "p = t.getall('PRIV'); print(len(p)); print(p[0].owner.count('<WebRadioMetaInfo '))",
                            dir_ + "/tag.id3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "1\n" + std::to_string(c.after) + "\n");
  }
}

// What is no trailer is not read as one: a short file, a file that ends
// without the marker, an "ID3" of version 2 before the marker; and a file
// with a leading tag holding a PRIV frame is read from its trailer.
TEST_F(TagFileTest, OnlyATrailerAtTheEndIsRead) {
  CMP3WebRadioID3v2 tags;
  CWebRadioMetaInfoList leading, trailing;
  leading.Add(Mark(L"Vorne", L"Lead", 0));
  trailing.Add(Mark(L"Hinten", L"Trail", 10));
  const std::string marker("ZuzovUrurEvar\0", 14);
  std::string v2 = CMP3WebRadioID3v2::MakeTrailer(trailing);
  v2[3] = '\x02';
  struct Case {
    const char* what;
    std::string bytes;
    bool has;
    const wchar_t* title;  // what is read, null for nothing
  };
  const Case cases[] = {
      {"13 bytes", "ZuzovUrurEvar", false, nullptr},
      {"no marker", std::string(3000, 'x'), false, nullptr},
      {"version 2", std::string(100, 'x') + v2, true, nullptr},
      {"leading and trailing",
                                   CMP3WebRadioID3v2::MakeTrailer(leading) + std::string(3000, 'x') +
                                   CMP3WebRadioID3v2::MakeTrailer(trailing),
       true, L"Trail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ + "/case.mp3";
    WriteBytes(path, c.bytes);
    HANDLE file = OpenFile(path, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(tags.HasMetaTrailer(file), c.has);
    CWebRadioMetaInfoList list;
    list.Add(Mark(L"stale", L"stale", 0));
    EXPECT_EQ(tags.ReadMetaTrailer(file, list), c.title != nullptr);
    ::CloseHandle(file);
    if (c.title == nullptr) {
      EXPECT_TRUE(list.IsEmpty());
    } else {
      ASSERT_EQ(list.GetCount(), 1u);
      EXPECT_EQ(list.GetEntries()[0].title, c.title);
    }
  }
}

// ---------------------------------------------------------------------------
// the MP3 time shift

class TimeShiftTest : public TagFileTest {
 protected:
  void SetUp() override {
    TagFileTest::SetUp();
    SetDeleteTimeShiftFileOn(true);
  }
  std::wstring Mapped(const std::string& path) { return sonvera::win32::HostToMappedPath(path); }
};

class Heard : public ITimeShiftBaseListener {
 public:
  void OnTimeShiftMetaInfo(const CWebRadioMetaInfo& mark) override { titles.push_back(mark.title); }
  std::vector<std::wstring> titles;
};

// The stream's bytes go into the file as they come; a read delivers
// nothing until the file holds 64 KiB, then decodes from the read position
// on, which stays behind the write end: what the reads deliver, in the
// deck's block size, is sample for sample what the decoder makes of the
// MP3. The read that reaches a title's mark tells it.
TEST_F(TimeShiftTest, ReadsDecodeTheStoredStreamBehindItsWriteEnd) {
  const std::string mp3 = ToneMp3(dir_, 8);
  ASSERT_GT(mp3.size(), 120000u);
  const std::string reference = DecodeAll(mp3);
  ASSERT_GT(reference.size(), 44100u * 4 * 7);

  CTimeshiftMP3 buffer;
  Heard heard;
  buffer.AddListener(&heard);
  buffer.SetStationName(L"Loopback FM");
  ASSERT_TRUE(buffer.Open(Mapped(dir_ + "/ts.mp3"), WAVEFORMATEX{1, 2, 44100, 176400, 4, 16, 0}, 128, nullptr));
  const int64_t start = buffer.GetWritePosition();
  ASSERT_GT(start, 10) << "the file begins with its tag";
  std::vector<BYTE> block(4096);
  // Less than 64 KiB: nothing yet.
  buffer.WriteRawData(reinterpret_cast<const BYTE*>(mp3.data()), 60000);
  EXPECT_EQ(buffer.ReadTimeShiftData(0, DWORD(block.size()), block.data()), 0u);
  CWebRadioMetaInfo first = Mark(L"Erster", L"Titel", 0);
  buffer.OnNewMetaInfo(&first, false);
  buffer.OnNewMetaInfo(&first, false);  // the same title again: no new mark
  buffer.WriteRawData(reinterpret_cast<const BYTE*>(mp3.data()) + 60000, 40000);
  CWebRadioMetaInfo second = Mark(L"Zweiter", L"Song", 0);
  buffer.OnNewMetaInfo(&second, false);
  buffer.WriteRawData(reinterpret_cast<const BYTE*>(mp3.data()) + 100000, DWORD(mp3.size() - 100000));
  EXPECT_EQ(buffer.GetWritePosition(), start + int64_t(mp3.size()));
  const std::vector<CWebRadioMetaInfo> marks = buffer.GetMarks().GetEntries();
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[0].title, kRegionStartTitle);
  EXPECT_EQ(marks[0].filePos, start);
  EXPECT_EQ(marks[1].filePos, start + 60000);
  EXPECT_EQ(marks[2].filePos, start + 100000);
  EXPECT_EQ(marks[2].sampleFilePos, (start + 100000) * 44100 / 16000);
  EXPECT_TRUE(marks[2].isTimeShift);

  std::string played;
  bool sawSecond = false;
  while (played.size() < 44100u * 4 * 7) {
    const DWORD got = buffer.ReadTimeShiftData(0, DWORD(block.size()), block.data());
    ASSERT_GT(got, 0u) << "a read stopped after " << played.size() << " bytes";
    played.append(reinterpret_cast<const char*>(block.data()), got);
    EXPECT_LT(buffer.GetReadPosition(), buffer.GetWritePosition());
    if (!sawSecond && buffer.GetReadPosition() < start + 100000) {
      ASSERT_FALSE(heard.titles.empty());
      EXPECT_NE(heard.titles.back(), L"Song") << "told before its mark was reached";
    }
    if (buffer.GetReadPosition() >= start + 100000) {
      ASSERT_FALSE(heard.titles.empty());
      EXPECT_EQ(heard.titles.back(), L"Song");
      sawSecond = true;
    }
  }
  EXPECT_TRUE(sawSecond);
  EXPECT_TRUE(played == reference.substr(0, played.size())) << "the reads are not the stream's sound";
  EXPECT_EQ(buffer.GetReadPositionSamples(), buffer.GetReadPosition() * 44100 / 16000);
  EXPECT_EQ(buffer.GetLengthSamples(), buffer.GetWritePosition() * 44100 / 16000);
  // At the write end the reads stop short: less than 1024 bytes are left.
  while (buffer.ReadTimeShiftData(0, DWORD(block.size()), block.data()) == block.size()) {
  }
  EXPECT_GT(buffer.GetWritePosition() - buffer.GetReadPosition(), 0);
  EXPECT_LT(buffer.GetWritePosition() - buffer.GetReadPosition(), 1024 + 16384);
}

// A seek by percent stays within the sound the buffer holds: a share that
// falls inside the leading tag lands where the sound begins (the tag's bytes
// are no MP3), 100 on the live end, where the reads wait for what comes;
// played from the start again, the reads give the stream's sound from its
// first sample.
// A listener told of a mark may wait for the stream's receiving thread,
// which writes into the buffer meanwhile: the notice comes without the
// buffer's lock, so that write goes through (before, both waited for ever).
class WritesWhileTold : public ITimeShiftBaseListener {
 public:
  explicit WritesWhileTold(CTimeshiftBase& buffer) : m_buffer(buffer) {}
  void OnTimeShiftMetaInfo(const CWebRadioMetaInfo&) override {
    ++told;
    const std::string bytes(417, '\x55');
    auto writer = std::async(std::launch::async, [&] {
      m_buffer.WriteRawData(reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size()));
      return true;
    });
    if (writer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      stuck = true;
      pending = std::move(writer);  // ends once the read gave up the lock
    }
  }
  int told = 0;
  bool stuck = false;
  std::future<bool> pending;

 private:
  CTimeshiftBase& m_buffer;
};

TEST_F(TimeShiftTest, AMarkIsToldWithoutTheBuffersLock) {
  const std::string mp3 = ToneMp3(dir_, 6);
  ASSERT_GT(mp3.size(), 90000u);
  CTimeshiftMP3 buffer;
  WritesWhileTold listener(buffer);
  buffer.AddListener(&listener);
  ASSERT_TRUE(buffer.Open(Mapped(dir_ + "/told.mp3"), WAVEFORMATEX{1, 2, 44100, 176400, 4, 16, 0}, 128, nullptr));
  buffer.WriteRawData(reinterpret_cast<const BYTE*>(mp3.data()), DWORD(mp3.size()));
  std::vector<BYTE> pcm(16384);
  EXPECT_GT(buffer.ReadTimeShiftData(0, DWORD(pcm.size()), pcm.data()), 0u);
  EXPECT_GE(listener.told, 1) << "the region mark is told at the first read";
  EXPECT_FALSE(listener.stuck) << "the write waited for the reading thread's lock";
  if (listener.pending.valid()) listener.pending.wait();
  buffer.RemoveListener(&listener);
  buffer.Close();
}

TEST_F(TimeShiftTest, SeeksStayBetweenTheFirstSoundAndTheLiveEnd) {
  const std::string mp3 = ToneMp3(dir_, 6);
  ASSERT_GT(mp3.size(), 90000u);
  const std::string reference = DecodeAll(mp3);
  CTimeshiftMP3 buffer;
  buffer.SetStationName(L"Loopback FM");
  ASSERT_TRUE(buffer.Open(Mapped(dir_ + "/seek.mp3"), WAVEFORMATEX{1, 2, 44100, 176400, 4, 16, 0}, 128, nullptr));
  const int64_t start = buffer.GetWritePosition();
  ASSERT_GT(start, 10) << "the file begins with its tag";
  buffer.WriteRawData(reinterpret_cast<const BYTE*>(mp3.data()), DWORD(mp3.size()));
  const int64_t end = buffer.GetWritePosition();
  ASSERT_EQ(end, start + int64_t(mp3.size()));

  struct Case {
    const char* what;
    double percent;
    int64_t to;
  };
  const Case cases[] = {
      {"the start", 0, start},
      {"a share inside the leading tag", double(start) / 2 * 100 / double(end), start},
      {"half", 50, int64_t(double(end) * 50 / 100)},
      {"the live end", 100, end},
  };
  std::vector<BYTE> block(4096);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    buffer.SetReadPosition(start + 30000);
    ASSERT_TRUE(buffer.SeekPercent(k.percent));
    EXPECT_EQ(buffer.GetReadPosition(), k.to);
    EXPECT_EQ(buffer.GetReadPositionSamples(), k.to * 44100 / 16000);
  }
  // At the live end nothing is there to read yet.
  EXPECT_EQ(buffer.ReadTimeShiftData(0, DWORD(block.size()), block.data()), 0u);
  EXPECT_EQ(buffer.GetReadPosition(), end);

  ASSERT_TRUE(buffer.SeekPercent(0));
  std::string played;
  while (played.size() < 44100u * 4 * 3) {
    const DWORD got = buffer.ReadTimeShiftData(0, DWORD(block.size()), block.data());
    ASSERT_GT(got, 0u) << "a read stopped after " << played.size() << " bytes";
    played.append(reinterpret_cast<const char*>(block.data()), got);
  }
  EXPECT_TRUE(played == reference.substr(0, played.size())) << "played from the start, not the stream's sound";
}

// A file that holds no MP3 gives no sound: each read ends at once, however
// often it is asked, and the read position never passes the write end.
TEST_F(TimeShiftTest, AFileWithoutMp3GivesNoSoundAndEveryReadEnds) {
  for (const char fill : {'\x55', '\xFF', '\0'}) {
    SCOPED_TRACE(int(static_cast<unsigned char>(fill)));
    CTimeshiftMP3 buffer;
    ASSERT_TRUE(buffer.Open(Mapped(dir_ + "/noise.mp3"), WAVEFORMATEX{1, 2, 44100, 176400, 4, 16, 0}, 128, nullptr));
    const std::string noise(200000, fill);
    buffer.WriteRawData(reinterpret_cast<const BYTE*>(noise.data()), DWORD(noise.size()));
    std::vector<BYTE> block(4096, 0xEE);
    for (int i = 0; i < 300; ++i) {
      const DWORD got = buffer.ReadTimeShiftData(0, DWORD(block.size()), block.data());
      EXPECT_EQ(got, 0u);
      if (got != 0) break;
    }
    EXPECT_LE(buffer.GetReadPosition(), buffer.GetWritePosition());
  }
}

// Title moves over marks A (region start), B and C: next after the last
// title wraps to the first mark, previous in the first title wraps to the
// last; a seek by percent lands on that share of the write position, 100.5
// is refused; a move to a mark goes to an existing mark only.
TEST_F(TimeShiftTest, TitleMovesWrapAroundAndSeeksStayInTheFile) {
  CTimeshiftMP3 buffer;
  ASSERT_TRUE(buffer.Open(Mapped(dir_ + "/moves.mp3"), WAVEFORMATEX{1, 2, 44100, 176400, 4, 16, 0}, 128000, nullptr));
  const int64_t a = buffer.GetWritePosition();
  const std::string filler(50000, '\0');
  buffer.WriteRawData(reinterpret_cast<const BYTE*>(filler.data()), 50000);
  CWebRadioMetaInfo b = Mark(L"B", L"b", 0), c = Mark(L"C", L"c", 0);
  buffer.OnNewMetaInfo(&b, false);
  buffer.WriteRawData(reinterpret_cast<const BYTE*>(filler.data()), 50000);
  buffer.OnNewMetaInfo(&c, false);
  buffer.WriteRawData(reinterpret_cast<const BYTE*>(filler.data()), 50000);
  const int64_t pb = a + 50000, pc = a + 100000, end = a + 150000;
  ASSERT_EQ(buffer.GetWritePosition(), end);

  struct Case {
    const char* what;
    int64_t from;
    char move;  // 'n' next, 'p' previous
    int64_t to;
  };
  const Case cases[] = {
      {"next in the first title", a + 10, 'n', pb},
      {"next in the second", pb + 10, 'n', pc},
      {"next in the last wraps to the first", pc + 10, 'n', a},
      {"previous in the last", pc + 10, 'p', pb},
      // at a mark, that title counts as begun: previous goes two back
      {"previous at a mark", pc, 'p', a},
      {"previous in the second", pb + 10, 'p', a},
      {"previous in the first wraps to the last", a + 10, 'p', pc},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    buffer.SetReadPosition(k.from);
    ASSERT_EQ(buffer.GetReadPosition(), k.from);
    EXPECT_EQ(k.move == 'n' ? buffer.NextTitle() : buffer.PreviousTitle(), k.to);
    EXPECT_EQ(buffer.GetReadPosition(), k.to);
  }
  EXPECT_TRUE(buffer.SeekPercent(50));
  EXPECT_EQ(buffer.GetReadPosition(), end / 2);
  EXPECT_TRUE(buffer.SeekPercent(100));
  EXPECT_EQ(buffer.GetReadPosition(), end);
  EXPECT_FALSE(buffer.SeekPercent(100.5));
  EXPECT_FALSE(buffer.SeekPercent(-1));
  EXPECT_EQ(buffer.GetReadPosition(), end);
  CWebRadioMetaInfo toB = b;
  toB.filePos = pb;
  buffer.GotoMark(&toB);
  EXPECT_EQ(buffer.GetReadPosition(), pb);
  toB.filePos = pb + 1;
  buffer.GotoMark(&toB);
  EXPECT_EQ(buffer.GetReadPosition(), pb);
  // A title from the player's side is marked at the read position, in
  // order of the marks.
  buffer.SetReadPosition(pb + 20000);
  CWebRadioMetaInfo outside = Mark(L"D", L"d", 0);
  buffer.AddMarkAtReadPosition(&outside);
  const std::vector<CWebRadioMetaInfo> marks = buffer.GetMarks().GetEntries();
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_EQ(marks[2].title, L"d");
  EXPECT_EQ(marks[2].filePos, pb + 20000);
  EXPECT_EQ(marks[3].title, L"c");
}

// At its close the file gets its marks as trailer; it is deleted only when
// both the buffer's flag and the option "DeleteTimeShiftFile" say so.
TEST_F(TimeShiftTest, AClosedTimeShiftKeepsItsMarksAsTrailerOrIsDeleted) {
  struct Case {
    bool flag, option, kept;
  };
  const Case cases[] = {{true, true, false}, {true, false, true}, {false, true, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const std::string path = dir_ + "/close" + std::to_string(n++) + ".mp3";
    SetDeleteTimeShiftFileOn(c.option);
    CTimeshiftMP3 buffer;
    buffer.SetDeleteFile(c.flag);
    ASSERT_TRUE(buffer.Open(Mapped(path), WAVEFORMATEX{1, 2, 44100, 176400, 4, 16, 0}, 128000, nullptr));
    const std::string filler(3000, '\x11');
    buffer.WriteRawData(reinterpret_cast<const BYTE*>(filler.data()), 3000);
    CWebRadioMetaInfo t = Mark(L"Artist", L"Title", 0);
    buffer.OnNewMetaInfo(&t, false);
    buffer.Close();
    EXPECT_FALSE(buffer.IsOpen());
    EXPECT_EQ(std::filesystem::exists(path), c.kept);
    if (!c.kept) continue;
    const Trailer trailer = CutTrailer(ReadBytes(path));
    ASSERT_TRUE(trailer.found);
    WriteBytes(dir_ + "/close.xml", trailer.xml);
    const auto lint =
        RunTool({"xmllint", "--xpath", "string(//WebRadioMetaInfo[2]/@Title)", dir_ + "/close.xml"});
    ASSERT_EQ(lint.exitCode, 0) << lint.err;
    EXPECT_EQ(lint.out.substr(0, lint.out.find_last_not_of('\n') + 1), "Title");
  }
  SetDeleteTimeShiftFileOn(true);
}

// The title split: from the first title change on each title goes into a
// file of its own beside the buffer's ("Artist - Title", or for a short
// title the station's name and the date, "_001" when that file is there),
// led by the title's tag, ended by a trailer with "Region-Anfang" and the
// title; a repeated title, "Aufnahme Start" after the first title and
// "Aufnahme Stopp" do not split; a skipped title gets no file; the
// buffer's own file goes when it closes, the titles' files stay and are
// told in order.
// A target closed as the end of its recording finishes its chain: the
// title split's running file closes as cut off by the end, unlike the
// files that title changes closed; a target closed without that keeps its
// last file as a whole title. Each kept file tells its length.
TEST_F(TimeShiftTest, AFinishedChainMarksOnlyTheFileTheRecordingsEndCutOff) {
  for (const bool finish : {true, false}) {
    SCOPED_TRACE(finish ? "finished on close" : "closed");
    std::filesystem::remove_all(dir_ + "/chain");
    std::filesystem::create_directories(dir_ + "/chain");
    CWebradioMultTargetTimeShift targets(true);
    const uintptr_t job = 7;
    std::vector<std::pair<std::wstring, TimeShiftKeptFile>> kept;
    targets.SetFileKept([&](const std::wstring& path, const TimeShiftKeptFile& file) { kept.emplace_back(path, file); },
                        job);
    ASSERT_TRUE(targets.OpenTarget(Mapped(dir_ + "/chain/rec.mp3"), WAVEFORMATEX{1, 2, 44100, 176400, 4, 16, 0}, 128000,
                                   0, job));
    targets.SetTitleSplit(true, job);
    auto write = [&](size_t n) {
      const std::string bytes(n, 'x');
      targets.OnRawDataReceived(0, reinterpret_cast<const BYTE*>(bytes.data()), DWORD(n));
    };
    CWebRadioMetaInfo first = Mark(L"Erster", L"Langer Titel", 0), second = Mark(L"Zweiter", L"Anderer Titel", 0);
    targets.OnNewMetaInfoAll(&first, false);
    write(16000);
    targets.OnNewMetaInfoAll(&second, false);
    write(32000);
    if (finish) targets.SetFinishOnClose(job);
    targets.CloseTarget(job);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].first, Mapped(dir_ + "/chain/Erster - Langer Titel.mp3"));
    EXPECT_FALSE(kept[0].second.chainFinished) << "closed by the next title";
    EXPECT_EQ(kept[1].first, Mapped(dir_ + "/chain/Zweiter - Anderer Titel.mp3"));
    EXPECT_EQ(kept[1].second.chainFinished, finish);
    // A second of 128 kbit/s is 44100 samples; each file also holds its tag.
    EXPECT_GE(kept[0].second.lengthSamples, 44100);
    EXPECT_LT(kept[0].second.lengthSamples, 44100 + 44100 / 4);
    EXPECT_GE(kept[1].second.lengthSamples, 2 * 44100);
    // Opened again, the target does not finish its chain unless told.
    kept.clear();
    ASSERT_TRUE(targets.OpenTarget(Mapped(dir_ + "/chain/again.mp3"), WAVEFORMATEX{1, 2, 44100, 176400, 4, 16, 0},
                                   128000, 0, job));
    targets.SetTitleSplit(true, job);
    CWebRadioMetaInfo third = Mark(L"Dritter", L"Letzter Titel", 0);
    targets.OnNewMetaInfoAll(&third, false);
    write(1000);
    targets.CloseTarget(job);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_FALSE(kept[0].second.chainFinished);
  }
}

TEST_F(TimeShiftTest, ATitleSplitWritesEachTitleIntoAFileOfItsOwn) {
  std::vector<std::wstring> kept;
  CTimeshiftMP3 buffer;
  buffer.SetStationName(L"Loopback FM Zwanzig Zeichen");
  buffer.SetFileKept([&](const std::wstring& path, const TimeShiftKeptFile&) { kept.push_back(path); });
  ASSERT_TRUE(buffer.Open(Mapped(dir_ + "/rec.mp3"), WAVEFORMATEX{1, 2, 44100, 176400, 4, 16, 0}, 128000, nullptr));
  buffer.SetTitleSplit(true);
  EXPECT_TRUE(buffer.IsTitleSplit());
  char date[16];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(date, sizeof(date), "%y-%m-%d", &local);
  const std::string shortName = dir_ + "/Loopback FM Zwan_" + date;
  WriteBytes(shortName + ".mp3", "schon da");
  auto write = [&](char c, size_t n) {
    const std::string bytes(n, c);
    buffer.WriteRawData(reinterpret_cast<const BYTE*>(bytes.data()), DWORD(n));
  };
  auto title = [&](const wchar_t* author, const wchar_t* t, bool skip = false) {
    CWebRadioMetaInfo info = Mark(author, t, 0);
    info.skipFile = skip;
    buffer.OnNewMetaInfo(&info, false);
  };
  write('a', 3000);
  title(L"Erster", L"Langer Titel");
  write('b', 2000);
  title(L"Erster", L"Langer Titel");
  title(L"Loopback FM", kRecordingStartTitle);
  title(L"Loopback FM", kRecordingStopTitle);
  write('c', 1000);
  title(L"Block", L"Gesperrter Titel", true);
  write('d', 500);
  title(L"A", L"B");
  write('e', 700);
  buffer.Close();

  EXPECT_FALSE(std::filesystem::exists(dir_ + "/rec.mp3"));
  EXPECT_EQ(ReadBytes(shortName + ".mp3"), "schon da");
  const std::string first = dir_ + "/Erster - Langer Titel.mp3", second = shortName + "_001.mp3";
  ASSERT_EQ(kept, (std::vector<std::wstring>{Mapped(first), Mapped(second)}));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/Block - Gesperrter Titel.mp3"));
  for (const auto& [path, audio, artist, name] :
       {std::tuple<std::string, std::string, std::string, std::string>{first, std::string(2000, 'b') +
                                                                                   std::string(1000, 'c'),
                                                                        "Erster", "Langer Titel"},
        {second, std::string(700, 'e'), "A", "B"}}) {
    SCOPED_TRACE(path);
    const std::string bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 10u);
    const size_t lead = 10 + Synchsafe(bytes, 6);
    const Trailer trailer = CutTrailer(bytes);
    ASSERT_TRUE(trailer.found);
    EXPECT_EQ(bytes.substr(lead, trailer.start - lead), audio);
    const auto tag = RunTool({"/usr/bin/python3", "-c",
                              "import sys, mutagen.id3 as m; t = m.ID3(sys.argv[1]); "
                              "print(t['TPE1'].text[0] + '|' + t['TIT2'].text[0])",
                              path});
    EXPECT_EQ(tag.out.substr(0, tag.out.find('\n')), artist + "|" + name) << tag.err;
    WriteBytes(path + ".xml", trailer.xml);
    const auto lint = RunTool({"xmllint", "--xpath",
                               "concat(count(//WebRadioMetaInfo), '|', //WebRadioMetaInfo[1]/@Title, '|', "
                               "//WebRadioMetaInfo[1]/@FilePos, '|', //WebRadioMetaInfo[2]/@Title, '|', "
                               "//WebRadioMetaInfo[2]/@FilePos)",
                               path + ".xml"});
    EXPECT_EQ(lint.out.substr(0, lint.out.find_last_not_of('\n') + 1),
              "2|Region-Anfang|" + std::to_string(lead) + "|" + name + "|" + std::to_string(lead))
        << lint.err;
  }
}

// "Aufnahme Start" splits while the split waits for its first title; a
// title whose every name is taken (the name and _001 to _1000) gets no
// file, and none of those is emptied.
TEST_F(TimeShiftTest, ATitleSplitStartsAtTheStartMarkAndNeverEmptiesAFile) {
  std::vector<std::wstring> kept;
  CTimeshiftMP3 buffer;
  buffer.SetStationName(L"Loopback FM");
  buffer.SetFileKept([&](const std::wstring& path, const TimeShiftKeptFile&) { kept.push_back(path); });
  ASSERT_TRUE(buffer.Open(Mapped(dir_ + "/rec.mp3"), WAVEFORMATEX{1, 2, 44100, 176400, 4, 16, 0}, 128000, nullptr));
  buffer.SetTitleSplit(true);
  const std::string full = dir_ + "/Belegt - Jeder Name";
  WriteBytes(full + ".mp3", "alt");
  for (int n = 1; n <= 1000; ++n) {
    char suffix[8];
    std::snprintf(suffix, sizeof(suffix), "_%03d", n);
    WriteBytes(full + suffix + ".mp3", "alt");
  }
  CWebRadioMetaInfo start = Mark(L"Loopback FM", kRecordingStartTitle, 0);
  buffer.OnNewMetaInfo(&start, false);
  const std::string bytes(1500, 'x');
  buffer.WriteRawData(reinterpret_cast<const BYTE*>(bytes.data()), 1500);
  CWebRadioMetaInfo taken = Mark(L"Belegt", L"Jeder Name", 0);
  buffer.OnNewMetaInfo(&taken, false);
  buffer.WriteRawData(reinterpret_cast<const BYTE*>(bytes.data()), 1500);
  buffer.Close();
  ASSERT_EQ(kept, (std::vector<std::wstring>{Mapped(dir_ + "/Loopback FM - Aufnahme Start.mp3")}));
  EXPECT_EQ(ReadBytes(full + ".mp3"), "alt");
  EXPECT_EQ(ReadBytes(full + "_1000.mp3"), "alt");
  EXPECT_FALSE(std::filesystem::exists(full + "_1001.mp3"));
}

// A mark "at the read position" lies at the write end while nobody read
// the buffer (a recording: its stop mark lands at its end), and at the
// read position once reading began.
TEST_F(TimeShiftTest, AMarkAtTheReadPositionOfABufferNobodyReadsLiesAtItsEnd) {
  CTimeshiftMP3 buffer;
  ASSERT_TRUE(buffer.Open(Mapped(dir_ + "/marks.mp3"), WAVEFORMATEX{1, 2, 44100, 176400, 4, 16, 0}, 128000, nullptr));
  const int64_t a = buffer.GetWritePosition();
  const std::string filler(20000, '\0');
  buffer.WriteRawData(reinterpret_cast<const BYTE*>(filler.data()), 20000);
  CWebRadioMetaInfo stop = Mark(L"", kRecordingStopTitle, 0);
  buffer.AddMarkAtReadPosition(&stop);
  buffer.SetReadPosition(a + 5000);
  CWebRadioMetaInfo heard = Mark(L"D", L"d", 0);
  buffer.AddMarkAtReadPosition(&heard);
  const std::vector<CWebRadioMetaInfo> marks = buffer.GetMarks().GetEntries();
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[0].title, kRegionStartTitle);
  EXPECT_EQ(marks[1].title, L"d");
  EXPECT_EQ(marks[1].filePos, a + 5000);
  EXPECT_EQ(marks[2].title, kRecordingStopTitle);
  EXPECT_EQ(marks[2].filePos, a + 20000);
}

// A recording's start mark goes where its target's sound begins, whatever
// the target received before it (beside a mark at that byte, before the
// later titles'); the other targets get it at their read position; a
// target without marks gets none.
TEST_F(TimeShiftTest, AStartMarkStandsWhereItsTargetsSoundBegins) {
  const WAVEFORMATEX format{1, 2, 44100, 176400, 4, 16, 0};
  const std::string filler(10000, '\0');
  CWebRadioMetaInfo title = Mark(L"Anna", L"Eins", 0);
  CWebRadioMetaInfo start = Mark(L"Loopback FM", kRecordingStartTitle, 0);
  // Two targets, each opened with its region mark; a third without, whose
  // title comes first; a fourth without marks.
  CWebradioMultTargetTimeShift targets(false);
  ASSERT_TRUE(targets.OpenTarget(Mapped(dir_ + "/player.mp3"), format, 128, 0, 0));
  ASSERT_TRUE(targets.OpenTarget(Mapped(dir_ + "/job.mp3"), format, 128, 0, 42));
  CWebradioMultTargetTimeShift bare(false);
  bare.SetRegionStart(false, 7);
  bare.SetRegionStart(false, 8);
  ASSERT_TRUE(bare.OpenTarget(Mapped(dir_ + "/bare.mp3"), format, 128, 0, 7));
  const int64_t a = targets.GetWritePosition(42);
  ASSERT_EQ(bare.GetWritePosition(7), a);
  for (CWebradioMultTargetTimeShift* t : {&targets, &bare}) {
    t->OnRawDataReceived(0, reinterpret_cast<const BYTE*>(filler.data()), 10000);
    t->OnNewMetaInfoAll(&title, false);
    t->OnRawDataReceived(0, reinterpret_cast<const BYTE*>(filler.data()), 10000);
  }
  ASSERT_TRUE(bare.OpenTarget(Mapped(dir_ + "/empty.mp3"), format, 128, 0, 8));
  targets.AddStartMark(&start, 42);
  bare.AddStartMark(&start, 7);
  auto marksOf = [&](CWebradioMultTargetTimeShift& of, uintptr_t target) {
    std::string text;
    for (const CWebRadioMetaInfo& m : of.GetMarks(target).GetEntries())
      text += sonvera::win32::WideToUtf8(m.title) + "@" + std::to_string(m.filePos - a) + ";";
    return text;
  };
  EXPECT_EQ(marksOf(targets, 42), "Region-Anfang@0;Aufnahme Start@0;Eins@10000;");
  // The player, nobody listening, hears the recording start at its write end.
  EXPECT_EQ(marksOf(targets, 0), "Region-Anfang@0;Eins@10000;Aufnahme Start@20000;");
  EXPECT_EQ(marksOf(bare, 7), "Aufnahme Start@0;Eins@10000;");
  EXPECT_EQ(marksOf(bare, 8), "");
  bare.AddStartMark(&start, 8);
  EXPECT_EQ(marksOf(bare, 8), "");
}

// A target's title filter (a recording job's lists) marks the titles of
// that target alone: the player's time shift keeps every title unmarked,
// and a target whose filter was taken away marks none again.
TEST_F(TimeShiftTest, ATitleFilterMarksTheTitlesOfItsOwnTargetOnly) {
  CWebradioMultTargetTimeShift targets(false);
  const WAVEFORMATEX format{1, 2, 44100, 176400, 4, 16, 0};
  ASSERT_TRUE(targets.OpenTarget(Mapped(dir_ + "/player.mp3"), format, 128, 0, 0));
  ASSERT_TRUE(targets.OpenTarget(Mapped(dir_ + "/job.mp3"), format, 128, 0, 42));
  targets.SetTitleFilter([](CWebRadioMetaInfo& info) { info.skipFile = info.author == L"Block"; }, 42);
  CWebRadioMetaInfo blocked = Mark(L"Block", L"Gesperrt", 0), wished = Mark(L"Wunsch", L"Lied", 0);
  targets.OnNewMetaInfoAll(&blocked, false);
  targets.OnNewMetaInfoAll(&wished, false);
  targets.SetTitleFilter(nullptr, 42);
  CWebRadioMetaInfo later = Mark(L"Block", L"Wieder", 0);
  targets.OnNewMetaInfoAll(&later, false);
  auto skips = [&](uintptr_t target) {
    std::vector<bool> out;
    for (const CWebRadioMetaInfo& m : targets.GetMarks(target).GetEntries())
      if (m.title != kRegionStartTitle) out.push_back(m.skipFile);
    return out;
  };
  EXPECT_EQ(skips(0), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(skips(42), (std::vector<bool>{true, false, false}));
  targets.CloseTarget(0);
  targets.CloseTarget(42);
}

// The targets of a stream: a target never used answers false and 0; the
// stream's bytes reach only the open targets; closing and opening a target
// again starts a new file in the same target.
TEST_F(TimeShiftTest, EachTargetKeepsItsOwnTimeShift) {
  CWebradioMultTargetTimeShift targets(false);
  EXPECT_FALSE(targets.IsOpen(7));
  EXPECT_FALSE(targets.IsAnyOpen());
  EXPECT_EQ(targets.GetWritePosition(7), 0);
  EXPECT_EQ(targets.NextTitle(7), 0);
  EXPECT_FALSE(targets.SeekPercent(50, 7));
  const WAVEFORMATEX format{1, 2, 44100, 176400, 4, 16, 0};
  EXPECT_FALSE(targets.OpenTarget(Mapped(dir_ + "/other.bin"), format, 128, 2, 5)) << "no buffer of that kind";
  EXPECT_FALSE(targets.IsOpen(5));
  // Kind 1 keeps decoded sound as Windows Media audio: no raw bytes reach
  // it, and the PCM reaches only it.
  ASSERT_TRUE(targets.OpenTarget(Mapped(dir_ + "/wma.wma"), format, 128, 1, 3));
  ASSERT_TRUE(targets.OpenTarget(Mapped(dir_ + "/player.mp3"), format, 128, 0, 0));
  ASSERT_TRUE(targets.OpenTarget(Mapped(dir_ + "/job.mp3"), format, 128, 0, 42));
  EXPECT_TRUE(targets.IsAnyOpen());
  const int64_t start = targets.GetWritePosition(0);
  const std::string bytes(2000, '\x22');
  targets.OnRawDataReceived(1, reinterpret_cast<const BYTE*>(bytes.data()), 2000);
  EXPECT_EQ(targets.GetWritePosition(3), 0);
  const std::string pcm(176400, '\0');
  EXPECT_TRUE(targets.EncodeDataAll(reinterpret_cast<const BYTE*>(pcm.data()), DWORD(pcm.size())));
  EXPECT_NEAR(double(targets.GetLengthSamples(3)), 44100.0, 441.0) << "one second of sound";
  EXPECT_EQ(targets.GetWritePosition(0), start + 2000);
  targets.CloseTarget(3);
  targets.CloseTarget(42);
  targets.OnRawDataReceived(1, reinterpret_cast<const BYTE*>(bytes.data()), 2000);
  EXPECT_FALSE(targets.EncodeDataAll(reinterpret_cast<const BYTE*>(pcm.data()), DWORD(pcm.size())))
      << "no open target takes PCM";
  EXPECT_EQ(targets.GetWritePosition(0), start + 4000);
  EXPECT_EQ(targets.GetWritePosition(42), 0);
  EXPECT_EQ(targets.GetWritePosition(7), 0);
  CWebRadioMetaInfo t = Mark(L"A", L"T", 0);
  targets.OnNewMetaInfoAll(&t, false);
  EXPECT_EQ(targets.GetMarks(0).GetCount(), 2u);
  EXPECT_EQ(targets.GetMarks(42).GetCount(), 0u);
  ASSERT_TRUE(targets.OpenTarget(Mapped(dir_ + "/job2.mp3"), format, 128, 0, 42));
  targets.OnRawDataReceived(1, reinterpret_cast<const BYTE*>(bytes.data()), 2000);
  EXPECT_EQ(targets.GetWritePosition(42), start + 2000);
  targets.CloseTarget(0);
  targets.CloseTarget(42);
  // The closed job's first file holds what came while it was open.
  const std::string first = ReadBytes(dir_ + "/job.mp3");
  EXPECT_EQ(first.substr(size_t(start), 2000), bytes);
  EXPECT_TRUE(CutTrailer(first).found);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// title records and their lists

// Positions count by the stream's own byte rate once the decoder has seen
// its frames: a station that announces 64 kbit/s but sends 128 kbit/s is
// measured at 8000 bytes a second only until the first read decoded.
TEST_F(TimeShiftTest, PositionsFollowTheStreamsOwnRateOnceTheDecoderKnowsIt) {
  const std::string mp3 = ToneMp3(dir_, 6);
  ASSERT_GT(mp3.size(), 90000u);
  CTimeshiftMP3 buffer;
  ASSERT_TRUE(buffer.Open(Mapped(dir_ + "/rate.mp3"), WAVEFORMATEX{1, 2, 44100, 176400, 4, 16, 0}, 64, nullptr));
  buffer.WriteRawData(reinterpret_cast<const BYTE*>(mp3.data()), DWORD(mp3.size()));
  EXPECT_FALSE(buffer.HasDecoderFormat()) << "nothing was decoded yet";
  const int64_t written = buffer.GetWritePosition();
  EXPECT_EQ(buffer.GetLengthSamples(), written * 44100 / 8000) << "the announced rate, until the frames are seen";
  std::vector<BYTE> block(4096);
  ASSERT_EQ(buffer.ReadTimeShiftData(0, DWORD(block.size()), block.data()), block.size());
  EXPECT_TRUE(buffer.HasDecoderFormat());
  EXPECT_EQ(buffer.GetLengthSamples(), written * 44100 / 16000) << "the stream's own 128 kbit/s";
  EXPECT_EQ(buffer.GetReadPositionSamples(), buffer.GetReadPosition() * 44100 / 16000);
  // A title told now is marked at the stream's rate too.
  CWebRadioMetaInfo title = Mark(L"Erster", L"Titel", 0);
  buffer.OnNewMetaInfo(&title, false);
  EXPECT_EQ(buffer.GetMarks().GetEntries().back().sampleFilePos, written * 44100 / 16000);
  buffer.Close();
}

// A sample buffer of the player goes into a buffer that encodes as its
// 16-bit PCM from its first frame (channels x 2 bytes a frame, never past
// its own frames); float buffers are refused.
TEST(TimeShiftAudioBuffer, SixteenBitSampleBuffersAreEncodedFromTheirFirstFrame) {
  struct Encoding : CTimeshiftMP3 {
    bool EncodeData(const BYTE* data, DWORD length) override {
      taken.assign(reinterpret_cast<const char*>(data), length);
      ++calls;
      return true;
    }
    std::string taken;
    int calls = 0;
  };
  CAudioBuffer pcm;
  pcm.SetChannels(2);
  ASSERT_EQ(pcm.Allocate(100, CAudioBuffer::eFormat16), 1);
  std::vector<int16_t> samples(200);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(i * 7 - 300);
  pcm.Write16(samples.data(), 0, 100);
  Encoding buffer;
  EXPECT_TRUE(buffer.EncodeAudioBuffer(&pcm, 30));
  EXPECT_EQ(buffer.taken, std::string(reinterpret_cast<const char*>(samples.data()), 30 * 4));
  EXPECT_TRUE(buffer.EncodeAudioBuffer(&pcm, 1000));
  EXPECT_EQ(buffer.taken.size(), 100u * 4) << "only the buffer's own frames";
  CAudioBuffer floats;
  floats.SetChannels(2);
  ASSERT_EQ(floats.Allocate(100, CAudioBuffer::eFormatFloat), 1);
  EXPECT_FALSE(buffer.EncodeAudioBuffer(&floats, 30));
  EXPECT_FALSE(buffer.EncodeAudioBuffer(nullptr, 30));
  EXPECT_FALSE(buffer.EncodeAudioBuffer(&pcm, 0));
  EXPECT_EQ(buffer.calls, 2);
}

// The web radio's listener list: each listener once, called in the order
// added; one that removes itself while it is called does not keep the
// next one from its call.
struct AccuListener;
struct AccuList : CWebRadioListenerAccu<AccuListener> {
  void HearAll();
};
struct AccuListener {
  int id;
  bool leave;
  AccuList* list;
  std::vector<int>* heard;
  void Hear() {
    heard->push_back(id);
    if (leave) list->RemoveListener(this);
  }
};
void AccuList::HearAll() {
  CallListeners([](AccuListener* l) { l->Hear(); });
}

TEST(WebRadioListenerAccu, ListenersAreCalledOnceInOrderAndMayLeaveWhileCalled) {
  AccuList list;
  std::vector<int> heard;
  AccuListener a{1, false, &list, &heard}, b{2, true, &list, &heard}, c{3, false, &list, &heard};
  list.AddListener(&a);
  list.AddListener(&b);
  list.AddListener(&b);
  list.AddListener(&c);
  list.AddListener(nullptr);
  EXPECT_EQ(list.GetListenerCount(), 3u);
  list.HearAll();
  EXPECT_EQ(heard, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.GetListenerCount(), 2u);
  heard.clear();
  list.HearAll();
  EXPECT_EQ(heard, (std::vector<int>{1, 3}));
  list.RemoveAll();
  EXPECT_EQ(list.GetListenerCount(), 0u);
}

// A mark's position as text is its sample position's.
TEST(WebRadioMetaInfo, AMarksPositionIsItsSamplePositionAsText) {
  CWebRadioMetaInfo mark;
  mark.sampleFilePos = int64_t(44100) * 3723 + 4410;
  mark.filePos = 5;  // not what is shown
  EXPECT_EQ(mark.FormatPosition(false), L"01:02:03,100");
  EXPECT_EQ(mark.FormatPosition(true), L"01:02:03");
  mark.sampleFilePos = -44100;
  EXPECT_EQ(mark.FormatPosition(true), L"- 00:01");
}

TEST(WebRadioMetaInfo, SamplePositionsAsTextPlainAndLocalized) {
  struct Case {
    int64_t samples;
    bool localized;
    const wchar_t* text;
  };
  const Case cases[] = {
      {44100, false, L"00:00:01,000"},   {44100, true, L"00:01"},
      {-44100, false, L"- 00:00:01,000"}, {-44100, true, L"- 00:01"},
      {0, false, L"00:00:00,000"},       {22050, false, L"00:00:00,500"},
      {44100 * 61, true, L"01:01"},      {int64_t(44100) * 3723 + 4410, false, L"01:02:03,100"},
      {int64_t(44100) * 3723, true, L"01:02:03"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSamplePosition(c.samples, c.localized), c.text) << c.samples;
}

// A list entry without wildcards matches every text that holds its words
// in that order, whatever their case; with wildcards it is taken as it is.
TEST(WebRadioMetaInfo, ListEntriesMatchTitlesByTheirWordsOrTheirWildcards) {
  struct Case {
    const wchar_t* entryTitle;
    const wchar_t* entryAuthor;
    const wchar_t* title;
    const wchar_t* author;
    bool matches;
  };
  const Case cases[] = {
      {L"coral tide", L"", L"Coral Tide - Money", L"", true},
      {L"money", L"", L"Coral Tide - Money", L"", true},
      {L"tide coral", L"", L"Coral Tide - Money", L"", false},
      {L"  CORAL  ", L"", L"the coral reef", L"", true},
      {L"coral?tide", L"", L"coral tide", L"", true},
      {L"coral?tide", L"", L"coral  tide", L"", false},
      {L"co*", L"", L"a coral", L"", false},
      {L"", L"", L"anything", L"", false},
      {L"", L"madonna", L"Song", L"Madonna feat. X", true},
  };
  for (const Case& c : cases) {
    CWebRadioMetaInfoList list;
    CWebRadioMetaInfo entry, record;
    entry.title = c.entryTitle;
    entry.author = c.entryAuthor;
    list.Add(entry);
    record.title = c.title;
    record.author = c.author;
    EXPECT_EQ(list.Matches(record), c.matches) << sonvera::win32::WideToUtf8(c.entryTitle) << " / "
                                               << sonvera::win32::WideToUtf8(c.title);
  }
  EXPECT_EQ(MakeWildcardPattern(L" coral tide "), L"*coral*tide*");
}

// Sorting keeps records with equal positions in their order.
TEST(WebRadioMetaInfo, SortingByPositionKeepsEqualPositionsInOrder) {
  CWebRadioMetaInfoList list;
  const int64_t positions[] = {300, 100, 200, 100, 0};
  for (int i = 0; i < 5; ++i) {
    CWebRadioMetaInfo m;
    m.title = std::to_wstring(i);
    m.sampleFilePos = positions[i];
    m.filePos = 1000 - positions[i];
    list.Add(m);
  }
  list.Sort(0);
  std::wstring order;
  for (const CWebRadioMetaInfo& m : list.GetEntries()) order += m.title;
  EXPECT_EQ(order, L"41320");
  list.Sort(1);
  order.clear();
  for (const CWebRadioMetaInfo& m : list.GetEntries()) order += m.title;
  EXPECT_EQ(order, L"02134");
  list.Sort(7);
  order.clear();
  for (const CWebRadioMetaInfo& m : list.GetEntries()) order += m.title;
  EXPECT_EQ(order, L"02134");
}

TEST(WebRadioMetaInfo, RegionFilesAreNumberedWithAtLeastThreeDigits) {
  EXPECT_EQ(MakeRegionFileName(L"C:\\Aufnahmen\\Sendung.mp3", 7), L"C:\\Aufnahmen\\Sendung.mp3\\region007.mp3");
  EXPECT_EQ(MakeRegionFileName(L"C:\\Aufnahmen\\Sendung.mp3", 1234), L"C:\\Aufnahmen\\Sendung.mp3\\region1234.mp3");
  struct Case {
    const wchar_t* path;
    bool region;
  };
  const Case cases[] = {
      {L"region007.mp3", true},        {L"REGION123.wav", true},  {L"region7.mp3", false},
      {L"region0007.mp3", false},      {L"region1000.mp3", true}, {L"regionabc.mp3", false},
      {L"C:\\x.mp3\\region000.mp3", true}, {L"Sendung.mp3", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRegionFileName(c.path), c.region) << sonvera::win32::WideToUtf8(c.path);
}

}  // namespace
