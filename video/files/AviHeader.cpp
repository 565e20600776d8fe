#include <cstdint>
#include <cstring>
#include <string>

#include "platform/winmm/Mmio.h"
#include "video/files/VideoFileProbes.h"

// The AVI header's walk on its own, so the fuzz target can take it with
// nothing else.

namespace {

constexpr FOURCC kVids = mmioFOURCC('v', 'i', 'd', 's');

// One chunk's head as read from the file: its id, size, form type (for
// RIFF and LIST) and where its data begins.
struct SChunk {
  FOURCC id = 0;
  DWORD size = 0;
  FOURCC type = 0;
  LONG data = 0;
  LONG end = 0;  // data + size, padded to even
};

bool ReadAt(HMMIO h, LONG at, void* out, LONG count) {
  return mmioSeek(h, at, SEEK_SET) == at && mmioRead(h, static_cast<HPSTR>(out), count) == count;
}

// The chunk head at `at` inside [at, limit): false when it does not fit or
// its size reaches past `limit`.
bool ReadChunk(HMMIO h, LONG at, LONG limit, SChunk& chunk) {
  if (at < 0 || limit - at < 8) return false;
  DWORD head[2];
  if (!ReadAt(h, at, head, 8)) return false;
  chunk.id = head[0];
  chunk.size = head[1];
  chunk.data = at + 8;
  if (static_cast<int64_t>(chunk.size) > static_cast<int64_t>(limit) - chunk.data) return false;
  chunk.end = chunk.data + static_cast<LONG>(chunk.size);
  if ((chunk.size & 1) != 0 && chunk.end < limit) ++chunk.end;
  chunk.type = 0;
  if (chunk.id == FOURCC_RIFF || chunk.id == FOURCC_LIST) {
    if (chunk.size < 4 || !ReadAt(h, chunk.data, &chunk.type, 4)) return false;
  }
  return true;
}

int32_t I32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint32_t U32(const uint8_t* p) { return static_cast<uint32_t>(I32(p)); }
int16_t I16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// The streams of an open RIFF file; 1 when a video stream was found.
int WalkAvi(HMMIO h, SAviVideoInfo& info, DWORD& dv) {
  const LONG fileSize = mmioSeek(h, 0, SEEK_END);
  if (fileSize < 12) return 0;
  SChunk riff;
  if (!ReadChunk(h, 0, fileSize, riff) || riff.id != FOURCC_RIFF || riff.type != mmioFOURCC('A', 'V', 'I', ' '))
    return 0;
  SChunk hdrl;
  if (!ReadChunk(h, riff.data + 4, riff.end, hdrl) || hdrl.id != FOURCC_LIST ||
      hdrl.type != mmioFOURCC('h', 'd', 'r', 'l'))
    return 0;
  for (LONG at = hdrl.data + 4; at < hdrl.end;) {
    SChunk list;
    if (!ReadChunk(h, at, hdrl.end, list)) return 0;
    at = list.end;
    if (list.id != FOURCC_LIST || list.type != mmioFOURCC('s', 't', 'r', 'l')) continue;  // 'avih' and others
    bool found = false, video = false;
    for (LONG in = list.data + 4; in < list.end;) {
      SChunk c;
      if (!ReadChunk(h, in, list.end, c)) return 0;
      in = c.end;
      if (c.id == mmioFOURCC('s', 't', 'r', 'h')) {
        uint8_t s[64] = {};
        const LONG n = static_cast<LONG>(c.size < sizeof(s) ? c.size : sizeof(s));
        if (!ReadAt(h, c.data, s, n)) return 0;
        const FOURCC type = U32(s);
        if (type != kVids && type != mmioFOURCC('i', 'a', 'v', 's')) break;  // not this list's stream
        const uint32_t scale = U32(s + 20), rate = U32(s + 24);
        info.width = I16(s + 52) - I16(s + 48);
        info.height = I16(s + 54) - I16(s + 50);
        // A scale of 0 tells no rate (rather than dividing by it).
        info.frameRate = scale != 0 ? static_cast<float>(static_cast<double>(rate) / scale) : 0.0f;
        info.frameCount = U32(s + 32);
        found = true;
        if (type != kVids) {
          dv = 1;
          break;
        }
        video = true;
      } else if (c.id == mmioFOURCC('s', 't', 'r', 'f') && video) {
        uint8_t b[40] = {};
        const LONG n = static_cast<LONG>(c.size < sizeof(b) ? c.size : sizeof(b));
        if (!ReadAt(h, c.data, b, n)) return 0;
        if (n >= 12) {
          info.width = I32(b + 4);
          const int32_t height = I32(b + 8);
          info.height = height < 0 ? -height : height;
        }
        break;
      }
    }
    if (found) return 1;
  }
  return 0;
}

}  // namespace

int ReadAviVideoHeader(const wchar_t* path, SAviVideoInfo* info, DWORD* dvFlag) {
  if (dvFlag != nullptr) *dvFlag = 0;
  if (path == nullptr || info == nullptr) return 0;
  std::wstring name = path;
  HMMIO h = mmioOpenW(name.data(), nullptr, MMIO_READ | MMIO_DENYWRITE);
  if (h == nullptr) return 0;
  SAviVideoInfo found;
  DWORD dv = 0;
  const int result = WalkAvi(h, found, dv);
  mmioClose(h, 0);
  if (result != 0) {
    *info = found;
    if (dvFlag != nullptr) *dvFlag = dv;
  }
  return result;
}

