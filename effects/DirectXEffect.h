#pragma once
// The DirectX plug-in effect (kind 10 of the chains): one DirectX audio
// plug-in between a source and a sink filter of the program's own, in a
// filter graph that belongs to the effect. A block of the chain is pushed
// through the graph on the caller's thread and the sink writes the result
// back over it, so the effect works in place and adds no latency.
//
// No plug-in host exists on this system: the list of plug-ins is empty, so
// a graph holds no plug-in and the audio passes through the source and the
// sink unchanged. What a stored arrangement says about its plug-in is kept
// and written back as it was read (DxPlugInRegistry.h).
//
// Locks: every operation of the effect takes the effect's own section; a
// push also takes one section common to all DirectX effects, so only one
// graph processes at a time.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "effects/AudioEffect.h"
#include "platform/dshow/StreamBase.h"

class CAMProperties;
class CSynthFilter;
class CSynthStream;
struct IPropertyPage;
class CDump;
class CDumpInputPin;
struct FilterGraph;
struct PersistGraf;

// One plug-in in a graph's chain.
struct PInNode {
  std::wstring name;       // the plug-in's display name (at most 256 characters)
  std::wstring shortName;  // ShortenPlugInName (name)
  CLSID clsid{};
  IPin* inputPin = nullptr;
  IPin* outputPin = nullptr;
  int number = 0;  // the node's position in the chain, 0-based
  IPersistStream* persist = nullptr;
  uint64_t sizeMax = 0;
  int pageCount = 0;
  int currentPage = 1;
  int insertedAt = 0;  // position + 1 at insertion
  IBaseFilter* filter = nullptr;
  int registryIndex = 1;  // registry position + 1 (1: not listed)
  FilterGraph* graph = nullptr;
  int state = 1;  // 1 active, 2 solo, 3 bypassed
  bool hasPlacement = false;
  BYTE placement[44] = {};  // the property dialog's WINDOWPLACEMENT as stored

  // Finds the filter's first input pin, then its first output pin; false
  // when either is missing.
  bool FindPins();
  // The registry position + 1 of the node's class (1 when not listed).
  int LookUpRegistryIndex();
  // Property pages: a plug-in lists them through ISpecifyPropertyPages
  // (GetPages) and each is an object of its module. CreatePropertyPage
  // moves `step` pages on and makes that page: the filter's answer when it
  // lists none, E_INVALIDARG for a page past its list, else the activation's
  // (no plug-in module is registered here). ShowPropertyPage answers 1
  // without a page; with one it hands the page the filter (SetObjects),
  // takes its size (GetPageInfo) and opens the property dialog, which
  // refuses here (0). ClosePropertyPage lets the page go (current page 1).
  HRESULT CreatePropertyPage(int step);
  int ShowPropertyPage(bool pageSwitch);
  void ClosePropertyPage();
  // The property dialog's place: the saved placement when its show command
  // is not 0, else (0, 40) with the page's size plus the dialog's frame.
  void PlacePropertyWindow(HWND dialogWindow);

  IPropertyPage* page = nullptr;
  CAMProperties* dialog = nullptr;
  RECT pageRect{};  // the page's place in the dialog: (0, 40) and its size
};

// The property dialog (template 282) that hosts a plug-in's own property
// pages, with "Vorheriger" (506), "Nächster" and the plug-in's presets
// (471). A page is a window of the plug-in's module that the dialog
// activates inside itself; no plug-in module loads on this system, so the
// dialog refuses to open rather than show an empty frame.
class CAMProperties {
 public:
  static constexpr UINT IDD = 282;
  CAMProperties(FilterGraph* graph, PInNode* node, IUnknown* presets);
  ~CAMProperties();
  CAMProperties(const CAMProperties&) = delete;
  CAMProperties& operator=(const CAMProperties&) = delete;
  // Modeless; FALSE here (no page can be hosted).
  BOOL Create(HWND parent);
  HWND GetSafeHwnd() const { return nullptr; }

 private:
  FilterGraph* m_pGraph;
  PInNode* m_pNode;
  IUnknown* m_pPresets;  // the plug-in's preset interface, or null
};

