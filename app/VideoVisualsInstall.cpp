#include "app/VideoVisualsInstall.h"

#include <cstring>
#include <vector>

#include "platform/win32/files/FileSystem.h"
#include "platform/winmm/Mmio.h"
#include "video/VideoSlotRecord.h"

namespace {

const FOURCC kMake = mmioFOURCC('M', 'A', 'K', 'E');
const FOURCC kStup = mmioFOURCC('S', 'T', 'U', 'P');
const FOURCC kSplt = mmioFOURCC('S', 'P', 'L', 'T');
// The track's video slot record.
const FOURCC kAvii = mmioFOURCC('A', 'V', 'I', 'I');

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

}  // namespace

std::unique_ptr<IVideoArrangement> LoadVisualFile(const std::wstring& path) {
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
            visual->SetSlot(track, slot);
          }
        }
        if (mmioAscend(h, &sub, 0) != MMSYSERR_NOERROR) break;
      }
    }
  }
  mmioClose(h, 0);
  if (visual->CountSlots() == 0) return nullptr;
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

void InstallVideoVisualFiles() { SetVideoVisualLoader(&LoadVisualFile); }
