// The web-stream reader against a loopback HTTP server of the test's own
// (python): an MP3 stream with ICY title blocks every 8192 bytes decodes
// exactly as the MP3 file it came from (the blocks left out, the titles
// kept), as does a plain HTTP reply; a missing stream, a refused connection
// and a reply that is no sound are refused; the common source reader takes
// "http://" addresses through it, and station records (file type 35, and
// stream records with a station) by their station's address: MP3 and Ogg
// Vorbis stations decode as their files, a Windows Media station is refused.
#include "conversion/WebStreamFile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "conversion/ACMFile.h"
#include "conversion/AudioEncoder.h"
#include "conversion/ConversionManager.h"
#include "conversion/EncFileInfo.h"
#include "conversion/Encoders.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "conversion/MP3Fraunhofer2009Decoder.h"
#include "conversion/OggVorbisFile.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "conversion/tests/FlacConversion.h"
#include "conversion/tests/ReaderTestUtil.h"
#include "foundation/OvString.h"

namespace {

using convtest::RunTool;

// Serves the file given: /stream with ICY blocks, /plain as it is, /stall
// its first half and then nothing for a minute, /text as a text reply,
// anything else 404.
const char* kServer = R"PY(
import sys, time, socketserver, http.server
port, path, ready, oggpath = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
data = open(path, 'rb').read()
ogg = open(oggpath, 'rb').read()
def icy(data, interval):
    out, titles, n = b'', ['Erstes Lied', "Zweites Lied"], 0
    for at in range(0, len(data), interval):
        out += data[at:at + interval]
        if at + interval < len(data):
            text = ("StreamTitle='%s';" % titles[min(n // 4, 1)]).encode() if n % 4 == 0 else b''
            text += b'\0' * (-len(text) % 16)
            out += bytes([len(text) // 16]) + text
            n += 1
    return out
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == '/stream' and self.headers.get('Icy-MetaData') == '1':
            self.wfile.write(b'ICY 200 OK\r\nicy-name: Test\r\nicy-metaint: 8192\r\nContent-Type: audio/mpeg\r\n\r\n')
            self.wfile.write(icy(data, 8192))
        elif self.path == '/stall':
            self.send_response(200); self.send_header('Content-Type', 'audio/mpeg'); self.end_headers()
            self.wfile.write(data[:len(data) // 2]); self.wfile.flush()
            time.sleep(60)
        elif self.path == '/plain':
            self.send_response(200); self.send_header('Content-Type', 'audio/mpeg'); self.end_headers()
            self.wfile.write(data)
        elif self.path == '/ogg':
            self.send_response(200); self.send_header('Content-Type', 'application/ogg'); self.end_headers()
            self.wfile.write(ogg)
        elif self.path == '/text':
            self.send_response(200); self.send_header('Content-Type', 'text/plain'); self.end_headers()
            self.wfile.write(b'no sound here\n' * 2000)
        else:
            self.send_error(404)
    def log_message(self, *args): pass
socketserver.ThreadingTCPServer.allow_reuse_address = True
socketserver.ThreadingTCPServer.daemon_threads = True
with socketserver.ThreadingTCPServer(('127.0.0.1', port), Handler) as server:
    open(ready + '.part', 'w').write(str(server.server_address[1]))
    import os; os.rename(ready + '.part', ready)
    server.serve_forever()
)PY";

// A port no one listens on: one the system gave out and took back.
int ClosedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  if (s >= 0) close(s);
  return port;
}

class WebStreamFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = convtest::ScratchDir("webstream");
    mp3_ = dir_ + "/tone.mp3";
    ok_ = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir_ + "/tone.wav", "synth", "3", "sine", "440",
                   "sine", "660", "vol", "0.5"})
                  .exitCode == 0 &&
          RunTool({"lame", "--quiet", "-b", "128", dir_ + "/tone.wav", mp3_}).exitCode == 0 &&
          RunTool({"oggenc", "-Q", "-q", "3", "-o", dir_ + "/tone.ogg", dir_ + "/tone.wav"}).exitCode == 0;
    if (!ok_) return;
    const std::string ready = dir_ + "/ready";
    std::filesystem::remove(ready);
    pid_ = fork();
    if (pid_ == 0) {
      // Port 0: the system chooses, the server writes it into `ready`.
      execl("/usr/bin/python3", "python3", "-c", kServer, "0", mp3_.c_str(), ready.c_str(), (dir_ + "/tone.ogg").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 100 && !std::filesystem::exists(ready); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ok_ = std::filesystem::exists(ready);
    if (ok_) std::ifstream(ready) >> port_;
    ok_ = ok_ && port_ > 0;
  }
  static void TearDownTestSuite() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = 0;
  }
  void SetUp() override {
    if (!ok_) GTEST_SKIP() << "sox, lame, oggenc and python3 are needed";
  }
  static std::wstring Url(const char* path, int port = 0) {
    if (port == 0) port = port_;
    return L"http://127.0.0.1:" + std::to_wstring(port) + std::wstring(path, path + std::strlen(path));
  }
  static std::string Reference() {
    CMP3Fraunhofer2009Decoder file{OvOSAL::OvString(convtest::WinPath(mp3_).c_str())};
    if (file.Open(0, FALSE, 0) != 0) return std::string();
    return readertest::ReadAll(file, 65536);
  }
  static std::string OggReference() {
    COggVorbisFile file{OvOSAL::OvString(convtest::WinPath(dir_ + "/tone.ogg").c_str())};
    if (file.Open(0, FALSE, 0) != 0) return std::string();
    return readertest::ReadAll(file, 65536);
  }
  static CRadioDef Station(const char* path, int kind) {
    CRadioDef station;
    station.name = L"Testsender";
    station.kind = kind;
    const std::wstring url = Url(path);
    station.address.assign(url.begin(), url.end());
    return station;
  }
  static inline std::string dir_, mp3_;
  static inline bool ok_ = false;
  static inline pid_t pid_ = 0;
  static inline int port_ = 0;
};

TEST_F(WebStreamFileTest, AStreamDecodesAsItsFileWithoutTheTitleBlocks) {
  const std::string reference = Reference();
  ASSERT_GT(reference.size(), 2u * 44100 * 4);
  for (const char* path : {"/stream", "/plain"}) {
    SCOPED_TRACE(path);
    CWebStreamFile stream{OvOSAL::OvString(Url(path).c_str())};
    ASSERT_EQ(0, stream.Open(0, FALSE, 0));
    EXPECT_EQ(CFMFile::eKindWebStream, stream.GetKind());
    ASSERT_NE(nullptr, stream.GetFormat());
    EXPECT_EQ(44100u, stream.GetFormat()->nSamplesPerSec);
    EXPECT_EQ(2, stream.GetFormat()->nChannels);
    EXPECT_EQ(reference, readertest::ReadAll(stream, 65536));
    if (std::string(path) == "/stream")
      EXPECT_EQ((std::vector<std::string>{"Erstes Lied", "Zweites Lied"}), stream.GetStreamTitles());
    else
      EXPECT_TRUE(stream.GetStreamTitles().empty());
    stream.Close();
  }
}

// A server that falls silent ends the stream after the stall time-out with
// what it sent: the first half of the file's sound.
TEST_F(WebStreamFileTest, AStreamWhoseServerFallsSilentEndsWithWhatCame) {
  const std::string reference = Reference();
  CWebStreamFile::SetStallTimeout(1500);
  CWebStreamFile stream{OvOSAL::OvString(Url("/stall").c_str())};
  const auto start = std::chrono::steady_clock::now();
  const int result = stream.Open(0, FALSE, 0);
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  CWebStreamFile::SetStallTimeout(30000);
  ASSERT_EQ(0, result);
  EXPECT_LT(waited, 10.0);
  const std::string got = readertest::ReadAll(stream, 65536);
  // About half of the sound, each sample as the whole file gives it (the
  // last frames of the cut may decode differently).
  EXPECT_NEAR(double(got.size()), double(reference.size()) / 2, 3.0 * 1152 * 4);
  const size_t compared = got.size() > 4 * 1152 * 4 ? got.size() - 4 * 1152 * 4 : 0;
  ASSERT_GT(compared, 44100u * 4 / 2);
  EXPECT_EQ(reference.substr(0, compared), got.substr(0, compared));
}

TEST_F(WebStreamFileTest, UnavailableStreamsAndRepliesWithoutSoundAreRefused) {
  struct Case {
    std::wstring url;
    int error;
  } cases[] = {{Url("/missing"), CWebStreamFile::eErrUnavailable},
               {Url("/stream", ClosedPort()), CWebStreamFile::eErrUnavailable},
               {Url("/text"), CWebStreamFile::eErrNoSound}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url.begin(), c.url.end()));
    CWebStreamFile stream{OvOSAL::OvString(c.url.c_str())};
    EXPECT_EQ(c.error, stream.Open(0, FALSE, 0));
    EXPECT_EQ(nullptr, stream.GetFormat());
    EXPECT_EQ(0u, stream.GetBlockAlign());
  }
}

TEST_F(WebStreamFileTest, TheCommonSourceReaderOpensAnAddressAsAStream) {
  CACMFile source;
  // The scheme in capitals is an address too.
  ASSERT_EQ(0, source.Open(0, (L"HTTP://127.0.0.1:" + std::to_wstring(port_) + L"/stream").c_str()));
  EXPECT_NEAR(double(source.GetLengthInFrames()), double(Reference().size() / 4), 1.0);
  std::string frames(44100 * 4, '\0');
  EXPECT_EQ(0, source.ReadFrames(0, 44100, reinterpret_cast<BYTE*>(frames.data())));
  EXPECT_EQ(Reference().substr(0, frames.size()), frames);
  source.Close();
}

// A station record is read from its station's address, whatever its own path
// says; the station's stream format picks the decoder.
TEST_F(WebStreamFileTest, StationRecordsAreReadFromTheirStationsAddress) {
  const std::string mp3 = Reference(), ogg = OggReference();
  ASSERT_GT(mp3.size(), 2u * 44100 * 4);
  ASSERT_GT(ogg.size(), 2u * 44100 * 4);
  struct Case {
    const char* what;
    UINT type;
    CRadioDef station;
    int status;
    const std::string* sound;
  } cases[] = {
      {"station record, MP3", CFileInfo::eTypeRadio, Station("/stream", CRadioDef::eKindMP3), 0, &mp3},
      {"station record, Ogg Vorbis", CFileInfo::eTypeRadio, Station("/ogg", CRadioDef::eKindOGG), 0, &ogg},
      {"stream record with a station", CFileInfo::eTypeWebStream, Station("/plain", CRadioDef::eKindMP3), 0, &mp3},
      {"Windows Media station", CFileInfo::eTypeRadio, Station("/stream", CRadioDef::eKindWM),
       CWebStreamFile::eErrNoSound, nullptr},
      {"station that cannot be reached", CFileInfo::eTypeRadio, Station("/missing", CRadioDef::eKindMP3),
       CWebStreamFile::eErrUnavailable, nullptr},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFileInfo record;
    record.SetPathText(L"Testsender");
    record.SetFileType(c.type);
    record.SetStation(&c.station);
    CACMFile source;
    ASSERT_EQ(c.status, source.Open(0, L"Testsender", 0, nullptr, nullptr, 0, 0, 0, &record));
    if (c.sound == nullptr) continue;
    ASSERT_NE(nullptr, source.GetReader());
    EXPECT_EQ(CFMFile::eKindWebStream, source.GetReader()->GetKind());
    EXPECT_EQ(c.type == CFileInfo::eTypeRadio, dynamic_cast<CRadioFile*>(source.GetReader()) != nullptr);
    EXPECT_NEAR(double(source.GetLengthInFrames()), double(c.sound->size() / 4), 1.0);
    std::string frames(44100 * 4, '\0');
    EXPECT_EQ(0, source.ReadFrames(0, 44100, reinterpret_cast<BYTE*>(frames.data())));
    EXPECT_EQ(c.sound->substr(0, frames.size()), frames);
    source.Close();
  }
}

// The conversion road takes a stream record by its address, and a station
// record by its station's: the whole stream becomes a FLAC file, which
// `flac -t` passes and whose sound sox finds as long as the MP3's (within
// one MP3 frame) and ffprobe as FLAC.
TEST_F(WebStreamFileTest, AStreamConvertsIntoAFile) {
  if (!convtest::HaveTool("flac") || !convtest::HaveTool("soxi")) GTEST_SKIP() << "flac and sox are needed";
  CRadioDef station = Station("/stream", CRadioDef::eKindMP3);
  CFileInfo address, radio;
  address.SetPathText(Url("/stream").c_str());
  address.SetTitle(L"Radio");
  radio.SetPathText(L"Testsender");
  radio.SetFileType(CFileInfo::eTypeRadio);
  radio.SetStation(&station);
  radio.SetTitle(L"Radio");
  int n = 0;
  for (CFileInfo* record : {&address, &radio}) {
    SCOPED_TRACE(n == 0 ? "address" : "station record");
    const std::string out = convtest::ScratchDir("webstream_out" + std::to_string(n++));
    ASSERT_EQ(1, convtest::ConvertIntoFlac(*record, out, L"radio"));
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(out)) files.push_back(entry.path().filename().string());
    ASSERT_EQ((std::vector<std::string>{"radio.flac"}), files);
    const std::string flac = out + "/radio.flac";
    convtest::ExpectCdFlac(flac);
    const auto samples = RunTool({"soxi", "-s", flac});
    ASSERT_EQ(0, samples.exitCode) << samples.err;
    EXPECT_NEAR(std::atof(samples.out.c_str()), double(Reference().size() / 4), 1152.0);
  }
}

}  // namespace
