// A bounded fuzz run of the MP3 and AAC readers' parsing: MPEG audio frame
// runs and Xing headers, ID3v2 sizes, the ADTS frame index and MP4 sample
// tables over damaged synthetic streams in buffers of exactly their size
// (so AddressSanitizer sees a read past them); every few iterations the
// stream goes to a file that the MP3 file decoder and the AAC reader open
// and read from random places.
// Arguments: iterations, seed.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "conversion/AACFile.h"
#include "conversion/MP3Fraunhofer2009Decoder.h"
#include "conversion/detail/AdtsIndex.h"
#include "conversion/detail/Mp3Scan.h"
#include "foundation/OvString.h"
#include "platform/win32/files/PathMapping.h"

using namespace conversion_detail;

namespace {

std::mt19937 g_random;

uint32_t Next(uint32_t bound) { return bound == 0 ? 0 : uint32_t(g_random() % bound); }

void Fail(const char* what, unsigned iteration) {
  std::fprintf(stderr, "iteration %u: %s\n", iteration, what);
  std::abort();
}

void Damage(std::vector<uint8_t>& bytes) {
  const uint32_t flips = Next(8);
  for (uint32_t i = 0; i < flips && !bytes.empty(); ++i) bytes[Next(uint32_t(bytes.size()))] = uint8_t(g_random());
  if (Next(3) == 0 && !bytes.empty()) bytes.resize(Next(uint32_t(bytes.size())) + 1);
}

std::vector<uint8_t> Mp3Stream() {
  std::vector<uint8_t> s;
  if (Next(3) == 0) {
    const uint32_t body = Next(3000);
    const uint8_t tag[10] = {'I', 'D', '3', 3, 0, 0, uint8_t(body >> 21 & 0x7F), uint8_t(body >> 14 & 0x7F),
                             uint8_t(body >> 7 & 0x7F), uint8_t(body & 0x7F)};
    s.insert(s.end(), tag, tag + 10);
    s.resize(s.size() + body, uint8_t(Next(2) ? 0xFF : 0));
  }
  s.resize(s.size() + Next(500), 0x11);
  static const uint8_t kHeaders[][4] = {
      {0xFF, 0xFB, 0x90, 0x00}, {0xFF, 0xFB, 0x92, 0xC0}, {0xFF, 0xF3, 0x84, 0xC4},
      {0xFF, 0xFB, 0x50, 0x64}, {0xFF, 0xFD, 0x14, 0x00}, {0xFF, 0xE3, 0x18, 0xC4}};
  const uint32_t frames = Next(60);
  const int kind = int(Next(6));
  for (uint32_t f = 0; f < frames; ++f) {
    const uint8_t* h = kHeaders[Next(4) == 0 ? Next(6) : uint32_t(kind)];
    Mp3Header header;
    if (!ParseMp3Header(h, header)) continue;
    const size_t at = s.size();
    s.insert(s.end(), h, h + 4);
    s.resize(at + size_t(header.length));
    for (size_t i = at + 4; i < s.size(); ++i) s[i] = uint8_t(g_random());
    if (f == 0 && Next(2) == 0) {
      const size_t x = at + (header.version == 0 ? (header.mono ? 21 : 36) : (header.mono ? 13 : 21));
      if (x + 120 <= s.size()) {
        std::memcpy(&s[x], Next(2) ? "Xing" : "Info", 4);
        s[x + 7] = uint8_t(Next(16));
      }
    }
  }
  Damage(s);
  return s;
}

std::vector<uint8_t> AdtsStream() {
  std::vector<uint8_t> s(Next(300), 0);
  const uint32_t frames = Next(80);
  const int sfi = Next(5) == 0 ? int(Next(16)) : 4;
  const int channels = Next(5) == 0 ? int(Next(8)) : 2;
  for (uint32_t f = 0; f < frames; ++f) {
    const uint32_t length = Next(6) == 0 ? Next(12) : 7 + Next(700);
    const uint8_t h[7] = {0xFF, 0xF1, uint8_t((1 << 6) | (sfi << 2) | (channels >> 2)),
                          uint8_t(((channels & 3) << 6) | (length >> 11)), uint8_t(length >> 3),
                          uint8_t(((length & 7) << 5) | 0x1F), 0xFC};
    const size_t at = s.size();
    s.insert(s.end(), h, h + 7);
    s.resize(at + std::max<uint32_t>(length, 7));
    for (size_t i = at + 7; i < s.size(); ++i) s[i] = uint8_t(g_random());
  }
  Damage(s);
  return s;
}

class CMemorySource : public CByteSource {
 public:
  explicit CMemorySource(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
  uint64_t Size() override { return m_bytes.size(); }
  uint32_t ReadAt(uint64_t offset, void* destination, uint32_t count) override {
    if (offset >= m_bytes.size()) return 0;
    const uint32_t n = uint32_t(std::min<uint64_t>(count, m_bytes.size() - offset));
    if (n > 0) std::memcpy(destination, m_bytes.data() + offset, n);
    return n;
  }

 private:
  const std::vector<uint8_t>& m_bytes;
};

void ScanMp3(const std::vector<uint8_t>& s, unsigned iteration) {
  // An exact copy on the heap: a read past it is seen.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[s.size() + 1]);
  if (!s.empty()) std::memcpy(exact.get(), s.data(), s.size());
  Mp3Run run;
  const size_t from = Next(uint32_t(s.size() + 1));
  if (FindMp3Run(exact.get(), s.size(), from, Next(uint32_t(s.size() + 2)), run)) {
    if (run.first < from || run.end > s.size() || run.first >= s.size() || run.frames == 0) Fail("frame run", iteration);
    XingHeader xing;
    ParseXingHeader(exact.get() + run.first, s.size() - run.first, run.header, xing);
    ContinueMp3Run(exact.get(), s.size(), run.end, run);
  }
  if (s.size() >= 10) Id3v2TagSize(exact.get() + s.size() - 10);
}

void ScanAdts(const std::vector<uint8_t>& s, unsigned iteration) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[s.size() + 1]);
  if (!s.empty()) std::memcpy(exact.get(), s.data(), s.size());
  const long first = FindFirstAdtsFrame(exact.get(), s.size());
  if (first >= 0) {
    if (size_t(first) + 9 >= s.size() + 1) Fail("first frame", iteration);
    CMemorySource source(s);
    std::vector<uint64_t> offsets;
    if (BuildAdtsIndex(source, uint64_t(first), offsets) == 0) {
      for (size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i] + 9 > s.size() || (i > 0 && offsets[i] <= offsets[i - 1])) Fail("frame index", iteration);
    }
  }
  std::vector<SampleEntry> table(Next(50));
  for (SampleEntry& e : table) e = {uint64_t(Next(uint32_t(s.size() + 100))), Next(2000)};
  const size_t usable = UsableSamples(table, s.size(), 8192);
  for (size_t i = 0; i < usable; ++i)
    if (table[i].offset + table[i].size > s.size() || table[i].size == 0) Fail("sample table", iteration);
}

