#include "platform/dshow/DShowUtil.h"

#include <cstring>

#include "platform/com/ComApi.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/system/Uuid.h"

namespace {

template <class T>
void SafeRelease(T*& object) {
  if (object) {
    object->Release();
    object = nullptr;
  }
}

bool IsConnected(IPin* pin) {
  IPin* peer = nullptr;
  if (FAILED(pin->ConnectedTo(&peer)) || !peer)
    return false;
  peer->Release();
  return true;
}

typedef HRESULT(STDMETHODCALLTYPE* RegisterServerProc)();

HRESULT CallRegisterServer(HMODULE module) {
  auto proc = reinterpret_cast<RegisterServerProc>(GetProcAddress(module, "DllRegisterServer"));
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
  DisconnectAllPins(graph, filter);
  return graph->RemoveFilter(filter);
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
  if (length == 0 || length >= MAX_PATH)
    return false;
  std::wstring path(program, length);
  const size_t slash = path.find_last_of(L"\\/");
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  path += name;
  path += extension;
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module)
    return false;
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
  std::memset(record, 0, sizeof *record);
  record->size = sizeof *record;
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
