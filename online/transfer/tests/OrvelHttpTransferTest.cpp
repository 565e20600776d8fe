// The HTTP file transfer against scripted servers on 127.0.0.1 (files with
// and without Content-Length, Range, errors, dropped connections) and a TLS
// server of python3's ssl module with an openssl-made certificate. Written
// files are compared with the served bytes by cmp.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "online/transfer/OrvelHttpTransfer.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/wininet/HttpSettings.h"
#include "platform/wininet/tests/LoopbackServer.h"

// Handed to posix_spawnp so that child processes get this process's environment, including the
// PATH that finds them.
extern char** environ;

using sonvera::inet::testing::LoopbackServer;
namespace fs = std::filesystem;

namespace {

std::wstring W(const std::string& text) { return sonvera::win32::Utf8ToWide(text); }

// Host and Mapped name the same file in two spellings: the host path for the standard library and
// cmp, the mapped Windows path for the transfer.
std::string Host(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }
std::wstring Mapped(const std::string& name) { return sonvera::win32::HostToMappedPath(Host(name)); }

// A fixed seed gives the same bytes in each run. They cover the whole byte range, zeros and line
// feeds included, so any text conversion on the way would show up in the comparison.
std::string Payload(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

void WriteFile(const std::string& name, const std::string& bytes) {
  // The unnamed stream is closed at the end of the statement, so the bytes are in the file before
  // a transfer or cmp looks at it.
  std::ofstream(Host(name), std::ios::binary) << bytes;
}
std::string ReadFile(const std::string& name) {
  std::ifstream in(Host(name), std::ios::binary);
  // A file that cannot be opened reads as an empty string, so comparing with non-empty content
  // also checks that the file exists.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// cmp's word on two files.
bool Same(const std::string& a, const std::string& b) {
  // cmp exits with 0 only for identical files; a missing file gives another code and therefore
  // false.
  return std::system(("cmp -s '" + Host(a) + "' '" + Host(b) + "'").c_str()) == 0;
}

// Records what the transfer reports so that a test can compare whole sequences afterwards. It
// never asks the transfer to stop.
struct Observer : IOrvelHttpTransferObserver {
  void Status(const wchar_t* text) override { statuses.push_back(text); }
  void Begin(const wchar_t*, int, int size) override { begun = size; }
  void Progress(int bytes) override { progress = bytes; }
  bool ShouldContinue() override { return true; }
  void Error(const wchar_t* text) override { errors.push_back(text); }
  std::vector<std::wstring> statuses, errors;
  int begun = -1;
  int progress = 0;
};

// Asker is a plain function pointer and cannot carry state, so the questions and the prepared
// answer live in globals.
std::vector<std::pair<UINT, std::wstring>> g_asked;
int g_answer = IDNO;
int Answer(UINT id, const wchar_t* text, UINT) {
  g_asked.emplace_back(id, text);
  return g_answer;
}

// Serves "/file" (with Content-Length), "/close" (ended by closing),
// "/missing" (404 with a page), "/drop" (closes after a third of the
// announced bytes), "/ogg" (audio/ogg); a Range request of "/file" gets 206
// with the rest.
class Server {
 public:
  explicit Server(std::string body)
      : body_(std::move(body)), server_([this](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
          Serve(fd, r);
        }) {}
  std::wstring Url(const std::string& path) const { return W(server_.Url(path)); }
  std::vector<LoopbackServer::Request> Requests() { return server_.Requests(); }
  const std::string& Body() const { return body_; }

 private:
  void Serve(int fd, const LoopbackServer::Request& r) {
    const std::string path = r.Path();
    const size_t range = r.head.find("Range: bytes=");
    if (path == "/file" && range != std::string::npos) {
      // "Range: bytes=" has 13 characters, so the number starts there, and stoul stops at the
      // dash. With 70000 of 200000 bytes present, the rest is 130000 bytes and the Content-Range
      // reads "bytes 70000-199999/200000".
      const size_t from = std::stoul(r.head.substr(range + 13));
      const std::string rest = body_.substr(from);
      LoopbackServer::Send(fd, "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(rest.size()) +
                                   "\r\nContent-Range: bytes " + std::to_string(from) + "-" +
                                   std::to_string(body_.size() - 1) + "/" + std::to_string(body_.size()) +
                                   "\r\nConnection: close\r\n\r\n" + rest);
    } else if (path == "/file") {
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                   "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" + body_);
    } else if (path == "/close") {
      // With no length announced, closing the connection is the only sign of the end.
      LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n" + body_);
    } else if (path == "/drop") {
      // For the 150000-byte body, 150000 bytes are announced and 50000 sent, so the client can
      // notice the loss only by comparing the two.
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body_.substr(0, body_.size() / 3));
    } else if (path == "/ogg") {
      // The mixed case of the type is deliberate test input: the extension must be found whatever
      // the letter case.
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Type: Audio/Ogg\r\n"
                               "Connection: close\r\n\r\nOggS");
    } else {
      // Any path not handled above lands here, "/missing" among them.
      const std::string page = "<html>not here</html>";
      LoopbackServer::Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: " + std::to_string(page.size()) +
                                   "\r\nConnection: close\r\n\r\n" + page);
    }
  }

  // Declared before server_, so the body exists before the server can call Serve and is destroyed
  // only after the server is gone.
  std::string body_;
  LoopbackServer server_;
};

class OrvelHttpTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The globals outlive a test, so the questions and the answer of the one before must be reset
    // here.
    g_asked.clear();
    g_answer = IDNO;
    COrvelHttpTransfer::SetAsker(Answer);
  }
  void TearDown() override { COrvelHttpTransfer::SetAsker(nullptr); }
  // No temporary file is left beside the target.
  static bool NoLeftovers(const std::string& name) { return !fs::exists(Host(name) + ".part"); }
};

}  // namespace

// A served file arrives byte for byte, with and without Content-Length,
// and the observer hears the transfer's steps.
TEST_F(OrvelHttpTransferTest, AServedFileArrivesWholeWithAndWithoutContentLength) {
  // The size is far above the default blockSize of 1024 and no multiple of it: 292 full blocks
  // make 299008 bytes and leave 992, so a short last block is covered too.
  Server server(Payload(300000, 1));
  WriteFile("served.bin", server.Body());
  for (const char* path : {"/file", "/close"}) {
    // Adding 1 skips the slash, so "/file" is stored as "got-file.bin" and each round has its own
    // target.
    const std::string target = std::string("got-") + (path + 1) + ".bin";
    Observer observer;
    COrvelHttpTransfer transfer;
    transfer.observer = &observer;
    ASSERT_EQ(transfer.Download(server.Url(path).c_str(), 0, Mapped(target).c_str(), 0, false, 0, 0, false), 1)
        << path;
    EXPECT_TRUE(Same("served.bin", target)) << path;
    EXPECT_TRUE(NoLeftovers(target)) << path;
    EXPECT_EQ(transfer.statusCode, 200) << path;
    // The whole list is compared, so a missing, additional or reordered status text fails the test
    // as well.
    EXPECT_EQ(observer.statuses, (std::vector<std::wstring>{L"Verbindung zum Server wird hergestellt",
                                                             L"Anfrage senden", L"Datei wird \u00fcbertragen...",
                                                             L"Fertig."}))
        << path;
    EXPECT_TRUE(observer.errors.empty()) << path;
    // The length stays 0 when the server announced none, even though 300000 bytes arrived.
    EXPECT_EQ(transfer.GetContentLength(), std::string(path) == "/file" ? 300000u : 0u) << path;
  }
}

