#include "scanning/detail/MediaProbe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "media/MpegAudioFrames.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

namespace scanning {

namespace {

using Bytes = std::vector<BYTE>;

// A file opened for shared reading, read at offsets.
class CProbeFile {
 public:
  explicit CProbeFile(const wchar_t* path) {
    m_hFile = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(m_hFile, &size) && size.QuadPart >= 0) m_size = static_cast<ULONGLONG>(size.QuadPart);
  }
  ~CProbeFile() {
    if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  }
  CProbeFile(const CProbeFile&) = delete;
  CProbeFile& operator=(const CProbeFile&) = delete;

  bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
  ULONGLONG Size() const { return m_size; }
  // Up to `count` bytes at `offset` (fewer at the end); false on a failed read.
  bool Read(ULONGLONG offset, size_t count, Bytes& out) {
    out.clear();
    if (offset >= m_size) return true;
    count = static_cast<size_t>(std::min<ULONGLONG>(count, m_size - offset));
    out.resize(count);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD got = 0;
    if (!SetFilePointerEx(m_hFile, at, nullptr, FILE_BEGIN) ||
        !ReadFile(m_hFile, out.data(), static_cast<DWORD>(count), &got, nullptr))
      return false;
    out.resize(got);
    return true;
  }

 private:
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  ULONGLONG m_size = 0;
};

DWORD Be16(const BYTE* p) { return DWORD(p[0]) << 8 | p[1]; }
DWORD Be32(const BYTE* p) { return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | p[3]; }
ULONGLONG Be64(const BYTE* p) { return ULONGLONG(Be32(p)) << 32 | Be32(p + 4); }
DWORD Le16(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8; }
DWORD Le32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

LONGLONG SecondsToTime(double seconds) {
  if (!(seconds >= 0.0) || seconds > 9.0e11) return -1;  // also NaN
  return static_cast<LONGLONG>(seconds * 1e7 + 0.5);
}

// ---- MPEG ------------------------------------------------------------------

constexpr ULONGLONG kPtsWrap = 1ull << 33;
constexpr size_t kProbeBlock = 0x20000;

// The frame rates of an MPEG video sequence header's code 1..8.
double MpegFrameRate(int code) {
  static const double kRates[9] = {0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
  return code >= 1 && code <= 8 ? kRates[code] : 0.0;
}

// A 33-bit time stamp of a PES header with its three marker bits.
bool ReadPts(const BYTE* p, ULONGLONG& pts) {
  if ((p[0] & 1) == 0 || (p[2] & 1) == 0 || (p[4] & 1) == 0) return false;
  pts = ULONGLONG((p[0] >> 1) & 7) << 30 | ULONGLONG(p[1]) << 22 | ULONGLONG(p[2] >> 1) << 15 | ULONGLONG(p[3]) << 7 |
        ULONGLONG(p[4] >> 1);
  return true;
}

// The time stamp and the payload of a PES packet's header (MPEG-1 or
// MPEG-2 form) in `count` bytes from its start code; false when the header
// does not fit or is not one.
bool ParsePesHeader(const BYTE* p, size_t count, bool& hasPts, ULONGLONG& pts, size_t& payload) {
  hasPts = false;
  if (count < 9) return false;
  if ((p[6] & 0xC0) == 0x80) {
    const size_t end = 9 + size_t(p[8]);
    if (end > count) return false;
    if ((p[7] & 0x80) != 0 && p[8] >= 5) hasPts = ReadPts(p + 9, pts);
    payload = end;
    return true;
  }
  size_t at = 6;
  while (at < count && at < 6 + 16 && p[at] == 0xFF) ++at;  // stuffing
  if (at >= count) return false;
  if ((p[at] & 0xC0) == 0x40) at += 2;  // buffer scale and size
  if (at >= count) return false;
  if ((p[at] & 0xF0) == 0x20 || (p[at] & 0xF0) == 0x30) {
    const size_t stamps = (p[at] & 0xF0) == 0x30 ? 10 : 5;
    if (at + stamps > count) return false;
    hasPts = ReadPts(p + at, pts);
    at += stamps;
  } else if (p[at] == 0x0F) {
    ++at;
  } else {
    return false;
  }
  payload = at;
  return true;
}

// What one elementary stream showed: its first and last time stamps and
// the payload of the packet with the last one.
struct SStream {
  bool video = false;
  bool mpegAudio = false;  // MPEG audio frames (not AC-3 or LPCM)
  bool seenHead = false, seenTail = false;
  ULONGLONG first = 0, last = 0;
  size_t lastPayload = 0;
};

struct SMpegScan {
  std::map<unsigned, SStream> streams;  // by stream id (PID in a transport stream)
  double frameRate = 0.0;
  DWORD width = 0, height = 0;
  mpegaudio::SStreamInfo audio;  // the first MPEG audio frame
  bool audioFound = false;
  bool soundStream = false;
};

bool IsAudioId(unsigned id) { return (id >= 0xC0 && id <= 0xDF) || id == 0xBD; }
bool IsVideoId(unsigned id) { return id >= 0xE0 && id <= 0xEF; }

void TakeSequenceHeader(const BYTE* p, size_t count, SMpegScan& scan) {
  // 00 00 01 B3, 12 bits width, 12 bits height, aspect and rate codes.
  for (size_t at = 0; scan.width == 0 && at + 12 <= count; ++at) {
    if (p[at] != 0 || p[at + 1] != 0 || p[at + 2] != 1 || p[at + 3] != 0xB3) continue;
    const DWORD width = DWORD(p[at + 4]) << 4 | p[at + 5] >> 4;
    const DWORD height = DWORD(p[at + 5] & 0x0F) << 8 | p[at + 6];
    const double rate = MpegFrameRate(p[at + 7] & 0x0F);
    if (width == 0 || height == 0 || rate == 0.0) continue;
    scan.width = width;
    scan.height = height;
    scan.frameRate = rate;
  }
}

// One PES packet: its time stamp into the stream's first (head) or last
// (tail) one; in the head the first audio frame and the video sequence.
void TakePes(unsigned key, bool video, const BYTE* p, size_t count, bool inTail, SMpegScan& scan) {
  bool hasPts = false;
  ULONGLONG pts = 0;
  size_t payload = 0;
  if (!ParsePesHeader(p, count, hasPts, pts, payload)) return;
  SStream& stream = scan.streams[key];
  stream.video = video;
  stream.mpegAudio = p[3] >= 0xC0 && p[3] <= 0xDF;
  if (!inTail && !scan.audioFound && !video && p[3] != 0xBD) {
    mpegaudio::SStreamInfo info;
    if (mpegaudio::ParseFirstFrame(p + payload, count - payload, 0, info)) {
      scan.audio = info;
      scan.audioFound = true;
    }
  }
  if (!video) scan.soundStream = true;
  if (video && !inTail) TakeSequenceHeader(p + payload, count - payload, scan);
  if (!hasPts) return;
  if (!inTail) {
    if (!stream.seenHead) {
      stream.first = pts;
      stream.seenHead = true;
    }
    return;
  }
  // The packets of the tail come in file order; the largest stamp is the
  // last one shown (pictures are stored out of their display order).
  if (!stream.seenTail || pts >= stream.last || stream.last - pts > kPtsWrap / 2) {
    stream.last = pts;
    stream.lastPayload = count - payload;
  }
  stream.seenTail = true;
}

// The pack and packet structure of a program stream from `at` on.
void WalkProgramStream(const BYTE* p, size_t count, size_t at, bool inTail, SMpegScan& scan) {
  while (at + 4 <= count) {
    if (p[at] != 0 || p[at + 1] != 0 || p[at + 2] != 1) {
      ++at;
      continue;
    }
    const unsigned id = p[at + 3];
    if (id == 0xBA) {
      if (at + 14 > count) return;
      if ((p[at + 4] & 0xC0) == 0x40)
        at += 14 + (p[at + 13] & 7);
      else if ((p[at + 4] & 0xF0) == 0x20)
        at += 12;
      else
        ++at;
      continue;
    }
    if (id == 0xB9) {
      at += 4;
      continue;
    }
    if (id < 0xBB) {
      ++at;
      continue;
    }
    if (at + 6 > count) return;
    const size_t length = 6 + Be16(p + at + 4);
    const size_t available = std::min(length, count - at);
    if (IsAudioId(id) || IsVideoId(id)) {
      if (available < length && inTail) return;  // a cut last packet's payload size is unknown
      TakePes(id, IsVideoId(id), p + at, available, inTail, scan);
    }
    at += length;
  }
}

size_t FindPackHeader(const BYTE* p, size_t count) {
  for (size_t at = 0; at + 14 <= count; ++at)
    if (p[at] == 0 && p[at + 1] == 0 && p[at + 2] == 1 && p[at + 3] == 0xBA &&
        ((p[at + 4] & 0xC0) == 0x40 || (p[at + 4] & 0xF0) == 0x20))
      return at;
  return count;
}

// Transport stream packets of 188 bytes, `stride` bytes apart (188, or 192
// where a 4-byte time stamp stands in front of each, as on Blu-ray discs),
// from the sync byte at `at`: the PES headers that start in them (one
// packet's payload holds the header).
void WalkTransportStream(const BYTE* p, size_t count, size_t at, size_t stride, bool inTail, SMpegScan& scan) {
  while (at + 188 <= count) {
    if (p[at] != 0x47) {
      ++at;  // lost the packet grid: find the next sync byte
      continue;
    }
    const BYTE* packet = p + at;
    at += stride;
    if ((packet[1] & 0x40) == 0) continue;  // no payload unit starts here
    const unsigned pid = (DWORD(packet[1] & 0x1F) << 8) | packet[2];
    size_t payload = 4;
    const int adaptation = (packet[3] >> 4) & 3;
    if (adaptation == 0 || adaptation == 2) continue;
    if (adaptation == 3) payload += 1 + packet[4];
    if (payload + 9 > 188) continue;
    const BYTE* pes = packet + payload;
    if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1) continue;
    const unsigned id = pes[3];
    if (!IsAudioId(id) && !IsVideoId(id)) continue;
    TakePes(pid, IsVideoId(id), pes, 188 - payload, inTail, scan);
  }
}

// Three sync bytes a packet apart from `at`.
bool TransportGridAt(const BYTE* p, size_t count, size_t at, size_t stride) {
  return at + 2 * stride < count && p[at] == 0x47 && p[at + stride] == 0x47 && p[at + 2 * stride] == 0x47;
}

// The packet stride of the transport stream the bytes start with: 188, or
// 192 when the first sync byte stands behind a 4-byte time stamp; 0 when
// they start no transport stream.
size_t TransportStride(const BYTE* p, size_t count) {
  if (count >= 3 * 188 && TransportGridAt(p, count, 0, 188)) return 188;
  if (count >= 4 + 3 * 192 && TransportGridAt(p, count, 4, 192)) return 192;
  return 0;
}

// Group-of-pictures time codes of a video elementary stream: hours,
// minutes, seconds and pictures.
bool ReadGopTime(const BYTE* p, double frameRate, double& seconds) {
  const DWORD code = Be32(p) >> 7;  // 25 bits behind the start code
  const DWORD hours = (code >> 19) & 0x1F, minutes = (code >> 13) & 0x3F, secs = (code >> 6) & 0x3F,
              pictures = code & 0x3F;
  if (((code >> 12) & 1) == 0 || minutes > 59 || secs > 59) return false;
  seconds = hours * 3600.0 + minutes * 60.0 + secs + (frameRate > 0 ? pictures / frameRate : 0.0);
  return true;
}

// The first GOP time in the head, the last in the tail and the pictures
// behind that last GOP.
LONGLONG VideoElementaryLength(const BYTE* head, size_t headCount, const BYTE* tail, size_t tailCount,
                               double frameRate) {
  if (frameRate <= 0.0) return -1;
  double first = -1, last = -1;
  for (size_t at = 0; first < 0 && at + 8 <= headCount; ++at)
    if (head[at] == 0 && head[at + 1] == 0 && head[at + 2] == 1 && head[at + 3] == 0xB8)
      ReadGopTime(head + at + 4, frameRate, first);
  size_t lastAt = tailCount;
  for (size_t at = 0; at + 8 <= tailCount; ++at)
    if (tail[at] == 0 && tail[at + 1] == 0 && tail[at + 2] == 1 && tail[at + 3] == 0xB8 &&
        ReadGopTime(tail + at + 4, frameRate, last))
      lastAt = at;
  if (first < 0 || last < 0 || last < first) return -1;
  int pictures = 0;
  for (size_t at = lastAt; at + 4 <= tailCount; ++at)
    if (tail[at] == 0 && tail[at + 1] == 0 && tail[at + 2] == 1 && tail[at + 3] == 0x00) ++pictures;
  return SecondsToTime(last - first + pictures / frameRate);
}

// MPEG audio: the frame headers behind an ID3v2 tag.
bool ProbeMpegAudio(const BYTE* head, size_t headCount, ULONGLONG fileSize, SMediaProbe& out) {
  const size_t start = headCount >= 10 ? size_t(mpegaudio::Id3v2TagSize(head, false)) : 0;
  if (start >= headCount) return false;
  // The stream begins within the first few KiB behind the tag; the frames
  // of the head show whether the rate varies.
  const size_t look = std::min(headCount - start, size_t(0x4000));
  mpegaudio::SStreamInfo info;
  mpegaudio::SFrameRun run;
  if (!mpegaudio::FindStream(head + start, look, headCount - start, true, info, run)) return false;
  const LONGLONG audioBytes = LONGLONG(fileSize) - LONGLONG(start) - info.audioStart;
  const mpegaudio::SStreamValues stream = mpegaudio::StreamValues(info, run, run, audioBytes);
  out.sampleRate = info.sampleRate;
  out.channels = info.channels;
  out.hasSound = true;
  if (stream.hasBitrate) {
    out.bitrate = stream.bitrate;
    out.variableBitrate = stream.variable;
  }
  out.length = stream.length;
  return true;
}

// The stream's length from its streams' first and last stamps: from the
// earliest first stamp to the latest last one and the duration of what the
// last packet holds (a picture, or the audio frames in its payload).
LONGLONG StampedLength(const SMpegScan& scan) {
  bool any = false;
  ULONGLONG start = 0;
  for (const auto& entry : scan.streams)
    if (entry.second.seenHead && entry.second.seenTail && (!any || entry.second.first < start)) {
      start = entry.second.first;
      any = true;
    }
  if (!any) return -1;
  double end = -1;
  for (const auto& entry : scan.streams) {
    const SStream& s = entry.second;
    if (!s.seenHead || !s.seenTail) continue;
    ULONGLONG last = s.last;
    if (last < s.first) last += kPtsWrap;  // the 33-bit clock wrapped
    double seconds = double(last - start) / 90000.0;
    if (s.video && scan.frameRate > 0.0) {
      seconds += 1.0 / scan.frameRate;
    } else if (s.mpegAudio && scan.audioFound && scan.audio.bitrate > 0 && scan.audio.sampleRate > 0) {
      const double frameBytes = double(scan.audio.samplesPerFrame) / 8.0 * scan.audio.bitrate / scan.audio.sampleRate;
      if (frameBytes >= 1.0)
        seconds += std::floor(s.lastPayload / frameBytes + 0.5) * scan.audio.samplesPerFrame / scan.audio.sampleRate;
    }
    end = std::max(end, seconds);
  }
  return end > 0 ? SecondsToTime(end) : -1;
}

// An MPEG stream's findings from bytes in memory: the first `headCount`
// bytes of a file of `fileSize` bytes and its last `tailCount` bytes (the
// same bytes may be passed twice for a small file).
int ProbeMpegBytes(const BYTE* head, size_t headCount, const BYTE* tail, size_t tailCount, ULONGLONG fileSize,
                   SMediaProbe& out) {
  out = SMediaProbe();
  if (head == nullptr || headCount < 4) return eProbeNotMpeg;
  size_t lead = 0;
  while (lead < headCount && lead < 2048 && head[lead] == 0) ++lead;
  const size_t start = lead >= 2 ? lead - 2 : 0;  // a start code's zeros
  SMpegScan scan;
  bool container = false;
  if (start + 14 <= headCount && head[start] == 0 && head[start + 1] == 0 && head[start + 2] == 1 &&
      head[start + 3] == 0xBA && FindPackHeader(head + start, 14) == 0) {
    container = true;
    WalkProgramStream(head, headCount, start, false, scan);
    if (tail != nullptr) WalkProgramStream(tail, tailCount, FindPackHeader(tail, tailCount), true, scan);
  } else if (const size_t stride = TransportStride(head, headCount)) {
    container = true;
    WalkTransportStream(head, headCount, stride - 188, stride, false, scan);
    if (tail != nullptr) {
      size_t at = 0;
      while (at + 2 * stride < tailCount && !TransportGridAt(tail, tailCount, at, stride)) ++at;
      WalkTransportStream(tail, tailCount, at, stride, true, scan);
    }
  }
  if (container) {
    for (const auto& entry : scan.streams) (entry.second.video ? out.hasVideo : out.hasSound) = true;
    out.width = scan.width;
    out.height = scan.height;
    out.frameRate = scan.frameRate;
    if (scan.audioFound) {
      out.sampleRate = scan.audio.sampleRate;
      out.channels = scan.audio.channels;
    }
    out.length = StampedLength(scan);
    if (out.length > 0) out.bitrate = double(fileSize) * 8.0 * 1e7 / double(out.length);
    return eProbeOk;
  }
  if (start + 12 <= headCount && head[start] == 0 && head[start + 1] == 0 && head[start + 2] == 1 &&
      head[start + 3] == 0xB3) {
    TakeSequenceHeader(head + start, headCount - start, scan);
    if (scan.width == 0) return eProbeNotMpeg;
    out.hasVideo = true;
    out.width = scan.width;
    out.height = scan.height;
    out.frameRate = scan.frameRate;
    out.length =
        VideoElementaryLength(head, headCount, tail ? tail : head, tail ? tailCount : headCount, scan.frameRate);
    if (out.length > 0) out.bitrate = double(fileSize) * 8.0 * 1e7 / double(out.length);
    return eProbeOk;
  }
  return ProbeMpegAudio(head, headCount, fileSize, out) ? eProbeOk : eProbeNotMpeg;
}

}  // namespace

