#include "media/Mp3Read.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "media/Mp3Trailer.h"
#include "media/OvID3v2Core.h"
#include "media/detail/TagFileIo.h"

namespace mp3read {

namespace {

DWORD ReadBe32(const BYTE* p) { return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | DWORD(p[3]); }

// kbit/s by [version 1 / 2 and 2.5][layer I, II, III][index 1..14].
const WORD kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
const DWORD kSampleRates[3] = {44100, 48000, 32000};

struct SHeader {
  bool mpeg1 = false;
  int layer = 0;  // 1..3
  bool mono = false;
  DWORD bitrate = 0;
  DWORD sampleRate = 0;
  DWORD samples = 0;
  DWORD length = 0;  // bytes of the frame
};

// A frame header with a real bit rate (free format has no length to walk).
bool ParseHeader(const BYTE* p, SHeader& h) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int version = (p[1] >> 3) & 3;  // 0 = 2.5, 2 = 2, 3 = 1
  const int layerBits = (p[1] >> 1) & 3;
  const int bitrateIndex = p[2] >> 4;
  const int rateIndex = (p[2] >> 2) & 3;
  if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
  h.mpeg1 = version == 3;
  h.layer = 4 - layerBits;
  h.mono = (p[3] >> 6) == 3;
  h.bitrate = DWORD(kBitrates[h.mpeg1 ? 0 : 1][h.layer - 1][bitrateIndex]) * 1000;
  h.sampleRate = kSampleRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
  const DWORD padding = (p[2] >> 1) & 1;
  if (h.layer == 1) {
    h.samples = 384;
    h.length = (12 * h.bitrate / h.sampleRate + padding) * 4;
  } else {
    h.samples = h.layer == 3 && !h.mpeg1 ? 576 : 1152;
    h.length = h.samples / 8 * h.bitrate / h.sampleRate + padding;
  }
  return h.length >= 4;
}

}  // namespace

bool ParseFirstFrame(const BYTE* bytes, size_t count, size_t from, SStreamInfo& info, bool requireNext) {
  for (size_t at = from; at + 4 <= count; ++at) {
    SHeader h;
    if (bytes[at] != 0xFF || !ParseHeader(bytes + at, h)) continue;
    // The next frame must follow where this one ends (where the bytes
    // reach that far), which keeps a stray sync word from counting.
    const size_t next = at + h.length;
    SHeader following;
    if (next + 4 > count) {
      if (requireNext) return false;
    } else if (!ParseHeader(bytes + next, following) || following.sampleRate != h.sampleRate ||
               following.layer != h.layer) {
      continue;
    }
    info = SStreamInfo();
    info.audioStart = LONGLONG(at);
    info.sampleRate = h.sampleRate;
    info.samplesPerFrame = h.samples;
    info.channels = h.mono ? 1 : 2;
    info.bitrate = h.bitrate;
    if (h.layer == 3) {
      // The Xing/Info header stands behind the side information.
      const size_t side = h.mpeg1 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
      const size_t xing = at + 4 + side;
      if (xing + 8 <= count && xing + 8 <= at + h.length &&
          (std::memcmp(bytes + xing, "Xing", 4) == 0 || std::memcmp(bytes + xing, "Info", 4) == 0)) {
        info.variableHeader = bytes[xing] == 'X';
        info.headerFrameBytes = h.length;
        if ((ReadBe32(bytes + xing + 4) & 1) != 0 && xing + 12 <= count && xing + 12 <= at + h.length)
          info.frames = ReadBe32(bytes + xing + 8);
      }
    }
    // VBRI: 32 bytes behind the header; the frame count at offset 14.
    const size_t vbri = at + 4 + 32;
    if (info.headerFrameBytes == 0 && vbri + 18 <= count && vbri + 18 <= at + h.length &&
        std::memcmp(bytes + vbri, "VBRI", 4) == 0) {
      info.frames = ReadBe32(bytes + vbri + 14);
      info.variableHeader = true;
      info.headerFrameBytes = h.length;
    }
    return true;
  }
  return false;
}

SFrameRun WalkFrames(const BYTE* bytes, size_t count, size_t at) {
  SFrameRun run;
  SHeader first;
  if (at + 4 > count || !ParseHeader(bytes + at, first)) return run;
  run.end = at;
  for (SHeader h = first; run.end + h.length <= count;) {
    ++run.frames;
    run.bitrateSum += h.bitrate;
    if (h.bitrate != first.bitrate) run.bitrateDiffers = true;
    run.end += h.length;
    if (run.end + 4 > count || !ParseHeader(bytes + run.end, h) || h.sampleRate != first.sampleRate ||
        h.layer != first.layer)
      break;
  }
  return run;
}

