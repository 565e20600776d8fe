/*
 * Sends audio blocks through a chain of DirectShow plug-in filters wired between a source and a
 * sink filter. Each CDirectXEffect owns one FilterGraph, whose nodes each hold a plug-in's filter,
 * pins and property page. A block passes from Calc through ProcessBuffer to ProcessDxBlock, which
 * starts a stopped graph or pushes the block through a running one in place. Changes to the chain
 * follow a fixed order: HoldForChange stops the graph, the nodes are altered, Reconnect wires the
 * pins anew and EndChange lifts the hold. Nothing restarts the graph at that point; the next audio
 * block does.
 */
#include "effects/DirectXEffect.h"

#include <algorithm>
#include <cstring>

#include "effects/DxInlineFilters.h"
#include "effects/EffectBlockBuffer.h"
#include "effects/DxPlugInRegistry.h"
#include "platform/com/ComApi.h"
#include "platform/com/Malloc.h"
#include "platform/dshow/DShowUtil.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/user/Cursor.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"

namespace {

// Only one graph processes at a time.
std::recursive_mutex g_dxLock;

// A full chunk is 8000 stereo or 16000 mono float frames, so cutting a block here does not split a
// frame.
constexpr DWORD kChunkBytes = 64000;

// Takes the pointer by reference and clears it, so a second call on the same pointer does nothing.
template <class T>
void SafeRelease(T*& object) {
  if (object) {
    object->Release();
    object = nullptr;
  }
}

void SetFloatFormat(WAVEFORMATEX& format, bool mono) {
  format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  format.nChannels = mono ? 1 : 2;
  format.nSamplesPerSec = 44100;
  format.wBitsPerSample = 32;
  format.nBlockAlign = WORD(format.nChannels * 4);
  // Depends on the block alignment set just before: stereo gives 8 bytes a frame and 352800 bytes
  // a second.
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  format.cbSize = 0;
}

PlugInRegistry& Registry() { return PlugInRegistry::Instance(); }

}  // namespace

std::atomic<int> CDirectXEffect::s_living{0};
std::atomic<bool> CDirectXEffect::s_registryBuilt{false};

// ---- PInNode --------------------------------------------------------------------------------

bool PInNode::FindPins() {
  // Takes the first input pin and the first output pin listed after it. Each pin from Next carries
  // a reference: the two that are kept hold on to theirs until the node is removed, the others are
  // released at once.
  IEnumPins* pins = nullptr;
  if (!filter || FAILED(filter->EnumPins(&pins)) || !pins)
    return false;
  IPin* pin = nullptr;
  ULONG fetched = 0;
  while (pins->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
    PIN_DIRECTION direction{};
    pin->QueryDirection(&direction);
    if (direction == PINDIR_INPUT && !inputPin) {
      inputPin = pin;
    } else if (direction == PINDIR_OUTPUT && !outputPin && inputPin) {
      outputPin = pin;
    } else {
      pin->Release();
    }
    pin = nullptr;
  }
  pins->Release();
  if (!outputPin) {
    // The output pin may come before the input pin in the enumeration.
    IPin* free = nullptr;
    if (GetUnconnectedOutputPin(filter, &free) == 0)
      outputPin = free;
  }
  return inputPin && outputPin;
}

int PInNode::LookUpRegistryIndex() {
  // Index 1 is the fallback for a class id the registry does not find, the same value
  // GetSelectedPlugIn reports for an empty chain.
  int index = 1;
  if (Registry().FindPlugInByClsid(clsid, &index) != 0)
    index = 1;
  registryIndex = index;
  return index;
}

namespace {

// The presets interface a plug-in may offer beside its pages.
SONVERA_GUID(IID_DxPlugInPresets, 0x36A22460, 0x0CC9, 0x11D0, 0x85, 0x74, 0x00, 0xA0, 0xC9, 0x05, 0x39, 0x12);

}  // namespace