int ProbeMpegStream(const wchar_t* path, SMediaProbe& out) {
  out = SMediaProbe();
  CProbeFile file(path);
  if (!file.IsOpen()) return eProbeCannotOpen;
  Bytes head, tail;
  if (!file.Read(0, kProbeBlock, head)) return eProbeCannotOpen;
  const ULONGLONG size = file.Size();
  if (size > head.size()) {
    const ULONGLONG from = size > kProbeBlock ? size - kProbeBlock : 0;
    if (!file.Read(from, kProbeBlock, tail)) return eProbeCannotOpen;
  }
  const bool whole = size <= head.size();
  return ProbeMpegBytes(head.data(), head.size(), whole ? head.data() : tail.data(), whole ? head.size() : tail.size(),
                        size, out);
}

// ---- AVI -------------------------------------------------------------------

namespace {

// What the AVI header list tells: the main header's frames and frame time,
// OpenDML's frame count, the first video stream's rate and length, the
// first usable sound stream, the picture size. Walk takes the chunks of
// [at, end); `type` is the fourcc of the stream header last seen in the
// current stream list.
struct SAviHeaderWalker {
  const Bytes& b;
  SMediaProbe& out;
  bool mainHeader = false;
  DWORD microSeconds = 0, mainFrames = 0, odmlFrames = 0;
  double videoRate = 0.0;
  DWORD videoLength = 0;
  bool videoSeen = false, soundSeen = false;
  void Walk(size_t at, size_t end, int depth) {
    char type[4] = {0, 0, 0, 0};
    while (at + 8 <= end) {
      const BYTE* chunk = b.data() + at;
      const size_t size = Le32(chunk + 4);
      const size_t body = at + 8;
      const size_t bodyEnd = size <= end - body ? body + size : end;
      if (std::memcmp(chunk, "LIST", 4) == 0 && bodyEnd >= body + 4 && depth < 4) {
        Walk(body + 4, bodyEnd, depth + 1);
      } else if (std::memcmp(chunk, "avih", 4) == 0 && bodyEnd - body >= 40) {
        mainHeader = true;
        microSeconds = Le32(b.data() + body);
        mainFrames = Le32(b.data() + body + 16);
        if (out.width == 0) {
          out.width = Le32(b.data() + body + 32);
          out.height = Le32(b.data() + body + 36);
        }
      } else if (std::memcmp(chunk, "strh", 4) == 0 && bodyEnd - body >= 36) {
        std::memcpy(type, b.data() + body, 4);
        if (std::memcmp(type, "vids", 4) == 0 && !videoSeen) {
          videoSeen = true;
          const DWORD scale = Le32(b.data() + body + 20), rate = Le32(b.data() + body + 24);
          if (scale != 0 && rate != 0) videoRate = double(rate) / scale;
          videoLength = Le32(b.data() + body + 32);
        }
      } else if (std::memcmp(chunk, "strf", 4) == 0) {
        if (std::memcmp(type, "auds", 4) == 0 && !soundSeen && bodyEnd - body >= 16) {
          // WAVEFORMATEX: a format, channels and a rate make it usable.
          const DWORD tag = Le16(b.data() + body), channels = Le16(b.data() + body + 2),
                      rate = Le32(b.data() + body + 4);
          if (tag != 0 && channels != 0 && rate != 0) {
            soundSeen = true;
            out.hasSound = true;
            out.channels = channels;
            out.sampleRate = rate;
          }
        } else if (std::memcmp(type, "vids", 4) == 0 && bodyEnd - body >= 12 && out.hasVideo == false) {
          // BITMAPINFOHEADER: the picture's own size wins over the main header's.
          out.hasVideo = true;
          const LONG width = static_cast<LONG>(Le32(b.data() + body + 4));
          const LONG height = static_cast<LONG>(Le32(b.data() + body + 8));
          if (width > 0 && height != 0 && height != LONG(0x80000000)) {
            out.width = DWORD(width);
            out.height = DWORD(height < 0 ? -height : height);
          }
        }
      } else if (std::memcmp(chunk, "dmlh", 4) == 0 && bodyEnd - body >= 4) {
        odmlFrames = Le32(b.data() + body);
      }
      at = bodyEnd + (size & 1);
      if (at < bodyEnd) break;
    }
  }
};

}  // namespace

