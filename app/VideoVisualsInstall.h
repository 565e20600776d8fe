#pragma once
// The visual files (".vis") of the video engine: arrangement files (a RIFF
// form "MAKE" with a "STUP" list) whose video tracks carry their video slot
// records, the video file they play and their effect parameters. The
// engine's visual list loads them through the loader installed here; each
// video track becomes a slot of the engine's own arrangement.

#include <memory>
#include <string>

#include "video/VideoComposition.h"
#include "visuals/effects/VidEff.h"

// The engine's own arrangement of a visual file.
class CVisualFileArrangement : public IVideoArrangement {
 public:
  explicit CVisualFileArrangement(std::wstring path) : m_path(std::move(path)) {}
  int GetSlotKind(int slot) override { return Valid(slot) ? m_kinds[slot] : 0; }
  int GetSlotUsed(int slot) override { return Valid(slot) && m_kinds[slot] == kVideoKind ? 1 : 0; }
  SVideoSlot* GetVideoSlot(int slot) override { return GetSlotUsed(slot) != 0 ? &m_slots[slot] : nullptr; }
  int64_t GetPlayPositionSamples() override { return 0; }
  int GetPlayState() override { return 0; }
  std::wstring GetFilePath() override { return m_path; }
  std::wstring GetSlotFilePath(int slot) override { return GetSlotUsed(slot) != 0 ? m_files[slot] : std::wstring(); }
  void SetSlot(int slot, const SVideoSlot& record) {
    if (!Valid(slot)) return;
    m_slots[slot] = record;
    m_kinds[slot] = kVideoKind;
  }
  // The slot's video file (a full path) and its effect parameters, which
  // the slot's record then points to.
  void SetSlotFile(int slot, std::wstring path) {
    if (Valid(slot)) m_files[slot] = std::move(path);
  }
  void SetSlotParameters(int slot, std::unique_ptr<VidEffParamList> list) {
    if (!Valid(slot)) return;
    m_parameters[slot] = std::move(list);
    m_slots[slot].effectParameters = m_parameters[slot].get();
  }
  int CountSlots() const {
    int n = 0;
    for (int kind : m_kinds) n += kind == kVideoKind;
    return n;
  }

 private:
  static bool Valid(int slot) { return slot >= 0 && slot < kSlots; }
  std::wstring m_path;
  SVideoSlot m_slots[kSlots];
  int m_kinds[kSlots] = {};
  std::wstring m_files[kSlots];
  std::unique_ptr<VidEffParamList> m_parameters[kSlots];
};

// Reads a visual file: every used video track with a slot record the
// record's version accepts becomes an active slot, with the video file its
// file record names (a relative path is the program folder's, or
// `programFolder`'s when one is given; one that climbs out of it names no
// file) and the effect parameters of its parameter chunk. Null when the
// file is no arrangement file or holds no such track.
std::unique_ptr<IVideoArrangement> LoadVisualFile(const std::wstring& path,
                                                  const std::wstring& programFolder = std::wstring());
// Writes the used video slots of `slots` (24, null entries skipped) as a
// visual file; false when it could not be written (nothing is left).
bool WriteVisualFile(const std::wstring& path, const SVideoSlot* const* slots);
// Installs LoadVisualFile as the engine's visual loader.
void InstallVideoVisualFiles();