// Replaces the node's page with the one `step` places from the current page; 0 makes the current
// one. Page numbers start at 1: with three pages, page 1 and step 1 give page 2, element 1 of the
// list. The old page is let go first, so after a failure the node has no page.
HRESULT PInNode::CreatePropertyPage(int step) {
  if (page != nullptr) {
    page->Deactivate();
    page->Release();
    page = nullptr;
  }
  if (filter == nullptr) return E_POINTER;
  ISpecifyPropertyPages* specify = nullptr;
  HRESULT hr = filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify));
  if (FAILED(hr) || specify == nullptr) return FAILED(hr) ? hr : E_NOINTERFACE;
  CAUUID pages{};
  hr = specify->GetPages(&pages);
  specify->Release();
  if (FAILED(hr)) return hr;
  pageCount = static_cast<int>(pages.cElems);
  // A step past either end of the list makes no page and keeps the page
  // number where it was.
  const int wanted = currentPage + step;
  if (pages.pElems == nullptr || wanted < 1 || wanted > pageCount) {
    // GetPages hands its array over to the caller, so both this exit and the normal path free it.
    CoTaskMemFree(pages.pElems);
    return E_INVALIDARG;
  }
  currentPage = wanted;
  hr = CoCreateInstance(pages.pElems[currentPage - 1], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                        reinterpret_cast<void**>(&page));
  CoTaskMemFree(pages.pElems);
  if (FAILED(hr)) page = nullptr;
  return hr;
}

// Returns 0 only when the dialog could not be created, which tells OpenPropertyPage to close the
// page. An open dialog is just brought to the front, unless the page was switched and has to be
// given the filter and measured again.
int PInNode::ShowPropertyPage(bool pageSwitch) {
  if (page == nullptr) return 1;
  if (dialog != nullptr && !pageSwitch) {
    if (HWND window = dialog->GetSafeHwnd()) {
      ::ShowWindow(window, SW_SHOW);
      ::BringWindowToTop(window);
    }
    return 1;
  }
  IUnknown* object = filter;
  page->SetObjects(1, &object);
  PROPPAGEINFO info{};
  info.cb = sizeof info;
  if (SUCCEEDED(page->GetPageInfo(&info))) {
    // The page starts 40 pixels down. A page of 300 by 200 gives bottom 240, and
    // PlacePropertyWindow then makes the window 320 by 270.
    pageRect = RECT{0, 40, info.size.cx, info.size.cy + 40};
    // GetPageInfo allocates these strings for the caller; CoTaskMemFree accepts the ones left
    // null.
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
  }
  if (dialog == nullptr) {
    IUnknown* presets = nullptr;
    if (filter == nullptr ||
        FAILED(filter->QueryInterface(IID_DxPlugInPresets, reinterpret_cast<void**>(&presets))))
      presets = nullptr;
    // The presets reference passes to the dialog object, whose destructor releases it, so deleting
    // `made` after a failed Create also gives the reference back.
    auto* made = new CAMProperties(graph, this, presets);
    if (!made->Create(nullptr)) {
      delete made;
      return 0;
    }
    dialog = made;
  }
  PlacePropertyWindow(dialog->GetSafeHwnd());
  return 1;
}

void PInNode::ClosePropertyPage() {
  if (page != nullptr) {
    page->Show(SW_HIDE);
    page->Deactivate();
    // Makes the page drop its reference to the filter before the page itself is released.
    page->SetObjects(0, nullptr);
    page->Release();
    page = nullptr;
  }
  delete dialog;
  dialog = nullptr;
  currentPage = 1;
}

void PInNode::PlacePropertyWindow(HWND dialogWindow) {
  if (dialogWindow == nullptr) return;
  WINDOWPLACEMENT saved{};
  static_assert(sizeof(saved) == sizeof(placement), "the stored placement is a WINDOWPLACEMENT");
  std::memcpy(&saved, placement, sizeof saved);
  // A showCmd of 0 is SW_HIDE; restoring it would leave the window invisible, so it counts as no
  // stored placement.
  if (hasPlacement && saved.showCmd != 0) {
    saved.length = sizeof saved;
    ::SetWindowPlacement(dialogWindow, &saved);
    return;
  }
  hasPlacement = false;
  std::memset(placement, 0, sizeof placement);
  ::MoveWindow(dialogWindow, 0, 40, pageRect.right - pageRect.left + 20, pageRect.bottom - pageRect.top + 70, TRUE);
  ::ShowWindow(dialogWindow, SW_SHOW);
}

CAMProperties::CAMProperties(FilterGraph* graph, PInNode* node, IUnknown* presets)
    : m_pGraph(graph), m_pNode(node), m_pPresets(presets) {}

CAMProperties::~CAMProperties() {
  if (m_pPresets != nullptr) m_pPresets->Release();
}