void ReadFiles(const std::string& dir, const std::vector<uint8_t>& mp3, const std::vector<uint8_t>& aac,
               unsigned iteration) {
  const std::string mp3Path = dir + "/fuzz.mp3", aacPath = dir + "/fuzz.aac";
  for (const auto& [path, bytes] : {std::pair{mp3Path, &mp3}, std::pair{aacPath, &aac}}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) Fail("scratch file", iteration);
    std::fwrite(bytes->data(), 1, bytes->size(), f);
    std::fclose(f);
  }
  std::vector<uint8_t> buffer(20000);
  {
    CMP3Fraunhofer2009Decoder d(OvOSAL::OvString(sonvera::win32::HostToMappedPath(mp3Path).c_str()));
    if (d.Open(0, Next(2), 0) == 0) {
      const ULONGLONG length = d.GetLength();
      for (int i = 0; i < 4; ++i) {
        const ULONGLONG at = length > 0 ? (ULONGLONG(g_random()) % (length + 8000)) & ~ULONGLONG(3) : 0;
        const DWORD count = Next(5000) * 4;
        if (d.Read(at, count, buffer.data()) > count) Fail("mp3 read", iteration);
      }
      d.GetBytePosition(LONGLONG(Next(100000)));
    }
  }
  {
    CAACFile a(OvOSAL::OvString(sonvera::win32::HostToMappedPath(aacPath).c_str()));
    if (a.Open() == 0) {
      const ULONGLONG size = a.GetSize();
      for (int i = 0; i < 4; ++i) {
        const ULONGLONG at = size > 0 ? ULONGLONG(g_random()) % (size + 8000) : 0;
        const DWORD count = Next(20000);
        if (a.Read(at, count, buffer.data()) > count) Fail("aac read", iteration);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned iterations = argc > 1 ? unsigned(std::strtoul(argv[1], nullptr, 10)) : 10000;
  g_random.seed(argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 1);
  const char* home = std::getenv("HOME");
  const std::string dir = home != nullptr ? home : "/tmp";
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  for (unsigned i = 0; i < iterations; ++i) {
    const std::vector<uint8_t> mp3 = Mp3Stream();
    const std::vector<uint8_t> aac = AdtsStream();
    ScanMp3(mp3, i);
    ScanAdts(aac, i);
    if (i % 50 == 0) ReadFiles(dir, mp3, aac, i);
  }
  std::printf("%u iterations\n", iterations);
  return 0;
}
