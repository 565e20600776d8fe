#include "media/Mp3Trailer.h"

#include "media/StreamInfo.h"
#include "media/detail/Genres.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "media/detail/RiffFile.h"
#include "media/detail/TagFileIo.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/nls/CodePage.h"

using media_detail::CTagFile;

namespace {


constexpr UINT kCodePageUtf8 = 65001;

void PutLe32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}
void PutLe64(BYTE* p, ULONGLONG v) {
  for (int i = 0; i < 8; ++i) p[i] = BYTE(v >> (8 * i));
}
DWORD ReadLe32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
ULONGLONG ReadLe64(const BYTE* p) { return ULONGLONG(ReadLe32(p)) | ULONGLONG(ReadLe32(p + 4)) << 32; }

// Stored files count samples at 44.1 kHz: samples = 100-ns × 0.00441.
LONGLONG TimeToSamples(LONGLONG time) { return LONGLONG(double(time) * 0.00441); }
LONGLONG SamplesToTime(LONGLONG samples) { return samples * 100000 / 441; }

// Kind flags of a record that gets no trailer: a region record, and a file
// with regions in the library.
constexpr BYTE kKindRegionRecord = 0x20;
constexpr BYTE kKindFileHasRegions = 0x40;

int CommentLength(const BYTE* block) { return block[125] != 0 ? 30 : 28; }

}  // namespace

LPCWSTR GenreName(int index) { return media_detail::StandardGenreName(index); }

WORD GenreNumber(LPCWSTR name) { return media_detail::StandardGenreNumber(name); }

bool IsUtf8Field(const BYTE* bytes, int length, bool& valid) {
  if (length <= 0 || bytes[0] == 0) return false;
  bool multi = false;
  int i = 0;
  while (i < length && bytes[i] != 0) {
    BYTE lead = bytes[i++];
    int follow = 0;
    if (lead < 0x80) continue;
    if (lead < 0xC0 || lead >= 0xF8) {
      valid = false;
      return false;
    }
    follow = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    for (int k = 0; k < follow; ++k) {
      if (i >= length || bytes[i] < 0x80 || bytes[i] > 0xBF) {
        valid = false;
        return false;
      }
      ++i;
    }
    multi = true;
  }
  return multi;
}

bool IsUtf8Block(const BYTE* block) {
  bool valid = true;
  bool any = false;
  any |= IsUtf8Field(block + 3, 30, valid);
  any |= IsUtf8Field(block + 33, 30, valid);
  any |= IsUtf8Field(block + 63, 30, valid);
  any |= IsUtf8Field(block + 93, 4, valid);
  any |= IsUtf8Field(block + 97, CommentLength(block), valid);
  return valid && any;
}