BOOL CAMProperties::Create(HWND parent) {
  // The page would be activated inside this dialog through its module;
  // no plug-in module loads here, so there is no page to host.
  (void)parent;
  (void)m_pGraph;
  (void)m_pNode;
  return FALSE;
}

// ---- FilterGraph ------------------------------------------------------------------------------

bool FilterGraph::CreateGraphBuilder() {
  Registry().Log("Filtergraph CoGetClassObject");
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(CLSID_FilterGraph, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
  Registry().LogHResult(hr);
  if (FAILED(hr) || !factory)
    return false;
  Registry().Log("Filtergraph instanciation");
  hr = factory->CreateInstance(nullptr, IID_IGraphBuilder, reinterpret_cast<void**>(&builder));
  factory->Release();
  Registry().LogHResult(hr);
  if (FAILED(hr) || !builder)
    return false;
  builder->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
  builder->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  // Only the control interface is required for success; the event interface may be missing.
  return control != nullptr;
}

void FilterGraph::UpdateMediaType() {
  // The old format block has to be freed before InitMediaType clears the pointer to it. The
  // assignment below must leave mediaType with a block of its own, since that of `type` is freed
  // right after it.
  FreeMediaType(mediaType);
  mediaType.InitMediaType();
  AM_MEDIA_TYPE type{};
  if (SUCCEEDED(CreateAudioMediaType(&format, &type, TRUE))) {
    mediaType = type;
    FreeMediaType(type);
  }
}

bool FilterGraph::ConnectSourceAndSink() {
  if (!builder)
    return false;
  HRESULT hr = S_OK;
  source = new CSynthFilter(this, &hr);
  // This is the graph's own reference to the source, given back by NonDelegatingRelease in
  // DestroyFilterGraph. The sink is deleted there instead.
  source->NonDelegatingAddRef();
  sourcePin = source->Stream();
  dump = new CDump(this, &hr);
  sinkPin = dump->InputPin();
  if (FAILED(builder->AddFilter(source, nullptr)) || FAILED(builder->AddFilter(dump->Filter(), nullptr)))
    return false;
  outLength = blockSize;
  outPointer = nullptr;
  inLength = blockSize;
  inPointer = nullptr;
  // With no plug-ins in between, the source feeds the sink directly.
  return SUCCEEDED(builder->ConnectDirect(sourcePin, sinkPin, &mediaType));
}

bool FilterGraph::IsRunning() {
  OAFilterState state = State_Stopped;
  // A timeout of 0 asks without waiting. An unfinished state change is reported with a success
  // code too, so a graph on its way to running can already count as running.
  return control && SUCCEEDED(control->GetState(0, &state)) && state == State_Running;
}

// Returns 0 once the graph was told to run and 1 otherwise. A graph stopped by HoldForChange is
// refused until EndChange, so audio cannot restart it while its pins are being rewired.
int FilterGraph::Run() {
  if (stoppedForChange || !control)
    return 1;
  Registry().Log("run filter graf");
  const HRESULT hr = control->Run();
  if (FAILED(hr)) {
    Registry().LogResult(false);
    return 1;
  }
  if (mode == 1 && sourcePin) {
    // The opening chunk: the source sends silence, which the sink leaves out.
    outPointer = nullptr;
    outLength = 1000;
    inPointer = nullptr;
    inLength = 1000;
    sourcePin->PushBlock();
  }
  Registry().LogHResult(hr);
  return 0;
}

int FilterGraph::Stop() {
  if (!control)
    return 1;
  Registry().Log("stop filter graf");
  if (mode == 1) {
    // A sample arriving late is not copied anywhere.
    outPointer = nullptr;
    inPointer = nullptr;
    outLength = inLength = blockSize;
  }
  const HRESULT hr = control->Stop();
  Registry().LogHResult(hr);
  return FAILED(hr) ? 1 : 0;
}

// Returns 1 if a hold was already in place. Callers keep that answer and call EndChange only when
// the hold is their own, so an inner change does not lift the hold of an outer one. The state
// query waits up to 100 ms for a pending transition.
int FilterGraph::HoldForChange() {
  if (held)
    return 1;
  held = true;
  OAFilterState state = State_Stopped;
  if (control && SUCCEEDED(control->GetState(100, &state)) && state == State_Running) {
    Stop();
    stoppedForChange = true;
  }
  return 0;
}

void FilterGraph::EndChange() {
  // Only the flags are cleared; ProcessDxBlock finds the graph stopped and runs it at the next
  // block.
  stoppedForChange = false;
  held = false;
}

PInNode* FilterGraph::GetNodeAt(int number) {
  for (PInNode* node : nodes)
    if (node->number == number)
      return node;
  return nullptr;
}

// Keeps the numbers in chain order around an insertion or a removal. Inserting after 1 in a chain
// 0, 1, 2 turns the old 2 into 3 and frees 2 for the newcomer.
void FilterGraph::ShiftNodeNumbers(int from, int delta) {
  for (PInNode* node : nodes)
    if (node->number >= from)
      node->number += delta;
}

// Adds the plug-in at a zero-based list position behind node `after`, where -1 means the front of
// the chain. Returns 0 on success. A result of 1 is a failure or means that Reconnect had to drop
// a plug-in, possibly this one, so it does not prove that the chain is unchanged.
int FilterGraph::InsertPlugIn(int after, int position) {
  PlugInRegistry& registry = Registry();
  if (position > registry.CountPlusOne() - 1 + 3 || position < 0)
    return 1;
  auto* node = new PInNode;
  if (FAILED(registry.GetPlugInName(position + 1, &node->name)) ||
      FAILED(registry.GetPlugInClsid(position + 1, &node->clsid))) {
    delete node;
    return 1;
  }
  node->shortName = ShortenPlugInName(node->name);
  node->graph = this;
  node->number = after + 1;
  registry.Log("filter CoGetClassObject");
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(node->clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
  registry.LogHResult(hr);
  if (SUCCEEDED(hr) && factory) {
    registry.Log("filter instanciation");
    hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&node->filter));
    factory->Release();
    registry.LogHResult(hr);
  }
  // Until the node is in the list nothing else owns it, so every early exit from here on must give
  // back its references and delete it.
  auto fail = [&] {
    SafeRelease(node->inputPin);
    SafeRelease(node->outputPin);
    SafeRelease(node->filter);
    delete node;
    return 1;
  };
  if (FAILED(hr) || !node->filter)
    return fail();
  registry.Log("add filter to graf");
  if (!builder || FAILED(builder->AddFilter(node->filter, nullptr)))
    return fail();
  registry.LogResult(true);
  // A filter without both pins cannot be wired, and `after` must name an existing node unless it
  // is -1 or the chain is empty. The filter is already in the graph by now, so it has to be taken
  // out before its references go.
  if (!node->FindPins() || (!nodes.empty() && after != -1 && !GetNodeAt(after))) {
    if (builder)
      builder->RemoveFilter(node->filter);
    return fail();
  }
  node->pageCount = 0;
  node->currentPage = 1;
  node->LookUpRegistryIndex();
  node->insertedAt = position + 1;
  if (SUCCEEDED(node->filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&node->persist))) &&
      node->persist) {
    ULARGE_INTEGER size{};
    node->persist->GetSizeMax(&size);
    node->sizeMax = size.QuadPart;
    stateEstimate += 204 + node->sizeMax;
  } else {
    node->persist = nullptr;
    stateEstimate += 204;
  }
  // While one node is soloed, a new one joins bypassed, so the solo still holds.
  if (chainMode == 2)
    node->state = 3;
  auto at = nodes.begin();
  if (after >= 0) {
    at = std::find_if(nodes.begin(), nodes.end(), [&](PInNode* n) { return n->number == after; });
    if (at != nodes.end())
      ++at;
  }
  // Shifting before the insertion keeps the new node's own number from being raised as well. It
  // changes no list element's place, so `at` stays valid.
  ShiftNodeNumbers(after + 1, +1);
  nodes.insert(at, node);
  node->number = after + 1;
  return Reconnect() ? 1 : 0;
}

