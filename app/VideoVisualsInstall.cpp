#include "app/VideoVisualsInstall.h"

#include <cstring>
#include <vector>

#include "config/ProgramPath.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/winmm/Mmio.h"
#include "playback/ArrangementFile.h"
#include "video/VideoSlotRecord.h"

namespace {

const FOURCC kMake = mmioFOURCC('M', 'A', 'K', 'E');
const FOURCC kStup = mmioFOURCC('S', 'T', 'U', 'P');
const FOURCC kSplt = mmioFOURCC('S', 'P', 'L', 'T');
// The track's video slot record, its file record and its effect
// parameters.
const FOURCC kAvii = mmioFOURCC('A', 'V', 'I', 'I');
const FOURCC kFmfi = mmioFOURCC('F', 'M', 'F', 'I');
const FOURCC kAvif = mmioFOURCC('A', 'V', 'I', 'F');
constexpr DWORD kFileRecordBytes = 1328;
constexpr DWORD kParameterHeaderBytes = 20;

// The track record's fields a visual needs: the used word and the kind
// (3: video), as the arrangement's track chunk stores them.
constexpr int kTrackBytes = 644;
constexpr int kTrackUsed = 0;
constexpr int kTrackType = 568;
constexpr int32_t kTrackVideo = 3;
// A slot record is never longer than the largest block (ten full lists).
constexpr DWORD kLargestRecord = 280 + 10 * 36 + 856;

int32_t IntAt(const std::vector<uint8_t>& bytes, int at) {
  int32_t v = 0;
  if (at + 4 <= static_cast<int>(bytes.size())) std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

std::vector<wchar_t> Name(const std::wstring& path) {
  std::vector<wchar_t> name(path.begin(), path.end());
  name.push_back(0);
  return name;
}

bool ReadChunk(HMMIO h, const MMCKINFO& chunk, std::vector<uint8_t>& out, DWORD largest) {
  out.assign(std::min(chunk.cksize, largest), 0);
  return out.empty() || mmioRead(h, reinterpret_cast<HPSTR>(out.data()), LONG(out.size())) == LONG(out.size());
}

bool WriteChunk(HMMIO h, FOURCC id, const void* data, LONG size) {
  MMCKINFO chunk{};
  chunk.ckid = id;
  if (mmioCreateChunk(h, &chunk, 0) != MMSYSERR_NOERROR) return false;
  if (size > 0 && mmioWrite(h, static_cast<const char*>(data), size) != size) return false;
  return mmioAscend(h, &chunk, 0) == MMSYSERR_NOERROR;
}

// The parameter chunk: a header of five ints (header size, entry count,
// track, a value, data length) and the entries' bytes at the header's
// size. Null when the chunk is not the track's or its entries do not read.
std::unique_ptr<VidEffParamList> ReadParameters(HMMIO h, const MMCKINFO& chunk, int track) {
  int32_t header[5] = {};
  if (chunk.cksize <= kParameterHeaderBytes ||
      mmioRead(h, reinterpret_cast<HPSTR>(header), LONG(kParameterHeaderBytes)) != LONG(kParameterHeaderBytes))
    return nullptr;
  const uint32_t headerSize = uint32_t(header[0]);
  const uint32_t count = uint32_t(header[1]);
  const uint32_t length = uint32_t(header[4]);
  if (headerSize < kParameterHeaderBytes || headerSize >= chunk.cksize || header[2] != track ||
      length > chunk.cksize - headerSize || count == 0 || count > length / 16)
    return nullptr;
  const LONG data = LONG(chunk.dwDataOffset + headerSize);
  if (mmioSeek(h, data, SEEK_SET) != data) return nullptr;
  std::vector<uint8_t> bytes(length);
  if (mmioRead(h, reinterpret_cast<HPSTR>(bytes.data()), LONG(length)) != LONG(length)) return nullptr;
  auto list = std::make_unique<VidEffParamList>();
  if (!list->ReadFromBuffer(count, length, bytes.data())) return nullptr;
  return list;
}

// A text field of the file record, in the ANSI code page as the record
// keeps it, up to its first zero or its end.
std::wstring FieldText(const std::vector<uint8_t>& record, size_t at, size_t bytes) {
  size_t length = 0;
  while (length < bytes && record[at + length] != 0) ++length;
  if (length == 0) return std::wstring();
  const char* text = reinterpret_cast<const char*>(record.data() + at);
  const int n = MultiByteToWideChar(CP_ACP, 0, text, int(length), nullptr, 0);
  std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, int(length), wide.data(), n);
  return wide;
}

// The video file of a track's file record (its path, else its display
// path), resolved inside the folder.
std::wstring TrackFile(const std::vector<uint8_t>& record, const std::wstring& folder) {
  if (record.size() < kFileRecordBytes) return std::wstring();
  std::wstring named = FieldText(record, 260, 260);
  if (named.empty()) named = FieldText(record, 1008, 260);
  std::wstring resolved;
  if (named.empty() || !arrangement::ResolveTrackPath(folder, named, resolved)) return std::wstring();
  return resolved;
}

}  // namespace

