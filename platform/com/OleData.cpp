// Data objects: the format enumerator, the cache object and the media.

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/com/Ole.h"
#include "platform/win32/kernel/Memory.h"

namespace {

// Gives null for an empty or invalid block as well as for lack of memory; callers report each of
// these as E_OUTOFMEMORY.
HGLOBAL CopyGlobal(HGLOBAL h) {
  SIZE_T n = GlobalSize(h);
  if (!n) return nullptr;
  HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE, n);
  if (!out) return nullptr;
  std::memcpy(GlobalLock(out), GlobalLock(h), n);
  GlobalUnlock(h);
  GlobalUnlock(out);
  return out;
}

// Walks its own copy of the format list, so changes to the data object after creation don't
// disturb it.
class FormatEnumerator : public sonvera::com::SingleInterfaceObject<IEnumFORMATETC, IID_IEnumFORMATETC> {
 public:
  explicit FormatEnumerator(std::vector<FORMATETC> f) : formats_(std::move(f)) {}
  HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* items, ULONG* fetched) override {
    // The count may be left out when at most one item is asked for, since the return value then
    // tells whether it came.
    if (!items || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < count && at_ < formats_.size()) items[n++] = formats_[at_++];
    if (fetched) *fetched = n;
    // With three formats, Next(2) gives two and S_OK; a second Next(2) gives one and S_FALSE.
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    at_ += count;
    // Landing exactly on the end is still S_OK. With three formats and at_ 2, Skip(1) ends at 3
    // with S_OK, while Skip(2) reaches 4, is pulled back to 3 and answers S_FALSE.
    if (at_ > formats_.size()) {
      at_ = formats_.size();
      return S_FALSE;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    at_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** clone) override {
    if (!clone) return E_POINTER;
    auto* c = new FormatEnumerator(formats_);
    // The constructor starts at 0, so the position has to be carried over for the clone to
    // continue from the same item.
    c->at_ = at_;
    *clone = c;
    return S_OK;
  }

 private:
  ~FormatEnumerator() override = default;
  std::vector<FORMATETC> formats_;
  size_t at_ = 0;
};

// Keeps one global block per clipboard format and owns them all. Readers get copies, so a caller
// may change or free what it received. There is no lock inside.
class DataCache : public sonvera::com::SingleInterfaceObject<IDataObject, IID_IDataObject> {
 public:
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (!f || !m) return E_INVALIDARG;
    HRESULT hr = QueryGetData(f);
    if (hr != S_OK) return hr;
    // Find can't return null here, because QueryGetData has just found the format.
    HGLOBAL copy = CopyGlobal(Find(f->cfFormat)->hGlobal);
    if (!copy) return E_OUTOFMEMORY;
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = copy;
    m->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* f, STGMEDIUM* m) override {
    if (!f || !m) return E_INVALIDARG;
    if (m->tymed != TYMED_HGLOBAL) return DV_E_TYMED;
    HRESULT hr = QueryGetData(f);
    if (hr != S_OK) return hr;
    HGLOBAL src = Find(f->cfFormat)->hGlobal;
    // The caller supplies the block. It may be larger than the data, but a smaller one is refused
    // before a byte is written.
    if (GlobalSize(m->hGlobal) < GlobalSize(src)) return STG_E_MEDIUMFULL_();
    std::memcpy(GlobalLock(m->hGlobal), GlobalLock(src), GlobalSize(src));
    GlobalUnlock(src);
    GlobalUnlock(m->hGlobal);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
    if (!f) return E_INVALIDARG;
    if (f->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (f->lindex != -1) return DV_E_LINDEX;
    // An unknown format is reported before an unsuitable medium, so DV_E_TYMED means the format
    // itself is present.
    Item* it = Find(f->cfFormat);
    if (!it) return DV_E_FORMATETC;
    if (!(f->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override {
    if (!in || !out) return E_INVALIDARG;
    *out = *in;
    out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC* f, STGMEDIUM* m, BOOL release) override {
    if (!f || !m) return E_INVALIDARG;
    if (m->tymed != TYMED_HGLOBAL || !(f->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    // With `release` set the cache takes over the caller's handle; without it the caller keeps the
    // handle and a copy is stored.
    HGLOBAL h = release ? m->hGlobal : CopyGlobal(m->hGlobal);
    if (!h) return E_OUTOFMEMORY;
    if (release && m->pUnkForRelease) {
      // The medium is someone else's: keep a copy, let theirs go.
      h = CopyGlobal(m->hGlobal);
      // Must follow the copy, since letting the owner go may free the block that was copied from.
      ReleaseStgMedium(m);
      if (!h) return E_OUTOFMEMORY;
    }
    if (Item* it = Find(f->cfFormat)) {
      // The old block is freed once the new one is in hand, so a failed SetData leaves the earlier
      // data in place.
      GlobalFree(it->hGlobal);
      it->hGlobal = h;
    } else {
      items_.push_back(Item{f->cfFormat, h});
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (!out) return E_INVALIDARG;
    if (direction != DATADIR_GET) {
      *out = nullptr;
      return E_NOTIMPL;
    }
    std::vector<FORMATETC> f;
    for (const Item& i : items_) f.push_back(sonvera::com::HGlobalFormat(i.cf));
    *out = new FormatEnumerator(std::move(f));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  struct Item {
    CLIPFORMAT cf;
    HGLOBAL hGlobal;
  };
  static HRESULT STG_E_MEDIUMFULL_() { return SONVERA_HR(0x80030070); }
  // The pointer reaches into items_ and is valid until the next push_back, which may move the
  // items.
  Item* Find(CLIPFORMAT cf) {
    for (Item& i : items_)
      if (i.cf == cf) return &i;
    return nullptr;
  }
  ~DataCache() override {
    for (Item& i : items_) GlobalFree(i.hGlobal);
  }
  std::vector<Item> items_;
};

}  // namespace

void ReleaseStgMedium(STGMEDIUM* m) {
  if (!m) return;
  // When pUnkForRelease is set, the owner behind it frees the storage, so the handle must not be
  // freed here as well.
  if (m->pUnkForRelease) {
    m->pUnkForRelease->Release();
  } else if (m->tymed == TYMED_HGLOBAL && m->hGlobal) {
    GlobalFree(m->hGlobal);
  } else if (m->tymed == TYMED_ISTREAM && m->pstm) {
    m->pstm->Release();
  } else if (m->tymed == TYMED_ISTORAGE && m->pstg) {
    m->pstg->Release();
  }
  // Clearing the fields makes a second call on the same medium do nothing.
  m->tymed = TYMED_NULL;
  m->hGlobal = nullptr;
  m->pUnkForRelease = nullptr;
}

namespace sonvera::com {

HRESULT CreateDataCache(IDataObject** object) {
  if (!object) return E_POINTER;
  *object = new DataCache;
  return S_OK;
}

HRESULT CreateFormatEnumerator(const FORMATETC* formats, ULONG count, IEnumFORMATETC** out) {
  // Null formats with count 0 is accepted, which is what the data() of an empty vector may pass.
  if (!out || (count && !formats)) return E_INVALIDARG;
  *out = new FormatEnumerator(std::vector<FORMATETC>(formats, formats + count));
  return S_OK;
}

}  // namespace sonvera::com