std::wstring DecodeField(const BYTE* bytes, int length, UINT codePage) {
  std::string raw(reinterpret_cast<const char*>(bytes), size_t(length));
  raw.resize(std::strlen(raw.c_str()));
  std::wstring text;
  if (codePage == kCodePageUtf8) {
    text = sonvera::win32::Utf8ToWide(raw);
  } else if (!raw.empty()) {
    int chars = MultiByteToWideChar(codePage, 0, raw.data(), int(raw.size()), nullptr, 0);
    if (chars > 0) {
      text.resize(size_t(chars));
      MultiByteToWideChar(codePage, 0, raw.data(), int(raw.size()), text.data(), chars);
    }
  }
  size_t first = 0;
  while (first < text.size() && std::iswspace(text[first])) ++first;
  size_t last = text.size();
  while (last > first && std::iswspace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

void EncodeField(BYTE* buffer, const std::wstring& text, int length) {
  std::string utf8 = sonvera::win32::WideToUtf8(text);
  size_t n = utf8.size() < size_t(length) ? utf8.size() : size_t(length);
  std::memcpy(buffer, utf8.data(), n);
  if (n < size_t(length)) {
    buffer[n] = 0;
    return;
  }
  if (utf8.size() > size_t(length) && (BYTE(utf8[size_t(length)]) & 0xC0) == 0x80) {
    // The cut splits a character: drop it from its lead byte on.
    int at = length - 1;
    while (at >= 0 && (buffer[at] & 0xC0) == 0x80) --at;
    if (at >= 0) std::memset(buffer + at, 0, size_t(length - at));
  }
}

bool ReadId3v1(CTagValues& values, const BYTE* block) {
  values.ClearContent();
  if (block == nullptr || std::memcmp(block, "TAG", 3) != 0) return false;
  UINT codePage = IsUtf8Block(block) ? kCodePageUtf8 : CP_ACP;
  std::wstring text = DecodeField(block + 3, 30, codePage);
  if (!text.empty()) values.SetTitle(text);
  text = DecodeField(block + 33, 30, codePage);
  if (!text.empty()) values.SetArtist(text);
  text = DecodeField(block + 63, 30, codePage);
  if (!text.empty()) values.SetAlbum(text);
  text = DecodeField(block + 93, 4, codePage);
  if (!text.empty()) {
    long year = std::wcstol(text.c_str(), nullptr, 10);
    if (year != 0) {
      values.SetYear(WORD(year));
      values.yearOnly = true;
    }
  }
  text = DecodeField(block + 97, CommentLength(block), codePage);
  if (!text.empty()) values.SetComment(text);
  if (LPCWSTR genre = GenreName(block[127])) {
    values.SetGenre(genre);
    values.genreNumber = block[127];
  }
  if (block[125] == 0 && block[126] != 0) values.SetTrack(block[126]);
  return true;
}

int ReadQuibChunk(LPCWSTR wavPath, BYTE* buffer) {
  using media_detail::CRiffFile;
  using media_detail::MakeFourCC;
  using media_detail::RiffChunkInfo;
  if (wavPath == nullptr || buffer == nullptr) return -1;
  CRiffFile mmio;
  if (!mmio.OpenRead(wavPath)) return -1;
  mmio.Seek(0, 0);
  RiffChunkInfo riff;
  riff.fccType = MakeFourCC('W', 'A', 'V', 'E');
  if (mmio.Descend(riff, nullptr, CRiffFile::kFindRiff) != CRiffFile::kOk) return 0;
  int result = 0;
  for (;;) {
    RiffChunkInfo chunk;
    if (mmio.Descend(chunk, &riff, 0) != CRiffFile::kOk) break;
    if (chunk.ckid == MakeFourCC('q', 'u', 'i', 'b')) {
      BYTE copy[Mp3TrailerLayout::kQuibSize];
      LONG want = chunk.cksize < DWORD(Mp3TrailerLayout::kQuibSize) ? LONG(chunk.cksize) : Mp3TrailerLayout::kQuibSize;
      LONG got = mmio.Read(copy, want);
      if (got == Mp3TrailerLayout::kQuibSize) {
        std::memcpy(buffer, copy, Mp3TrailerLayout::kQuibSize);
        result = Mp3TrailerLayout::kQuibSize;
      }
    }
    if (mmio.Ascend(chunk) != CRiffFile::kOk) break;
  }
  return result;
}

namespace {

// Where a new trailer starts in a file of `size` bytes: over an old ORVL
// block (with the ID3v1 block behind it) or an ID3v1 block alone, else at
// the end. A new chunk-copy block also takes the place of the old one in
// front of the ORVL block (the block's size field says it is there), so
// writing again from a source does not leave a copy per write in the audio.
bool FindTrailerStart(CTagFile& file, LONGLONG size, bool replaceChunkCopy, LONGLONG& start) {
  start = size;
  if (size < 256) return true;
  BYTE last[256];
  if (!file.Seek(size - 256) || file.Read(last, 256) != 256) return false;
  const BYTE* orvl = nullptr;
  if (std::memcmp(last, "ORVL", 4) == 0) {
    start = size - 256;
    orvl = last;
  } else if (std::memcmp(last + 128, "ORVL", 4) == 0) {
    start = size - 128;
    orvl = last + 128;
  } else if (std::memcmp(last + 128, "TAG", 3) == 0) {
    start = size - 128;
  }
  constexpr LONGLONG kCopy = Mp3TrailerLayout::kChunkCopySize;
  if (!replaceChunkCopy || orvl == nullptr || ReadLe32(orvl + 36) != DWORD(kCopy) || start < kCopy) return true;
  BYTE head[8];
  if (!file.Seek(start - kCopy) || file.Read(head, 8) != 8) return false;
  if (std::memcmp(head, "ORVM", 4) == 0 && ReadLe32(head + 4) == DWORD(Mp3TrailerLayout::kQuibSize)) start -= kCopy;
  return true;
}

}  // namespace

bool WriteTrailer(LPCWSTR path, const CTagValues& values, LPCWSTR sourceWav) {
  if ((values.kindFlags & (kKindRegionRecord | kKindFileHasRegions)) != 0 || path == nullptr || *path == 0) return false;
  const std::wstring target = path;
  CTagFile file;
  if (!file.Open(target, CTagFile::eRead)) return false;
  LONGLONG size = file.Size();
  if (size < 0) return false;
  BYTE quib[Mp3TrailerLayout::kQuibSize];
  bool chunkCopy = sourceWav != nullptr && ReadQuibChunk(sourceWav, quib) == Mp3TrailerLayout::kQuibSize;
  LONGLONG start = 0;
  if (!FindTrailerStart(file, size, chunkCopy, start)) return false;

  std::vector<BYTE> trailer;
  if (chunkCopy) {
    BYTE block[Mp3TrailerLayout::kChunkCopySize] = {'O', 'R', 'V', 'M'};
    PutLe32(block + 4, Mp3TrailerLayout::kQuibSize);
    std::memcpy(block + 8, quib, sizeof quib);
    trailer.insert(trailer.end(), block, block + sizeof block);
  }
  BYTE orvl[128] = {'O', 'R', 'V', 'L'};
  LONGLONG length = values.endless ? CStreamInfo::kEndlessLength : values.length;
  LONGLONG samples = TimeToSamples(length);
  PutLe64(orvl + 4, ULONGLONG(samples));
  double tempo = values.tempo;
  std::memcpy(orvl + 12, &tempo, 8);
  PutLe32(orvl + 20, DWORD(TimeToSamples(values.start) * 4));
  PutLe32(orvl + 24, DWORD(TimeToSamples(values.end) * 4));
  PutLe32(orvl + 28, DWORD(samples));
  PutLe32(orvl + 32, DWORD(TimeToSamples(values.extraDuration)));
  PutLe32(orvl + 36, chunkCopy ? DWORD(Mp3TrailerLayout::kChunkCopySize) : 0);
  trailer.insert(trailer.end(), orvl, orvl + sizeof orvl);

  bool hasYear = values.HasCompleteDate() && values.year <= 9999;
  bool anyField = values.hasTitle || values.hasArtist || values.hasAlbum || hasYear || values.hasComment ||
                  values.hasTrack;
  if (anyField || values.genreNumber != 0xFFFF) {
    BYTE v1[128] = {'T', 'A', 'G'};
    if (values.hasTitle) EncodeField(v1 + 3, values.title, 30);
    if (values.hasArtist) EncodeField(v1 + 33, values.artist, 30);
    if (values.hasAlbum) EncodeField(v1 + 63, values.album, 30);
    if (hasYear) {
      char year[8];
      std::snprintf(year, sizeof year, "%u", unsigned(values.year));
      std::memcpy(v1 + 93, year, std::strlen(year) < 4 ? std::strlen(year) : 4);
    }
    if (values.hasComment) EncodeField(v1 + 97, values.comment, 28);
    v1[125] = 0;
    if (values.hasTrack) v1[126] = BYTE(values.track);
    // A missing genre is 255, the ID3v1 "none" (3 would claim "Dance").
    v1[127] = values.genreNumber == 0xFFFF ? 255 : BYTE(values.genreNumber);
    trailer.insert(trailer.end(), v1, v1 + sizeof v1);
  }

  // The file is written anew beside itself and then put in its place.
  std::wstring temp;
  if (!media_detail::MakeSiblingTempPath(target, temp)) return false;
  CTagFile out;
  bool ok = out.Open(temp, CTagFile::eCreate) && file.Seek(0) && media_detail::CopyBytes(file, out, ULONGLONG(start)) &&
            out.Write(trailer.data(), DWORD(trailer.size())) == trailer.size() && out.Flush();
  out.Close();
  file.Close();
  if (!ok) {
    DeleteFileW(temp.c_str());
    return false;
  }
  return media_detail::ReplaceWithTemp(temp, target);
}

bool ReadTrailer(LPCWSTR path, CTagValues& values) {
  if (path == nullptr) return false;
  CTagFile file;
  if (!file.Open(path, CTagFile::eRead)) return false;
  LONGLONG size = file.Size();
  BYTE last[256];
  if (size < 256 || !file.Seek(size - 256) || file.Read(last, 256) != 256) return false;
  return ReadTrailerBytes(last, values);
}

bool ReadTrailerBytes(const BYTE* last, CTagValues& values) {
  const BYTE* block = nullptr;
  if (std::memcmp(last, "ORVL", 4) == 0)
    block = last;
  else if (std::memcmp(last + 128, "ORVL", 4) == 0)
    block = last + 128;
  if (block != nullptr) {
    ULONGLONG length64 = ReadLe64(block + 4);
    if (length64 != 0) {
      values.length = LONGLONG(DWORD(length64)) * 10000;
      values.hasLength = true;
    }
    DWORD samples = ReadLe32(block + 28);
    if (samples != 0) {
      values.length = SamplesToTime(LONGLONG(samples));
      values.hasLength = true;
    }
    values.extraDuration = SamplesToTime(LONGLONG(ReadLe32(block + 32)));
  }
  return ReadId3v1(values, last + 128);
}