// With `reconnect` false the pins around the gap stay open and the caller has to wire the chain.
// Reconnect itself relies on that when it drops a node, since it would otherwise call itself
// again.
HRESULT FilterGraph::RemovePlugIn(int number, bool reconnect) {
  auto it = std::find_if(nodes.begin(), nodes.end(), [&](PInNode* n) { return n->number == number; });
  if (it == nodes.end())
    return E_FAIL;
  PInNode* node = *it;
  // The estimate is unsigned; the min stops it at zero instead of letting it wrap.
  stateEstimate -= std::min<uint64_t>(stateEstimate, node->sizeMax);
  // State 2 marks the soloed node; without it the chain is no longer in solo mode.
  if (node->state == 2)
    chainMode = 1;
  if (builder) {
    if (node->inputPin && FAILED(builder->Disconnect(node->inputPin)) && node->state == 1)
      Registry().LogWithInfo("Disconnect input pin of filter to be deleted:", 1);
    if (node->outputPin && FAILED(builder->Disconnect(node->outputPin)) && node->state == 1)
      Registry().LogWithInfo("Disconnect output pin of filter to be deleted:", 1);
    const HRESULT removed = builder->RemoveFilter(node->filter);
    if (removed != S_OK)
      Registry().LogWithInfo("Remove Filter from Graph:", removed > 0 ? 1 : 0);
  }
  // The page refers to the filter, so it is closed before the filter's references are released.
  node->ClosePropertyPage();
  SafeRelease(node->persist);
  SafeRelease(node->inputPin);
  SafeRelease(node->outputPin);
  SafeRelease(node->filter);
  nodes.erase(it);
  ShiftNodeNumbers(number + 1, -1);
  delete node;
  if (reconnect)
    Reconnect();
  return S_OK;
}