bool ReadAviHeader(const wchar_t* path, SMediaProbe& out) {
  out = SMediaProbe();
  CProbeFile file(path);
  Bytes bytes;
  if (!file.IsOpen() || !file.Read(0, 12, bytes) || bytes.size() < 12) return false;
  if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "AVI ", 4) != 0) return false;
  // The header list comes first; a large one (many streams, padding) is
  // read up to 1 MiB.
  Bytes list;
  if (!file.Read(12, 12, list) || list.size() < 12 || std::memcmp(list.data(), "LIST", 4) != 0 ||
      std::memcmp(list.data() + 8, "hdrl", 4) != 0)
    return false;
  const size_t listSize = std::min<size_t>(Le32(list.data() + 4), 1 << 20);
  if (listSize < 4 || !file.Read(24, listSize - 4, bytes)) return false;

  SAviHeaderWalker walker{bytes, out};
  walker.Walk(0, bytes.size(), 0);
  if (!walker.mainHeader) return false;
  out.hasVideo = out.hasVideo || walker.videoSeen;
  if (walker.videoRate > 0.0)
    out.frameRate = walker.videoRate;
  else if (walker.microSeconds != 0)
    out.frameRate = 1e6 / walker.microSeconds;
  else
    out.frameRate = 0.0;
  // The whole file's count: OpenDML's, else the video stream's, else the
  // main header's (which counts the first RIFF part only).
  out.frames = walker.odmlFrames != 0 ? walker.odmlFrames : std::max(walker.videoLength, walker.mainFrames);
  if (out.frameRate > 0.0) out.length = SecondsToTime(double(out.frames) / out.frameRate);
  return true;
}

