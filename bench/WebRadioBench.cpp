// A Windows Media station received from a server on 127.0.0.1 at full speed
// (an ASF file of wmav2 that ffmpeg made): the web radio's stream receives,
// demuxes and decodes it and its time shift writes the sound as Windows
// Media audio into a file, beside curl -o saving the same stream; best of
// --repeat runs each, and the ratio of the two.
//
// Run: build/bin/bench_webradio [--seconds N] [--repeat N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/BenchTools.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "webradio/streams/TimeShift.h"
#include "webradio/streams/WmWebRadioStream.h"

using sonvera::inet::testing::LoopbackServer;

int main(int argc, char** argv) {
  const int seconds = bench::IntOption(argc, argv, "--seconds", 300);
  const int repeat = bench::IntOption(argc, argv, "--repeat", 3);
  const std::string folder = bench::MakeTempFolder("sonvera-webradio");
  if (folder.empty()) return 1;
  const std::string asf = folder + "/station.asf";
  const std::string make = "ffmpeg -v error -nostdin -f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=" +
                           std::to_string(seconds) + "' -ac 2 -c:a wmav2 -b:a 128k -f asf '" + asf + "'";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "ffmpeg could not make the station's stream\n");
    return 1;
  }
  const std::vector<uint8_t> bytes = bench::ReadAll(asf);
  const std::string body(bytes.begin(), bytes.end());
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: video/x-ms-asf\r\n\r\n");
    LoopbackServer::Send(fd, body);
  });
  const std::string url = server.Url("/live.asf");
  SetDeleteTimeShiftFileOn(false);

  double ours = -1;
  for (int i = 0; i < repeat; ++i) {
    const std::string target = folder + "/shift" + std::to_string(i) + ".wma";
    CRadioDef station;
    station.kind = CRadioDef::eKindWM;
    station.name = L"Bench";
    station.address = url;
    CWebRadioStream* stream = nullptr;
    if (!CWebRadioStreamPool::GetInstance().GetStream(station, CRadioDef::eKindWM, &stream) || stream == nullptr)
      return 1;
    const auto start = bench::Clock::now();
    bool ok = stream->Open(eCommandRecorder, url) == 0;
    stream->SetTimeShiftName(sonvera::win32::HostToMappedPath(target), 1);
    CWebRadioStream::RecordingTarget recording;
    ok = ok && stream->OpenTimeShift(eCommandRecorder, 1, recording) && stream->Play(eCommandRecorder) == 0;
    while (ok && stream->GetStatus(eCommandRecorder) == eWebRadioPlaying)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    stream->CloseTimeShift(eCommandRecorder, 1);
    const double took = bench::Seconds(bench::Clock::now() - start);
    stream->Close(eCommandRecorder);
    stream->Release();
    std::error_code ec;
    if (!ok || std::filesystem::file_size(target, ec) < 100000) {
      std::fprintf(stderr, "the stream or its time shift failed\n");
      return 1;
    }
    if (ours < 0 || took < ours) ours = took;
  }
  const double curl = bench::BestOfRuns({"curl", "-s", "-o", folder + "/curl.asf", url}, repeat);
  std::filesystem::remove_all(folder);
  if (curl <= 0) {
    std::fprintf(stderr, "curl failed\n");
    return 1;
  }
  const double megabytes = double(body.size()) / (1 << 20);
  std::printf("%d s of a 128 kbit/s ASF station (%.1f MiB) over loopback: received, decoded and time-shift written "
              "as WMA %.3f s (%.0fx real time), curl -o %.3f s, ratio %.1f\n",
              seconds, megabytes, ours, seconds / ours, curl, ours / curl);
  return 0;
}
