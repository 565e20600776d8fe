#pragma once
// The engine's own arrangement of a built-in visualiser: one active
// audio-visualiser slot (slot 16, as the engine's own visuals use) that
// shows the chosen renderer. The engine follows it whenever the playing
// deck brings no video of its own.

#include <string>

#include "video/VideoComposition.h"

class CVisualiserArrangement : public IVideoArrangement {
 public:
  static constexpr int kSlot = 16;
  CVisualiserArrangement(int rendererIndex, DWORD rendererFlags);
  int GetSlotKind(int slot) override { return slot == kSlot ? kVideoKind : 0; }
  int GetSlotUsed(int slot) override { return slot == kSlot ? 1 : 0; }
  SVideoSlot* GetVideoSlot(int slot) override { return slot == kSlot ? &m_slot : nullptr; }
  int64_t GetPlayPositionSamples() override { return 0; }
  int GetPlayState() override { return 0; }
  std::wstring GetFilePath() override { return m_path; }
  SVideoSlot& Slot() { return m_slot; }

 private:
  SVideoSlot m_slot;
  std::wstring m_path;
};