SFrameRun FindFrameRun(const BYTE* bytes, size_t count) {
  SStreamInfo info;
  if (!ParseFirstFrame(bytes, count, 0, info, true)) return SFrameRun();
  return WalkFrames(bytes, count, size_t(info.audioStart));
}

LONGLONG PlayLength(const SStreamInfo& info, LONGLONG audioBytes, double bitrate) {
  if (info.sampleRate == 0) return -1;
  if (info.frames != 0) {
    const LONGLONG samples = LONGLONG(info.frames) * info.samplesPerFrame;
    return samples / info.sampleRate * 10000000 + samples % info.sampleRate * 10000000 / info.sampleRate;
  }
  if (audioBytes <= 0) return -1;
  if (bitrate > 0.0 && bitrate != double(info.bitrate)) {
    const double length = double(audioBytes) * 8.0 / bitrate * 1e7;
    return length < 9.2e18 ? LONGLONG(length) : -1;
  }
  if (info.bitrate == 0) return -1;
  // Constant bit rate: what the frame walk would find within a frame.
  return audioBytes * 8 / info.bitrate * 10000000 + audioBytes * 8 % info.bitrate * 10000000 / info.bitrate;
}

bool StreamBitrate(const SStreamInfo& info, const SFrameRun& run, const SFrameRun& average, LONGLONG audioBytes,
                   double& bitrate, bool& variable) {
  bitrate = 0.0;
  variable = info.variableHeader || run.bitrateDiffers;
  if (info.sampleRate == 0 || info.bitrate == 0) return false;
  if (!variable) {
    bitrate = info.bitrate;
    return true;
  }
  const LONGLONG bytes = audioBytes - LONGLONG(info.headerFrameBytes);
  if (info.frames != 0 && bytes > 0) {
    const double seconds = double(info.frames) * info.samplesPerFrame / info.sampleRate;
    bitrate = double(bytes) * 8.0 / seconds;
    return true;
  }
  const SFrameRun& counted = average.frames != 0 ? average : run;
  if (counted.frames == 0) return false;
  bitrate = counted.bitrateSum / counted.frames;
  return true;
}

}  // namespace mp3read

