/*
 * Gives a test a real HTTP address whose content it can change between two requests. The
 * constructor writes a python script, starts it as a process and waits until the script has told
 * its port through a file. A test checks ok first, then writes files with Put and hands the
 * address from Url to the code it tests. The process lives until Stop, which the destructor calls.
 */
#pragma once
// A loopback HTTP server for the news-feed tests: python3's http.server
// serving the files of a folder of the test's own, started on a free port
// of 127.0.0.1 and ended with the fixture.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/system/Environment.h"

namespace newsfeedtest {

class FeedServer {
 public:
  // Does not throw when the server cannot be started or stays silent: the port then remains 0 and
  // ok returns false.
  explicit FeedServer(const std::string& name) {
    m_folder = sonvera::testing::TestRoot() + "/newsfeed/" + name;
    // The www folder alone is served; the script and the port file lie beside it.
    std::filesystem::create_directories(m_folder + "/www");
    const std::string script = m_folder + "/serve.py";
    // "/trickle..." answers 200 and then one blank every 0.2 s for at most
    // a minute: a reply that never ends while a test waits.
    std::ofstream(script) << "import functools, http.server, os, sys, time\n"
                             "class Handler(http.server.SimpleHTTPRequestHandler):\n"
                             "    def do_GET(self):\n"
                             "        if not self.path.startswith('/trickle'): return super().do_GET()\n"
                             "        self.send_response(200)\n"
                             "        self.send_header('Content-Type', 'text/xml')\n"
                             "        self.end_headers()\n"
                             "        try:\n"
                             "            for i in range(300):\n"
                             "                self.wfile.write(b' ')\n"
                             "                self.wfile.flush()\n"
                             "                time.sleep(0.2)\n"
                             "        except Exception:\n"
                             "            pass\n"
                             "handler = functools.partial(Handler, directory=sys.argv[1])\n"
                             "server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)\n"
                             "with open(sys.argv[2] + '.tmp', 'w') as f: f.write(str(server.server_address[1]))\n"
                             "os.rename(sys.argv[2] + '.tmp', sys.argv[2])\n"
                             "server.serve_forever()\n";
    // The script writes the number to a .tmp file and renames it, so a reader finds either no file
    // or the whole number.
    const std::string portFile = m_folder + "/port";
    // CreateProcessW may write into its command line, so this is a string of its own that can be
    // changed and not a constant. The quotes keep paths with blanks together.
    std::wstring commandLine = L"\"Z:\\usr\\bin\\python3\" \"" + sonvera::win32::Utf8ToWide(script) + L"\" \"" +
                               sonvera::win32::Utf8ToWide(m_folder + "/www") + L"\" \"" +
                               sonvera::win32::Utf8ToWide(portFile) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &m_process))
      return;
    // Bounded wait for the server to tell its port.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      // Opened anew in each round, because the file does not exist until the server listens.
      std::ifstream in(portFile);
      if (in >> m_port) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~FeedServer() { Stop(); }
  // Can be called again, as the destructor does after a test's own call: the cleared handles make
  // the second call do nothing.
  void Stop() {
    if (m_process.hProcess != nullptr) {
      TerminateProcess(m_process.hProcess, 1);
      // TerminateProcess returns before the process has ended, so wait for it, but no longer than
      // 10 seconds.
      WaitForSingleObject(m_process.hProcess, 10000);
      CloseHandle(m_process.hProcess);
      CloseHandle(m_process.hThread);
      m_process = PROCESS_INFORMATION{};
    }
  }
  bool ok() const { return m_port > 0; }
  int port() const { return m_port; }
  void Put(const std::string& name, const std::string& bytes) const {
    // The stream is closed at the end of the statement, so the next request gets the whole new
    // content. Binary mode keeps the bytes as given.
    std::ofstream(m_folder + "/www/" + name, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::wstring Url(const std::string& name) const {
    return sonvera::win32::Utf8ToWide("http://127.0.0.1:" + std::to_string(m_port) + "/" + name);
  }
  const std::string& folder() const { return m_folder; }

 private:
  std::string m_folder;
  int m_port = 0;
  PROCESS_INFORMATION m_process{};
};

}  // namespace newsfeedtest