// The graph of one effect. The chain of plug-ins runs from the source's
// output pin to the sink's input pin.
struct FilterGraph {
  std::vector<PInNode*> nodes;  // in chain order
  DWORD channelFlags = 0;       // bit 0 mono, bit 1 left channel only
  DWORD headerWord2 = 0, headerWord3 = 0;
  DWORD mode = 1;  // 1: in place, the sink writes over the caller's buffer
  DWORD blockSize = 128000;
  DWORD channels = 2;
  WAVEFORMATEX format{};
  bool stoppedForChange = false;
  int chainMode = 0;  // 1 normal, 2 solo
  FilterGraph** owner = nullptr;
  DWORD lastBytes = 0;   // the byte count handed to the source with the last chunk
  int blockStatus = 0;   // 3 pushed, 1 returned whole, 2 returned with another count
  bool held = false;
  PersistGraf* state = nullptr;
  CDumpInputPin* sinkPin = nullptr;
  CSynthStream* sourcePin = nullptr;
  CSynthFilter* source = nullptr;
  CDump* dump = nullptr;
  uint64_t stateEstimate = 140;
  CMediaType mediaType;
  IGraphBuilder* builder = nullptr;
  IMediaEvent* events = nullptr;
  IMediaControl* control = nullptr;
  // What the sink may write back and where; what the source pushes.
  BYTE* outPointer = nullptr;
  DWORD outLength = 0;
  const BYTE* inPointer = nullptr;
  DWORD inLength = 0;
  // A stored state this system could not apply (its plug-in is not
  // installed), kept whole so that it is written back as it came.
  std::vector<BYTE> keptState;
  // The chunk lengths of the last PushBlocks, for the effect's callers that
  // watch the graph (the last 16 are kept).
  std::vector<DWORD> lastChunks;

  bool CreateGraphBuilder();
  bool ConnectSourceAndSink();
  void UpdateMediaType();
  int Run();
  int Stop();
  int HoldForChange();
  void EndChange();
  int InsertPlugIn(int after, int position);
  HRESULT RemovePlugIn(int number, bool reconnect);
  bool Reconnect();
  HRESULT ToggleBypass(int number);
  HRESULT ToggleSolo(int number);
  void SetChannelMode(DWORD flags, DWORD word2, DWORD word3);
  PInNode* GetNodeAt(int number);
  void ShiftNodeNumbers(int from, int delta);
  void PushBlocks(BYTE* buffer, DWORD bytes);
  void ClosePropertyPages();
  HRESULT OpenPropertyPage(int position);
  int RebuildState();
  // The graph's state block (or the kept one) into `out`; 1 without one.
  int WriteState(std::vector<BYTE>& out) const;
  bool IsRunning();
};

// Makes the graph of `owner` (mode 1): the graph manager, the float stereo
// format, the source and the sink connected directly. The graph is stored in
// *owner even when its manager could not be made.
FilterGraph* CreateFilterGraph(FilterGraph** owner, int mode);
void DestroyFilterGraph(FilterGraph** owner);
// Pushes one block through the graph under the common section; the first
// block after a change starts the graph and passes unprocessed.
void ProcessDxBlock(BYTE* buffer, DWORD bytes, FilterGraph* graph);

class CDirectXEffect : public CAudioEffect {
 public:
  CDirectXEffect();
  int GetEffectId(int = 0) override { return 10; }
  std::wstring GetName() override { return L"DirectX Effect"; }
  int Calc(const EffectCalcRequest& request) override;

  // Interleaved 32-bit float samples, processed in place; answers -2.
  int ProcessBuffer(void* samples, int bytes);
  // Registry position `position` (0-based; -1: none) as the only plug-in.
  bool SelectPlugIn(int position);
  // Registry position + 1 of the chosen plug-in, 1 without; false without a
  // graph.
  bool GetSelectedPlugIn(int* out);
  // Builds the plug-in list when it is not built (the flag below).
  void EnsurePlugInList();
  // true opens the first plug-in's property dialog, false closes them.
  void ShowPlugInProperties(bool open);
  FilterGraph* GetGraph() { return m_graph; }
  std::recursive_mutex& GraphLock() { return m_lock; }

  static int LivingEffects() { return s_living.load(); }
  static bool RegistryBuilt() { return s_registryBuilt.load(); }
  static void MarkRegistryBuilt() { s_registryBuilt = true; }

 protected:
  ~CDirectXEffect() override;

 private:
  FilterGraph* m_graph = nullptr;
  std::recursive_mutex m_lock;
  static std::atomic<int> s_living;
  static std::atomic<bool> s_registryBuilt;
};
