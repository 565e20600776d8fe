/*
 * Finds, disconnects, replaces and registers DirectShow filters through raw COM interface
 * pointers, and adds a few helpers for plug-in records and filter categories. The lookups walk an
 * enumerator one object at a time, release what does not match and hand the matching reference to
 * the caller. The largest routine, ReplaceWithAsyncSource, builds on them: it finds the old
 * source, breaks its connection, creates and loads a new source, then renders its free output.
 * References are released by hand on each path, so an added early return must release what is held
 * by then.
 */
#include "platform/dshow/DShowUtil.h"

#include <cstring>

#include "platform/com/ComApi.h"
#include "platform/dshow/FileSource.h"
#include "platform/dshow/StreamBase.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/system/Uuid.h"

namespace {

template <class T>
void SafeRelease(T*& object) {
  // Nulling the pointer makes a second call harmless, which lets cleanup code run over pointers
  // that were never filled in.
  if (object) {
    object->Release();
    object = nullptr;
  }
}

bool IsConnected(IPin* pin) {
  IPin* peer = nullptr;
  // An unconnected pin answers ConnectedTo with an error, so failure here simply means "not
  // connected". On success the peer arrives with a reference, which is dropped at once because
  // only its existence matters.
  if (FAILED(pin->ConnectedTo(&peer)) || !peer)
    return false;
  peer->Release();
  return true;
}

typedef HRESULT(STDMETHODCALLTYPE* RegisterServerProc)();

HRESULT CallRegisterServer(HMODULE module) {
  auto proc = reinterpret_cast<RegisterServerProc>(GetProcAddress(module, "DllRegisterServer"));
  // A module without the export gives E_FAIL, so callers cannot tell it from a registration that
  // itself returned E_FAIL.
  return proc ? proc() : E_FAIL;
}

}  // namespace

HRESULT FindFilterByClsid(IFilterGraph* graph, REFCLSID clsid, IBaseFilter** out) {
  if (!graph || !out)
    return E_POINTER;
  IEnumFilters* filters = nullptr;
  HRESULT hr = graph->EnumFilters(&filters);
  if (FAILED(hr))
    return hr;
  if (!filters)
    return E_FAIL;
  IBaseFilter* filter = nullptr;
  ULONG fetched = 0;
  while ((hr = filters->Next(1, &filter, &fetched)) == S_OK && fetched == 1) {
    CLSID own{};
    if (SUCCEEDED(filter->GetClassID(&own)) && own == clsid) {
      *out = filter;  // the enumerator's reference goes to the caller
      filters->Release();
      return S_OK;
    }
    SafeRelease(filter);
  }
  filters->Release();
  // S_OK is reserved for a match: if the loop stopped on S_OK with nothing fetched, the answer
  // becomes S_FALSE. S_FALSE passes SUCCEEDED, so callers must compare with S_OK before using the
  // filter.
  return hr == S_OK ? S_FALSE : hr;
}

int GetUnconnectedOutputPin(IBaseFilter* filter, IPin** out) {
  if (!filter || !out)
    return 1;
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins)) || !pins)
    return 1;
  IPin* pin = nullptr;
  ULONG fetched = 0;
  while (pins->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
    PIN_DIRECTION direction{};
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT && !IsConnected(pin)) {
      *out = pin;
      pins->Release();
      return 0;
    }
    SafeRelease(pin);
  }
  pins->Release();
  return 1;
}

HRESULT DisconnectPinPair(IFilterGraph* graph, IPin* pin) {
  if (!graph || !pin)
    return E_POINTER;
  IPin* peer = nullptr;
  HRESULT hr = pin->ConnectedTo(&peer);
  if (FAILED(hr))
    return hr;
  // IFilterGraph::Disconnect breaks one side of a connection only, hence one call for the peer and
  // one for the pin. The peer must be fetched first, since the pin no longer knows it once
  // disconnected.
  hr = graph->Disconnect(peer);
  peer->Release();
  if (FAILED(hr))
    return hr;
  hr = graph->Disconnect(pin);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT DisconnectAllPins(IFilterGraph* graph, IBaseFilter* filter) {
  if (!graph || !filter)
    return E_POINTER;
  IEnumPins* pins = nullptr;
  HRESULT hr = filter->EnumPins(&pins);
  if (FAILED(hr) || !pins)
    return FAILED(hr) ? hr : E_FAIL;
  IPin* pin = nullptr;
  ULONG fetched = 0;
  hr = S_OK;
  while (pins->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
    IPin* peer = nullptr;
    if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer) {
      hr = graph->Disconnect(peer);
      if (SUCCEEDED(hr))
        hr = graph->Disconnect(pin);
      peer->Release();
    }
    SafeRelease(pin);
  }
  pins->Release();
  return hr;
}

