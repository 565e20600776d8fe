#include "appgui/detail/PlaylistEntryRecord.h"

#include <cstring>

namespace appgui_detail {

namespace {

struct TextField {
  size_t lengthAt;  // offset of the DWORD length
  size_t textAt;    // offset of the units
  size_t capacity;  // in UTF-16 units
};

constexpr TextField kPath{8, 48, 1024};
constexpr TextField kTitle{12, 2096, 512};
constexpr TextField kArtist{16, 3120, 512};
constexpr TextField kAlbum{20, 4144, 512};
constexpr TextField kGenre{24, 5168, 128};
constexpr size_t kDurationAt = 28, kTrackAt = 32, kYearAt = 36, kSizeAt = 40;
static_assert(kGenre.textAt + 2 * kGenre.capacity <= kPlaylistEntryRecordSize);

DWORD U32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
ULONGLONG U64(const BYTE* p) { return ULONGLONG(U32(p)) | ULONGLONG(U32(p + 4)) << 32; }
void PutU32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}
void PutU64(BYTE* p, ULONGLONG v) {
  PutU32(p, DWORD(v));
  PutU32(p + 4, DWORD(v >> 32));
}

// Strict UTF-16LE: no zero unit, no lone surrogate.
bool ReadText(const BYTE* data, const TextField& f, bool isPath, std::wstring* out) {
  const DWORD length = U32(data + f.lengthAt);
  if (length > f.capacity || (isPath && length == 0)) return false;
  std::wstring text;
  text.reserve(length);
  const BYTE* p = data + f.textAt;
  for (DWORD i = 0; i < length; ++i) {
    const char32_t u = char32_t(p[2 * i]) | char32_t(p[2 * i + 1]) << 8;
    char32_t c = u;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= length) return false;
      const char32_t low = char32_t(p[2 * i + 2]) | char32_t(p[2 * i + 3]) << 8;
      if (low < 0xDC00 || low > 0xDFFF) return false;
      c = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    }
    if (c == 0 || (isPath && (c < 0x20 || c == 0x7F))) return false;
    text.push_back(static_cast<wchar_t>(c));
  }
  *out = std::move(text);
  return true;
}

bool WriteText(BYTE* data, const TextField& f, const std::wstring& text) {
  std::vector<char16_t> units;
  for (wchar_t wc : text) {
    const auto c = static_cast<char32_t>(wc);
    if (c >= 0x10000) {
      if (c > 0x10FFFF) return false;
      units.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(char16_t(c));
    }
  }
  if (units.size() > f.capacity) return false;
  PutU32(data + f.lengthAt, DWORD(units.size()));
  for (size_t i = 0; i < units.size(); ++i) {
    data[f.textAt + 2 * i] = BYTE(units[i]);
    data[f.textAt + 2 * i + 1] = BYTE(units[i] >> 8);
  }
  return true;
}

}  // namespace

bool ReadPlaylistEntryRecord(const BYTE* data, size_t size, PlaylistEntryRecord* out) {
  if (data == nullptr || out == nullptr || size != kPlaylistEntryRecordSize) return false;
  if (U32(data) != kPlaylistEntryRecordVersion || U32(data + 4) != kPlaylistEntryRecordSize) return false;
  PlaylistEntryRecord r;
  if (!ReadText(data, kPath, true, &r.path) || !ReadText(data, kTitle, false, &r.title) ||
      !ReadText(data, kArtist, false, &r.artist) || !ReadText(data, kAlbum, false, &r.album) ||
      !ReadText(data, kGenre, false, &r.genre))
    return false;
  const auto track = static_cast<LONG>(U32(data + kTrackAt));
  const auto year = static_cast<LONG>(U32(data + kYearAt));
  if (track < 0 || track > 32767 || year < 0 || year > 9999) return false;
  r.durationMs = U32(data + kDurationAt);
  r.trackNumber = track;
  r.year = year;
  r.fileSize = U64(data + kSizeAt);
  *out = std::move(r);
  return true;
}

bool WritePlaylistEntryRecord(const PlaylistEntryRecord& record, std::vector<BYTE>* out) {
  if (out == nullptr) return false;
  std::vector<BYTE> bytes(kPlaylistEntryRecordSize, 0);
  BYTE* data = bytes.data();
  PutU32(data, kPlaylistEntryRecordVersion);
  PutU32(data + 4, kPlaylistEntryRecordSize);
  if (!WriteText(data, kPath, record.path) || !WriteText(data, kTitle, record.title) ||
      !WriteText(data, kArtist, record.artist) || !WriteText(data, kAlbum, record.album) ||
      !WriteText(data, kGenre, record.genre))
    return false;
  PutU32(data + kDurationAt, record.durationMs);
  PutU32(data + kTrackAt, DWORD(record.trackNumber));
  PutU32(data + kYearAt, DWORD(record.year));
  PutU64(data + kSizeAt, record.fileSize);
  *out = std::move(bytes);
  return true;
}

}  // namespace appgui_detail
