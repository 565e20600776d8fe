#include "media/Mp3Read.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "media/MpegAudioFrames.h"
#include "media/Mp3Trailer.h"
#include "media/OvID3v2Core.h"
#include "media/detail/TagFileIo.h"

namespace {

// The ID3v2 picture type of the front cover.
constexpr BYTE kFrontCover = 3;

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

// The cover of the tag: its first front cover (picture type 3), else its
// first picture.
void Cover(IOvID3Tag* tag, CTagValues& values) {
  IOvID3Frame* frame = nullptr;
  if (tag->GetFirstFrame(OvID3FrameId("APIC"), &frame) != S_OK) return;
  bool taken = false;
  while (frame != nullptr) {
    void* typed = nullptr;
    if (SUCCEEDED(frame->QueryInterface(IID_IOvID3Frame_Picture, &typed))) {
      auto* picture = static_cast<IOvID3Frame_Picture*>(typed);
      DWORD size = 0;
      const BYTE* bytes = picture->GetPictureData(&size);
      const bool usable = bytes != nullptr && size > 0, front = usable && picture->GetPictureType() == kFrontCover;
      if (usable && (front || !taken)) {
        values.picture.assign(bytes, bytes + size);
        LPCSTR mime = picture->GetMimeType();
        values.pictureMime = mime != nullptr ? mime : "";
        taken = true;
      }
      picture->Release();
      if (front) {
        frame->Release();
        return;
      }
    }
    frame->Release();
    frame = nullptr;
    if (tag->GetNextFrame(OvID3FrameId("APIC"), &frame) != S_OK) break;
  }
}

// The further text frames of an extended record, as the tag holds them;
// the part of a set comes as its numbers ("1/2").
void ExtraFrames(IOvID3Tag* tag, CTagValues& values) {
  for (const char* id : kId3ExtraTextFrames) {
    std::wstring text;
    if (std::strcmp(id, kId3PartOfSetFrame) == 0) {
      auto* numbers = Typed_<IOvID3Frame_Numeric>(tag, kId3PartOfSetFrame, IID_IOvID3Frame_Numeric);
      if (numbers == nullptr) continue;
      DWORD count = 0;
      if (SUCCEEDED(numbers->GetCount(&count)))
        for (DWORD i = 0; i < count; ++i) text += (i > 0 ? L"/" : L"") + std::to_wstring(numbers->GetValue(i));
      numbers->Release();
    } else {
      char frameId[5] = {id[0], id[1], id[2], id[3], 0};
      if (!FirstText(tag, frameId, text)) continue;
    }
    if (!text.empty()) values.extraFrames.emplace_back(id, text);
  }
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
  if (values.wantPicture) {
    Cover(tag, values);
    ExtraFrames(tag, values);
  }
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

// The bit rate and, without a trailer's length, the play length from the
// MPEG audio frames between the ID3v2 tag and the `tail` bytes of trailer
// and ID3v1 at the end.
void ReadStreamValues(CTagReadCache& cache, LONGLONG size, LONGLONG tail, CTagValues& values) {
  // The audio starts behind the ID3v2 tag (header, body, footer).
  LONGLONG start = 0;
  const BYTE* head = cache.View(0, size < 10 ? DWORD(size) : 10);
  if (head != nullptr && size >= 10) start = LONGLONG(mpegaudio::Id3v2TagSize(head, false));
  // The first frame within 64 KiB of it; its first 8 KiB (two frames'
  // worth, usually still in the head block) are tried first.
  LONGLONG span = size - start;
  if (span > 0x10000) span = 0x10000;
  mpegaudio::SStreamInfo info;
  mpegaudio::SFrameRun run;
  for (LONGLONG look : {span < 0x2000 ? span : LONGLONG(0x2000), span}) {
    const BYTE* audio = look > 0 ? cache.View(start, DWORD(look)) : nullptr;
    // The frames behind the first within the bytes already read tell
    // whether the bit rate varies.
    if (audio != nullptr && mpegaudio::FindStream(audio, size_t(look), size_t(look), look < span, info, run)) break;
    if (look == span) break;
  }
  if (info.audioStart >= 0) {
    const LONGLONG audioStart = start + info.audioStart;
    const LONGLONG audioBytes = size - tail - audioStart;
    // A varying rate without a frame count: the mean of all frames of a
    // short stream, of 16 KiB of frames from the middle of a longer one
    // (every frame lasts as long as the others).
    mpegaudio::SFrameRun average;
    constexpr LONGLONG kShort = 0x10000, kMiddle = 0x4000;
    if (info.frames == 0 && (info.variableHeader || run.bitrateDiffers) && audioBytes > 0) {
      if (audioBytes <= kShort) {
        const BYTE* bytes = cache.View(audioStart, DWORD(audioBytes));
        if (bytes != nullptr) average = mpegaudio::WalkFrames(bytes, size_t(audioBytes), 0);
      } else {
        const BYTE* bytes = cache.View(audioStart + audioBytes / 2 - kMiddle / 2, DWORD(kMiddle));
        if (bytes != nullptr) average = mpegaudio::FindFrameRun(bytes, size_t(kMiddle));
      }
    }
    const mpegaudio::SStreamValues stream = mpegaudio::StreamValues(info, run, average, audioBytes);
    if (stream.hasBitrate) {
      values.hasBitrate = true;
      values.bitrate = float(stream.bitrate);
      values.bitrateType = stream.variable ? 1 : 0;
    }
    if (!values.hasLength && stream.length >= 0) {
      values.hasLength = true;
      values.length = stream.length;
    }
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

  ReadStreamValues(cache, size, tail, values);
  return true;
}
