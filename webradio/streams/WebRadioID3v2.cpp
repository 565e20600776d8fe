/*
 * Builds, finds, reads and rewrites the ID3v2 tags of recorded MP3 files through a Win32 file
 * handle. Small string helpers assemble a block as tag header, PRIV frame and marker, which is
 * then appended in one write. Reading goes the other way: the marker is checked first, then the
 * file's tail is searched backwards for the tag, and the text up to its zero goes to the list's
 * XML loader. Nothing is kept between calls; the only shared state is the file itself, whose
 * position these calls move.
 */
#include "webradio/streams/WebRadioID3v2.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"

namespace {

bool Length(HANDLE file, int64_t& length) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) return false;
  length = size.QuadPart;
  return true;
}

bool Seek(HANDLE file, int64_t position) {
  LARGE_INTEGER to{};
  to.QuadPart = position;
  return ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

bool Tell(HANDLE file, int64_t& position) {
  LARGE_INTEGER zero{}, at{};
  if (!::SetFilePointerEx(file, zero, &at, FILE_CURRENT)) return false;
  position = at.QuadPart;
  return true;
}

// A short read counts as failure, so true means that the whole buffer is filled.
bool ReadAt(HANDLE file, int64_t position, void* buffer, DWORD length) {
  if (!Seek(file, position)) return false;
  DWORD read = 0;
  return ::ReadFile(file, buffer, length, &read, nullptr) && read == length;
}

bool Write(HANDLE file, const void* data, DWORD length) {
  DWORD written = 0;
  return ::WriteFile(file, data, length, &written, nullptr) && written == length;
}

bool WriteAtEnd(HANDLE file, const std::string& bytes) {
  LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(file, zero, nullptr, FILE_END)) return false;
  return Write(file, bytes.data(), DWORD(bytes.size()));
}

void PutBigEndian(std::string& out, uint32_t value) {
  out += char((value >> 24) & 0xFF);
  out += char((value >> 16) & 0xFF);
  out += char((value >> 8) & 0xFF);
  out += char(value & 0xFF);
}

uint32_t GetBigEndian(const BYTE* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// `size` counts what follows the ten header bytes, not the header itself. Behind "ID3" come
// version 4, revision 0 and empty flags.
std::string TagHeader(uint32_t size) {
  std::string header = "ID3";
  header += '\x04';
  header += '\0';
  header += '\0';
  PutBigEndian(header, CMP3WebRadioID3v2::ToSynchsafe(size));
  return header;
}

// `id` must have four characters, or the header is not ten bytes long. The size covers the body
// alone and is synchsafe, as ID3v2.4 asks; the two zero bytes are the frame's flags.
std::string Frame(const char* id, const std::string& body) {
  std::string frame = id;
  PutBigEndian(frame, CMP3WebRadioID3v2::ToSynchsafe(uint32_t(body.size())));
  frame += std::string(2, '\0');
  return frame + body;
}

// A text frame in UTF-8 (encoding 3); nothing for an empty text.
void PutText(std::string& frames, const char* id, const std::wstring& text) {
  if (text.empty()) return;
  frames += Frame(id, std::string(1, '\x03') + sonvera::win32::WideToUtf8(text));
}

// The list's XML with its terminating zero.
std::string TrailerText(const CWebRadioMetaInfoList& list) {
  std::string text = list.SaveXml();
  text += '\0';
  return text;
}

// The last bytes of the file, at most the trailer window; `start` gets
// their file offset.
bool ReadTail(HANDLE file, std::vector<BYTE>& tail, int64_t& start) {
  int64_t length = 0;
  if (!Length(file, length)) return false;
  const int64_t take = std::min<int64_t>(length, CMP3WebRadioID3v2::kTrailerWindow);
  start = length - take;
  tail.resize(size_t(take));
  return take == 0 || ReadAt(file, start, tail.data(), DWORD(take));
}

// Where in `tail` the block's tag starts: the tag nearest the end of the
// file whose first frame is PRIV (a leading tag may hold a PRIV frame too,
// and the block's own text may hold the frame's name). npos when none.
size_t FindBlockTag(const std::vector<BYTE>& tail) {
  // More than 20 bytes must be left from `at` on: two headers of ten bytes and at least one of
  // text, so ReadMetaTrailer can index the text's first byte. Versions up to 2 are passed over, as
  // their frame names have three letters.
  for (size_t at = tail.size(); at-- > 0;) {
    if (tail.size() - at <= 20) continue;
    if (std::memcmp(&tail[at], "ID3", 3) != 0 || tail[at + 3] <= 2) continue;
    if (std::memcmp(&tail[at + 10], "PRIV", 4) == 0) return at;
  }
  return std::string::npos;
}

}  // namespace