// A resumed transfer asks for the rest and continues the partial target
// into the whole file.
TEST_F(OrvelHttpTransferTest, AResumedTransferContinuesThePartialTarget) {
  Server server(Payload(200000, 2));
  WriteFile("served-resume.bin", server.Body());
  // The first 70000 bytes are a true prefix of the served body, so appending the remaining 130000
  // must give an identical file.
  WriteFile("resumed.bin", server.Body().substr(0, 70000));
  COrvelHttpTransfer transfer;
  ASSERT_EQ(transfer.Download(server.Url("/file").c_str(), 0, Mapped("resumed.bin").c_str(), 0, false, 70000, 0, true),
            1);
  // A complete reload would produce the same file, so the status and the Range header are what
  // prove that the transfer resumed.
  EXPECT_EQ(transfer.statusCode, 206);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_NE(server.Requests()[0].head.find("Range: bytes=70000-\r\n"), std::string::npos);
  EXPECT_TRUE(Same("served-resume.bin", "resumed.bin"));
  // Questions are allowed in this call, yet continuing an existing target must not raise the
  // overwrite question.
  EXPECT_TRUE(g_asked.empty());
  EXPECT_TRUE(NoLeftovers("resumed.bin"));
}

// A failed transfer leaves an existing target as it was: an error answer,
// a connection dropped in the middle, a refused overwrite.
TEST_F(OrvelHttpTransferTest, AFailedTransferLeavesTheExistingTargetAsItWas) {
  Server server(Payload(150000, 3));
  struct Case {
    const char* path;
    int answer;
    const wchar_t* error;  // null: none
  };
  // The first two cases answer yes to overwriting, so only the server's answer can make them fail;
  // the third has a good server and fails by the answer no.
  for (const Case& c : {Case{"/missing", IDYES, nullptr}, Case{"/drop", IDYES, L"Datei\u00fcbertragung fehlgeschlagen!"},
                        Case{"/file", IDNO, L"Datei\u00fcbertragung fehlgeschlagen!"}}) {
    // Written afresh in each round, so damage done by one case cannot hide in or spill over into
    // the next.
    WriteFile("kept.bin", "the old content");
    g_answer = c.answer;
    Observer observer;
    COrvelHttpTransfer transfer;
    transfer.observer = &observer;
    EXPECT_EQ(transfer.Download(server.Url(c.path).c_str(), 0, Mapped("kept.bin").c_str(), 0, false, 0, 0, true), 0)
        << c.path;
    EXPECT_EQ(ReadFile("kept.bin"), "the old content") << c.path;
    EXPECT_TRUE(NoLeftovers("kept.bin")) << c.path;
    if (c.error != nullptr) {
      EXPECT_EQ(observer.errors, (std::vector<std::wstring>{c.error})) << c.path;
    }
  }
  // The refused overwrite was asked with the target's path.
  ASSERT_FALSE(g_asked.empty());
  EXPECT_EQ(g_asked.back().first, 62150u);
  EXPECT_NE(g_asked.back().second.find(Mapped("kept.bin")), std::wstring::npos);
}

// Without a target file, an error answer's page is written to it and the
// transfer still fails.
TEST_F(OrvelHttpTransferTest, AnErrorPageGoesToANewTargetAndTheTransferFails) {
  Server server("x");
  // The page is saved only where no target exists, so a file left by an earlier run would change
  // the outcome.
  fs::remove(Host("page.html"));
  COrvelHttpTransfer transfer;
  EXPECT_EQ(transfer.Download(server.Url("/missing").c_str(), 0, Mapped("page.html").c_str(), 0, false, 0, 0, false),
            0);
  EXPECT_EQ(transfer.statusCode, 404);
  // The flag lets a caller tell that the file at the target holds the server's error page and not
  // the requested content.
  EXPECT_TRUE(transfer.errorBodyWritten);
  EXPECT_EQ(ReadFile("page.html"), "<html>not here</html>");
}