std::unique_ptr<IVideoArrangement> LoadVisualFile(const std::wstring& path, const std::wstring& programFolder) {
  const std::wstring folder =
      programFolder.empty() ? std::wstring(static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"")))
                            : programFolder;
  std::wstring files[IVideoArrangement::kSlots];
  std::unique_ptr<VidEffParamList> lists[IVideoArrangement::kSlots];
  std::vector<wchar_t> name = Name(path);
  HMMIO h = mmioOpenW(name.data(), nullptr, MMIO_READ);
  if (h == nullptr) return nullptr;
  auto visual = std::make_unique<CVisualFileArrangement>(path);
  MMCKINFO form{};
  form.fccType = kMake;
  if (mmioDescend(h, &form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR) {
    MMCKINFO list{};
    list.fccType = kStup;
    if (mmioDescend(h, &list, &form, MMIO_FINDLIST) == MMSYSERR_NOERROR) {
      int track = -1;
      bool video = false;
      MMCKINFO sub{};
      while (mmioDescend(h, &sub, &list, 0) == MMSYSERR_NOERROR) {
        std::vector<uint8_t> bytes;
        if (sub.ckid == kSplt) {
          ++track;
          video = ReadChunk(h, sub, bytes, kTrackBytes) && IntAt(bytes, kTrackType) == kTrackVideo &&
                  IntAt(bytes, kTrackUsed) != 0;
        } else if (sub.ckid == kFmfi && video && track < IVideoArrangement::kSlots) {
          if (ReadChunk(h, sub, bytes, kFileRecordBytes)) {
            bytes.resize(kFileRecordBytes, 0);
            files[track] = TrackFile(bytes, folder);
          }
        } else if (sub.ckid == kAvif && video && track < IVideoArrangement::kSlots) {
          lists[track] = ReadParameters(h, sub, track);
        } else if (sub.ckid == kAvii && video && track < IVideoArrangement::kSlots) {
          SVideoSlotRecord record;
          if (ReadChunk(h, sub, bytes, kLargestRecord) &&
              ReadVideoSlotRecord(bytes.data(), static_cast<int>(bytes.size()), &record) != 0) {
            SVideoSlot slot;
            SlotFromRecord(record, &slot);
            // Sources are opened anew: the slot starts without one.
            slot.source = SVideoSlotSource();
            slot.noSource = 0;
            slot.effectLayerId = 0;
            slot.flags2 |= kVideoSlotActive;
            slot.effectParameters = nullptr;
            visual->SetSlot(track, slot);
          }
        }
        if (mmioAscend(h, &sub, 0) != MMSYSERR_NOERROR) break;
      }
    }
  }
  mmioClose(h, 0);
  if (visual->CountSlots() == 0) return nullptr;
  for (int n = 0; n < IVideoArrangement::kSlots; ++n) {
    SVideoSlot* slot = visual->GetVideoSlot(n);
    if (slot == nullptr) continue;
    // A picture-file slot of a visual plays its file as a video source: the
    // visual brings no picture stream of its own.
    if (!files[n].empty() && (slot->flags1 & (kVideoSlotAviFile | kVideoSlotDirectShow)) != 0) {
      slot->flags1 = (slot->flags1 & ~kVideoSlotAviFile) | kVideoSlotDirectShow;
      visual->SetSlotFile(n, files[n]);
    }
    if (lists[n]) visual->SetSlotParameters(n, std::move(lists[n]));
  }
  return visual;
}

bool WriteVisualFile(const std::wstring& path, const SVideoSlot* const* slots) {
  if (slots == nullptr) return false;
  std::vector<wchar_t> name = Name(path);
  HMMIO h = mmioOpenW(name.data(), nullptr, MMIO_CREATE | MMIO_WRITE);
  if (h == nullptr) return false;
  bool ok = true;
  MMCKINFO form{};
  form.fccType = kMake;
  MMCKINFO list{};
  list.fccType = kStup;
  ok = mmioCreateChunk(h, &form, MMIO_CREATERIFF) == MMSYSERR_NOERROR &&
       mmioCreateChunk(h, &list, MMIO_CREATELIST) == MMSYSERR_NOERROR;
  for (int n = 0; ok && n < IVideoArrangement::kSlots; ++n) {
    uint8_t track[kTrackBytes] = {};
    const SVideoSlot* slot = slots[n];
    if (slot != nullptr) {
      const int32_t used = 1;
      std::memcpy(track + kTrackUsed, &used, 4);
      std::memcpy(track + kTrackType, &kTrackVideo, 4);
    }
    ok = WriteChunk(h, kSplt, track, kTrackBytes);
    if (ok && slot != nullptr) {
      SVideoSlotRecord record;
      RecordFromSlot(*slot, &record);
      const std::vector<uint8_t> block = WriteVideoSlotRecord(record);
      ok = WriteChunk(h, kAvii, block.data(), LONG(block.size()));
    }
  }
  ok = ok && mmioAscend(h, &list, 0) == MMSYSERR_NOERROR && mmioAscend(h, &form, 0) == MMSYSERR_NOERROR;
  const bool closed = mmioClose(h, 0) == MMSYSERR_NOERROR;
  if (ok && closed) return true;
  DeleteFileW(name.data());
  return false;
}

namespace {
std::unique_ptr<IVideoArrangement> LoadFromProgramFolder(const std::wstring& path) { return LoadVisualFile(path); }
}  // namespace

void InstallVideoVisualFiles() { SetVideoVisualLoader(&LoadFromProgramFolder); }
