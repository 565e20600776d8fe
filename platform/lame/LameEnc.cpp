// The be* encoder calls over libmp3lame.

#include "platform/lame/LameEnc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/codecs/Codecs.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileHandle.h"
#include "platform/win32/nls/CodePage.h"

namespace codecs = sonvera::codecs;

namespace {

struct Stream {
  lame_t lame = nullptr;
  int channels = 2;
  DWORD chunkValues = 0;  // values one chunk should hold (frames × channels)
  DWORD bufferSize = 0;   // output room the caller was told to provide
  bool vbrHeader = false;
  uint64_t produced = 0;  // bytes of MP3 stream handed out
  ~Stream() {
    if (lame) codecs::Lame().lame_close(lame);
  }
};

struct StreamTable {
  std::mutex lock;
  std::map<HBE_STREAM, std::unique_ptr<Stream>> open;
  HBE_STREAM next = 1;
  // Streams closed that asked for a VBR header, the latest last:
  // beWriteVBRHeader only names a file, so the encoder's state waits here
  // for it. With several encoders at work the file is matched to the
  // stream by its length.
  std::vector<std::unique_ptr<Stream>> awaitingHeader;
};

StreamTable& Streams() {
  static StreamTable table;
  return table;
}

// Callers use a stream from one thread at a time; the table's lock only
// guards the lookup itself.
Stream* Lookup(HBE_STREAM handle) {
  StreamTable& t = Streams();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.open.find(handle);
  return it == t.open.end() ? nullptr : it->second.get();
}

void Silence(const char*, va_list) {}

MPEG_mode ModeOf(LONG mode) {
  switch (mode) {
    case BE_MP3_MODE_STEREO: return STEREO;
    case BE_MP3_MODE_DUALCHANNEL: return DUAL_CHANNEL;
    case BE_MP3_MODE_MONO: return MONO;
    default: return JOINT_STEREO;
  }
}

bool RateAllowed(DWORD rate) { return rate >= 8000 && rate <= 48000; }

// Applies the LAME variant of the record (already copied into a full-size,
// zero-filled record).
bool ConfigureLame(lame_t lame, const BE_CONFIG& c, int* channels, bool* vbrHeader) {
  const auto& l = c.format.LHV1;
  if (!RateAllowed(l.dwSampleRate)) return false;
  if (l.dwReSampleRate != 0 && !RateAllowed(l.dwReSampleRate)) return false;
  *channels = l.nMode == BE_MP3_MODE_MONO ? 1 : 2;
  codecs::Lame().lame_set_in_samplerate(lame, int(l.dwSampleRate));
  codecs::Lame().lame_set_num_channels(lame, *channels);
  if (l.dwReSampleRate) codecs::Lame().lame_set_out_samplerate(lame, int(l.dwReSampleRate));
  codecs::Lame().lame_set_mode(lame, ModeOf(l.nMode));
  codecs::Lame().lame_set_copyright(lame, l.bCopyright ? 1 : 0);
  codecs::Lame().lame_set_original(lame, l.bOriginal ? 1 : 0);
  codecs::Lame().lame_set_error_protection(lame, l.bCRC ? 1 : 0);
  codecs::Lame().lame_set_extension(lame, l.bPrivate ? 1 : 0);
  codecs::Lame().lame_set_strict_ISO(lame, l.bStrictIso ? 1 : 0);
  codecs::Lame().lame_set_disable_reservoir(lame, l.bNoRes ? 1 : 0);
  if (l.dwEmphasis <= 3) codecs::Lame().lame_set_emphasis(lame, int(l.dwEmphasis));
  // The quality counts only with its complement in the high byte.
  const int q = l.nQuality & 0xFF;
  if (((l.nQuality >> 8) & 0xFF) == (~q & 0xFF) && q <= 9) codecs::Lame().lame_set_quality(lame, q);
  if (l.bEnableVBR) {
    switch (l.nVbrMethod) {
      case VBR_METHOD_OLD:
        codecs::Lame().lame_set_VBR(lame, vbr_rh);
        break;
      case VBR_METHOD_ABR:
        codecs::Lame().lame_set_VBR(lame, vbr_abr);
        break;
      default:
        codecs::Lame().lame_set_VBR(lame, vbr_mtrh);
        break;
    }
    int quality = l.nVBRQuality < 0 ? 0 : l.nVBRQuality > 9 ? 9 : l.nVBRQuality;
    codecs::Lame().lame_set_VBR_q(lame, quality);
    if (l.nVbrMethod == VBR_METHOD_ABR) {
      DWORD kbps = l.dwVbrAbr_bps > 320 ? l.dwVbrAbr_bps / 1000 : l.dwVbrAbr_bps;
      if (kbps < 8 || kbps > 320) return false;
      codecs::Lame().lame_set_VBR_mean_bitrate_kbps(lame, int(kbps));
    }
    if (l.dwBitrate) codecs::Lame().lame_set_VBR_min_bitrate_kbps(lame, int(l.dwBitrate));
    if (l.dwMaxBitrate) codecs::Lame().lame_set_VBR_max_bitrate_kbps(lame, int(l.dwMaxBitrate));
    codecs::Lame().lame_set_VBR_hard_min(lame, 0);
  } else {
    codecs::Lame().lame_set_VBR(lame, vbr_off);
    if (l.dwBitrate < 8 || l.dwBitrate > 320) return false;
    codecs::Lame().lame_set_brate(lame, int(l.dwBitrate));
  }
  *vbrHeader = l.bWriteVBRHeader != 0;
  codecs::Lame().lame_set_bWriteVbrTag(lame, *vbrHeader ? 1 : 0);
  return true;
}

bool ConfigureMp3(lame_t lame, const BE_CONFIG& c, int* channels) {
  const auto& m = c.format.mp3;
  if (m.dwSampleRate != 32000 && m.dwSampleRate != 44100 && m.dwSampleRate != 48000) return false;
  if (m.wBitrate < 32 || m.wBitrate > 320) return false;
  *channels = m.byMode == BE_MP3_MODE_MONO ? 1 : 2;
  codecs::Lame().lame_set_in_samplerate(lame, int(m.dwSampleRate));
  codecs::Lame().lame_set_num_channels(lame, *channels);
  codecs::Lame().lame_set_mode(lame, ModeOf(m.byMode));
  codecs::Lame().lame_set_brate(lame, m.wBitrate);
  codecs::Lame().lame_set_copyright(lame, m.bCopyright ? 1 : 0);
  codecs::Lame().lame_set_original(lame, m.bOriginal ? 1 : 0);
  codecs::Lame().lame_set_error_protection(lame, m.bCRC ? 1 : 0);
  codecs::Lame().lame_set_extension(lame, m.bPrivate ? 1 : 0);
  codecs::Lame().lame_set_bWriteVbrTag(lame, 0);
  return true;
}

// Opens a Windows path given in the ANSI code page for reading and writing
// and hands LAME a stream over it; the HANDLE is closed by the caller.
FILE* OpenForTag(LPCSTR fileName, HANDLE* handle) {
  *handle = INVALID_HANDLE_VALUE;
  if (!fileName || !*fileName) return nullptr;
  int wide = MultiByteToWideChar(CP_ACP, 0, fileName, -1, nullptr, 0);
  if (wide <= 0) return nullptr;
  std::wstring name(size_t(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, fileName, -1, name.data(), wide);
  name.resize(size_t(wide - 1));
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  int fd = sonvera::win32::HostDescriptorOfFile(file);
  int own = fd >= 0 ? dup(fd) : -1;
  FILE* stream = own >= 0 ? fdopen(own, "r+b") : nullptr;
  if (!stream) {
    if (own >= 0) close(own);
    CloseHandle(file);
    return nullptr;
  }
  *handle = file;
  return stream;
}

BE_ERR WriteTag(Stream& s, LPCSTR fileName) {
  HANDLE file;
  FILE* stream = OpenForTag(fileName, &file);
  if (!stream) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  codecs::Lame().lame_mp3_tags_fid(s.lame, stream);
  bool ok = std::fflush(stream) == 0;
  ok = std::fclose(stream) == 0 && ok;
  CloseHandle(file);
  return ok ? BE_ERR_SUCCESSFUL : BE_ERR_INVALID_FORMAT_PARAMETERS;
}

}  // namespace

extern "C" {

BE_ERR beInitStream(PBE_CONFIG config, DWORD* samples, DWORD* bufferSize, PHBE_STREAM stream) {
  if (!config || !samples || !bufferSize || !stream) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  // Only as much of the record is read as its kind and size field say: a
  // short record from an older caller reads as zeros beyond its end.
  BE_CONFIG c;
  std::memset(&c, 0, sizeof c);
  switch (config->dwConfig) {
    case BE_CONFIG_LAME: {
      const DWORD version = config->format.LHV1.dwStructVersion;
      const DWORD size = config->format.LHV1.dwStructSize;
      if (version < 1 || size < BE_CONFIG_LAME_MIN_SIZE) return BE_ERR_INVALID_FORMAT_PARAMETERS;
      std::memcpy(&c, config, size < sizeof c ? size : sizeof c);
      break;
    }
    case BE_CONFIG_MP3:
      std::memcpy(&c, config, BE_CONFIG_MP3_SIZE);
      break;
    default:
      return BE_ERR_INVALID_FORMAT;  // AAC and unknown kinds: not this encoder
  }
  if (codecs::LoadLame() == nullptr) return BE_ERR_NO_MORE_HANDLES;  // no encoder library
  auto s = std::make_unique<Stream>();
  s->lame = codecs::Lame().lame_init();
  if (!s->lame) return BE_ERR_NO_MORE_HANDLES;
  codecs::Lame().lame_set_errorf(s->lame, Silence);
  codecs::Lame().lame_set_debugf(s->lame, Silence);
  codecs::Lame().lame_set_msgf(s->lame, Silence);
  bool ok = c.dwConfig == BE_CONFIG_LAME ? ConfigureLame(s->lame, c, &s->channels, &s->vbrHeader)
                                         : ConfigureMp3(s->lame, c, &s->channels);
  if (!ok || codecs::Lame().lame_init_params(s->lame) < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  const DWORD frames = DWORD(codecs::Lame().lame_get_framesize(s->lame));
  s->chunkValues = frames * DWORD(s->channels);
  // Room for a chunk of up to twice the announced size (LAME's worst case
  // is 1.25 bytes a frame plus 7200), and for the flush.
  s->bufferSize = (2 * frames * 5) / 4 + 7200;
  StreamTable& t = Streams();
  std::lock_guard<std::mutex> guard(t.lock);
  HBE_STREAM handle = t.next;
  for (int tries = 0; handle == 0 || t.open.count(handle); ++tries) {
    if (tries > 1000) return BE_ERR_NO_MORE_HANDLES;
    ++handle;
  }
  t.next = handle + 1;
  *samples = s->chunkValues;
  *bufferSize = s->bufferSize;
  *stream = handle;
  t.open.emplace(handle, std::move(s));
  return BE_ERR_SUCCESSFUL;
}

BE_ERR beEncodeChunk(HBE_STREAM stream, DWORD samples, SHORT* pcm, BYTE* output, DWORD* outputBytes) {
  Stream* s = Lookup(stream);
  if (!s) return BE_ERR_INVALID_HANDLE;
  if (!outputBytes) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  *outputBytes = 0;
  if (samples == 0) return BE_ERR_SUCCESSFUL;
  if (!pcm || !output || samples % DWORD(s->channels) != 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  if (samples > 2 * s->chunkValues) return BE_ERR_BUFFER_TOO_SMALL;
  const int frames = int(samples / DWORD(s->channels));
  int n = s->channels == 1
              ? codecs::Lame().lame_encode_buffer(s->lame, pcm, pcm, frames, output, int(s->bufferSize))
              : codecs::Lame().lame_encode_buffer_interleaved(s->lame, pcm, frames, output, int(s->bufferSize));
  if (n == -1) return BE_ERR_BUFFER_TOO_SMALL;
  if (n < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  *outputBytes = DWORD(n);
  s->produced += uint64_t(n);
  return BE_ERR_SUCCESSFUL;
}

BE_ERR beEncodeChunkFloatS16NI(HBE_STREAM stream, DWORD samples, FLOAT* left, FLOAT* right, BYTE* output,
                               DWORD* outputBytes) {
  Stream* s = Lookup(stream);
  if (!s) return BE_ERR_INVALID_HANDLE;
  if (!outputBytes) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  *outputBytes = 0;
  if (samples == 0) return BE_ERR_SUCCESSFUL;
  if (!left || !output || (s->channels == 2 && !right)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  if (samples > 2 * (s->chunkValues / DWORD(s->channels))) return BE_ERR_BUFFER_TOO_SMALL;
  int n = codecs::Lame().lame_encode_buffer_float(s->lame, left, s->channels == 2 ? right : left, int(samples), output,
                                                  int(s->bufferSize));
  if (n == -1) return BE_ERR_BUFFER_TOO_SMALL;
  if (n < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  *outputBytes = DWORD(n);
  s->produced += uint64_t(n);
  return BE_ERR_SUCCESSFUL;
}

BE_ERR beDeinitStream(HBE_STREAM stream, BYTE* output, DWORD* outputBytes) {
  Stream* s = Lookup(stream);
  if (!s) return BE_ERR_INVALID_HANDLE;
  if (!output || !outputBytes) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  *outputBytes = 0;
  int n = codecs::Lame().lame_encode_flush(s->lame, output, int(s->bufferSize));
  if (n == -1) return BE_ERR_BUFFER_TOO_SMALL;
  if (n < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  *outputBytes = DWORD(n);
  s->produced += uint64_t(n);
  return BE_ERR_SUCCESSFUL;
}

BE_ERR beCloseStream(HBE_STREAM stream) {
  StreamTable& t = Streams();
  std::unique_ptr<Stream> s;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.open.find(stream);
    if (it == t.open.end()) return BE_ERR_INVALID_HANDLE;
    s = std::move(it->second);
    t.open.erase(it);
    if (s->vbrHeader) {
      // A handful is plenty: one per encoder that runs at the same time.
      if (t.awaitingHeader.size() >= 8) t.awaitingHeader.erase(t.awaitingHeader.begin());
      t.awaitingHeader.push_back(std::move(s));
    }
  }
  return BE_ERR_SUCCESSFUL;  // a stream without header request is freed here
}

VOID beVersion(PBE_VERSION version) {
  if (!version) return;
  std::memset(version, 0, sizeof *version);
  lame_version_t v{};
  const codecs::LameApi* lame = codecs::LoadLame();
  if (lame != nullptr) lame->get_lame_version_numerical(&v);
  version->byDLLMajorVersion = 1;
  version->byDLLMinorVersion = 32;
  version->byMajorVersion = BYTE(v.major);
  version->byMinorVersion = BYTE(v.minor);
  version->byAlphaLevel = BYTE(v.alpha);
  version->byBetaLevel = BYTE(v.beta);
  // The build date, from the compiler's "Mmm dd yyyy".
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* date = __DATE__;
  for (int m = 0; m < 12; ++m)
    if (std::strncmp(date, kMonths + 3 * m, 3) == 0) version->byMonth = BYTE(m + 1);
  version->byDay = BYTE(std::atoi(date + 4));
  version->wYear = WORD(std::atoi(date + 7));
  std::snprintf(version->zHomepage, sizeof version->zHomepage, "%s", lame != nullptr ? lame->get_lame_url() : "");
}

BE_ERR beWriteVBRHeader(LPCSTR fileName) {
  HANDLE file;
  FILE* stream = OpenForTag(fileName, &file);
  if (!stream) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  struct stat st;
  const uint64_t size = fstat(fileno(stream), &st) == 0 ? uint64_t(st.st_size) : 0;
  StreamTable& t = Streams();
  std::unique_ptr<Stream> s;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto& waiting = t.awaitingHeader;
    // The latest stream whose output is the file's length (a tag the
    // program put in front of it aside), else the latest one.
    for (size_t i = waiting.size(); i-- > 0 && !s;) {
      if (waiting[i]->produced == size) {
        s = std::move(waiting[i]);
        waiting.erase(waiting.begin() + long(i));
      }
    }
    if (!s && !waiting.empty()) {
      s = std::move(waiting.back());
      waiting.pop_back();
    }
  }
  BE_ERR result = BE_ERR_INVALID_HANDLE;
  if (s) {
    codecs::Lame().lame_mp3_tags_fid(s->lame, stream);
    result = std::fflush(stream) == 0 ? BE_ERR_SUCCESSFUL : BE_ERR_INVALID_FORMAT_PARAMETERS;
  }
  if (std::fclose(stream) != 0 && result == BE_ERR_SUCCESSFUL) result = BE_ERR_INVALID_FORMAT_PARAMETERS;
  CloseHandle(file);
  return result;
}

BE_ERR beWriteInfoTag(HBE_STREAM stream, LPCSTR fileName) {
  StreamTable& t = Streams();
  std::unique_ptr<Stream> s;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.open.find(stream);
    if (it == t.open.end()) return BE_ERR_INVALID_HANDLE;
    s = std::move(it->second);
    t.open.erase(it);
  }
  // Like the library's own call, this ends the stream whatever the result.
  return WriteTag(*s, fileName);
}

}  // extern "C"
