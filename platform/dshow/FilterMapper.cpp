// The filter mapper's enumerators: nothing is registered, so each one is
// at its end from the start; Next gives S_FALSE with nothing fetched, Skip
// S_FALSE, Reset and Clone work as on any enumerator.

#include "platform/dshow/FilterMapper.h"

#include <atomic>
#include <new>

namespace sonvera::dshow {

namespace {

template <class Interface, class Item>
class EmptyEnum final : public Interface {
 public:
  explicit EmptyEnum(REFIID iid) : iid_(iid) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == iid_) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* items, ULONG* fetched) override {
    if (!items) return E_POINTER;
    if (count > 1 && !fetched) return E_INVALIDARG;
    if (fetched) *fetched = 0;
    return count == 0 ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override { return count == 0 ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Clone(Interface** out) override {
    if (!out) return E_POINTER;
    auto* copy = new (std::nothrow) EmptyEnum(iid_);
    *out = copy;
    if (!copy) return E_OUTOFMEMORY;
    return S_OK;
  }

 private:
  ~EmptyEnum() = default;
  const IID iid_;
  std::atomic<ULONG> refs_{1};
};

template <class Interface, class Item>
HRESULT CreateEmpty(Interface** out, REFIID iid) {
  if (!out) return E_POINTER;
  auto* e = new (std::nothrow) EmptyEnum<Interface, Item>(iid);
  *out = e;
  return e ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT CreateEmptyRegFilterEnum(IEnumRegFilters** out) {
  return CreateEmpty<IEnumRegFilters, REGFILTER*>(out, IID_IEnumRegFilters);
}

HRESULT CreateEmptyMonikerEnum(IEnumMoniker** out) {
  return CreateEmpty<IEnumMoniker, IMoniker*>(out, IID_IEnumMoniker);
}

}  // namespace sonvera::dshow
