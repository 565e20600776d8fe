// The filter mapper's enumerators: nothing is registered, so each one is
// at its end from the start; Next gives S_FALSE with nothing fetched, Skip
// S_FALSE, Reset and Clone work as on any enumerator.

#include "platform/dshow/FilterMapper.h"

#include <new>

namespace sonvera::dshow {

namespace {

template <class Interface, class Item, const GUID& Iid>
class EmptyEnum final : public sonvera::com::SingleInterfaceObject<Interface, Iid> {
 public:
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
    auto* copy = new (std::nothrow) EmptyEnum;
    *out = copy;
    if (!copy) return E_OUTOFMEMORY;
    return S_OK;
  }

 private:
  ~EmptyEnum() override = default;
};

template <class Interface, class Item, const GUID& Iid>
HRESULT CreateEmpty(Interface** out) {
  if (!out) return E_POINTER;
  auto* e = new (std::nothrow) EmptyEnum<Interface, Item, Iid>;
  *out = e;
  return e ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT CreateEmptyRegFilterEnum(IEnumRegFilters** out) {
  return CreateEmpty<IEnumRegFilters, REGFILTER*, IID_IEnumRegFilters>(out);
}

HRESULT CreateEmptyMonikerEnum(IEnumMoniker** out) {
  return CreateEmpty<IEnumMoniker, IMoniker*, IID_IEnumMoniker>(out);
}

}  // namespace sonvera::dshow