// An address of scheme, host and port alone names no file, so the transfer reports an error and
// ends before it contacts the server.
TEST_F(OrvelHttpTransferTest, AnAddressWithoutPathFailsWithoutAnyRequest) {
  Server server("x");
  Observer observer;
  COrvelHttpTransfer transfer;
  transfer.observer = &observer;
  // Cutting the final slash from the server's root address leaves exactly such an address, while a
  // real server still listens there and would record any request.
  const std::wstring url = server.Url("/");
  EXPECT_EQ(transfer.Download(url.substr(0, url.size() - 1).c_str(), 0, Mapped("none.bin").c_str(), 0, false, 0, 0,
                              false),
            0);
  EXPECT_EQ(observer.errors, (std::vector<std::wstring>{L"Invalid server or file specified."}));
  EXPECT_TRUE(server.Requests().empty());
}

// The content type names the extension; the caller gets the new path.
TEST_F(OrvelHttpTransferTest, TheContentTypeGivesTheTargetItsExtension) {
  Server server("x");
  std::wstring target = Mapped("track.dat");
  COrvelHttpTransfer transfer;
  // The target string is both input and output: it goes in ending in ".dat" and comes back with
  // the extension for audio/ogg, which replaces the old one.
  ASSERT_TRUE(transfer.DownloadToFile(server.Url("/ogg").c_str(), target, true, false));
  EXPECT_EQ(target, Mapped("track.ogg"));
  EXPECT_EQ(ReadFile("track.ogg"), "OggS");
}

// An existing target with skipExisting and no questions counts as done.
TEST_F(OrvelHttpTransferTest, AnExistingTargetIsKeptWhenAskedToSkipIt) {
  Server server(Payload(1000, 4));
  WriteFile("skip.bin", "mine");
  std::wstring target = Mapped("skip.bin");
  COrvelHttpTransfer transfer;
  // The two flags mean no questions and skip existing files. The server offers 1000 other bytes,
  // so finding "mine" afterwards proves that nothing was overwritten.
  EXPECT_TRUE(transfer.DownloadToFile(server.Url("/file").c_str(), target, true, true));
  EXPECT_EQ(ReadFile("skip.bin"), "mine");
  EXPECT_TRUE(g_asked.empty());
}

namespace {

// Starts a program found through PATH, waits for it and returns its exit code, or -1 when it could
// not be started or was ended by a signal. No shell is involved, so the arguments need no quoting.
int Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  // The pointers refer into args, which is held by value and must stay unchanged until the spawn
  // has returned.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 2 is the error output; the 1 opens the null device for writing only, which keeps
  // the program's messages out of the test log.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A TLS server of python3's ssl module on 127.0.0.1 with a certificate made
// by openssl for 127.0.0.1; it serves "secure" and ends after a minute.
class TlsServer {
 public:
  // Makes the certificate, writes the script, starts it and reads from its output the port it
  // listens on. When a step fails, ok() is false, which a test must check before using Url.
  TlsServer() {
    const std::string dir = sonvera::testing::TestRoot();
    cert_ = dir + "/transfer-cert.pem";
    const std::string key = dir + "/transfer-key.pem";
    // The client connects to an IP address, so the certificate must carry that address as a
    // subject alternative name. It is self-signed and thus its own issuer, and -nodes leaves the
    // key unencrypted so that the script can load it without a passphrase.
    ok_ = Run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert_, "-days",
               "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-batch"}) == 0;
    const std::string script = dir + "/transfer_tls.py";
    // The script binds port 0, so the system picks a free one and parallel runs do not collide. It
    // must flush the printed port: output to a pipe is buffered, and serve_forever would keep it
    // there while the constructor waits.
    std::ofstream(script) << R"(import http.server, ssl, sys, threading
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b'secure'
        self.send_response(200); self.send_header('Content-Length', str(len(body))); self.end_headers()
        self.wfile.write(body)
    def log_message(self, *a): pass
s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER); ctx.load_cert_chain(sys.argv[1], sys.argv[2])
s.socket = ctx.wrap_socket(s.socket, server_side=True)
threading.Timer(60, lambda: s.shutdown()).start()
print(s.server_address[1], flush=True)
s.serve_forever()
)";
    int out[2];
    if (!ok_ || pipe(out) != 0) {
      ok_ = false;
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes its standard output into the pipe and closes the read end, which belongs to
    // this process.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {"python3", script, cert_, key};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ok_ = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // This process must give up its own write end. Otherwise a script that ends without printing
    // would never produce an end of file, and fscanf would wait forever.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    // Blocks until the port is printed. The script prints it after its socket is listening, so no
    // further waiting for the server is needed.
    ok_ = ok_ && f != nullptr && std::fscanf(f, "%d", &port_) == 1 && port_ > 0;
    if (f) std::fclose(f);
  }
  ~TlsServer() {
    // The check matters because kill with -1, the initial value, would signal every process this
    // user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Waiting collects the ended child, which would otherwise remain as a zombie.
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return ok_; }
  const std::string& CaFile() const { return cert_; }
  std::wstring Url(const std::string& path) const { return W("https://127.0.0.1:" + std::to_string(port_) + path); }

 private:
  bool ok_ = false;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string cert_;
};

}  // namespace