// ---- QuickTime -------------------------------------------------------------

namespace {

struct STrack {
  char handler[4] = {0, 0, 0, 0};
  DWORD timescale = 0;
  ULONGLONG duration = 0;
  DWORD width = 0, height = 0;
  ULONGLONG samples = 0;
  DWORD channels = 0, sampleRate = 0;
};

// Each atom of [at, end): its type, body and body end.
template <class Visit>
void ForEachAtom(const BYTE* p, size_t at, size_t end, Visit visit) {
  while (at + 8 <= end) {
    ULONGLONG size = Be32(p + at);
    size_t header = 8;
    if (size == 1) {
      if (at + 16 > end) return;
      size = Be64(p + at + 8);
      header = 16;
    } else if (size == 0) {
      size = end - at;
    }
    if (size < header || size > end - at) return;
    visit(p + at + 4, at + header, at + size_t(size));
    at += size_t(size);
  }
}

void ReadTrack(const BYTE* p, size_t at, size_t end, STrack& track, int depth) {
  ForEachAtom(p, at, end, [&](const BYTE* type, size_t body, size_t bodyEnd) {
    const size_t size = bodyEnd - body;
    const BYTE* b = p + body;
    if ((std::memcmp(type, "mdia", 4) == 0 || std::memcmp(type, "minf", 4) == 0 || std::memcmp(type, "stbl", 4) == 0) &&
        depth < 4) {
      ReadTrack(p, body, bodyEnd, track, depth + 1);
    } else if (std::memcmp(type, "tkhd", 4) == 0 && size >= 84) {
      const size_t sizeAt = b[0] == 1 ? 88 : 76;
      if (size >= sizeAt + 8) {
        track.width = Be32(b + sizeAt) >> 16;
        track.height = Be32(b + sizeAt + 4) >> 16;
      }
    } else if (std::memcmp(type, "mdhd", 4) == 0 && size >= 24) {
      if (b[0] == 1 && size >= 32) {
        track.timescale = Be32(b + 20);
        track.duration = Be64(b + 24);
      } else {
        track.timescale = Be32(b + 12);
        track.duration = Be32(b + 16);
      }
    } else if (std::memcmp(type, "hdlr", 4) == 0 && size >= 12 && depth == 1) {
      // The media's handler (a QuickTime media information atom holds the
      // data handler's too).
      std::memcpy(track.handler, b + 8, 4);
    } else if (std::memcmp(type, "stsz", 4) == 0 && size >= 12) {
      track.samples = Be32(b + 8);
    } else if (std::memcmp(type, "stsd", 4) == 0 && size >= 8 + 36 && std::memcmp(track.handler, "soun", 4) == 0) {
      // The first sound sample description: channels at 24, the rate
      // (16.16) at 32 of the entry.
      const BYTE* entry = b + 8;
      track.channels = Be16(entry + 24);
      track.sampleRate = Be32(entry + 32) >> 16;
    }
  });
}

}  // namespace

