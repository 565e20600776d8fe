#pragma once
// Small services around filter graphs: finding a filter by class, the first
// free output pin, taking pins and filters out of a graph, the names of a
// filter category, loading filter modules, the DirectX version and the
// information record of a video import plug-in. Every one reports failure
// through its result and shows nothing.

#include <string>
#include <vector>

#include "platform/dshow/DShow.h"

// The first filter of `graph` whose class is `clsid`, AddRef'd through `out`
// (S_OK); otherwise the enumerator's last result (not S_OK) and `out` is left
// as it was; E_POINTER for a null graph or place.
HRESULT FindFilterByClsid(IFilterGraph* graph, REFCLSID clsid, IBaseFilter** out);
// The first output pin of `filter` that is not connected, AddRef'd: 0; 1 when
// there is none or the filter is null.
int GetUnconnectedOutputPin(IBaseFilter* filter, IPin** out);
// Disconnects `pin`'s peer, then `pin`, in the graph: the first failure or
// S_OK; E_POINTER for a null graph or pin.
HRESULT DisconnectPinPair(IFilterGraph* graph, IPin* pin);
// Every connected pin of `filter` with its peer; the last result.
HRESULT DisconnectAllPins(IFilterGraph* graph, IBaseFilter* filter);
// DisconnectAllPins, then RemoveFilter.
HRESULT DisconnectAndRemoveFilter(IFilterGraph* graph, IBaseFilter* filter);

// The program's asynchronous file source {085C5F65-4284-445B-A310-9775CA6B017C}.
SONVERA_GUID(CLSID_OvAsyncFileSource, 0x085C5F65, 0x4284, 0x445B, 0xA3, 0x10, 0x97, 0x75, 0xCA, 0x6B, 0x01, 0x7C);

// Puts the program's asynchronous file source in place of the graph's file
// source (class CLSID_AsyncReader): the old source's connection is taken
// apart, the new one loads the same file and its output is rendered. The
// program's source is made through its class, after registering
// "asyncflt.ax" once; where neither is there, the layer's own file source
// stands in for it. The file source's failure to be found is returned as
// it is; a broken step gives E_FAIL; else the render's result.
HRESULT ReplaceWithAsyncSource(IGraphBuilder* graph);

// Loads a filter module and calls its "DllRegisterServer" (the module stays
// loaded): true when that answers S_OK.
bool RegisterFilterModule(LPCWSTR file);
// The same for `name` + `extension` in the program's folder, freeing the
// module afterwards; false for missing arguments or a module that does not
// load.
bool RegisterModuleBesideProgram(LPCWSTR name, LPCWSTR extension);

// The installed DirectX version, 0x000 to 0x800 (0x800 and above: DirectX 8
// or later). The layer has no DirectDraw, so this answers 0.
DWORD GetDirectXVersion();

// A copy of `text` in new CoTaskMemAlloc memory; false for null arguments or
// no memory.
bool CoTaskMemStrDup(char** out, const char* text);

// What a video import plug-in tells its caller; the receiver frees the three
// strings with CoTaskMemFree.
struct OVVideoImportPlugInInfo {
  DWORD size;       // sizeof (OVVideoImportPlugInInfo)
  CLSID clsid;      // set by the caller
  DWORD kind;       // set by the caller (1 for the internal import)
  char* first;      // or null
  char* fileType;   // e.g. "OVV"
  char* description;  // e.g. "Internal OVV Import"
};
// Zeroes the record, sets its size and copies the strings (a null string
// stays null); false for a null record or when memory runs out.
bool FillImportPlugInInfo(OVVideoImportPlugInInfo* record, const char* fileType, const char* first,
                          const char* description);

// The FriendlyName values of a DirectShow filter category, in enumeration
// order.
class CDXFilterEnumerator {
 public:
  CDXFilterEnumerator() = default;
  virtual ~CDXFilterEnumerator();
  CDXFilterEnumerator(const CDXFilterEnumerator&) = delete;
  CDXFilterEnumerator& operator=(const CDXFilterEnumerator&) = delete;

  // False when the system device enumerator cannot be made; a category
  // without filters gives an empty list and true.
  bool Enumerate(REFCLSID category);
  // Whether a name of the last enumeration equals `name` (case matters).
  bool Contains(const std::wstring& name) const;
  const std::vector<std::wstring>& Names() const { return m_names; }

 private:
  ICreateDevEnum* m_devEnum = nullptr;
  std::vector<std::wstring> m_names;
};
