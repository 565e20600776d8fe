/*
 * Cuts one title out of a recording into a file of its own, without encoding again. ExportRegion
 * first settles on a free path, then picks the MP3 or WMA copy by the recording's file type, and
 * after a good copy writes the tags and queues the library scan. The copy helpers answer only true
 * or false, and the message they leave or don't leave in m_strMessage decides between eFailed and
 * eNotWritten. Both delete the target when a copy breaks off, so a half-written title doesn't stay
 * on the disk.
 */
#include "recording/RegionExport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <vector>

#include "conversion/MP3Fraunhofer2009Decoder.h"
#include "conversion/WMVCopy.h"
#include "media/FileInfo.h"
#include "media/WriteContentInfo.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "recording/RegionMetaInfoList.h"
#include "scanning/MediaScanEngine.h"
#include "scanning/OrvelFM.h"
#include "scanning/ScanMessages.h"
#include "webradio/streams/WebRadioID3v2.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// Bytes moved per read and write in CopyMp3Range.
constexpr DWORD kCopyBlock = 16384;

bool Exists(const OvPath& path) { return GetFileAttributesW(path.ToString()) != INVALID_FILE_ATTRIBUTES; }

// Results must stay below 4096 characters including the terminator.
std::wstring Printf(const wchar_t* format, ...) {
  std::vector<wchar_t> buffer(4096);
  va_list args;
  va_start(args, format);
  vswprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  return buffer.data();
}

// Where the regions stored at the end of a recording begin (its length
// without them): the ID3v2 tag with their PRIV frame nearest the end, in
// front of the trailer's mark.
uint64_t AudioEndOf(HANDLE file) {
  LARGE_INTEGER size{};
  // An unreadable size gives the largest offset, and the copy loop then runs until ReadFile
  // reports the end of the file.
  if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) return UINT64_MAX;
  const auto length = static_cast<uint64_t>(size.QuadPart);
  CMP3WebRadioID3v2 tags;
  if (!tags.HasMetaFileBlock(file)) return length;
  // Only the last part of the file is read, and a file shorter than the window is read whole.
  const uint64_t window = std::min<uint64_t>(length, CMP3WebRadioID3v2::kTrailerWindow);
  std::vector<BYTE> tail(static_cast<size_t>(window));
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(length - window);
  DWORD got = 0;
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !ReadFile(file, tail.data(), DWORD(window), &got, nullptr) ||
      got != window)
    return length;
  // Scans backwards, so the tag nearest the end is found first. A hit needs the 10-byte ID3v2
  // header and the first frame's name behind it, hence the 14 bytes. Major versions up to 2 are
  // passed over because their frame names have three letters, not four.
  for (size_t i = tail.size() - CMP3WebRadioID3v2::kMarkerSize; i-- > 0;) {
    if (i + 14 > tail.size() || std::memcmp(&tail[i], "ID3", 3) != 0 || tail[i + 3] <= 2) continue;
    // Turns the index in the window into a file offset: with a length of 1000, a window of 400 and
    // a hit at index 50 the audio ends at 650.
    if (std::memcmp(&tail[i + 10], "PRIV", 4) == 0) return length - window + i;
  }
  return length;
}

}  // namespace

CRegionExport::CRegionExport(CFileInfo* recording, const wchar_t* programName)
    : m_pRecording(recording), m_strProgram(programName != nullptr ? programName : L"") {
  if (m_pRecording != nullptr) m_pRecording->AddRef();
}

CRegionExport::~CRegionExport() {
  if (m_pRecording != nullptr) m_pRecording->Release();
}

