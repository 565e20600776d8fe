#pragma once
// CVisualHost: the process's one host of the audio visualisers. It owns
// the built-in renderers of the catalogue (indexes 1 to 10) and draws the
// chosen one into an audio-visualiser slot's frame. Index 0 is the outside
// "Classical" visualiser, an in-process COM server of another maker. No
// outside code is loaded here: its factory makes none unless one is
// installed, so such frames draw nothing, it lists no items (keys 64 to 95
// select nothing) and the renderers alone are used. Engine thread only.

#include <cstdint>
#include <memory>

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"

class CVideoAudioAnalyzer;
class CVisRenderer;
struct SVideoSlot;

// The records the outside visualiser takes: its output (0, 0, 2, width,
// height, 24, 0, 0, 0), one frame's sound and picture, and its items.
struct SVizmodOutput {
  int32_t reserved0 = 0, reserved1 = 0, kind = 2, width = 0, height = 0, bits = 24, reserved2 = 0, reserved3 = 0,
          reserved4 = 0;
};
struct SVizmodFrame {
  int32_t size = 40;
  const uint8_t* waveLeft = nullptr;
  const uint8_t* waveRight = nullptr;
  int32_t waveCount = 0;
  const uint8_t* bandsLeft = nullptr;
  const uint8_t* bandsRight = nullptr;
  int32_t bandCount = 0;
  uint8_t* pixels = nullptr;
};
struct SVizmodItem {
  int32_t kind = 0;
  int32_t parameter = 0;
  const wchar_t* name = nullptr;
};

// The outside visualiser's interface, in the order the host uses it.
class IVizmodVisualizer {
 public:
  virtual ULONG Release() = 0;
  virtual HRESULT RenderFrame(const SVizmodFrame* frame, int reserved) = 0;
  virtual HRESULT ReleaseOutput() = 0;
  virtual HRESULT SetOutput(const SVizmodOutput* output, int reserved) = 0;
  virtual HRESULT GetItems(int* count, const SVizmodItem** list) = 0;
  virtual HRESULT SetItem(int index, int value) = 0;

 protected:
  virtual ~IVizmodVisualizer() = default;
};

// Makes the outside visualiser, or null when it is not there (the only
// answer unless a factory is installed). Null puts the default back.
using VizmodVisualizerFactory = IVizmodVisualizer* (*)();
VizmodVisualizerFactory SetVizmodVisualizerFactory(VizmodVisualizerFactory factory);
// 1 when one instance of the outside visualiser could be made (and was let
// go again). Nothing is registered when it cannot.
int IsVisualizerRegistered();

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

  // Makes the renderers and the outside visualiser (when there is one)
  // with its items.
  CVisualHost();
  ~CVisualHost();
  CVisualHost(const CVisualHost&) = delete;
  CVisualHost& operator=(const CVisualHost&) = delete;

  // Draws the slot's renderer into `frame` (a 40-byte header and the
  // pixels of width x height): cleared to black first unless the slot
  // keeps its picture. 1 when a built-in renderer drew; 0 for index 0, an
  // index above 10 or one without a renderer.
  int Render(const SVideoSlot& slot, int width, int height, BITMAPINFOHEADER* frame, CVideoAudioAnalyzer* sound);
  // The outside visualiser's picture once its output is set up, else null.
  BITMAPINFOHEADER* GetPicture();
  int IsVisualizerCreated() const { return m_visualizer != nullptr ? 1 : 0; }
  int IsOutputReady() const { return m_outputReady; }
  // Switches the outside visualiser's items to the bits of `mask` (an item
  // is switched on only once the output is ready); the mask is kept.
  void SetSelectedItems(int mask);
  int GetSelectedItems() const { return m_selectedItems; }
  int GetItemMask() const { return m_itemMask; }
  // A command to the outside visualiser while its output is ready.
  void SendCommand(int index, int value);
  // A variant of an item of the outside visualiser's list.
  void SelectVariant(int item, uint32_t variant) { SendCommand(item, static_cast<int>(variant)); }
  CVisRenderer* GetRenderer(int index) const;
  // The outside visualiser's frame from the sound (320 x 240); 1 when it
  // drew.
  int RenderClassical(CVideoAudioAnalyzer* sound);
  // The outside visualiser's output at that size (again).
  void SetupOutput(int width, int height);
  // The effects of the outside visualiser's items (once, after it was
  // made): "Visualizer - " and the item's name on key 64 + index; plain
  // items (kinds 2 and 3) select their bit, multi-variant items (kind 4)
  // step through their variants, a group (kind 5) makes the next items
  // release each other. The number of effects made.
  int BuildVisualizerItems();

 private:
  void CreateRenderers();
  void ReleaseOutput();

  BITMAPINFOHEADER* m_picture = nullptr;
  int m_outputReady = 0;
  IVizmodVisualizer* m_visualizer = nullptr;
  int m_itemsBuilt = 0;
  int m_itemMask = 0;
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
// The outside visualiser's picture stretched over the frame (a 40-byte
// header and the pixels of width x height); 1 when it drew.
int StretchVisualiserPicture(const BITMAPINFOHEADER* picture, BITMAPINFOHEADER* frame, int width, int height);