// Wires source, active nodes and sink in list order and returns true if a plug-in had to be
// dropped. `up` is the output pin the next filter connects to. With nodes A, B and C and B in
// state 3, the result is source to A, A to C and C to the sink; B stays in the list unconnected.
bool FilterGraph::Reconnect() {
  if (!builder || !sourcePin || !sinkPin)
    return false;
  // Disconnect works on one pin only, so each end of a connection gets its own call.
  builder->Disconnect(sourcePin);
  builder->Disconnect(sinkPin);
  IPin* up = sourcePin;
  IPin* previous = nullptr;
  bool changed = false;
  for (size_t i = 0; i < nodes.size();) {
    PInNode* node = nodes[i];
    builder->Disconnect(node->inputPin);
    builder->Disconnect(node->outputPin);
    if (node->state == 3) {
      ++i;
      continue;
    }
    if (SUCCEEDED(builder->ConnectDirect(up, node->inputPin, &mediaType))) {
      previous = up;
      up = node->outputPin;
      ++i;
    } else {
      // The following node slides into slot i when this one is erased, so i must not advance here.
      RemovePlugIn(node->number, false);
      changed = true;
    }
  }
  builder->Disconnect(up);
  if (SUCCEEDED(builder->ConnectDirect(up, sinkPin, &mediaType)))
    return changed;
  // The last plug-in's output does not reach the sink: the chain goes on
  // without plug-ins rather than trying without end.
  while (!nodes.empty())
    RemovePlugIn(nodes.back()->number, false);
  (void)previous;
  builder->Disconnect(sourcePin);
  builder->Disconnect(sinkPin);
  builder->ConnectDirect(sourcePin, sinkPin, &mediaType);
  return true;
}

HRESULT FilterGraph::ToggleBypass(int number) {
  if (nodes.empty())
    return S_OK;
  PInNode* node = GetNodeAt(number);
  if (!node)
    return E_FAIL;
  // In solo mode only the soloed node can be toggled. It goes from 2 to 3, and as the others stay
  // at 3, audio then runs straight from source to sink.
  if (chainMode == 2 && node->state != 2)
    return S_OK;
  node->state = node->state == 3 ? 1 : 3;
  chainMode = 1;
  const bool wasHeld = HoldForChange() == 1;
  Reconnect();
  if (!wasHeld)
    EndChange();
  return S_OK;
}

// Solo sets the chosen node to 2 and the others to 3; a second call on it sets every node to 1.
// States 1, 3, 1 with the last one soloed become 3, 3, 2 and then 1, 1, 1, so an earlier bypass is
// not brought back.
HRESULT FilterGraph::ToggleSolo(int number) {
  PInNode* node = GetNodeAt(number);
  if (!node)
    return E_FAIL;
  if (node->state == 2) {
    for (PInNode* n : nodes)
      n->state = 1;
    chainMode = 1;
  } else {
    for (PInNode* n : nodes)
      n->state = n == node ? 2 : 3;
    chainMode = 2;
  }
  const bool wasHeld = HoldForChange() == 1;
  Reconnect();
  if (!wasHeld)
    EndChange();
  return S_OK;
}

