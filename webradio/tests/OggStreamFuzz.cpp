// A bounded mutation run over the Ogg Vorbis station stream under
// AddressSanitizer and UBSan: an oggenc-made stream is damaged at random
// (bytes flipped, ranges cut, repeated or filled with noise, page headers
// garbled) and handed to the stream in chunks of random size as the
// session would, then the connection's end. The stream must never hold
// more than its ring, never hand out more PCM than its reads allow, and
// end every run (error or end of data) without crashing.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/mfc/Internet.h"
#include "webradio/streams/OggWebRadioStream.h"

namespace {

class Counter : public IWebRadioStreamConsumer {
 public:
  void OnSamplesReceived(int, const BYTE* data, DWORD length) override {
    if (data == nullptr || length == 0 || length > COggWebRadioStream::kPcmBytes) ++bad;
    pcm += length;
  }
  void OnStatusChanged(int, int) override {}
  void OnNewMetaInfo(const std::wstring&) override {}
  void OnNewStationInfo(const WebRadioStationInfo&) override {}
  uint64_t pcm = 0;
  int bad = 0;
};

std::string MakeSeed() {
  const std::string dir = "/tmp/oggfuzz" + std::to_string(getpid());
  const std::string cmd = "mkdir -p " + dir + " && sox -n -r 44100 -c 2 -b 16 " + dir +
                          "/a.wav synth 12 sine 440 sine 1200 >/dev/null 2>&1 && oggenc -Q -q 4 -c ARTIST=A -c "
                          "TITLE=T -o " + dir + "/a.ogg " + dir + "/a.wav >/dev/null 2>&1";
  std::string bytes;
  if (std::system(cmd.c_str()) == 0) {
    std::ifstream in(dir + "/a.ogg", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
  }
  std::system(("rm -rf " + dir).c_str());
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 300;
  const std::string seed = MakeSeed();
  if (seed.size() < 20000) {
    std::fprintf(stderr, "no seed stream (sox, oggenc)\n");
    return 1;
  }
  std::mt19937 random(64064);
  uint64_t decoded = 0, failed = 0;
  for (long run = 0; run < runs; ++run) {
    std::string data = seed;
    const int edits = 1 + int(random() % 12);
    for (int e = 0; e < edits && !data.empty(); ++e) {
      const size_t at = random() % data.size();
      const size_t span = std::min<size_t>(data.size() - at, 1 + random() % 4096);
      switch (random() % 6) {
        case 0: data[at] = static_cast<char>(random()); break;
        case 1: data.erase(at, span); break;
        case 2: data.insert(at, data.substr(at, span)); break;
        case 3:
          for (size_t i = 0; i < span; ++i) data[at + i] = static_cast<char>(random());
          break;
        case 4: {  // a page header's segment table or lengths
          const size_t page = data.find("OggS", at);
          if (page != std::string::npos && page + 27 < data.size())
            data[page + 5 + random() % 22] = static_cast<char>(random() % 2 ? 0xff : random());
          break;
        }
        default: data.resize(at); break;
      }
    }
    CRadioDef def;
    def.kind = CRadioDef::eKindOGG;
    def.address = "http://127.0.0.1:1/fuzz" + std::to_string(run);
    CWebRadioStream* stream = nullptr;
    if (!CWebRadioStreamPool::GetInstance().GetStream(def, CRadioDef::eKindOGG, &stream) || stream == nullptr) return 1;
    auto* ogg = dynamic_cast<COggWebRadioStream*>(stream);
    if (ogg == nullptr) return 1;
    Counter counter;
    stream->AddConsumer(&counter);
    for (size_t at = 0; at < data.size();) {
      const size_t n = std::min<size_t>(data.size() - at, 1 + random() % 20000);
      ogg->OnDataReceived(reinterpret_cast<const BYTE*>(data.data() + at), DWORD(n), std::string());
      at += n;
    }
    ogg->OnStatus(INTERNET_STATUS_CONNECTION_CLOSED);
    stream->RemoveConsumer(&counter);
    if (counter.bad != 0) {
      std::fprintf(stderr, "run %ld: a PCM block out of bounds\n", run);
      return 1;
    }
    // Never more sound than the whole seed's 12 s could give, repeats aside:
    // at most what the bytes sent could decode to at Vorbis' best ratio.
    if (counter.pcm > uint64_t(data.size()) * 4096) {
      std::fprintf(stderr, "run %ld: %llu PCM bytes from %zu\n", run, (unsigned long long)counter.pcm, data.size());
      return 1;
    }
    decoded += counter.pcm;
    if (!stream->GetErrorText().empty()) ++failed;
    stream->Release();
  }
  std::printf("%ld runs, %llu PCM bytes, %llu ended with an error\n", runs, (unsigned long long)decoded,
              (unsigned long long)failed);
  return 0;
}
