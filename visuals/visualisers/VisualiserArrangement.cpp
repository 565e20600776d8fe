#include "visuals/visualisers/VisualiserArrangement.h"

CVisualiserArrangement::CVisualiserArrangement(int rendererIndex, DWORD rendererFlags) {
  m_slot.flags1 = kVideoSlotVisualiser;
  m_slot.flags2 = kVideoSlotActive;
  m_slot.rendererIndex = rendererIndex;
  m_slot.rendererFlags = rendererFlags;
  // A path of its own per renderer: a change of renderer is a change of
  // what the engine follows.
  m_path = L"Visualizer " + std::to_wstring(rendererIndex);
}