void FilterGraph::SetChannelMode(DWORD flags, DWORD word2, DWORD word3) {
  // Bit 0 of the flags selects mono. The flags and both words are stored even if the channel count
  // stays the same and the graph is left alone.
  const bool wasMono = (channelFlags & 1) != 0;
  channelFlags = flags;
  headerWord2 = word2;
  headerWord3 = word3;
  const bool mono = (flags & 1) != 0;
  if (mono == wasMono || (mono && format.nChannels != 2))
    return;
  SetFloatFormat(format, mono);
  // Must precede Reconnect, which offers mediaType to each pair of pins.
  UpdateMediaType();
  // The pins take the new type when they connect again, which needs the
  // graph stopped; the next block starts it.
  const bool wasHeld = HoldForChange() == 1;
  Reconnect();
  if (!wasHeld)
    EndChange();
}

// Cuts the block into chunks and processes each in place, with both pointers at the same address.
// 150000 bytes go out as 64000, 64000 and 22000, and lastChunks records these sizes.
void FilterGraph::PushBlocks(BYTE* buffer, DWORD bytes) {
  lastChunks.clear();
  while (bytes > 0 && sourcePin) {
    const DWORD chunk = std::min(bytes, kChunkBytes);
    outPointer = buffer;
    outLength = chunk;
    inPointer = buffer;
    inLength = chunk;
    sourcePin->PushBlock();
    lastChunks.push_back(chunk);
    // Steps are even, so a last odd byte gives an advance of 0; without the break it would be
    // pushed forever.
    const DWORD advance = chunk & ~DWORD(1);
    if (advance == 0)
      break;
    buffer += advance;
    bytes -= std::min(bytes, advance);
  }
  // The buffer belongs to the caller, so no pointer to it is kept once the block is done.
  outPointer = nullptr;
  inPointer = nullptr;
}

void FilterGraph::ClosePropertyPages() {
  for (PInNode* node : nodes)
    node->ClosePropertyPage();
}

HRESULT FilterGraph::OpenPropertyPage(int position) {
  PInNode* node = GetNodeAt(position);
  if (!node)
    return E_FAIL;
  if (node->pageCount == 0) {
    const HRESULT hr = node->CreatePropertyPage(0);
    if (FAILED(hr))
      return hr;
  }
  // A dialog that does not show is closed, and its close lets the page go.
  if (node->ShowPropertyPage(false) == 0) node->ClosePropertyPage();
  return S_OK;
}

int FilterGraph::RebuildState() {
  Registry().FreeGraphState(this);
  // An empty chain leaves keptState in place, so WriteState can still hand out a stored state that
  // has no nodes behind it.
  if (nodes.empty())
    return 0;
  keptState.clear();
  return Registry().SaveGraphState(this);
}

// The state built from the chain comes before the kept one. With neither, the result is 1 and
// `out` is untouched.
int FilterGraph::WriteState(std::vector<BYTE>& out) const {
  if (state) {
    out = state->block;
    return 0;
  }
  if (!keptState.empty()) {
    out = keptState;
    return 0;
  }
  return 1;
}

// The order matters: ConnectSourceAndSink copies blockSize into the chunk lengths and connects
// with mediaType, which UpdateMediaType derives from the format.
FilterGraph* CreateFilterGraph(FilterGraph** owner, int mode) {
  auto* graph = new FilterGraph;
  graph->mode = DWORD(mode);
  graph->owner = owner;
  graph->CreateGraphBuilder();
  graph->blockSize = 128000;
  SetFloatFormat(graph->format, false);
  graph->channels = 2;
  graph->UpdateMediaType();
  graph->chainMode = 0;
  graph->ConnectSourceAndSink();
  if (owner)
    *owner = graph;
  Registry().AddGraph(graph);
  return graph;
}

