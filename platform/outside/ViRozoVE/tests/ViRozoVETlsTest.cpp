// A lookup over https from a CDDB server of python3's http.server and ssl
// modules, with a certificate openssl makes for 127.0.0.1: the certificate
// is checked, and nothing falls back to plain http.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/outside/ViRozoVE/ViRozoVE.h"
#include "platform/testing/TestEnv.h"
#include "platform/wininet/HttpSettings.h"

extern char** environ;

namespace {

// The strings are taken by value because posix_spawnp wants mutable char pointers, and they must
// stay alive until it returns. The child's stderr goes to /dev/null. A result of -1 means that
// nothing was started; any other result is a child the caller has to reap with waitpid.
pid_t Spawn(std::vector<std::string> args, int out) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // With out at -1 the child keeps the inherited stdout; otherwise its descriptor 1 becomes a copy
  // of out.
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The constructor returns early at the first step that fails and leaves ok_ false, so a test has
// to check ok() before it uses the port.
class CddbTlsServer {
 public:
  CddbTlsServer() {
    const std::string dir = sonvera::testing::TestRoot();
    cert_ = dir + "/cddb-cert.pem";
    const std::string key = dir + "/cddb-key.pem";
    // The certificate is self-signed, so the same file later serves as the CA file. The key has no
    // passphrase, which lets python load it without a prompt, and the subjectAltName holds the IP
    // address that the client connects to.
    pid_t p = Spawn({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert_,
                     "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-batch"},
                    -1);
    int status = 0;
    if (p < 0 || waitpid(p, &status, 0) != p || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return;
    const std::string script = dir + "/cddb_server.py";
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before python starts. The raw string passes the backslash escapes on for python to
    // decode.
    std::ofstream(script) << R"(import http.server, ssl, sys, threading, urllib.parse
ENTRY = '210 rock 0c025803 CD database entry follows\r\nDTITLE=K\u00fcnstler / Sicher\r\nTTITLE0=a\r\nTTITLE1=b\r\nTTITLE2=c\r\n.\r\n'
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        q = urllib.parse.parse_qs(urllib.parse.urlparse(self.path).query)
        cmd = q.get('cmd', [''])[0]
        if cmd.startswith('cddb query'): body = '200 rock 0c025803 K / S\r\n'
        elif cmd == 'cddb read rock 0c025803': body = ENTRY
        else: body = '500 Command syntax error\r\n'
        data = body.encode('utf-8')
        self.send_response(200); self.send_header('Content-Type', 'text/plain; charset=utf-8')
        self.send_header('Content-Length', str(len(data))); self.end_headers(); self.wfile.write(data)
    def log_message(self, *a): pass
s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER); ctx.load_cert_chain(sys.argv[1], sys.argv[2])
s.socket = ctx.wrap_socket(s.socket, server_side=True)
threading.Timer(60, lambda: s.shutdown()).start()
print(s.server_address[1], flush=True)
s.serve_forever()
)";
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = Spawn({"python3", script, cert_, key}, out[1]);
    // The parent must drop its write end: if python dies before printing a port, the read below
    // then meets end of file instead of blocking forever.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    // This read also waits for the server. Python binds port 0, wraps the socket in TLS and only
    // then prints the port the system chose, so a port in hand means connections can be made.
    ok_ = pid_ > 0 && f && std::fscanf(f, "%d", &port_) == 1 && port_ > 0;
    if (f) std::fclose(f);
  }
  ~CddbTlsServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return ok_; }
  int port() const { return port_; }
  const std::string& CaFile() const { return cert_; }

 private:
  bool ok_ = false;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string cert_;
};

// The reference counts are constants because the object lives on the test's stack and must not
// delete itself; it has to outlive the manager that is given its address.
class Client final : public IViRozoVE_Callback {
 public:
  std::wstring server;
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetClientName(BSTR* name) override {
    *name = SysAllocString(L"sonvera 1.0");
    return S_OK;
  }
  STDMETHODIMP GetServer(BSTR* s, LONG* p, LONG* timeout) override {
    *s = SysAllocString(server.c_str());
    *p = 8880;
    *timeout = 5000;
    return S_OK;
  }
  STDMETHODIMP GetUserInfo(BSTR* host, BSTR* email, BSTR* user) override {
    *host = SysAllocString(L"h");
    *email = SysAllocString(L"e@x.example");
    *user = SysAllocString(L"u");
    return S_OK;
  }
  STDMETHODIMP OnProgress(LONG, LONG, LONG) override { return 0; }
  STDMETHODIMP GetDiscData(LPCWSTR, BSTR*, BSTR*, BSTR*, BSTR*, LONG*, LONG*, LPCWSTR, LPCWSTR*) override {
    return E_FAIL;
  }
  STDMETHODIMP GetTrackData(LPCWSTR, LONG, BSTR*, BSTR*, BSTR*) override { return E_FAIL; }
};

TEST(ViRozoVETls, HttpsAddressIsVerified) {
  CddbTlsServer tls;
  ASSERT_TRUE(tls.ok());
  Client client;
  client.server = L"https://127.0.0.1:" + std::to_wstring(tls.port()) + L"/";
  IViRozoVE_Manager* manager = nullptr;
  ASSERT_EQ(ViRozoVECreateManager(&client, &manager), S_OK);
  ASSERT_EQ(manager->ClearCache(), S_OK);
  // The id follows from the rest of the query at 75 frames a second: the tracks start at 2, 202
  // and 402 seconds, whose digits add up to 12 (0c); 602 - 2 = 600 seconds is 0258; 3 tracks give
  // 03.
  const char query[] = "0c025803 3 150 15150 30150 602";

  // Not trusted yet: a failure, not a fallback.
  IViRozoVE_Results* results = nullptr;
  EXPECT_LT(manager->Search(query, &results), 0);
  EXPECT_EQ(results, nullptr);

  // The settings are shared by the process, so they are put back right after the search and before
  // the next ASSERT, which could leave the test early.
  const sonvera::inet::HttpSettings saved = sonvera::inet::GetHttpSettings();
  sonvera::inet::HttpSettings trusted = saved;
  trusted.extraCaFile = tls.CaFile();
  sonvera::inet::SetHttpSettings(trusted);
  EXPECT_EQ(manager->Search(query, &results), S_OK);
  sonvera::inet::SetHttpSettings(saved);
  ASSERT_NE(results, nullptr);
  IViRozoVE_Disk* disk = nullptr;
  ASSERT_EQ(results->GetDisk(0, &disk), S_OK);
  BSTR artist = nullptr;
  disk->GetArtist(&artist);
  EXPECT_EQ(std::wstring(artist), L"K\u00fcnstler");
  SysFreeString(artist);
  disk->Release();
  results->Release();
  manager->ClearCache();
  manager->Release();
}

}  // namespace