// Spreads 28 bits over four bytes of seven bits each, so that no byte of a size has its top bit
// set: 257 (0x101) becomes 0x201. Higher bits are dropped, so a size must stay below 268435456.
uint32_t CMP3WebRadioID3v2::ToSynchsafe(uint32_t x) {
  return (x & 0x7F) | ((x & 0x3F80) << 1) | ((x & 0x1FC000) << 2) | ((x & 0xFE00000) << 3);
}

// The reverse of ToSynchsafe: 0x201 gives 1 + 0x100 = 257. The top bit of each byte is ignored.
uint32_t CMP3WebRadioID3v2::FromSynchsafe(uint32_t x) {
  return (x & 0x7F) | ((x >> 1) & 0x3F80) | ((x >> 2) & 0x1FC000) | ((x >> 3) & 0xFE00000);
}

uint32_t CMP3WebRadioID3v2::SwapBytes32(uint32_t x) {
  return ((x & 0xFF) << 24) | ((x & 0xFF00) << 8) | ((x >> 8) & 0xFF00) | ((x >> 24) & 0xFF);
}

void CMP3WebRadioID3v2::SeekTo(HANDLE file, int64_t position) {
  if (file != nullptr && file != INVALID_HANDLE_VALUE && position >= 0) Seek(file, position);
}

// `header` needs at least eight writable bytes. The size is replaced in machine order, so a second
// call on the same bytes would misread it. Size bytes 00 00 02 01 become 257 for version 4
// (synchsafe) and 513 otherwise (plain).
bool CMP3WebRadioID3v2::IsPrivFrame(BYTE* header, bool version4) {
  if (header == nullptr || std::memcmp(header, "PRIV", 4) != 0) return false;
  uint32_t size = GetBigEndian(header + 4);
  if (version4) size = FromSynchsafe(size);
  std::memcpy(header + 4, &size, 4);
  return true;
}

// The tag's size takes in the frame with its ten-byte header but not the marker, which lies behind
// the tag.
std::string CMP3WebRadioID3v2::MakeTrailer(const CWebRadioMetaInfoList& list) {
  const std::string frame = Frame("PRIV", TrailerText(list));
  return TagHeader(uint32_t(frame.size())) + frame + std::string(kMarker, kMarkerSize);
}

// An entry without texts and with a year of 0 or less gives a bare ten-byte header of size 0.
std::string CMP3WebRadioID3v2::MakeTag(const CWebRadioMetaInfo& info) {
  std::string frames;
  if (info.year > 0) PutText(frames, "TDRC", std::to_wstring(info.year));
  PutText(frames, "TALB", info.album);
  PutText(frames, "TPE1", info.author);
  PutText(frames, "TIT2", info.title);
  PutText(frames, "TCON", info.genre);
  return TagHeader(uint32_t(frames.size())) + frames;
}

// True says only that the file ends with the marker; the callers still have to find the tag in
// front of it.
bool CMP3WebRadioID3v2::HasMetaTrailer(HANDLE file) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) return false;
  int64_t length = 0;
  // With fewer than 14 bytes the offset of the marker would be negative.
  if (!Length(file, length) || length <= 13) return false;
  char end[kMarkerSize];
  if (!ReadAt(file, length - kMarkerSize, end, kMarkerSize)) return false;
  return std::memcmp(end, kMarker, kMarkerSize) == 0;
}