// Clears the owner's pointer before anything else, so it does not refer to a graph half taken
// down. The graph then leaves the registry and stops, and plug-ins, source and sink are taken out
// before the interfaces are released.
void DestroyFilterGraph(FilterGraph** owner) {
  if (!owner || !*owner)
    return;
  FilterGraph* graph = *owner;
  *owner = nullptr;
  try {
    Registry().RemoveGraph(graph);
    if (graph->IsRunning())
      graph->Stop();
    while (!graph->nodes.empty())
      graph->RemovePlugIn(graph->nodes.back()->number, false);
    if (graph->builder) {
      if (graph->source) {
        graph->builder->Disconnect(graph->sourcePin);
        graph->builder->RemoveFilter(graph->source);
      }
      if (graph->dump) {
        graph->builder->Disconnect(graph->sinkPin);
        graph->builder->RemoveFilter(graph->dump->Filter());
      }
    }
    if (graph->source)
      graph->source->NonDelegatingRelease();
    delete graph->dump;
    SafeRelease(graph->control);
    SafeRelease(graph->events);
    SafeRelease(graph->builder);
    delete graph;
  } catch (...) {
    // A plug-in that faults while it is taken down leaves the rest as it is.
  }
}

void ProcessDxBlock(BYTE* buffer, DWORD bytes, FilterGraph* graph) {
  std::lock_guard<std::recursive_mutex> hold(g_dxLock);
  // A block that arrives during a chain change returns unprocessed.
  if (bytes == 0 || !buffer || !graph || graph->held)
    return;
  if (graph->IsRunning())
    graph->PushBlocks(buffer, bytes);
  else
    graph->Run();  // this block passes as it is
}

// ---- CDirectXEffect ----------------------------------------------------------------------------

CDirectXEffect::CDirectXEffect() : CAudioEffect(0, 3) {
  m_ownEffectId = 10;
  ++s_living;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  CreateFilterGraph(&m_graph, 1);
}

CDirectXEffect::~CDirectXEffect() {
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Taking the graph down still uses the registry, so this comes before the count drops. The
    // last living effect shuts the registry down, and clearing the flag lets EnsurePlugInList
    // build it again later.
    DestroyFilterGraph(&m_graph);
  }
  if (--s_living == 0 && s_registryBuilt.exchange(false))
    PlugInRegistry::Instance().Shutdown();
}

int CDirectXEffect::Calc(const EffectCalcRequest& request) {
  // A channel set takes precedence over the plain buffer. Less than 4 bytes is not even one float
  // sample.
  const int length = request.channels ? request.channels->Bytes() : request.bytes;
  void* data = request.channels ? request.channels->GetChannel(0, 0) : request.buffer;
  if (!data || length < 4)
    return -3;
  return ProcessBuffer(data, length);
}

int CDirectXEffect::ProcessBuffer(void* samples, int bytes) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (GetState() == EFFECT_OPENED && IsEnabled() && !IsBypassed() && m_graph && !m_graph->held && bytes > 0)
    ProcessDxBlock(static_cast<BYTE*>(samples), DWORD(bytes), m_graph);
  // The result is -2 on every path, so it does not tell whether the plug-ins ran.
  return -2;
}

void CDirectXEffect::EnsurePlugInList() {
  if (s_registryBuilt.exchange(true))
    return;
  // The listing asks every installed filter: under the wait cursor.
  HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  PlugInRegistry::Instance().Initialize();
  ::SetCursor(previous);
}

// Replaces the whole chain with one plug-in, or with none for a negative position. True means that
// there was a graph to change, not that the plug-in could be inserted.
bool CDirectXEffect::SelectPlugIn(int position) {
  EnsurePlugInList();
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (!m_graph)
    return false;
  const bool wasHeld = m_graph->HoldForChange() == 1;
  while (!m_graph->nodes.empty())
    m_graph->RemovePlugIn(m_graph->nodes.back()->number, false);
  // The user's choice replaces whatever a stored state said.
  m_graph->keptState.clear();
  if (position >= 0)
    m_graph->InsertPlugIn(-1, position);
  // The removals above left the chain unwired, and a negative position or a failed insertion does
  // not wire it again; this call does.
  m_graph->Reconnect();
  if (!wasHeld)
    m_graph->EndChange();
  m_graph->RebuildState();
  return true;
}

bool CDirectXEffect::GetSelectedPlugIn(int* out) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (!m_graph || !out)
    return false;
  *out = m_graph->nodes.empty() ? 1 : m_graph->nodes.front()->registryIndex;
  return true;
}

void CDirectXEffect::ShowPlugInProperties(bool open) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (!m_graph || m_graph->nodes.empty())
    return;
  // Closing covers every node's page, while opening concerns the first node only.
  if (!open) {
    m_graph->ClosePropertyPages();
    return;
  }
  m_graph->OpenPropertyPage(m_graph->nodes.front()->number);
}
