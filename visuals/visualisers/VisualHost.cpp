/*
 * Routes an audio-visualiser slot to whatever draws it. An index above 0 picks a built-in
 * renderer, which draws straight into the slot's frame; index 0 goes to the outside visualiser,
 * which draws into a picture owned by the host that is then stretched over the frame. The outside
 * visualiser is made once, in the constructor, and its picture exists only between SetupOutput and
 * ReleaseOutput, with m_outputReady telling which. Its items become effects whose bits
 * SetSelectedItems switches on and off.
 */
#include "visuals/visualisers/VisualHost.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "video/VideoAudioAnalyzer.h"
#include "video/VideoComposition.h"
#include "video/VideoImageScaler.h"
#include "visuals/effects/VisualEffects.h"
#include "visuals/visualisers/FractalVisualisers.h"
#include "visuals/visualisers/PowerOut.h"
#include "visuals/visualisers/SpectrumVisualisers.h"
#include "visuals/visualisers/VisRenderer.h"

namespace {

IVizmodVisualizer* NoVisualizer() { return nullptr; }
// Holds a callable function at all times, since the setter swaps null for NoVisualizer;
// MakeVisualizer can therefore call it without a test.
std::atomic<VizmodVisualizerFactory> g_factory{&NoVisualizer};

IVizmodVisualizer* MakeVisualizer() { return g_factory.load()(); }

const wchar_t kVisualiserPrefix[] = L"Visualizer - ";                       // 59313
const wchar_t kAudioVisualisation[] = L"Audio-Visualization";               // 59233
const wchar_t kAudioVisualisationEffects[] = L"Audio Visualization Effects";  // 59244
constexpr int kFirstItemKey = 64;
constexpr int kClassicalWidth = 320, kClassicalHeight = 240;

}  // namespace

VizmodVisualizerFactory SetVizmodVisualizerFactory(VizmodVisualizerFactory factory) {
  return g_factory.exchange(factory != nullptr ? factory : &NoVisualizer);
}

int IsVisualizerRegistered() {
  IVizmodVisualizer* visualizer = MakeVisualizer();
  if (visualizer == nullptr) return 0;
  visualizer->Release();
  return 1;
}

// The factory is asked here once, so one installed after the first GetVisualHost call has no
// effect on that host.
CVisualHost::CVisualHost() {
  CreateRenderers();
  m_visualizer = MakeVisualizer();
  if (m_visualizer != nullptr) BuildVisualizerItems();
}

CVisualHost::~CVisualHost() {
  if (m_visualizer != nullptr) {
    ReleaseOutput();
    m_visualizer->Release();
    m_visualizer = nullptr;
  }
}

// m_visualizer needs no test here: m_outputReady becomes 1 only in SetupOutput, which returns
// early without a visualiser.
void CVisualHost::ReleaseOutput() {
  if (m_outputReady == 0) return;
  m_visualizer->ReleaseOutput();
  std::free(m_picture);
  m_picture = nullptr;
  m_outputReady = 0;
  m_selectedItems = 0;
}

BITMAPINFOHEADER* CVisualHost::GetPicture() { return m_visualizer != nullptr && m_outputReady != 0 ? m_picture : nullptr; }

// Only the bits that differ from the kept mask are sent. Going from 0b0011 to 0b0110 switches item
// 0 off and item 2 on and leaves item 1 alone.
void CVisualHost::SetSelectedItems(int mask) {
  for (int bit = 0; bit < 32; ++bit) {
    const uint32_t b = 1u << bit;
    const bool now = (static_cast<uint32_t>(mask) & b) != 0;
    if (now == ((static_cast<uint32_t>(m_selectedItems) & b) != 0) || m_visualizer == nullptr) continue;
    if (!now) m_visualizer->SetItem(bit, 0);
    else if (m_outputReady != 0) m_visualizer->SetItem(bit, 1);
  }
  m_selectedItems = mask;
}

void CVisualHost::SendCommand(int index, int value) {
  if (m_outputReady != 0 && m_visualizer != nullptr) m_visualizer->SetItem(index, value);
}

