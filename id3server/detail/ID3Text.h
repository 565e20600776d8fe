#pragma once
// Text and byte helpers of the tag server: the encodings of ID3 frames,
// code pages, synchsafe numbers and unsynchronisation.

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/base/Types.h"
#include "platform/win32/nls/CodePage.h"

namespace OvID3Detail {

// Text encodings (first payload byte of text frames).
enum : BYTE { kLatin1 = 0, kUtf16Bom = 1, kUtf16Be = 2, kUtf8 = 3 };

// Single-byte text in a code page; 1252 is converted here (it is by far the
// most common), 65001 is UTF-8, other pages go through the layer.
std::wstring DecodeCodePage(const BYTE* data, size_t size, UINT codePage);
// Windows-1252 with "?" for what the page cannot hold.
std::string EncodeCp1252(std::wstring_view text);
std::string EncodeUtf8(std::wstring_view text);
// UTF-16 units; pairs of surrogates combine, lone ones become U+FFFD.
std::wstring DecodeUtf16(const BYTE* data, size_t units, bool bigEndian);
void AppendUtf16Le(std::vector<BYTE>& out, std::wstring_view text);
// True for text that is valid UTF-8 and has at least one byte above 0x7F.
bool IsUtf8WithHighBytes(const BYTE* data, size_t size);

// Case-insensitive comparison of wide text (simple case folding).
bool EqualNoCase(std::wstring_view a, std::wstring_view b);

inline DWORD ReadSynchsafe(const BYTE* p) {
  return DWORD(p[0] & 0x7F) << 21 | DWORD(p[1] & 0x7F) << 14 | DWORD(p[2] & 0x7F) << 7 | DWORD(p[3] & 0x7F);
}
inline void WriteSynchsafe(BYTE* p, DWORD value) {
  p[0] = BYTE((value >> 21) & 0x7F);
  p[1] = BYTE((value >> 14) & 0x7F);
  p[2] = BYTE((value >> 7) & 0x7F);
  p[3] = BYTE(value & 0x7F);
}
inline DWORD ReadBigEndian32(const BYTE* p) {
  return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | DWORD(p[3]);
}

// Removes every 0x00 that directly follows 0xFF; returns the new size.
size_t RemoveUnsynchronisation(BYTE* data, size_t size);
// Insertions unsynchronisation needs: after every 0xFF followed by 0x00 or
// by a byte of 0xE0 or above, and after a final 0xFF.
size_t CountUnsynchronisation(const BYTE* data, size_t size);
// Writes the unsynchronised form; `out` holds size + CountUnsynchronisation.
void ApplyUnsynchronisation(const BYTE* data, size_t size, BYTE* out);

// CRC-32 as the ID3v2.4 extended header uses it (ISO 3309, as zlib's).
DWORD Crc32(const BYTE* data, size_t size);

}  // namespace OvID3Detail