HRESULT DisconnectAndRemoveFilter(IFilterGraph* graph, IBaseFilter* filter) {
  if (!graph || !filter)
    return E_POINTER;
  // The result is dropped, so removal is attempted even when a pin would not disconnect, and the
  // caller sees only RemoveFilter's answer.
  DisconnectAllPins(graph, filter);
  return graph->RemoveFilter(filter);
}

HRESULT ReplaceWithAsyncSource(IGraphBuilder* graph) {
  if (!graph)
    return E_POINTER;
  IBaseFilter* old = nullptr;
  HRESULT hr = FindFilterByClsid(graph, CLSID_AsyncReader, &old);
  if (hr != S_OK)
    return hr;
  // The old source's first connected output, its type, its peer.
  IPin* out = nullptr;
  {
    IEnumPins* pins = nullptr;
    if (SUCCEEDED(old->EnumPins(&pins)) && pins) {
      IPin* pin = nullptr;
      ULONG fetched = 0;
      // Testing `out` first stops the walk before Next can fetch another pin. The pin found keeps
      // its reference, now owned by `out`, while the others are released in the loop.
      while (!out && pins->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
        PIN_DIRECTION direction{};
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT && IsConnected(pin))
          out = pin;
        else
          SafeRelease(pin);
      }
      pins->Release();
    }
  }
  AM_MEDIA_TYPE type{};
  IPin* peer = nullptr;
  PIN_INFO peerInfo{};
  // The steps run left to right and stop at the first failure. Everything they fill starts zeroed
  // or null, so the releases below work however far the chain got; peerInfo.pFilter is among them
  // because QueryPinInfo returns it with a reference.
  const bool taken = out && SUCCEEDED(out->ConnectionMediaType(&type)) && SUCCEEDED(out->ConnectedTo(&peer)) &&
                     SUCCEEDED(peer->QueryPinInfo(&peerInfo)) && SUCCEEDED(DisconnectPinPair(graph, out));
  FreeMediaType(type);
  SafeRelease(peerInfo.pFilter);
  SafeRelease(peer);
  SafeRelease(out);
  if (!taken) {
    old->Release();
    return E_FAIL;
  }
  IBaseFilter* source = nullptr;
  auto make = [&](REFCLSID clsid) {
    return SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                      reinterpret_cast<void**>(&source))) &&
           source;
  };
  // There are up to three attempts: the class as already registered, the same class after
  // registering the module, then the built-in reader. Registration is skipped when the first
  // attempt succeeds.
  if (!make(CLSID_OvAsyncFileSource) && !(RegisterFilterModule(L"asyncflt.ax") && make(CLSID_OvAsyncFileSource)))
    make(CLSID_SonveraFileSource);  // the layer's own reader stands in
  if (!source) {
    old->Release();
    return E_FAIL;
  }
  IFileSourceFilter* oldFile = nullptr;
  IFileSourceFilter* newFile = nullptr;
  LPOLESTR name = nullptr;
  // The file name comes from the old source, so that filter must stay alive until Load is done.
  // GetCurFile allocates the name with the COM task allocator, which is why it is freed with
  // CoTaskMemFree on success and failure alike.
  bool loaded = SUCCEEDED(graph->AddFilter(source, nullptr)) &&
                SUCCEEDED(old->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&oldFile))) &&
                SUCCEEDED(oldFile->GetCurFile(&name, nullptr)) && name &&
                SUCCEEDED(source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&newFile))) &&
                SUCCEEDED(newFile->Load(name, nullptr));
  if (name)
    CoTaskMemFree(name);
  SafeRelease(oldFile);
  SafeRelease(newFile);
  if (!loaded) {
    graph->RemoveFilter(source);
    source->Release();
    old->Release();
    return E_FAIL;
  }
  graph->RemoveFilter(old);
  old->Release();
  IPin* free = nullptr;
  // This must follow Load, because a FileSource has no pins before it. Its video pin comes first,
  // so that is the one rendered when the file has pictures; otherwise it is the sound pin.
  hr = GetUnconnectedOutputPin(source, &free) == 0 ? graph->Render(free) : E_FAIL;
  SafeRelease(free);
  source->Release();
  return hr;
}