// https goes over TLS: a certificate nobody trusts is refused, and once it
// is trusted the file arrives.
TEST_F(OrvelHttpTransferTest, HttpsIsFetchedOverTlsWithVerifiedCertificates) {
  TlsServer tls;
  ASSERT_TRUE(tls.ok());
  // The HTTP settings apply to the whole process, so they are saved here and put back at the end;
  // later tests must not trust this certificate.
  const sonvera::inet::HttpSettings saved = sonvera::inet::GetHttpSettings();
  {
    // The old content shows that a refused certificate also leaves an existing target untouched.
    WriteFile("secure.txt", "old");
    Observer observer;
    COrvelHttpTransfer transfer;
    transfer.observer = &observer;
    EXPECT_EQ(transfer.Download(tls.Url("/secure").c_str(), 0, Mapped("secure.txt").c_str(), 0, false, 0, 0, false),
              0);
    EXPECT_EQ(observer.errors, (std::vector<std::wstring>{L"\u00d6ffnen der Datei auf dem Server fehlgeschlagen!"}));
    EXPECT_EQ(ReadFile("secure.txt"), "old");
  }
  sonvera::inet::HttpSettings trusted = saved;
  // The server's own certificate serves as the authority file, which works because it is
  // self-signed.
  trusted.extraCaFile = tls.CaFile();
  sonvera::inet::SetHttpSettings(trusted);
  {
    // With the old file gone, the content checked below can only come from this transfer.
    fs::remove(Host("secure.txt"));
    COrvelHttpTransfer transfer;
    EXPECT_EQ(transfer.Download(tls.Url("/secure").c_str(), 0, Mapped("secure.txt").c_str(), 0, false, 0, 0, false),
              1);
    EXPECT_EQ(ReadFile("secure.txt"), "secure");
  }
  sonvera::inet::SetHttpSettings(saved);
}