namespace {

using media_detail::CTagFile;
using media_detail::CTagReadCache;

// The tag server's read stream over the cache of the open file.
class CCachedReadStream final : public OvDevEnv::IOvDevReadStream {
 public:
  explicit CCachedReadStream(CTagReadCache& cache) : m_cache(cache) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    if (object != nullptr) *object = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the reader's stack: the server keeps no reference past ReadTag.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Seek(LONGLONG offset, DWORD origin, ULONGLONG* position) override {
    LONGLONG base = origin == 1 ? m_cache.Tell() : origin == 2 ? m_cache.Size() : 0;
    if (base < 0 || base + offset < 0 || !m_cache.Seek(base + offset)) return E_FAIL;
    if (position != nullptr) *position = ULONGLONG(m_cache.Tell());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSize(ULONGLONG* size) override {
    if (size == nullptr) return E_POINTER;
    LONGLONG length = m_cache.Size();
    if (length < 0) return E_FAIL;
    *size = ULONGLONG(length);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Read(void* buffer, DWORD count, DWORD* read) override {
    DWORD got = m_cache.Read(buffer, count);
    if (read != nullptr) *read = got;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Peek(void*, DWORD, DWORD*) override { return E_NOTIMPL; }

 private:
  CTagReadCache& m_cache;
};

template <class Typed>
Typed* Typed_(IOvID3Tag* tag, const char (&id)[5], REFIID iid) {
  IOvID3Frame* frame = nullptr;
  if (tag->GetFirstFrame(OvID3FrameId(id), &frame) != S_OK || frame == nullptr) return nullptr;
  void* typed = nullptr;
  HRESULT hr = frame->QueryInterface(iid, &typed);
  frame->Release();
  return SUCCEEDED(hr) ? static_cast<Typed*>(typed) : nullptr;
}

bool FirstText(IOvID3Tag* tag, const char (&id)[5], std::wstring& out) {
  auto* text = Typed_<IOvID3Frame_Text>(tag, id, IID_IOvID3Frame_Text);
  if (text == nullptr) return false;
  LPCWSTR value = text->GetStringCount() > 0 ? text->GetString(0) : nullptr;
  bool found = value != nullptr;
  if (found) out = value;
  text->Release();
  return found;
}

bool FirstNumber(IOvID3Tag* tag, const char (&id)[5], ULONGLONG& out) {
  auto* number = Typed_<IOvID3Frame_Numeric>(tag, id, IID_IOvID3Frame_Numeric);
  if (number == nullptr) return false;
  DWORD count = 0;
  bool found = SUCCEEDED(number->GetCount(&count)) && count > 0;
  if (found) out = number->GetValue(0);
  number->Release();
  return found;
}

// The program's own comment (described "_ORVcrtdField"), else the first
// one without a description.
bool Comment(IOvID3Tag* tag, std::wstring& out) {
  bool found = false;
  IOvID3Frame* frame = nullptr;
  if (tag->GetFirstFrame(OvID3FrameId("COMM"), &frame) != S_OK) return false;
  while (frame != nullptr) {
    void* typed = nullptr;
    if (SUCCEEDED(frame->QueryInterface(IID_IOvID3Frame_FullText, &typed))) {
      auto* full = static_cast<IOvID3Frame_FullText*>(typed);
      LPCWSTR description = full->GetDescription();
      LPCWSTR text = full->GetText();
      const bool own = description != nullptr && std::wcscmp(description, COvID3v2Core::kOwnFieldName) == 0;
      if (text != nullptr && (own || ((description == nullptr || *description == 0) && !found))) {
        out = text;
        found = true;
      }
      full->Release();
      if (own) {
        frame->Release();
        return true;
      }
    }
    frame->Release();
    frame = nullptr;
    if (tag->GetNextFrame(OvID3FrameId("COMM"), &frame) != S_OK) break;
  }
  return found;
}

// "(17)", "17" or "(17)Rock": the standard genre's number; 0xFFFF else.
WORD GenreNumberOf(const std::wstring& text) {
  size_t i = text.size() > 0 && text[0] == L'(' ? 1 : 0;
  size_t start = i;
  unsigned number = 0;
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9' && i - start < 3) number = number * 10 + (text[i++] - L'0');
  if (i == start || number > 255) return 0xFFFF;
  if (start == 1 ? (i < text.size() && text[i] == L')') : i == text.size()) return WORD(number);
  return 0xFFFF;
}

void ReadId3v2(IOvID3Tag* tag, CTagValues& values) {
  std::wstring text;
  if (FirstText(tag, "TIT2", text)) values.SetTitle(text);
  if (FirstText(tag, "TPE1", text)) values.SetArtist(text);
  if (FirstText(tag, "TALB", text)) values.SetAlbum(text);
  if (Comment(tag, text)) values.SetComment(text);
  if (FirstText(tag, "TCON", text)) {
    WORD number = GenreNumberOf(text);
    LPCWSTR name = number != 0xFFFF ? GenreName(number) : nullptr;
    if (name != nullptr) {
      values.SetGenre(name);
      values.genreNumber = number;
    } else {
      values.SetGenre(text);
      values.genreNumber = GenreNumber(text.c_str());
    }
  }
  ULONGLONG number = 0;
  if (FirstNumber(tag, "TRCK", number) && number < 0x7FFF) values.SetTrack(SHORT(number));
  if (FirstNumber(tag, "TBPM", number) && number > 0 && number < 10000) {
    values.hasTempo = true;
    values.tempo = float(number);
  }
  if (auto* time = Typed_<IOvID3Frame_Time>(tag, "TDRC", IID_IOvID3Frame_Time)) {
    SYSTEMTIME date{};
    if (SUCCEEDED(time->GetTime(&date)) && date.wYear > 0 && date.wYear <= 9999) {
      values.SetYear(date.wYear);
      values.yearOnly = date.wMonth == 0;
    }
    time->Release();
  }
}

}  // namespace

bool ReadMp3Tags(LPCWSTR path, CTagValues& values, COvID3v2Core* core) {
  if (path == nullptr) return false;
  CTagFile file;
  if (!file.Open(path, CTagFile::eRead)) return false;
  CTagReadCache cache(file, 0);
  const LONGLONG size = cache.Size();
  if (size < 0) return false;

  // A file of one block is read whole at once; a larger one as its last
  // bytes, then its head (two reads).
  if (size > 0 && size <= LONGLONG(CTagReadCache::kBlock)) cache.Prefetch(0, size);
  // The end: trailer and ID3v1 (the content is cleared without one).
  values.ClearContent();
  LONGLONG tail = 0;
  if (size >= 256) {
    const BYTE* last = cache.View(size - 256, 256);
    if (last == nullptr) return false;
    ReadTrailerBytes(last, values);
    if (std::memcmp(last + 128, "TAG", 3) == 0) tail = 128;
    if (std::memcmp(last + 256 - tail - 128, "ORVL", 4) == 0) tail += 128;
  } else if (size >= 128) {
    const BYTE* last = cache.View(size - 128, 128);
    if (last != nullptr && std::memcmp(last, "TAG", 3) == 0) tail = 128;
  }

  // The ID3v2 tag through the server, over the same open file.
  COvID3v2Core& server = core != nullptr ? *core : COvID3v2Core::GetInstance();
  if (server.IsAvailable()) {
    CCachedReadStream stream(cache);
    IOvID3Tag* tag = nullptr;
    if (server.ReadTag(&stream, &tag, false)) {
      ReadId3v2(tag, values);
      tag->Release();
    }
  }

  // The audio starts behind the ID3v2 tag (header, body, footer).
  LONGLONG start = 0;
  const BYTE* head = cache.View(0, size < 10 ? DWORD(size) : 10);
  if (head != nullptr && size >= 10 && std::memcmp(head, "ID3", 3) == 0) {
    start = 10 + (LONGLONG(head[6] & 0x7F) << 21 | LONGLONG(head[7] & 0x7F) << 14 | LONGLONG(head[8] & 0x7F) << 7 |
                  LONGLONG(head[9] & 0x7F));
    if (head[3] == 4 && (head[5] & 0x10) != 0) start += 10;
  }
  // The first frame within 64 KiB of it; its first 8 KiB (two frames'
  // worth, usually still in the head block) are tried first.
  LONGLONG span = size - start;
  if (span > 0x10000) span = 0x10000;
  mp3read::SStreamInfo info;
  mp3read::SFrameRun run;
  for (LONGLONG look : {span < 0x2000 ? span : LONGLONG(0x2000), span}) {
    const BYTE* audio = look > 0 ? cache.View(start, DWORD(look)) : nullptr;
    if (audio != nullptr && mp3read::ParseFirstFrame(audio, size_t(look), 0, info, look < span)) {
      // The frames behind the first (a header frame holds no audio) within
      // the bytes already read tell whether the bit rate varies.
      const size_t second = size_t(info.audioStart) + info.headerFrameBytes;
      run = mp3read::WalkFrames(audio, size_t(look), second);
      break;
    }
    if (look == span) break;
  }
  if (info.audioStart >= 0) {
    const LONGLONG audioStart = start + info.audioStart;
    const LONGLONG audioBytes = size - tail - audioStart;
    // A varying rate without a frame count: the mean of all frames of a
    // short stream, of 16 KiB of frames from the middle of a longer one
    // (every frame lasts as long as the others).
    mp3read::SFrameRun average;
    constexpr LONGLONG kShort = 0x10000, kMiddle = 0x4000;
    if (info.frames == 0 && (info.variableHeader || run.bitrateDiffers) && audioBytes > 0) {
      if (audioBytes <= kShort) {
        const BYTE* bytes = cache.View(audioStart, DWORD(audioBytes));
        if (bytes != nullptr) average = mp3read::WalkFrames(bytes, size_t(audioBytes), 0);
      } else {
        const BYTE* bytes = cache.View(audioStart + audioBytes / 2 - kMiddle / 2, DWORD(kMiddle));
        if (bytes != nullptr) average = mp3read::FindFrameRun(bytes, size_t(kMiddle));
      }
    }
    double bitrate = 0.0;
    bool variable = false;
    if (mp3read::StreamBitrate(info, run, average, audioBytes, bitrate, variable) && bitrate > 0.0 &&
        bitrate < 1e7) {
      values.hasBitrate = true;
      values.bitrate = float(bitrate);
      values.bitrateType = variable ? 1 : 0;
    }
    if (!values.hasLength) {
      const LONGLONG headerFrame = variable ? LONGLONG(info.headerFrameBytes) : 0;
      const LONGLONG length = mp3read::PlayLength(info, audioBytes - headerFrame, variable ? bitrate : 0.0);
      if (length >= 0) {
        values.hasLength = true;
        values.length = length;
      }
    }
  }
  return true;
}
