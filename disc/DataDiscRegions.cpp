/*
 * Copies one stretch of a recording into a WAV file of its own and then turns the region's record
 * into that file's record. RenderRegionToFile converts the markers to a frame range, has Target
 * find a free name and writes the header before the samples, since the data size is known from the
 * range. The samples follow in chunks through one buffer. The record is touched only after the
 * whole file is written, and a failed write removes the file, so a caller can go on with the old
 * region.
 */
#include "disc/DataDiscRegions.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "conversion/ACMFile.h"
#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"

namespace datadisc {

namespace {

constexpr DWORD kChunkFrames = 0x4000;

// Low byte first whatever the machine's own order, as RIFF wants it: 44100 (0xAC44) becomes 44 AC
// 00 00.
void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

// The canonical 44-byte header of 44.1 kHz 16-bit stereo PCM.
std::vector<std::uint8_t> WavHeader(std::uint32_t dataBytes) {
  std::vector<std::uint8_t> h(44, 0);
  std::copy_n("RIFF", 4, h.begin());
  // The RIFF size counts all that follows its own first 8 bytes: 36 more header bytes and the
  // samples.
  Put32(&h[4], 36 + dataBytes);
  std::copy_n("WAVEfmt ", 8, h.begin() + 8);
  Put32(&h[16], 16);
  Put16(&h[20], 1);
  Put16(&h[22], 2);
  Put32(&h[24], 44100);
  Put32(&h[28], 44100 * 4);
  Put16(&h[32], 4);
  Put16(&h[34], 16);
  std::copy_n("data", 4, h.begin() + 36);
  Put32(&h[40], dataBytes);
  return h;
}

// WriteFile may take less than it is offered, so the loop goes on from what was written. A call
// that writes nothing counts as failure, otherwise the loop would never end.
bool WriteAll(HANDLE file, const std::uint8_t* data, std::size_t bytes) {
  while (bytes > 0) {
    DWORD written = 0;
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(bytes, 1 << 20));
    if (!WriteFile(file, data, n, &written, nullptr) || written == 0) return false;
    data += written;
    bytes -= written;
  }
  return true;
}

std::wstring Target(const CFileInfo& record, const std::wstring& folder) {
  const OvOSAL::OvPath recording(record.GetItemPath());
  OvOSAL::OvString part = record.GetTitle();
  if (part.IsEmpty()) part = record.GetPath().GetFileName();
  OvOSAL::OvString name = recording.GetFileName() + L"." + part;
  // Corrected before the folder is put in front, so that only the name can change and not the
  // folder's backslashes.
  OvOSAL::OvPath::CorrectPathComponentForFileSystem(name);
  std::wstring base = folder;
  if (!base.empty() && base.back() != L'\\') base += L'\\';
  base += static_cast<const wchar_t*>(name);
  std::wstring path = base + L".wav";
  // Tries "x.wav", "x (2).wav", "x (3).wav" until a name has no attributes; a folder of that name
  // counts as taken too.
  for (int n = 2; GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; ++n)
    path = base + L" (" + std::to_wstring(n) + L").wav";
  return path;
}

}  // namespace

bool RenderRegionToFile(CFileInfo& record, const std::wstring& folder, std::wstring& error) {
  if (!record.IsRegion()) {
    error = L"kein Bereich";
    return false;
  }
  const std::wstring recording = static_cast<const wchar_t*>(record.GetItemPath());
  CACMFile source;
  if (source.Open(0, recording.c_str()) != CACMFile::eOk || source.GetLengthInFrames() == 0) {
    error = L"Die Datei \"" + recording + L"\" ist nicht lesbar.";
    return false;
  }
  const std::uint64_t length = source.GetLengthInFrames();
  const std::uint64_t first =
      std::min<std::uint64_t>(length, static_cast<std::uint64_t>(std::max<LONGLONG>(0, CStreamInfo::TimeToSamples(record.GetInMarker()))));
  // An out marker of 0 or less means the end of the recording. With 441000 frames, an in marker at
  // frame 88200 and no out marker, 352800 frames are written.
  std::uint64_t last = record.GetOutMarker() > 0
                           ? static_cast<std::uint64_t>(std::max<LONGLONG>(0, CStreamInfo::TimeToSamples(record.GetOutMarker())))
                           : length;
  // An out marker before the in marker gives an empty range, and so a file with a header only. The
  // clamp needs first <= length, which the min above ensures.
  last = std::clamp<std::uint64_t>(last, first, length);
  const std::uint64_t frames = last - first;
  // The header's sizes have 32 bits, and the RIFF size is 36 more than the data.
  if (frames * CACMFile::kFrameBytes > 0xFFFFFFFFull - 36) {
    error = L"Der Bereich ist zu lang f\u00fcr eine WAV-Datei.";
    return false;
  }
  const std::wstring target = Target(record, folder);
  // CREATE_NEW fails when the name was taken since Target looked, so no existing file is
  // overwritten.
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = L"Die Datei \"" + target + L"\" kann nicht geschrieben werden.";
    return false;
  }
  const auto header = WavHeader(static_cast<std::uint32_t>(frames * CACMFile::kFrameBytes));
  bool ok = WriteAll(file, header.data(), header.size());
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kChunkFrames) * CACMFile::kFrameBytes);
  for (std::uint64_t at = first; ok && at < last;) {
    const DWORD n = static_cast<DWORD>(std::min<std::uint64_t>(kChunkFrames, last - at));
    std::fill(buffer.begin(), buffer.end(), 0);
    // A source that holds less than it announced gives silence for the rest.
    if (source.ReadFrames(at, n, buffer.data()) > 1) std::fill(buffer.begin(), buffer.end(), 0);
    ok = WriteAll(file, buffer.data(), static_cast<std::size_t>(n) * CACMFile::kFrameBytes);
    at += n;
  }
  // The file was opened without sharing, so it must be closed before DeleteFileW can remove it.
  CloseHandle(file);
  source.Close();
  if (!ok) {
    DeleteFileW(target.c_str());
    error = L"Die Datei \"" + target + L"\" kann nicht geschrieben werden.";
    return false;
  }
  // The changes are made on a copy that starts with the region's tags and goes back into the
  // record as a whole.
  CFileInfo rendered(&record);
  rendered.SetKindFlags(static_cast<BYTE>(rendered.GetKindFlags() & ~CFileInfo::eKindRegion));
  rendered.SetPathText(target.c_str());
  rendered.SetFileType(CFileInfo::eTypeWav);
  record.CopyFrom(&rendered);
  return true;
}

}  // namespace datadisc