// One transfer at a time in the process: a second one started while the
// first waits for its server fails at once, without a request.
TEST_F(OrvelHttpTransferTest, ASecondTransferWhileOneRunsFailsAtOnce) {
  LoopbackServer server([](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    // The answer is held back until Release is called below, which keeps the first transfer
    // running for as long as the test needs.
    s.Hold(1);
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  });
  fs::remove(Host("first.bin"));
  // Written by the thread and read only after join, so it needs no lock or atomic.
  int first = -1;
  std::thread running([&] {
    COrvelHttpTransfer transfer;
    first = transfer.Download(W(server.Url("/first")).c_str(), 0, Mapped("first.bin").c_str(), 0, false, 0, 0, false);
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // A recorded request proves that the first transfer is under way; starting the second earlier
  // could let it win the race. The ten-second limit keeps a broken transfer from hanging the test
  // here.
  while (server.Requests().empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(server.Requests().size(), 1u);
  COrvelHttpTransfer second;
  EXPECT_EQ(second.Download(W(server.Url("/second")).c_str(), 0, Mapped("second.bin").c_str(), 0, false, 0, 0, false),
            0);
  // Must come before join, since the thread cannot finish until the server answers.
  server.Release();
  running.join();
  EXPECT_EQ(first, 1);
  // Still one request in total, so the second transfer failed without reaching the server.
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(ReadFile("first.bin"), "ok");
}

// No credentials are offered to a server that asks for them unless the
// address names a user.
TEST_F(OrvelHttpTransferTest, NoCredentialsAreSentUnlessTheAddressNamesThem) {
  LoopbackServer server([](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\n"
                             "Content-Length: 0\r\nConnection: close\r\n\r\n");
  });
  fs::remove(Host("auth.bin"));
  COrvelHttpTransfer transfer;
  // Only the request headers matter here, so no error page is to be saved.
  transfer.saveErrorBody = false;
  EXPECT_EQ(transfer.Download(W(server.Url("/auth")).c_str(), 0, Mapped("auth.bin").c_str(), 0, false, 0, 0, false), 0);
  EXPECT_EQ(transfer.statusCode, 401);
  // Looks at each recorded request, so a repeated attempt after the 401 that carried credentials
  // would be caught too.
  for (const auto& request : server.Requests()) EXPECT_EQ(request.head.find("Authorization"), std::string::npos);
}

// A fetch under limits: what it refuses without a request (other schemes,
// no host, an unlisted extension), what it stops (a body above the cap,
// announced or only delivered; a redirect to ftp; an error status; an empty
// body; the cancel flag), and that a refused or stopped fetch leaves no
// file where the target was, while a good one holds the served bytes.
TEST_F(OrvelHttpTransferTest, AFetchUnderLimitsRefusesAndStopsWhatItsLimitsForbid) {
  // The cap is tested at its edge: a body of exactly 1000 bytes must pass and one of 1001 must be
  // stopped.
  constexpr std::uint64_t kCap = 1000;
  const std::string picture = Payload(kCap, 7);
  const std::string above = Payload(kCap + 1, 8);
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    // Cuts off the query, so "/PIC.JPG?size=2" is served as "/PIC.JPG"; without a question mark,
    // substr returns the whole path.
    const std::string path = r.Path().substr(0, r.Path().find('?'));
    auto reply = [&](const std::string& body) {
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body);
    };
    if (path == "/pic.png" || path == "/PIC.JPG") {
      reply(picture);
    } else if (path == "/big.png") {
      reply(above);
    } else if (path == "/unannounced.png") {
      // No length is announced, so this body can only be stopped by counting the bytes as they
      // arrive.
      LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n" + above);
    } else if (path == "/empty.png") {
      reply("");
    } else if (path == "/moved.png") {
      LoopbackServer::Send(fd, "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/a.png\r\nContent-Length: 0\r\n"
                               "Connection: close\r\n\r\n");
    } else {
      LoopbackServer::Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\nnope");
    }
  });
  const std::string base = server.Url("");
  struct Case {
    const char* what;
    std::string url;
    bool cancel;
    EHttpFetch expected;
    // The number of requests the server must see. 0 proves that an address was refused before any
    // contact; the cancelled case expects 1 because the flag is looked at only after the request
    // went out.
    size_t requests;
  } cases[] = {
      {"a picture within the cap", base + "/pic.png", false, EHttpFetch::ok, 1},
      {"the extension in capitals, with a query", base + "/PIC.JPG?size=2", false, EHttpFetch::ok, 1},
      {"ftp", "ftp://127.0.0.1/pic.png", false, EHttpFetch::refused, 0},
      {"a file address", "file:///etc/passwd.png", false, EHttpFetch::refused, 0},
      {"no host", "http:///pic.png", false, EHttpFetch::refused, 0},
      {"a blank in the address", base + "/p ic.png", false, EHttpFetch::refused, 0},
      {"an unlisted extension", base + "/pic.exe", false, EHttpFetch::refused, 0},
      {"no extension", base + "/picture?id=3.png", false, EHttpFetch::refused, 0},
      {"a redirect to ftp", base + "/moved.png", false, EHttpFetch::failed, 1},
      {"above the cap, announced", base + "/big.png", false, EHttpFetch::tooLarge, 1},
      {"above the cap, unannounced", base + "/unannounced.png", false, EHttpFetch::tooLarge, 1},
      {"an error status", base + "/missing.png", false, EHttpFetch::failed, 1},
      {"an empty body", base + "/empty.png", false, EHttpFetch::empty, 1},
      {"cancelled", base + "/pic.png", true, EHttpFetch::cancelled, 1},
  };
  for (const Case& c : cases) {
    // Adds the case's description to any failure message, since all cases share the same checks.
    SCOPED_TRACE(c.what);
    WriteFile("fetched.png", "");  // the caller's placeholder, as a temporary file is
    // The limits keep only a pointer to this flag, so it must live until Fetch has returned.
    std::atomic<bool> cancel{c.cancel};
    SHttpFetchLimits limits;
    limits.maxBytes = kCap;
    // Listed in lower case, ".jpg" must still match "/PIC.JPG". Only the path counts, so
    // "/picture?id=3.png" is refused although its query ends in a listed extension.
    limits.extensions = {L".jpg", L".png"};
    limits.cancel = &cancel;
    // The server's list grows over all cases, so each one compares with the count from before its
    // own fetch.
    const size_t before = server.Requests().size();
    COrvelHttpTransfer transfer;
    EXPECT_EQ(transfer.Fetch(W(c.url).c_str(), Mapped("fetched.png"), limits), c.expected);
    EXPECT_EQ(server.Requests().size() - before, c.requests);
    EXPECT_TRUE(NoLeftovers("fetched.png"));
    if (c.expected == EHttpFetch::ok) {
      EXPECT_EQ(ReadFile("fetched.png"), picture);
    } else {
      // The placeholder existed before the fetch, so its absence shows that the fetch removed it,
      // even when no request was sent.
      EXPECT_FALSE(fs::exists(Host("fetched.png")));
    }
  }
  EXPECT_TRUE(g_asked.empty());  // a fetch asks nothing, not even to overwrite
}

