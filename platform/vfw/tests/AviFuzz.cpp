// A bounded fuzz run of the AVI file open and the stream reads: a small
// clip made by ffmpeg, damaged at random (bytes changed, chunk sizes
// changed, the file cut short), is opened, described and read into
// buffers of exactly the size given, so AddressSanitizer sees any read or
// write past them. Arguments: work folder, iterations, seed.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/vfw/Vfw.h"
#include "platform/win32/files/PathMapping.h"

namespace {

// Sums of picture bytes end here; being volatile, it keeps the compiler from dropping the reads.
volatile unsigned g_sink = 0;

// Takes a program name that execvp looks up in PATH, with no shell in between. A program that
// cannot be started ends the child with 127, which reads as false; _exit keeps the child from
// running the parent's exit handlers.
bool Run(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Walks one opened file through the calls a player and an editor would make. Errors are expected
// from damaged data; what counts is that no call touches memory outside its buffers.
void Exercise(PAVIFILE file, std::mt19937& rng) {
  AVIFILEINFOW fi{};
  AVIFileInfoW(file, &fi, sizeof fi);
  for (LONG n = 0; n < 4; ++n) {
    PAVISTREAM s = nullptr;
    if (AVIFileGetStream(file, &s, 0, n) != 0) break;
    AVISTREAMINFOW si{};
    AVIStreamInfoW(s, &si, sizeof si);
    LONG size = 0;
    // A damaged header can claim a huge format, so sizes of 1 MB and more are not allocated.
    if (AVIStreamFormatSize(s, 0, &size) == 0 && size > 0 && size < (1 << 20)) {
      std::vector<unsigned char> format(size);
      AVIStreamReadFormat(s, 0, format.data(), &size);
    }
    LONG start = AVIStreamStart(s), length = AVIStreamLength(s);
    for (int i = 0; i < 4; ++i) {
      // Positions run from one before the start to one past the last sample: with start 0 and
      // length 10 that is -1 to 10.
      LONG pos = start + (length > 0 ? LONG(rng() % (length + 2)) : 0) - 1;
      LONG room = LONG(rng() % 9000);
      // The block is exactly room bytes, without slack that would hide an overrun; for room 0 the
      // read gets a null pointer instead.
      auto* buffer = static_cast<unsigned char*>(std::malloc(room ? room : 1));
      LONG bytes = 0, samples = 0;
      HRESULT hr = AVIStreamRead(s, pos, LONG(rng() % 3000) - 1, room ? buffer : nullptr, room, &bytes, &samples);
      if (hr == 0 && room && bytes > room) {
        std::fprintf(stderr, "avi_fuzz: a read claims %ld bytes in a buffer of %ld\n", long(bytes), long(room));
        std::abort();
      }
      std::free(buffer);
    }
    if (si.fccType == streamtypeVIDEO) {
      PGETFRAME frames = AVIStreamGetFrameOpen(s, nullptr);
      if (frames) {
        for (int i = 0; i < 3; ++i) {
          auto* dib = static_cast<BITMAPINFOHEADER*>(
              AVIStreamGetFrame(frames, start + (length > 0 ? LONG(rng() % (length + 1)) : 0)));
          if (dib) {
            // Every byte the header claims must be there.
            unsigned sum = 0;
            const auto* p = reinterpret_cast<const unsigned char*>(dib);
            // Steps of 61 bytes sample the picture, and the last byte is read by itself because
            // the steps may miss it.
            for (DWORD b = 0; b < dib->biSize + dib->biSizeImage; b += 61) sum += p[b];
            sum += p[dib->biSize + dib->biSizeImage - 1];
            g_sink = g_sink + sum;
          }
        }
        AVIStreamGetFrameClose(frames);
      }
      PAVISTREAM edit = nullptr;
      if (CreateEditableStream(&edit, s) == 0) {
        // Moves three pictures to the front of the edit. If the cut fails, cut may stay null and
        // there is nothing to paste.
        LONG cutStart = start + 1, cutLength = 3;
        PAVISTREAM cut = nullptr;
        EditStreamCut(edit, &cutStart, &cutLength, &cut);
        LONG at = start, pasted = 0;
        if (cut) EditStreamPaste(edit, &at, &pasted, cut, 0, -1);
        if (cut) AVIStreamRelease(cut);
        AVIStreamRelease(edit);
      }
    }
    AVIStreamRelease(s);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: avi_fuzz <folder> <iterations> <seed>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const unsigned iterations = unsigned(std::strtoul(argv[2], nullptr, 10));
  // One generator drives both the damage and the reads, so the seed and iteration count repeat a
  // run on the same clip.
  std::mt19937 rng(unsigned(std::strtoul(argv[3], nullptr, 10)));
  std::filesystem::create_directories(folder);
  const std::string clip = folder + "/seed.avi";
  if (!Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-f",
            "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=1", "-c:v", "mpeg4", "-g", "4", "-c:a",
            "pcm_s16le", clip})) {
    std::fprintf(stderr, "avi_fuzz: ffmpeg could not make the clip\n");
    return 1;
  }
  const auto original = ReadAll(clip);
  const std::string damaged = folder + "/damaged.avi";
  const std::wstring path = sonvera::win32::HostToMappedPath(damaged);
  AVIFileInit();
  unsigned opened = 0;
  for (unsigned i = 0; i < iterations; ++i) {
    auto bytes = original;
    switch (rng() % 4) {
      case 0:  // a few bytes anywhere
        for (unsigned n = rng() % 16 + 1; n > 0; --n) bytes[rng() % bytes.size()] = static_cast<unsigned char>(rng());
        break;
      case 1:  // a size field: the 4 bytes after a chunk id in the headers
        for (unsigned n = rng() % 4 + 1; n > 0; --n) {
          // The offset is a random one in the first 4 KB, at most size - 5, so the 4 bytes written
          // stay inside the file. One value in three is the largest 32-bit number, the rest are
          // below 65536.
          size_t at = 4 + rng() % std::min<size_t>(bytes.size() - 8, 4096);
          uint32_t v = rng() % 3 == 0 ? 0xFFFFFFFFu : rng() % 0x10000;
          std::memcpy(&bytes[at], &v, 4);
        }
        break;
      case 2:  // cut short
        // At least 12 bytes stay, the length of a RIFF header with its form type.
        bytes.resize(12 + rng() % (bytes.size() - 12));
        break;
      default:  // bytes in the index at the end
        for (unsigned n = rng() % 32 + 1; n > 0; --n)
          bytes[bytes.size() - 1 - rng() % std::min<size_t>(bytes.size() - 12, 2048)] =
              static_cast<unsigned char>(rng());
        break;
    }
    // The temporary stream closes at the end of the statement, so the data is written out before
    // the open below.
    std::ofstream(damaged, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    PAVIFILE file = nullptr;
    if (AVIFileOpenW(&file, path.c_str(), OF_READ, nullptr) == 0) {
      ++opened;
      Exercise(file, rng);
      AVIFileRelease(file);
    }
  }
  AVIFileExit();
  std::printf("avi_fuzz: %u damaged files, %u opened\n", iterations, opened);
  return 0;
}
