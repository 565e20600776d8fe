// A big file fetched over HTTP from a server on 127.0.0.1 by the program's
// file transfer (COrvelHttpTransfer, blocks of its default size), beside
// curl -o fetching the same address; best of --repeat runs each, and the
// ratio of the two.
//
// Run: build/bin/bench_httptransfer [--megabytes N] [--repeat N]

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/BenchTools.h"
#include "online/transfer/OrvelHttpTransfer.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/wininet/tests/LoopbackServer.h"

using sonvera::inet::testing::LoopbackServer;

// Serves one random body from memory, times the program's own download of it, then times curl on
// the same address and prints both with their ratio. Server, client and files share this machine,
// so no outside network enters the figures. Either side failing ends the run with exit code 1 and
// no result line.
int main(int argc, char** argv) {
  const int megabytes = bench::IntOption(argc, argv, "--megabytes", 48);
  const int repeat = bench::IntOption(argc, argv, "--repeat", 3);
  const std::string folder = bench::MakeTempFolder("sonvera-httptransfer");
  if (folder.empty()) return 1;
  // The shift turns MiB into bytes: 48 gives 50,331,648.
  std::string body(static_cast<size_t>(megabytes) << 20, '\0');
  // The fixed seed yields the same body on every run.
  std::mt19937 random(7);
  for (char& c : body) c = static_cast<char>(random());
  // The handler holds body by reference, so body is declared first and outlives the server. Every
  // request gets the same reply, whatever its path.
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n");
    LoopbackServer::Send(fd, body);
  });
  const std::string url = server.Url("/big.bin");
  const std::string target = folder + "/ours.bin";
  const std::wstring mapped = sonvera::win32::HostToMappedPath(target);
  const std::wstring wideUrl = sonvera::win32::Utf8ToWide(url);

  double ours = -1;
  for (int i = 0; i < repeat; ++i) {
    // Removed before the clock starts, so each run creates the file anew and the size check below
    // cannot be met by an earlier run's file.
    std::filesystem::remove(target);
    const auto start = bench::Clock::now();
    COrvelHttpTransfer transfer;
    const int result = transfer.Download(wideUrl.c_str(), 0, mapped.c_str(), 0, false, 0, 0, false);
    const double took = bench::Seconds(bench::Clock::now() - start);
    if (result != 1 || std::filesystem::file_size(target) != body.size()) {
      std::fprintf(stderr, "the transfer failed\n");
      return 1;
    }
    // A negative value means no run has been recorded yet.
    if (ours < 0 || took < ours) ours = took;
  }
  const double curl = bench::BestOfRuns({"curl", "-s", "-o", folder + "/curl.bin", url}, repeat);
  std::filesystem::remove_all(folder);
  if (curl <= 0) {
    std::fprintf(stderr, "curl failed\n");
    return 1;
  }
  // A ratio above 1 means the program was slower: 0.06 s against 0.04 s prints 1.50.
  std::printf("%d MiB over loopback: COrvelHttpTransfer %.3f s (%.0f MiB/s), curl -o %.3f s (%.0f MiB/s), ratio %.2f\n",
              megabytes, ours, megabytes / ours, curl, megabytes / curl, ours / curl);
  return 0;
}
