#pragma once
// CVisualHost: the process's one host of the audio visualisers. It owns
// the built-in renderers of the catalogue (indexes 1 to 10) and draws the
// chosen one into an audio-visualiser slot's frame. Index 0 is the outside
// "Classical" visualiser, a COM server this program cannot load: the host
// never creates it, so such frames draw nothing and the renderers alone
// are used. Engine thread only.

#include <cstdint>
#include <memory>

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"

class CVideoAudioAnalyzer;
class CVisRenderer;
struct SVideoSlot;

class CVisualHost {
 public:
  static constexpr int kRenderers = 10;
  // Catalogue indexes.
  enum : int {
    kClassical = 0,
    kAnalyzer = 1,
    kDummy1 = 2,
    kDummy2 = 3,
    kSpectrograph = 4,
    kFrequencyCircle = 5,
    kPowermeter = 6,
    kFrequencyLine = 7,
    kWaveform = 8,
    kSnowflake = 9,
    kFractalTree = 10,
  };

  CVisualHost();
  ~CVisualHost();
  CVisualHost(const CVisualHost&) = delete;
  CVisualHost& operator=(const CVisualHost&) = delete;

  // Draws the slot's renderer into `frame` (a 40-byte header and the
  // pixels of width x height): cleared to black first unless the slot
  // keeps its picture. 1 when a built-in renderer drew; 0 for index 0, an
  // index above 10 or one without a renderer.
  int Render(const SVideoSlot& slot, int width, int height, BITMAPINFOHEADER* frame, CVideoAudioAnalyzer* sound);
  // The outside visualiser's picture: never one here.
  BITMAPINFOHEADER* GetPicture() { return nullptr; }
  int IsVisualizerCreated() const { return 0; }
  // The visual selection's item mask; without the outside visualiser it is
  // only kept.
  void SetSelectedItems(int mask) { m_selectedItems = mask; }
  int GetSelectedItems() const { return m_selectedItems; }
  void SendCommand(int, int) {}
  // A variant of an item of the outside visualiser's list, handed to it
  // only while it runs: never here.
  void SelectVariant(int, uint32_t) {}
  CVisRenderer* GetRenderer(int index) const;

 private:
  void CreateRenderers();

  int m_selectedItems = 0;
  std::unique_ptr<CVisRenderer> m_renderers[kRenderers];
};

// The host (made on first use).
CVisualHost* GetVisualHost();
// The visualiser slot renderer the engine calls for an audio-visualiser
// slot: a built-in renderer through the host; the outside visualiser's
// picture, which never exists here, otherwise. Non-zero when it drew.
int RenderVisualiserSlot(BITMAPINFOHEADER* frame, int width, int height, SVideoSlot* slot,
                         CVideoAudioAnalyzer* sound);