bool CMP3WebRadioID3v2::ReadMetaTrailer(HANDLE file, CWebRadioMetaInfoList& list) {
  list.RemoveAll();
  if (!HasMetaTrailer(file)) return false;
  std::vector<BYTE> tail;
  int64_t start = 0;
  if (!ReadTail(file, tail, start)) return false;
  const size_t at = FindBlockTag(tail);
  if (at == std::string::npos) return false;
  BYTE header[10];
  std::memcpy(header, &tail[at + 10], 10);
  // Called for the size conversion alone, since FindBlockTag has already matched the name.
  IsPrivFrame(header, tail[at + 3] == 4);
  uint32_t frameSize = 0;
  std::memcpy(&frameSize, header + 4, 4);
  // The text ends at its zero, and never beyond the frame or the block.
  const size_t begin = at + 20;
  const size_t limit = std::min<size_t>(tail.size(), begin + frameSize);
  const BYTE* first = &tail[begin];
  const BYTE* zero = std::find(first, static_cast<const BYTE*>(tail.data() + limit), BYTE(0));
  const std::string text(reinterpret_cast<const char*>(first), size_t(zero - first));
  return list.LoadXml(text);
}

bool CMP3WebRadioID3v2::AppendMetaTrailer(HANDLE file, const CWebRadioMetaInfoList& list) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) return false;
  return WriteAtEnd(file, MakeTrailer(list));
}

bool CMP3WebRadioID3v2::UpdateMetaTrailer(HANDLE file, const CWebRadioMetaInfoList& list) {
  if (!HasMetaTrailer(file)) return false;
  const std::string text = TrailerText(list);
  const uint32_t n = uint32_t(text.size());
  int64_t remembered = 0;
  Tell(file, remembered);
  std::vector<BYTE> tail;
  int64_t start = 0;
  if (!ReadTail(file, tail, start)) return false;
  const int64_t length = start + int64_t(tail.size());
  const size_t tag = FindBlockTag(tail);
  if (tag == std::string::npos) return false;
  const size_t at = tag + 10;  // the PRIV frame
  const int64_t p = start + int64_t(at);
  // The size is stored big-endian, so it is swapped into machine order (little-endian here) before
  // it is decoded.
  const uint32_t oldSize = FromSynchsafe(SwapBytes32([&] {
    uint32_t stored = 0;
    std::memcpy(&stored, &tail[at + 4], 4);
    return stored;
  }()));
  // The bytes behind the frame header up to the end of the file, marker included. For an old text
  // of 100 bytes `w` is 114: a new text of 60 is padded to 100 and the length stays, while one of
  // 130 gives a body of 144 bytes and the file grows by 30.
  const int64_t w = length - p - 10;
  const uint32_t s = std::max(oldSize, n);
  BYTE header[10];
  std::memcpy(header, &tail[at], 10);
  const uint32_t stored = SwapBytes32(ToSynchsafe(s));
  std::memcpy(header + 4, &stored, 4);
  // The body below needs no seek, because writing the header leaves the file position right behind
  // it.
  if (!Seek(file, p) || !Write(file, header, 10)) return false;
  std::string body = text;
  if (w - int64_t(kMarkerSize) > int64_t(n)) body.resize(size_t(w - kMarkerSize), '\0');
  body.append(kMarker, kMarkerSize);
  if (!Write(file, body.data(), DWORD(body.size()))) return false;
  // A frame that grew makes its tag larger too (the frame follows the
  // tag header directly).
  if (s > oldSize) {
    std::string size;
    // The tag also counts the frame's ten header bytes, so a frame of 130 gives 140. The size
    // field is the last four bytes of the tag header, hence `p - 4`.
    PutBigEndian(size, ToSynchsafe(s + 10));
    if (!Seek(file, p - 4) || !Write(file, size.data(), 4)) return false;
  }
  SeekTo(file, remembered);
  return true;
}

// The tag lands at the end of the file, so it leads the file only if it is written before any
// audio.
bool CMP3WebRadioID3v2::WriteTag(HANDLE file, const CWebRadioMetaInfo& info) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) return false;
  return WriteAtEnd(file, MakeTag(info));
}