void CVisualHost::SetupOutput(int width, int height) {
  if (m_visualizer == nullptr || width <= 0 || height <= 0) return;
  ReleaseOutput();
  const int stride = CVisRenderer::StrideOf(width);
  // The header and the pixels share one block. At 320 x 240 a row takes 960 bytes, so the block is
  // 230400 + 40 bytes; a width of 5 needs 15 bytes and is padded to 16.
  const size_t bytes = static_cast<size_t>(stride) * height + sizeof(BITMAPINFOHEADER);
  auto* picture = static_cast<BITMAPINFOHEADER*>(std::calloc(1, bytes));
  if (picture == nullptr) return;
  picture->biSize = sizeof(BITMAPINFOHEADER);
  picture->biWidth = width;
  picture->biHeight = height;
  picture->biPlanes = 1;
  picture->biBitCount = 24;
  picture->biCompression = BI_RGB;
  picture->biSizeImage = static_cast<DWORD>(stride) * static_cast<DWORD>(height);
  m_picture = picture;
  SVizmodOutput output;
  output.width = width;
  output.height = height;
  m_visualizer->SetOutput(&output, 0);
  // The new output starts with every selectable item off, and the kept mask is zeroed to match, so
  // the next SetSelectedItems sends each wanted bit again.
  if (m_itemsBuilt != 0) {
    for (int bit = 0; bit < 32; ++bit)
      if ((static_cast<uint32_t>(m_itemMask) & (1u << bit)) != 0) m_visualizer->SetItem(bit, 0);
    m_selectedItems = 0;
  }
  // Set last, because GetPicture, SendCommand and RenderClassical take it as the sign that
  // m_picture and the output both exist.
  m_outputReady = 1;
}

int CVisualHost::RenderClassical(CVideoAudioAnalyzer* sound) {
  if (m_visualizer == nullptr) return 0;
  // The first call makes the output at the classical size; an output already set up by SetupOutput
  // keeps its own size.
  if (m_outputReady == 0) SetupOutput(kClassicalWidth, kClassicalHeight);
  if (m_outputReady == 0 || sound == nullptr) return 0;
  SVizmodFrame frame;
  int bands = 0, waves = 0;
  sound->GetBandsLeft(&frame.bandsLeft, &bands, 0, 0);
  sound->GetBandsRight(&frame.bandsRight, &bands, 0, 0);
  sound->GetWave8Left(&frame.waveLeft, &waves, 0, 0);
  sound->GetWave8Right(&frame.waveRight, &waves, 0, 0);
  frame.bandCount = bands;
  frame.waveCount = waves;
  frame.pixels = reinterpret_cast<uint8_t*>(m_picture) + sizeof(BITMAPINFOHEADER);
  // Clears the floating-point exception flags left by earlier calculations, so the visualiser
  // starts with none raised.
  std::feclearexcept(FE_ALL_EXCEPT);
  m_visualizer->RenderFrame(&frame, 0);
  return 1;
}

int CVisualHost::BuildVisualizerItems() {
  if (m_visualizer == nullptr || m_itemsBuilt != 0) return 0;
  // Marked before the list is fetched, so a failed or empty list is not asked for a second time.
  m_itemsBuilt = 1;
  int count = 0;
  const SVizmodItem* items = nullptr;
  if (FAILED(m_visualizer->GetItems(&count, &items)) || items == nullptr || count <= 0) return 0;
  // A group lasts for the items its kind 5 entry announces. If item 3 is of kind 5 with parameter
  // 2, group holds keys 68 and 69 and remaining is 2; items 4 and 5, both of kind 3, get that
  // group and count remaining down to 0, after which the group is emptied.
  VidEffKeySet group;
  int remaining = 0;
  int made = 0;
  // Items 32 and later have no bit and no key.
  for (int i = 0; i < count && i < 32; ++i) {
    const SVizmodItem& item = items[i];
    const uint32_t bit = 1u << i;
    const std::wstring name = std::wstring(kVisualiserPrefix) + (item.name != nullptr ? item.name : L"");
    VidEffDesc desc;
    desc.triggerKeys = VidEffKeySet::Bit(kFirstItemKey + i);
    // The description only borrows this text: name lives until the end of this pass of the loop.
    desc.name = name.c_str();
    desc.category = kAudioVisualisation;
    desc.releaseCandidates = group;
    switch (item.kind) {
      case 3:
        // A kind 3 item outside a group takes remaining to -1, which the check at the end of the
        // loop puts back to 0.
        --remaining;
        [[fallthrough]];
      case 2:
        if (new (std::nothrow) CVisualEffect(desc, bit) != nullptr) ++made;
        // The bit is recorded even when the effect could not be allocated, so SetupOutput still
        // switches that item off.
        m_itemMask |= static_cast<int>(bit);
        break;
      case 4:
        // 4096 is 1 << 12, so item 12 alone goes into the effects category, and only when it is of
        // kind 4.
        if (bit == 4096) desc.category = kAudioVisualisationEffects;
        // A negative parameter is raised to 0 first; cast directly, it would become a huge
        // unsigned count.
        if (new (std::nothrow) CMultiVisualEffect(desc, static_cast<uint32_t>(std::max(item.parameter, 0)), i) !=
            nullptr)
          ++made;
        break;
      case 5:
        group = VidEffKeySet();
        // The i + k bound keeps the group within the 32 items that have keys, 64 to 95.
        for (int k = 1; k <= item.parameter && i + k < 32; ++k) group = group | VidEffKeySet::Bit(kFirstItemKey + i + k);
        remaining = item.parameter;
        break;
      default:
        break;
    }
    if (remaining <= 0) {
      remaining = 0;
      group = VidEffKeySet();
    }
  }
  return made;
}

