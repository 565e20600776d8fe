#pragma once
// Layout of the 1328-byte exchange record in which player arrangements keep
// their files, and the little-endian and text helpers that write it.
//
// Text fields hold text in the ANSI code page (CP_ACP), zero-terminated
// within the field and cut to the field's size minus one byte; characters
// the code page lacks become '?'.

#include <cstring>
#include <string>

#include "platform/win32/base/Types.h"

namespace media_detail {

namespace exchange {
constexpr size_t kSize = 1328;
constexpr size_t kName = 0;             // 260
constexpr size_t kPath = 260;           // 260
constexpr size_t kVolumeBlock = 520;    // 60: name 32, serial 4, zero 16, fs name 8
constexpr size_t kVolumeName = 520;     // 32
constexpr size_t kSerial = 552;         // 4
constexpr size_t kFileSystem = 572;     // 8
constexpr size_t kFileType = 580;       // 4
constexpr size_t kDisplayTitle = 584;   // 260
constexpr size_t kLengthMs = 844;       // 4
constexpr size_t kContent = 848;        // 132
constexpr size_t kLoudness = 984;       // float
constexpr size_t kFlags = 988;          // 4
constexpr size_t kTempo = 992;          // double
constexpr size_t kStart = 1000;         // u32 samples
constexpr size_t kEnd = 1004;           // u32 samples
constexpr size_t kItemPath = 1008;      // 260
constexpr size_t kStoredLength = 1268;  // u32 samples, read by arrangements only
constexpr size_t kBitrate = 1280;       // float
constexpr size_t kBitrateType = 1284;   // 4
constexpr size_t kExtraDuration = 1288; // u32 samples
constexpr size_t kRemovable = 1292;     // bit 0
constexpr size_t kStation = 1296;       // 4
constexpr size_t kStreamType = 1300;    // 4
constexpr size_t kInMarker = 1304;      // i64 samples
constexpr size_t kPlayEnd = 1312;       // i64 samples
constexpr size_t kLengthSamples = 1320; // i64 samples
constexpr size_t kTextField = 260;
}  // namespace exchange

namespace content_block {
constexpr size_t kSize = 132;
constexpr size_t kTitle = 0, kArtist = 31, kAlbum = 62, kYear = 93, kComment = 98, kGenre = 130;
constexpr size_t kTextField = 31, kYearField = 5, kCommentField = 32;
}  // namespace content_block

inline DWORD ReadU32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}
inline void WriteU32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
inline ULONGLONG ReadU64(const BYTE* p) { return static_cast<ULONGLONG>(ReadU32(p)) | static_cast<ULONGLONG>(ReadU32(p + 4)) << 32; }
inline void WriteU64(BYTE* p, ULONGLONG v) {
  WriteU32(p, static_cast<DWORD>(v));
  WriteU32(p + 4, static_cast<DWORD>(v >> 32));
}
inline WORD ReadU16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
inline void WriteU16(BYTE* p, WORD v) { p[0] = static_cast<BYTE>(v); p[1] = static_cast<BYTE>(v >> 8); }
inline float ReadF32(const BYTE* p) { DWORD v = ReadU32(p); float f; std::memcpy(&f, &v, 4); return f; }
inline void WriteF32(BYTE* p, float f) { DWORD v; std::memcpy(&v, &f, 4); WriteU32(p, v); }
inline double ReadF64(const BYTE* p) { ULONGLONG v = ReadU64(p); double d; std::memcpy(&d, &v, 8); return d; }
inline void WriteF64(BYTE* p, double d) { ULONGLONG v; std::memcpy(&v, &d, 8); WriteU64(p, v); }

// ANSI text into a zero-filled field of `fieldBytes` bytes. Returns the
// number of characters written.
size_t WriteFieldText(BYTE* field, size_t fieldBytes, const wchar_t* text);
// The text of a field up to its first zero byte or its end.
std::wstring ReadFieldText(const BYTE* field, size_t fieldBytes);

}  // namespace media_detail