bool ReadQuickTimeInfo(const wchar_t* path, SMediaProbe& out) {
  out = SMediaProbe();
  CProbeFile file(path);
  if (!file.IsOpen()) return false;
  // The top-level atoms, read by their headers alone until the movie atom.
  const ULONGLONG size = file.Size();
  ULONGLONG at = 0;
  Bytes movie;
  for (int atoms = 0; at + 8 <= size && atoms < 1000; ++atoms) {
    Bytes header;
    if (!file.Read(at, 16, header) || header.size() < 8) return false;
    ULONGLONG atomSize = Be32(header.data());
    ULONGLONG headerSize = 8;
    if (atomSize == 1) {
      if (header.size() < 16) return false;
      atomSize = Be64(header.data() + 8);
      headerSize = 16;
    } else if (atomSize == 0) {
      atomSize = size - at;
    }
    if (atomSize < headerSize || atomSize > size - at) return false;
    if (std::memcmp(header.data() + 4, "moov", 4) == 0) {
      constexpr ULONGLONG kMovieLimit = 64ull << 20;
      if (atomSize - headerSize > kMovieLimit) return false;
      if (!file.Read(at + headerSize, size_t(atomSize - headerSize), movie) ||
          movie.size() != atomSize - headerSize)
        return false;
      break;
    }
    at += atomSize;
  }
  if (movie.empty()) return false;

  DWORD movieScale = 0;
  ULONGLONG movieDuration = 0;
  std::vector<STrack> tracks;
  ForEachAtom(movie.data(), 0, movie.size(), [&](const BYTE* type, size_t body, size_t bodyEnd) {
    const BYTE* b = movie.data() + body;
    const size_t length = bodyEnd - body;
    if (std::memcmp(type, "mvhd", 4) == 0 && length >= 20) {
      if (b[0] == 1 && length >= 32) {
        movieScale = Be32(b + 20);
        movieDuration = Be64(b + 24);
      } else {
        movieScale = Be32(b + 12);
        movieDuration = Be32(b + 16);
      }
    } else if (std::memcmp(type, "trak", 4) == 0 && tracks.size() < 64) {
      tracks.emplace_back();
      ReadTrack(movie.data(), body, bodyEnd, tracks.back(), 0);
    }
  });
  if (movieScale == 0) return false;
  const STrack* video = nullptr;
  for (const STrack& track : tracks) {
    if (std::memcmp(track.handler, "vide", 4) == 0 && video == nullptr && track.timescale != 0) video = &track;
    if (std::memcmp(track.handler, "soun", 4) == 0 && !out.hasSound && track.timescale != 0) {
      out.hasSound = true;
      out.channels = track.channels;
      out.sampleRate = track.sampleRate;
    }
  }
  if (video != nullptr) {
    // Frames over their rate: the video media's own duration.
    out.hasVideo = true;
    out.width = video->width;
    out.height = video->height;
    out.frames = video->samples;
    const double seconds = double(video->duration) / video->timescale;
    if (seconds > 0.0 && video->samples > 0) out.frameRate = double(video->samples) / seconds;
    out.length = SecondsToTime(seconds);
  } else {
    out.length = SecondsToTime(double(movieDuration) / movieScale);
  }
  return true;
}

}  // namespace scanning