// Each catalogue index from 1 to 10 gets its renderer at index - 1, so the order of these lines
// does not matter.
void CVisualHost::CreateRenderers() {
  m_renderers[kAnalyzer - 1] = std::make_unique<CAnalyzer>();
  m_renderers[kDummy1 - 1] = std::make_unique<CFFTMover>();
  m_renderers[kDummy2 - 1] = std::make_unique<CVisOutText>();
  m_renderers[kSpectrograph - 1] = std::make_unique<CVisSpectro>();
  m_renderers[kFrequencyCircle - 1] = std::make_unique<CVisFFTCircle>();
  m_renderers[kFrequencyLine - 1] = std::make_unique<CFFTLine>();
  m_renderers[kWaveform - 1] = std::make_unique<CWaveRenderer>();
  m_renderers[kSnowflake - 1] = std::make_unique<CSnowflake>();
  m_renderers[kFractalTree - 1] = std::make_unique<CFracTree>();
  m_renderers[kPowermeter - 1] = std::make_unique<CPowerOut>();
}

CVisRenderer* CVisualHost::GetRenderer(int index) const {
  return index >= 1 && index <= kRenderers ? m_renderers[index - 1].get() : nullptr;
}

int CVisualHost::Render(const SVideoSlot& slot, int width, int height, BITMAPINFOHEADER* frame,
                        CVideoAudioAnalyzer* sound) {
  // The classical path does not use the frame or its size: its result stays in m_picture until the
  // caller stretches it.
  if (slot.rendererIndex == kClassical) return RenderClassical(sound);
  CVisRenderer* renderer = GetRenderer(slot.rendererIndex);
  if (renderer == nullptr || frame == nullptr || width <= 0 || height <= 0) return 0;
  uint8_t* pixels = reinterpret_cast<uint8_t*>(frame) + sizeof(BITMAPINFOHEADER);
  const int bytes = CVisRenderer::StrideOf(width) * height;
  // Only the pixels are cleared and the header is left as it was. With keepPicture set, the
  // renderer draws over the previous frame.
  if (slot.keepPicture == 0) std::memset(pixels, 0, static_cast<size_t>(bytes));
  // Set for every frame because slots with the same index share one renderer object. c_str() is
  // not null, so an empty path also replaces the previous slot's text.
  renderer->SetParameters(slot.rendererFlags, slot.rendererPath.c_str());
  renderer->Render(pixels, bytes, width, height, 0, sound);
  return 1;
}

CVisualHost* GetVisualHost() {
  static CVisualHost host;
  return &host;
}

int RenderVisualiserSlot(BITMAPINFOHEADER* frame, int width, int height, SVideoSlot* slot,
                         CVideoAudioAnalyzer* sound) {
  if (slot == nullptr) return 0;
  CVisualHost* host = GetVisualHost();
  // A negative index fails this test, takes the path below and finds no renderer in GetRenderer,
  // so it draws nothing.
  if (slot->rendererIndex > 0) return host->Render(*slot, width, height, frame, sound);
  // The outside visualiser's picture is stretched over the frame by the
  // slot renderer; there is none without it.
  if (host->IsVisualizerCreated() == 0 || host->Render(*slot, width, height, frame, sound) == 0) return 0;
  return StretchVisualiserPicture(host->GetPicture(), frame, width, height);
}

int StretchVisualiserPicture(const BITMAPINFOHEADER* picture, BITMAPINFOHEADER* frame, int width, int height) {
  if (picture == nullptr || frame == nullptr || width <= 0 || height <= 0) return 0;
  if (picture->biWidth <= 0 || picture->biHeight <= 0) return 0;
  // The frame's pixels follow its header: the header is made the frame's
  // own, then the image scaler copies the nearest pixel of the picture for
  // each pixel of the frame over the whole frame.
  *frame = BITMAPINFOHEADER{};
  // The cleared header leaves biCompression at 0, which is BI_RGB, so the fields set here describe
  // a plain 24-bit picture.
  frame->biSize = sizeof(BITMAPINFOHEADER);
  frame->biWidth = width;
  frame->biHeight = height;
  frame->biPlanes = 1;
  frame->biBitCount = 24;
  frame->biSizeImage = static_cast<DWORD>(CVisRenderer::StrideOf(width) * height);
  CVideoImageScaler scaler(frame, picture);
  scaler.m_keepAspect = 0;
  scaler.m_enlargeSmall = 1;
  scaler.m_nearestNeighbour = 1;
  return scaler.Scale();
}