std::wstring CRegionExport::GetExportName(const CRegionMetaInfo* region, int number, int count) const {
  if (region == nullptr) return L"unknown.xxx";
  std::wstring base;
  if (!region->author.empty()) {
    base = region->author + L"-" + region->title;
  } else if (region->title.empty()) {
    base = Printf(L"Webradio - %ls", L"unbekannter Titel");
  } else {
    base = region->title;
  }
  // The width comes from the count, not the number, so that the names of one export sort in order:
  // number 3 of 120 gives "003_", number 3 of 5 gives "03_". The defaults of 0 add no prefix.
  if (number > 0 && count > 0) {
    const int width = std::max(2, static_cast<int>(std::log10(static_cast<double>(count) + 1)) + 1);
    base = Printf(L"%0*d_", width, number) + base;
  }
  const bool mp3 = m_pRecording != nullptr && m_pRecording->GetFileType() == CFileInfo::eTypeMp3;
  OvString name((base + (mp3 ? L".mp3" : L".wma")).c_str());
  // Runs last because the artist and title may hold characters a file name can't, such as a slash
  // or a colon.
  OvPath::CorrectPathComponentForFileSystem(name);
  return static_cast<const wchar_t*>(name);
}

int64_t CRegionExport::EndOf(const CRegionMetaInfo* following) const {
  if (following != nullptr) return following->sampleFilePos;
  return m_pRecording != nullptr ? m_pRecording->GetStreamLengthSamples() : 0;
}

std::wstring CRegionExport::FormatSystemError(DWORD code) {
  // Stays an empty text when the system knows no message for the code.
  wchar_t text[4096] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, 4096, nullptr);
  return text;
}

void CRegionExport::SetFailure(const OvPath& path, DWORD error) {
  m_strMessage = Printf(L"Es ist ein Fehler beim Exportieren der Datei '%ls' aufgetreten!\nDie Fehlermeldung ist: %ls",
                        static_cast<const wchar_t*>(path.ToString()), FormatSystemError(error).c_str());
}

int CRegionExport::ExportRegion(const OvPath& target, const CRegionMetaInfo& region, const CRegionMetaInfo* following) {
  m_strMessage.clear();
  OvPath path(target);
  const OvString proposed = target.GetFileName();
  // Suffixes go on the name taken before the loop, so they don't pile up. After the plain name it
  // tries "_0" to "_98", and gives up when "_98" exists too.
  for (int i = 0; Exists(path); ++i) {
    if (i == 99) {
      m_Written = path;
      SetFailure(path, ERROR_FILE_EXISTS);
      return eFailed;
    }
    path.SetFileName(OvString(Printf(L"%ls_%i", static_cast<const wchar_t*>(proposed), i).c_str()));
  }
  // Set before the copy, so that GetWrittenPath names the target of a failed try as well.
  m_Written = path;
  bool copied = false;
  switch (m_pRecording != nullptr ? m_pRecording->GetFileType() : 0) {
    case CFileInfo::eTypeMp3:
      copied = CopyMp3Range(path, region, following);
      break;
    case CFileInfo::eTypeWma:
      copied = CopyWmaRange(path, region, following);
      break;
    default:
      return eNotWritten;
  }
  if (!copied) return m_strMessage.empty() ? eNotWritten : eFailed;
  // Tags go in before the scan is queued, so that the library reads the finished file.
  if (region.HasTags()) WriteTags(path, region);
  QueueLibraryScan(path);
  return eWritten;
}

void CRegionExport::WriteTags(const OvPath& path, const CRegionMetaInfo& region) {
  CFileInfo* record = new CFileInfo();
  record->AddRef();
  // Starts from what the new file already holds, so a field the region leaves empty keeps its
  // value. If the file can't be read, no tags are written.
  if (COrvelFM::GetInstance()->ReadFileInfoFromPath(path.ToString(), *record, 0) == 1) {
    if (!region.album.empty()) record->SetAlbum(region.album.c_str());
    if (!region.author.empty()) record->SetArtist(region.author.c_str());
    if (!region.title.empty()) record->SetTitle(region.title.c_str());
    if (!region.genre.empty()) record->SetGenre(region.genre.c_str());
    if (region.year > 1600 && region.year < 3000) record->SetYear(static_cast<WORD>(region.year));
    record->SetComment(Printf(L"Recorded with %ls", m_strProgram.c_str()).c_str());
    {
      // The writer lets its queued write finish when it goes.
      CWriteContentInfo writer(false, true);
      writer.WriteTags(record, false, true, false);
    }
  }
  record->Release();
}