bool RegisterFilterModule(LPCWSTR file) {
  if (!file)
    return false;
  HMODULE module = LoadLibraryExW(file, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module)
    return false;
  return CallRegisterServer(module) == S_OK;
}

bool RegisterModuleBesideProgram(LPCWSTR name, LPCWSTR extension) {
  if (!name || !extension || !*name)
    return false;
  WCHAR program[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  // A return equal to the buffer size means the path was cut short, so it is refused rather than
  // used.
  if (length == 0 || length >= MAX_PATH)
    return false;
  std::wstring path(program, length);
  const size_t slash = path.find_last_of(L"\\/");
  // Keeps the folder with its trailing separator: for "C:\App\player.exe" the last slash is at
  // index 6, so 7 characters remain, "C:\App\". The extension must bring its own dot, as none is
  // added.
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  path += name;
  path += extension;
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module)
    return false;
  // The call has to finish before FreeLibrary, since the procedure's code lives in the module.
  const HRESULT hr = CallRegisterServer(module);
  FreeLibrary(module);
  return hr == S_OK;
}

DWORD GetDirectXVersion() {
  // DirectDraw is the first thing asked: without it there is no DirectX of
  // any version to speak of.
  HMODULE ddraw = LoadLibraryW(L"DDRAW.DLL");
  if (!ddraw)
    return 0;
  const bool hasCreate = GetProcAddress(ddraw, "DirectDrawCreate") != nullptr;
  FreeLibrary(ddraw);
  if (!hasCreate)
    return 0;
  // A DirectDraw module of some other making would have to be asked for
  // its objects, which this layer cannot create.
  return 0;
}

bool CoTaskMemStrDup(char** out, const char* text) {
  if (!out || !text)
    return false;
  // The terminator is counted, so "OVV" takes 4 bytes.
  const size_t length = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(CoTaskMemAlloc(length));
  if (!copy)
    return false;
  std::memcpy(copy, text, length);
  *out = copy;
  return true;
}

bool FillImportPlugInInfo(OVVideoImportPlugInInfo* record, const char* fileType, const char* first,
                          const char* description) {
  if (!record)
    return false;
  // Old pointers are overwritten without being freed, so a record being reused must have its
  // strings freed beforehand. The caller's own fields, clsid and kind, have to be set after this
  // call.
  std::memset(record, 0, sizeof *record);
  record->size = sizeof *record;
  // Each copy is made before `ok` is tested, so one failure does not stop the later ones. A false
  // result can therefore leave some strings allocated, and the receiver still has to free them.
  bool ok = true;
  if (first)
    ok = CoTaskMemStrDup(&record->first, first) && ok;
  if (fileType)
    ok = CoTaskMemStrDup(&record->fileType, fileType) && ok;
  if (description)
    ok = CoTaskMemStrDup(&record->description, description) && ok;
  return ok;
}

CDXFilterEnumerator::~CDXFilterEnumerator() { SafeRelease(m_devEnum); }

bool CDXFilterEnumerator::Enumerate(REFCLSID category) {
  // The enumerator from an earlier call is released before its pointer is overwritten, and the
  // names are cleared up front so that a failed call leaves no stale list.
  SafeRelease(m_devEnum);
  m_names.clear();
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              reinterpret_cast<void**>(&m_devEnum))) ||
      !m_devEnum)
    return false;
  IEnumMoniker* monikers = nullptr;
  const HRESULT hr = m_devEnum->CreateClassEnumerator(category, &monikers, 0);
  // The layer registers no filters, so no category names a moniker: an
  // empty category (S_FALSE, no enumerator) is the answer it gives.
  if (monikers)
    monikers->Release();
  return SUCCEEDED(hr);
}

bool CDXFilterEnumerator::Contains(const std::wstring& name) const {
  for (const std::wstring& entry : m_names)
    if (entry == name)
      return true;
  return false;
}
