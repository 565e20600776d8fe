// A minimal in-process server for the activation tests: one class whose
// objects answer IUnknown and IClassFactory ids, and a live-object count
// for DllCanUnloadNow.
#include <atomic>

#include "platform/com/Unknown.h"

namespace {

std::atomic<long> g_objects{0};

// {6B1F0C2E-5D7A-4C1B-9E3F-2A8D4B6C0E11}
SONVERA_GUID(CLSID_TestServer, 0x6B1F0C2E, 0x5D7A, 0x4C1B, 0x9E, 0x3F, 0x2A, 0x8D, 0x4B, 0x6C, 0x0E, 0x11);

class Thing final : public IClassFactory {
 public:
  Thing() { ++g_objects; }
  virtual ~Thing() { --g_objects; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    Thing* made = new Thing;
    HRESULT hr = made->QueryInterface(riid, object);
    made->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_TestServer) return CLASS_E_CLASSNOTAVAILABLE;
  Thing* factory = new Thing;
  HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }

// For the test: how many objects of this copy of the library live.
extern "C" __attribute__((visibility("default"))) long TestServerObjects() { return g_objects; }