// A fetch runs beside a download: it is not the one transfer of the
// process.
TEST_F(OrvelHttpTransferTest, AFetchRunsBesideARunningDownload) {
  // Two servers are needed: the first keeps its only request waiting, while the second can answer
  // the fetch at once.
  LoopbackServer held([](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    s.Hold(1);
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  });
  LoopbackServer other([](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\ncover");
  });
  fs::remove(Host("download.bin"));
  int downloaded = -1;
  std::thread running([&] {
    COrvelHttpTransfer transfer;
    downloaded =
        transfer.Download(W(held.Url("/file")).c_str(), 0, Mapped("download.bin").c_str(), 0, false, 0, 0, false);
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The fetch must not start before the download's request has arrived, or the two might not
  // overlap at all.
  while (held.Requests().empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(held.Requests().size(), 1u);
  COrvelHttpTransfer fetch;
  // Default limits set no cap, no extension list, no time-out and no cancel flag, so nothing but
  // the running download could get in the way.
  EXPECT_EQ(fetch.Fetch(W(other.Url("/cover.jpg")).c_str(), Mapped("beside.jpg"), SHttpFetchLimits{}), EHttpFetch::ok);
  // Checked before Release, so the cover arrived while the download was still waiting for its
  // answer.
  EXPECT_EQ(ReadFile("beside.jpg"), "cover");
  held.Release();
  running.join();
  // The download must succeed as well, which shows that the fetch did not disturb the transfer it
  // ran beside.
  EXPECT_EQ(downloaded, 1);
}
