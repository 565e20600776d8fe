// The MP3 station stream against ICY servers on loopback: a lame-made MP3
// served with metadata blocks every metadata-interval bytes, read back
// through the stream and compared byte for byte; the reply parser on its
// own; faulty servers that must end the stream with an error in bounded
// time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/base/Text.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "webradio/streams/IcyReply.h"
#include "webradio/streams/Mp3WebRadioStream.h"

namespace {

using sonvera::inet::testing::LoopbackServer;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// the reply parser

TEST(IcyReply, RepliesAreReadByTheirLength) {
  // One table row: the reply text and the values the parser must report for it. headerLength is
  // above 0 only in the rows where a successful ICY reply reaches its blank line; the HTTP rows,
  // the error reply and the texts without a blank line expect 0.
  struct Case {
    const char* what;
    std::string text;
    bool valid, error;
    std::wstring name, genre, notice1;
    uint32_t metaint, bitRate;
    uint32_t headerLength;
  };
  // The first row appends "audio" to this text but expects ok.size() as the header length, so the
  // count must stop right after the blank line. The literal lengths of other rows count the same
  // way: 12 bytes of status line, 15 of icy-name and 2 for the blank line make 29.
  const std::string ok = "ICY 200 OK\r\nicy-name:Radio X\r\nicy-genre:Rock\r\nicy-br:128\r\nicy-metaint:16000\r\n\r\n";
  const Case cases[] = {
      {"ICY reply", ok + "audio", true, false, L"Radio X", L"Rock", L"", 16000, 128, uint32_t(ok.size())},
      // the last value keeps its last byte: nothing is cut for a terminator
      {"value at the very end", "ICY 200 OK\r\nicy-name:Radio X", true, false, L"Radio X", L"", L"", 0, 0, 0},
      // a zero byte inside the text does not end the search
      {"zero byte before a key", std::string("ICY 200 OK\r\nicy-pub:1\r\n\0icy-name:N\r\n", 34), true, false, L"N",
       L"", L"", 0, 0, 0},
      {"ISO-8859-1 value", "ICY 200 OK\r\nicy-name:K\xf6ln\r\n\r\n", true, false, L"K\u00f6ln", L"", L"", 0, 0, 29},
      {"error reply", "ICY 401 Service Unavailable\r\nicy-notice1:<BR>busy\r\nicy-name:X\r\n\r\n", true, true, L"",
       L"", L"<BR>busy", 0, 0, 0},
      {"HTTP reply with icy keys", "HTTP/1.0 200 OK\r\nicy-metaint:8192\r\nicy-br:64\r\n\r\n", true, false, L"", L"",
       L"", 8192, 64, 0},
      {"HTTP reply with only a metadata interval", "HTTP/1.0 200 OK\r\nicy-metaint:8192\r\n\r\n", false, false, L"",
       L"", L"", 0, 0, 0},
      {"plain HTTP reply", "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n", false, false, L"", L"", L"", 0, 0, 0},
      {"interval beyond 32 bits", "ICY 200 OK\r\nicy-metaint:99999999999\r\n\r\n", true, false, L"", L"", L"",
       0xFFFFFFFFu, 0, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CIcyReply r;
    // Pointer and size are passed, not a C string, because one row holds a zero byte in the middle
    // and another ends without any line break.
    r.Parse(c.text.data(), c.text.size());
    EXPECT_EQ(r.valid, c.valid);
    EXPECT_EQ(r.errorReply, c.error);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.genre, c.genre);
    EXPECT_EQ(r.notice1, c.notice1);
    EXPECT_EQ(r.metaInterval, c.metaint);
    EXPECT_EQ(r.bitRate, c.bitRate);
    EXPECT_EQ(r.headerLength, c.headerLength);
  }
}

// ---------------------------------------------------------------------------
// the stream

std::string ReadFile(const std::string& path) {
  // A file that can't be opened gives an empty string, which the callers' size checks then catch.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A 6-second MP3 at 128 kbit/s, made once.
const std::string& Mp3() {
  // The static is initialised on the first call and shared by the later tests. A failure is kept
  // too: the string stays empty and each test stops at its ASSERT_GT. 6 s at 128 kbit/s are about
  // 96000 bytes, well above the 50000 asked for.
  static const std::string data = [] {
    char dir[] = "/tmp/icystreamXXXXXX";
    // mkdtemp writes the final name over the X characters, so dir has to be a writable array and
    // not a pointer to a literal.
    if (mkdtemp(dir) == nullptr) return std::string();
    const std::string wav = std::string(dir) + "/a.wav", mp3 = std::string(dir) + "/a.mp3";
    // lame runs only if sox succeeded, so the single exit status checked below covers both tools.
    const std::string cmd = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 6 sine 300-3000 sine 440 >/dev/null 2>&1 && "
                            "lame --quiet -b 128 '" + wav + "' '" + mp3 + "'";
    if (std::system(cmd.c_str()) != 0) return std::string();
    std::string bytes = ReadFile(mp3);
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
    return bytes;
  }();
  return data;
}

// Builds one metadata block as the server sends it: a length byte counting units of 16 bytes, then
// the text padded with zeros. The unit count must fit in that byte, so the text may have at most
// 255 x 16 = 4080 bytes.
std::string MetaBlock(const std::string& title) {
  if (title.empty()) return std::string(1, '\0');
  std::string text = "StreamTitle='" + title + "';StreamUrl='';";
  // Rounds up to whole units. "Artist - Title" gives 42 bytes of text, so 3 units and 6 zeros of
  // padding; "News" gives exactly 32, so 2 units and no padding.
  const size_t units = (text.size() + 15) / 16;
  text.resize(units * 16, '\0');
  return std::string(1, static_cast<char>(units)) + text;
}

// A title change and the place where it begins, counted in audio bytes without the metadata
// blocks.
struct Change {
  std::wstring author, title;
  uint64_t position;
  // EXPECT_EQ on two vectors of Change needs this, and the position takes part: a right title at
  // the wrong byte fails.
  bool operator==(const Change& o) const { return author == o.author && title == o.title && position == o.position; }
};

// gtest finds this operator when it prints the vectors of a failed comparison.
std::ostream& operator<<(std::ostream& os, const Change& c) {
  return os << sonvera::win32::WideToUtf8(c.author) << " / " << sonvera::win32::WideToUtf8(c.title) << " @"
            << c.position;
}

// Collects what a stream delivers through both of its consumer interfaces. The callbacks that
// store something take the mutex, as they need not run on the test's thread; the tests read the
// fields without it, but only after the recorder has been removed from the stream.
class Recorder : public IWebRadioStreamDataConsumer, public IWebRadioStreamConsumer {
 public:
  void OnRawDataReceived(int, const BYTE* data, DWORD length) override {
    std::lock_guard<std::mutex> lock(m);
    raw.append(reinterpret_cast<const char*>(data), length);
  }
  void OnNewMetaInfoRecord(const CWebRadioMetaInfo& info) override {
    std::lock_guard<std::mutex> lock(m);
    // every chunk announces the current title again; a change is what counts
    if (!changes.empty() && changes.back().author == info.author && changes.back().title == info.title) return;
    // The position kept is that of the first announcement; repeats are dropped above. Only
    // neighbours are compared, so a title that returns after another one counts as a new change.
    changes.push_back({info.author, info.title, info.streamPosition});
    // Filled together with changes, so albums[i] belongs to changes[i].
    albums.push_back(info.album);
  }
  void OnNewStationInfoRecord(const CWebRadioStationInfo& info) override {
    std::lock_guard<std::mutex> lock(m);
    station = info;
    // Only the last record is kept, so the count is what shows whether the station was announced
    // more than once.
    ++stationInfos;
  }
  // Status is polled by PlayUntilEnd instead.
  void OnStatusChanged(int, int) override {}
  void OnSamplesReceived(int, const BYTE*, DWORD length) override {
    std::lock_guard<std::mutex> lock(m);
    pcmBytes += length;
  }
  void OnNewMetaInfo(const std::wstring& text) override {
    std::lock_guard<std::mutex> lock(m);
    if (texts.empty() || texts.back() != text) texts.push_back(text);
  }
  void OnNewStationInfo(const WebRadioStationInfo&) override {}

  std::mutex m;
  std::string raw;
  std::vector<Change> changes;
  std::vector<std::wstring> albums, texts;
  CWebRadioStationInfo station;
  int stationInfos = 0;
  uint64_t pcmBytes = 0;
};

// Plays the station until the stream leaves Playing (the server closed or
// the stream failed), at most `limit`.
struct PlayRun {
  // The -1 values remain if no stream could be had, and match neither a success nor a failure of
  // Play that the tests expect.
  int playResult = -1;
  int status = -1;
  std::wstring error;
  Clock::duration took{};
  int64_t decodedPosition = -1;
};

// Runs a whole session in player mode through the pool and returns its outcome. Both consumer
// roles are attached before Open so that the recorder sees the stream from its first byte.
PlayRun PlayUntilEnd(const std::string& url, Recorder* rec, std::chrono::seconds limit = std::chrono::seconds(20)) {
  CRadioDef def;
  def.kind = CRadioDef::eKindMP3;
  def.address = url;
  def.name = L"Test";
  CWebRadioStream* stream = nullptr;
  EXPECT_TRUE(CWebRadioStreamPool::GetInstance().GetStream(def, CRadioDef::eKindMP3, &stream));
  PlayRun run;
  if (stream == nullptr) return run;
  stream->AddConsumer(rec);
  stream->AddDataConsumer(rec);
  const auto start = Clock::now();
  EXPECT_EQ(stream->Open(eCommandPlayer, url), 0);
  run.playResult = stream->Play(eCommandPlayer);
  // If the limit runs out, the status read below is still Playing, so the caller's check for Empty
  // or Error fails rather than the test hanging.
  while (run.playResult == 0 && stream->GetStatus(eCommandPlayer) == eWebRadioPlaying && Clock::now() - start < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  run.took = Clock::now() - start;
  // Status, error text and position are read before Close, which changes the status of the mode it
  // closes.
  run.status = stream->GetStatus(eCommandPlayer);
  run.error = stream->GetErrorText();
  if (auto* mp3 = dynamic_cast<CMp3WebRadioStream*>(stream)) run.decodedPosition = mp3->GetDecodedPosition();
  stream->Close(eCommandPlayer);
  stream->RemoveConsumer(rec);
  stream->RemoveDataConsumer(rec);
  stream->Release();  // the last user: the pool lets it go
  // An empty pool also means that the next run starts with a fresh stream and not with one left in
  // an earlier state.
  EXPECT_EQ(CWebRadioStreamPool::GetInstance().GetCount(), 0u);
  return run;
}

TEST(Mp3WebRadioStream, DeliversTheMp3WithoutTheMetadataAndReportsEachTitleWhereItBegins) {
  const std::string& mp3 = Mp3();
  ASSERT_GT(mp3.size(), 50000u) << "sox and lame make the test's MP3";
  // The titles of the blocks, one per block; "" is a length byte of 0.
  const std::vector<std::string> titles = {"Artist - Title", "Artist - Title", "", "News", "Ziz-Z - Song",
                                           "Ziz-Z - Song", "K\xf6ln - Dom"};
  // 8191: the first read of 8192 bytes ends right after a length byte;
  // 100: many blocks in one read, and blocks cut between reads.
  for (const uint32_t metaint : {16000u, 8191u, 1000u, 100u}) {
    SCOPED_TRACE(metaint);
    std::vector<Change> expected;
    std::string body;
    size_t block = 0;
    for (size_t pos = 0; pos < mp3.size(); pos += metaint) {
      body += mp3.substr(pos, metaint);
      if (pos + metaint >= mp3.size()) break;  // the stream ends on audio
      // Once the list is used up, its last title repeats for the remaining blocks.
      const std::string& t = titles[std::min(block, titles.size() - 1)];
      body += MetaBlock(t);
      // The expected split is at the first hyphen, with the spaces around it removed: "Ziz-Z -
      // Song" becomes "Ziz" and "Z - Song". Without a hyphen the whole text is the title. A title
      // added to the list above needs an entry here, or at() throws.
      static const std::map<std::string, Change> parts = {{"Artist - Title", {L"Artist", L"Title", 0}},
                                                          {"News", {L"", L"News", 0}},
                                                          {"Ziz-Z - Song", {L"Ziz", L"Z - Song", 0}},
                                                          {"K\xf6ln - Dom", {L"K\u00f6ln", L"Dom", 0}}};
      Change c = t.empty() ? Change{} : parts.at(t);
      if (!t.empty() && (expected.empty() || !(expected.back().author == c.author && expected.back().title == c.title))) {
        // The block follows the audio piece that starts at pos, so its title begins at pos +
        // metaint; the block's own bytes don't count.
        c.position = pos + metaint;
        expected.push_back(c);
      }
      ++block;
    }
    LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
      EXPECT_NE(r.head.find("Icy-MetaData"), std::string::npos) << r.head;
      LoopbackServer::Send(fd, "ICY 200 OK\r\nicy-notice1:<BR>hello\r\nicy-name:Loopback FM\r\nicy-genre:Test Pop\r\n"
                               "icy-br:128\r\nicy-pub:1\r\nicy-metaint:" + std::to_string(metaint) + "\r\n\r\n");
      // Pieces of 3001 bytes match none of the intervals, so blocks get cut at changing places.
      // Every tenth piece is followed by a short pause.
      for (size_t at = 0; at < body.size(); at += 3001) {  // odd pieces
        LoopbackServer::Send(fd, body.substr(at, 3001));
        if (at % 30010 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    Recorder rec;
    const PlayRun run = PlayUntilEnd(server.Url("/stream"), &rec);
    EXPECT_EQ(run.playResult, 0);
    EXPECT_EQ(run.status, eWebRadioEmpty) << sonvera::win32::WideToUtf8(run.error);
    // EXPECT_TRUE with sizes keeps a failure from printing the whole binary data.
    EXPECT_TRUE(rec.raw == mp3) << "got " << rec.raw.size() << " of " << mp3.size() << " bytes";
    EXPECT_EQ(rec.changes, expected);
    EXPECT_EQ(rec.station.name, L"Loopback FM");
    EXPECT_EQ(rec.station.genre, L"Test Pop");
    // icy-br counts in kbit/s, the station record in bit/s.
    EXPECT_EQ(rec.station.bitRate, 128000u);
    EXPECT_TRUE(rec.station.hasMetadata);
    EXPECT_EQ(rec.stationInfos, 1);
    ASSERT_FALSE(rec.albums.empty());
    EXPECT_EQ(rec.albums[0], L"Webradio - Artist");
    EXPECT_EQ(rec.texts.front(), L"Artist - Title");
    // decoded: 6 s of stereo 16-bit PCM, give or take the decoder's delay
    EXPECT_GT(rec.pcmBytes, 44100u * 4 * 5);
    // the stream's decoded position: every sample the consumers got
    EXPECT_EQ(run.decodedPosition, int64_t(rec.pcmBytes / 4));
  }
}

TEST(Mp3WebRadioStream, APlainHttpReplyWithoutMetadataIsAudioThroughout) {
  const std::string& mp3 = Mp3();
  ASSERT_GT(mp3.size(), 50000u);
  for (const size_t length : {mp3.size(), size_t(1500)}) {  // also shorter than the reply buffer
    SCOPED_TRACE(length);
    LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
      LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + mp3.substr(0, length));
    });
    Recorder rec;
    const PlayRun run = PlayUntilEnd(server.Url("/plain.mp3"), &rec);
    EXPECT_EQ(run.playResult, 0);
    EXPECT_EQ(run.status, eWebRadioEmpty);
    EXPECT_TRUE(rec.raw == mp3.substr(0, length)) << "got " << rec.raw.size() << " of " << length << " bytes";
    EXPECT_TRUE(rec.changes.empty());
  }
}

// Each server breaks the protocol in one way. The four that play send exactly one interval of 4000
// audio bytes before the fault, so the stream must deliver those and no title.
TEST(Mp3WebRadioStream, FaultyServersEndTheStreamWithAnErrorInBoundedTime) {
  const std::string& mp3 = Mp3();
  ASSERT_GT(mp3.size(), 50000u);
  const std::string head = "ICY 200 OK\r\nicy-name:Bad\r\nicy-metaint:4000\r\n\r\n";
  struct Case {
    const char* what;
    std::function<void(int fd)> serve;
    bool plays;  // Play succeeds before the fault shows
    const wchar_t* error;
  };
  const Case cases[] = {
      // the length byte claims 255 x 16 bytes; the text is shorter and audio
      // follows: the block is no metadata
      {"length byte too large",
       [&](int fd) {
         LoopbackServer::Send(fd, head + mp3.substr(0, 4000) + "\xff" + "StreamTitle='A - T';" + mp3.substr(4000));
       },
       true, L"Der Sender liefert ungültige Metadaten (der Datenstrom ist aus dem Takt)."},
      // a title ended by a zero, then other bytes inside the block's length:
      // no zero padding, so the block is no metadata
      {"a title followed by audio inside its block",
       [&](int fd) {
         // The text has 20 bytes, and with the zero and 43 filler bytes that makes 64 = 4 x 16:
         // the length byte is right and only the padding is wrong.
         LoopbackServer::Send(fd, head + mp3.substr(0, 4000) + "\x04" + "StreamTitle='A - T';" + std::string(1, '\0') +
                                      std::string(43, '\x55') + mp3.substr(4000));
       },
       true, L"Der Sender liefert ungültige Metadaten (der Datenstrom ist aus dem Takt)."},
      {"closed inside a block",
       [&](int fd) { LoopbackServer::Send(fd, head + mp3.substr(0, 4000) + "\x02" + "StreamTitle='A"); }, true,
       L"Die Verbindung zum Sender endete mitten in einem Metadatenblock."},
      {"closed before the length byte", [&](int fd) { LoopbackServer::Send(fd, head + mp3.substr(0, 4000)); }, true,
       L"Die Verbindung zum Sender endete mitten in einem Metadatenblock."},
      {"a reply head that never ends",
       [&](int fd) {
         LoopbackServer::Send(fd, "ICY 200 OK\r\n");
         // No blank line is ever sent, so the reader has to give up on the head by itself.
         for (int i = 0; i < 200000; ++i) LoopbackServer::Send(fd, "icy-notice" + std::to_string(i) + ":x\r\n");
       },
       false, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) { c.serve(fd); });
    Recorder rec;
    const PlayRun run = PlayUntilEnd(server.Url("/bad"), &rec);
    // Below the 20 s limit of PlayUntilEnd, so a stream that merely ran into that limit fails
    // here.
    EXPECT_LT(run.took, std::chrono::seconds(10));
    if (c.plays) {
      EXPECT_EQ(run.playResult, 0);
      EXPECT_EQ(run.status, eWebRadioError);
      EXPECT_EQ(run.error, c.error);
      // the audio before the fault arrived, nothing of the broken block
      EXPECT_TRUE(rec.raw == mp3.substr(0, 4000)) << rec.raw.size();
      EXPECT_TRUE(rec.changes.empty());
    } else {
      // A reply head that is refused fails Play itself and leaves the mode Empty, not in Error;
      // the row's error text isn't compared.
      EXPECT_EQ(run.playResult, 1);
      EXPECT_EQ(run.status, eWebRadioEmpty);
    }
  }
}

TEST(Mp3WebRadioStream, AnIcyErrorReplyMakesTheStreamUnusable) {
  LoopbackServer server([](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "ICY 401 Service Unavailable\r\nicy-notice1:<BR>full\r\nicy-notice2:try later<BR>\r\n\r\n");
  });
  CRadioDef def;
  def.address = server.Url("/full");
  auto* stream = new CMp3WebRadioStream(def);
  // The stream is made directly and not by the pool, so the test takes its own reference and gives
  // it back with Release at the end.
  stream->AddRef();
  Recorder rec;
  stream->AddDataConsumer(&rec);
  ASSERT_EQ(stream->Open(eCommandRecorder, def.address), 0);
  const int played = stream->Play(eCommandRecorder);
  const auto start = Clock::now();
  // The refusal may show only after Play has returned 0, hence the wait for IsUsable to turn
  // false, for at most 10 s.
  while (played == 0 && stream->IsUsable() && Clock::now() - start < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::wstring text;
  if (played == 0) {
    EXPECT_FALSE(stream->IsUsable());
    EXPECT_TRUE(stream->GetReplyError(&text));
    // The two notices are joined by a line break and keep their markup.
    EXPECT_EQ(text, L"<BR>full\ntry later<BR>");
    EXPECT_EQ(stream->GetStatus(eCommandRecorder), eWebRadioError);
    // Player mode was never opened here, yet it reports the error too: an error reply holds for
    // the whole stream, not for one mode.
    EXPECT_EQ(stream->GetStatus(eCommandPlayer), eWebRadioError);
  }
  stream->RemoveDataConsumer(&rec);
  stream->Release();
}

TEST(WebRadioStreamPool, OneStreamPerAddressAndFormat) {
  CRadioDef a;
  a.address = "http://127.0.0.1:1/Stream";
  CRadioDef b = a;
  // Differs from the first address only in upper and lower case, which must still lead to the same
  // stream.
  b.address = "HTTP://127.0.0.1:1/stream";
  CWebRadioStream *s1 = nullptr, *s2 = nullptr, *s3 = nullptr;
  CWebRadioStreamPool& pool = CWebRadioStreamPool::GetInstance();
  ASSERT_TRUE(pool.GetStream(a, CRadioDef::eKindMP3, &s1));
  ASSERT_TRUE(pool.GetStream(b, CRadioDef::eKindMP3, &s2));
  EXPECT_EQ(s1, s2);
  // Two references belong to the two callers; the third goes away with the last of them, as the
  // counts at the end show.
  EXPECT_EQ(s1->GetRefCount(), 3);
  // An unknown format is refused and the output pointer stays null.
  EXPECT_FALSE(pool.GetStream(a, 7, &s3));
  EXPECT_EQ(s3, nullptr);
  // a second mode shares the opened stream; closing one leaves the other
  EXPECT_EQ(s1->Open(eCommandPlayer, a.address), 0);
  EXPECT_EQ(s1->Open(eCommandRecorder, a.address), 0);
  EXPECT_EQ(s1->GetStatus(eCommandRecorder), eWebRadioOpened);
  EXPECT_EQ(s1->Close(eCommandPlayer), 0);
  EXPECT_EQ(s1->GetStatus(eCommandPlayer), eWebRadioEmpty);
  EXPECT_EQ(s1->GetStatus(eCommandRecorder), eWebRadioOpened);
  EXPECT_EQ(s1->Close(eCommandRecorder), 0);
  // s1 and s2 are the same object, so the first Release leaves it in the pool and the second
  // removes it.
  s2->Release();
  EXPECT_EQ(pool.GetCount(), 1u);
  s1->Release();
  EXPECT_EQ(pool.GetCount(), 0u);
}

}  // namespace