void CRegionExport::QueueLibraryScan(const OvPath& path) {
  CMediaScanEngine2* engine = nullptr;
  if (!CMediaScanEngine2::GetEngine(&engine) || engine == nullptr) return;
  // Masks the last scan's flags; the two masks differ in the bit 0x08, which is dropped when
  // GetScanAfterImport is true.
  const DWORD mask = CMediaScanEngine2::GetScanAfterImport() ? 0x30 : 0x38;
  engine->AddPathJob(path.ToString(), CMediaScanEngine2::GetLastScanFlags() & mask, 1);
  engine->Release();
}

bool CRegionExport::CopyMp3Range(const OvPath& target, const CRegionMetaInfo& region, const CRegionMetaInfo* following) {
  const OvString source = m_pRecording->GetPath().ToString();
  uint64_t startByte = 0;
  uint64_t endByte = 0;
  {
    // Used only to turn sample positions into byte offsets, and closed before the copy opens the
    // recording itself.
    CMP3Fraunhofer2009PosDecoder decoder(source);
    if (decoder.Open(0, FALSE, 0) != 0) return false;
    startByte = decoder.SampleToByteOffset(static_cast<ULONGLONG>(region.sampleFilePos));
    // The last title runs to the end of the file.
    endByte = following != nullptr ? decoder.SampleToByteOffset(static_cast<ULONGLONG>(following->sampleFilePos))
                                   : UINT64_MAX;
    decoder.Close();
  }
  // CREATE_NEW fails if the name was taken since ExportRegion looked, so an existing file isn't
  // overwritten.
  HANDLE out = CreateFileW(target.ToString(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  HANDLE in = CreateFileW(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) {
    CloseHandle(out);
    DeleteFileW(target.ToString());
    return false;
  }
  // The last title ends where the file's audio does: the regions stored
  // behind it stay the recording's.
  if (following == nullptr) endByte = AudioEndOf(in);
  DWORD error = 0;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(startByte);
  if (!SetFilePointerEx(in, at, nullptr, FILE_BEGIN)) error = GetLastError();
  std::vector<BYTE> block(kCopyBlock);
  // The comparison keeps the unsigned subtraction from wrapping when the end isn't behind the
  // start.
  uint64_t left = endByte > startByte ? endByte - startByte : 0;
  while (error == 0 && left > 0) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<uint64_t>(kCopyBlock, left));
    if (!ReadFile(in, block.data(), want, &got, nullptr)) {
      error = GetLastError();
      break;
    }
    // The end of the file ends the copy without an error, which an end offset of UINT64_MAX
    // depends on.
    if (got == 0) break;
    DWORD written = 0;
    if (!WriteFile(out, block.data(), got, &written, nullptr) || written != got) {
      // A short write may set no error code, so a general write fault stands in to keep the loop's
      // error check working.
      error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
      break;
    }
    left -= got;
  }
  // Both handles must be closed before the delete below, as the target was opened without delete
  // sharing.
  CloseHandle(in);
  CloseHandle(out);
  if (error != 0) {
    DeleteFileW(target.ToString());
    SetFailure(target, error);
    return false;
  }
  return true;
}

bool CRegionExport::CopyWmaRange(const OvOSAL::OvPath& target, const CRegionMetaInfo& region,
                                 const CRegionMetaInfo* following) {
  // Turns samples at 44100 per second into units of 100 nanoseconds: 441000 samples become
  // 100000000, which is ten seconds.
  const auto start = static_cast<LONGLONG>(static_cast<double>(region.sampleFilePos) * 10000000.0 / 44100.0);
  const auto end = static_cast<LONGLONG>(static_cast<double>(EndOf(following)) * 10000000.0 / 44100.0);
  const LONGLONG length = end > start ? end - start : 0;
  CWMVCopy copier;
  const HRESULT result =
      copier.Copy(m_pRecording->GetPath().ToString(), target.ToString(), start, length, FALSE);
  // Leaves no message, so ExportRegion answers eNotWritten.
  if (result < 0) {
    if (Exists(target)) DeleteFileW(target.ToString());
    return false;
  }
  return true;
}
